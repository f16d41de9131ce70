// The simulated AutoCAD's command interpreter, for the command lines that
// automation hands to a document (IAcadDocument::SendCommand), and the
// dialog data that AutoCAD keeps for its dialogs.
//
// A command line is read as AutoCAD reads typed input: each blank or new line
// ends one input, so two blanks in a row give an empty input (Enter, the
// prompt's default). Inputs are taken one after the other by the command that
// runs; a name that is no command is printed as unknown.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>

#include "platform/base/registry.h"
#include "platform/cad/acad/aced.h"
#include "platform/cad/acad/sim_state.h"

namespace acadsim {

namespace {

using detail::narrow;
using detail::upper;

std::deque<std::wstring> splitInputs(const std::wstring& line) {
  std::deque<std::wstring> inputs;
  std::wstring current;
  bool pending = false;
  for (wchar_t c : line) {
    if (c == L' ' || c == L'\n' || c == L'\r') {
      inputs.push_back(current);
      current.clear();
      pending = false;
    } else {
      current += c;
      pending = true;
    }
  }
  if (pending) inputs.push_back(current);
  return inputs;
}

std::wstring take(std::deque<std::wstring>& inputs) {
  if (inputs.empty()) return {};
  std::wstring first = inputs.front();
  inputs.pop_front();
  return first;
}

// The next input that is not Enter (prompts that keep asking for a name).
std::wstring takeName(std::deque<std::wstring>& inputs) {
  while (!inputs.empty() && inputs.front().empty()) inputs.pop_front();
  return take(inputs);
}

std::wstring withoutUnderscore(std::wstring name) {
  while (!name.empty() && (name[0] == L'_' || name[0] == L'-')) name.erase(0, 1);
  return upper(name);
}

AcDbDatabase* currentDatabase() { return acdbHostApplicationServices()->workingDatabase(); }

void layoutCommand(std::deque<std::wstring>& inputs) {
  AcDbDatabase* db = currentDatabase();
  AcDbLayoutManager manager;  // the same rules as the host services' manager
  const std::wstring option = withoutUnderscore(take(inputs));
  if (option == L"N" || option == L"NEW") {
    std::wstring name = takeName(inputs);
    AcDbObjectId layout, block;
    if (manager.createLayout(name.c_str(), layout, block, db) != Acad::eOk)
      acutPrintf(L"\nLayout \"%ls\" cannot be created.", name.c_str());
  } else if (option == L"D" || option == L"DELETE") {
    std::wstring name = takeName(inputs);
    if (manager.deleteLayout(name.c_str(), db) != Acad::eOk)
      acutPrintf(L"\nLayout \"%ls\" cannot be deleted.", name.c_str());
  } else if (option.empty() || option == L"S" || option == L"SET") {
    std::wstring name = takeName(inputs);
    if (manager.setCurrentLayout(name.c_str(), db) != Acad::eOk)
      acutPrintf(L"\nLayout \"%ls\" not found.", name.c_str());
  } else {
    // Any other text answers the option prompt with a layout name to set.
    std::wstring name = option;
    if (manager.setCurrentLayout(name.c_str(), db) != Acad::eOk)
      acutPrintf(L"\nLayout \"%ls\" not found.", name.c_str());
  }
}

AcDbObjectId ensureLayer(AcDbDatabase* db, const std::wstring& name) {
  AcDbLayerTable* layers = nullptr;
  AcDbObjectId id;
  if (db->getLayerTable(layers, AcDb::kForWrite) != Acad::eOk) return id;
  if (layers->getAt(name.c_str(), id) != Acad::eOk) {
    auto* record = new AcDbLayerTableRecord();
    record->setName(name.c_str());
    if (layers->add(id, record) == Acad::eOk) record->close();
    else delete record;
  }
  layers->close();
  return id;
}

// One profile block: the outline of every body as seen along the current
// view's direction (the world Z axis), on the layer, and one reference to it
// in model space.
void addProfileBlock(AcDbDatabase* db, const std::wstring& layer, const std::vector<AcDbExtents>& outlines) {
  ensureLayer(db, layer);
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk) return;
  auto* block = new AcDbBlockTableRecord();
  block->setName(L"*U");
  AcDbObjectId blockId;
  if (table->add(blockId, block) != Acad::eOk) {
    delete block;
    table->close();
    return;
  }
  for (const auto& box : outlines) {
    const AcGePoint3d a(box.minPoint().x, box.minPoint().y, 0), b(box.maxPoint().x, box.minPoint().y, 0),
        c(box.maxPoint().x, box.maxPoint().y, 0), d(box.minPoint().x, box.maxPoint().y, 0);
    for (auto [from, to] : {std::pair{a, b}, {b, c}, {c, d}, {d, a}}) {
      auto* line = new AcDbLine(from, to);
      line->setLayer(layer.c_str());
      if (block->appendAcDbEntity(line) == Acad::eOk) line->close();
      else delete line;
    }
  }
  block->close();
  AcDbBlockTableRecord* model = nullptr;
  if (table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite) == Acad::eOk) {
    auto* reference = new AcDbBlockReference(AcGePoint3d::kOrigin, blockId);
    reference->setLayer(layer.c_str());
    if (model->appendAcDbEntity(reference) == Acad::eOk) reference->close();
    else delete reference;
    model->close();
  }
  table->close();
}

// solprof: select objects (here "g <group>", then Enter), then "Display
// hidden profile lines on separate layer?", "Project profile lines onto a
// plane?" and "Delete tangential edges?". Runs only in a model-space viewport
// of a paper layout, as the real command does.
void solprofCommand(std::deque<std::wstring>& inputs) {
  AcDbDatabase* db = currentDatabase();
  std::vector<AcDbObjectId> selected;
  for (;;) {
    std::wstring input = take(inputs);
    if (input.empty()) break;
    if (upper(input) == L"G") {
      std::wstring name = take(inputs);
      AcDbDictionary* groups = nullptr;
      if (db && db->getGroupDictionary(groups, AcDb::kForRead) == Acad::eOk) {
        AcDbObject* object = nullptr;
        if (groups->getAt(name.c_str(), object, AcDb::kForRead) == Acad::eOk) {
          if (auto* group = dynamic_cast<AcDbGroup*>(object))
            selected.insert(selected.end(), group->simMembers().begin(), group->simMembers().end());
          object->close();
        } else {
          acutPrintf(L"\n\"%ls\" is not a group.", name.c_str());
        }
        groups->close();
      }
    }
  }
  const std::wstring hiddenOnOwnLayer = upper(take(inputs));
  take(inputs);  // project onto a plane
  take(inputs);  // delete tangential edges
  int status = 0;
  if (!call("solprof", {{"selected", selected.size()}}, &status)) return;
  if (!db || upper(db->simCurrentLayout()) == L"MODEL" || !db->simInModelSpaceViewport()) {
    acutPrintf(L"\n** Command only valid in a model space viewport in a layout **");
    return;
  }
  std::vector<AcDbExtents> outlines;
  for (const auto& id : selected) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    AcDbExtents box;
    if (dynamic_cast<AcDbBody*>(entity) && entity->getGeomExtents(box) == Acad::eOk) outlines.push_back(box);
    entity->close();
  }
  if (outlines.empty()) {
    acutPrintf(L"\nNo solids selected.");
    return;
  }
  // The profile layers are named after the viewport, as AutoCAD names them.
  const auto& layouts = db->simLayouts();
  const auto at = std::find_if(layouts.begin(), layouts.end(),
                               [&](const std::wstring& l) { return upper(l) == upper(db->simCurrentLayout()); });
  wchar_t handle[16];
  std::swprintf(handle, 16, L"%X", 0x2A0 + static_cast<int>(at - layouts.begin()));
  addProfileBlock(db, std::wstring(L"PV-") + handle, outlines);
  if (hiddenOnOwnLayer != L"N") addProfileBlock(db, std::wstring(L"PH-") + handle, outlines);
}

}  // namespace

void standardCommandHandler(const std::wstring& line) {
  std::deque<std::wstring> inputs = splitInputs(line);
  while (!inputs.empty()) {
    const std::wstring command = take(inputs);
    if (command.empty()) continue;  // Enter at the command prompt
    const std::wstring name = withoutUnderscore(command);
    if (name == L"LAYOUT") {
      layoutCommand(inputs);
    } else if (name == L"MSPACE" || name == L"MS") {
      if (acedMspace() != RTNORM) acutPrintf(L"\n** Command not allowed in Model Tab **");
    } else if (name == L"MODEL") {
      AcDbLayoutManager().setCurrentLayout(L"Model", currentDatabase());
    } else if (name == L"VIEW") {
      const std::wstring view = takeName(inputs);
      static const wchar_t* kViews[] = {L"TOP", L"BOTTOM", L"FRONT", L"BACK", L"LEFT", L"RIGHT",
                                        L"SWISO", L"SEISO", L"NEISO", L"NWISO"};
      const std::wstring wanted = withoutUnderscore(view);
      bool known = false;
      for (const wchar_t* v : kViews) known = known || wanted == v;
      AcDbDatabase* db = currentDatabase();
      if (known && db) db->simSetView(view);
      else acutPrintf(L"\nView \"%ls\" not found.", view.c_str());
    } else if (name == L"SOLPROF") {
      solprofCommand(inputs);
    } else {
      acutPrintf(L"\nUnknown command \"%ls\".  Press F1 for help.", command.c_str());
    }
  }
}

namespace {

constexpr const wchar_t* kDialogDataKey = L"Software\\Vantor\\SimulatedAutoCAD\\DialogData\\";

}  // namespace

bool getDialogData(const std::wstring& dialogName, const std::wstring& valueName, uint32_t& value) {
  auto stored = platform::base::registry::getDword(platform::base::RegistryRoot::CurrentUser,
                                                   kDialogDataKey + dialogName, valueName);
  if (!stored) return false;
  value = *stored;
  return true;
}

bool setDialogData(const std::wstring& dialogName, const std::wstring& valueName, uint32_t value) {
  return platform::base::registry::setDword(platform::base::RegistryRoot::CurrentUser, kDialogDataKey + dialogName,
                                            valueName, value);
}

}  // namespace acadsim
