/*
 * Builds 2D view blocks of a set of bodies with the solprof command. MakeViewBlocks centres the
 * bodies, groups them, switches to a working layout and a top view, then loops over the seven
 * views. Each pass turns the bodies so that view faces up, profiles the group and turns them back,
 * while the shared database reactor records the block references the command appends. References
 * on layers containing PV- or PH- give the visible and hidden blocks. Visible blocks are moved to
 * their view's offset, and the references, bodies, new layers and the layout are then removed. A
 * waiting dialog runs on its own thread for the whole run, and the visual style is saved and
 * restored.
 */
#include "cad/acadplug/view_blocks.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "cad/acadplug/acad_utils.h"
#include "cad/acadplug/entity_transform.h"
#include "cad/acadplug/insert_view_block.h"
#include "cad/acadplug/waiting_dlg.h"
#include "platform/cad/acad/aced.h"

namespace {

// The single reactor: created by GetDatabaseReactor and deleted and nulled by
// ReleaseDatabaseReactor.
CKvxDatabaseReactor* g_reactor = nullptr;

// How long the maker waits for the waiting dialog to come up (real time; it
// is a condition, met as soon as the dialog shows).
constexpr unsigned kWaitingDialogStartMs = 5000;

constexpr const wchar_t* kViewLayout = L"KVXACADView";

// Position of the name in kViewNames, matched exactly and case-sensitively; -1 for null or an
// unknown name. The switches below depend on this order.
int ViewIndex(const wchar_t* name) {
  if (!name) return -1;
  for (int i = 0; i < 7; ++i)
    if (std::wstring(kViewNames[i]) == name) return i;
  return -1;
}

// Upper-cases each character so the layer prefix tests ignore case.
std::wstring Upper(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return text;
}

// Turns the entities about the axis (ax, ay, 0) through the origin. The bodies are centred there
// first, so they turn in place.
void RotateAll(const AcDbObjectIdArray& ids, double ax, double ay, double degrees) {
  RotateEntities(ids, 0, 0, 0, ax, ay, 0, degrees);
}

}  // namespace

void CKvxDatabaseReactor::objectAppended(const AcDbDatabase*, const AcDbObject* object) {
  // Other objects appended during recording, such as entities inside the new blocks, are not kept.
  if (m_recording && object && dynamic_cast<const AcDbBlockReference*>(object))
    m_recordedIds.append(object->objectId());
}

bool CKvxDatabaseReactor::StartRecording() {
  // Cleared at each start, so one view's references never carry into the next.
  m_recordedIds.removeAll();
  m_recording = true;
  return true;
}

bool CKvxDatabaseReactor::StopRecording() {
  m_recording = false;
  // MakeViewBlocks erases the recorded references only when this is true.
  return !m_recordedIds.isEmpty();
}

CKvxDatabaseReactor* GetDatabaseReactor() {
  // With nothrow a failed allocation gives null, and MakeViewBlocks then profiles without
  // recording anything.
  if (!g_reactor) g_reactor = new (std::nothrow) CKvxDatabaseReactor();
  return g_reactor;
}

void ReleaseDatabaseReactor() {
  // Deleting null does nothing, so a second release is harmless.
  delete g_reactor;
  g_reactor = nullptr;
}

// Top turns +90 degrees about X, left +90 about Y, back 180 about Y. swiso turns about Y first,
// then about X.
void OrientSolidsForView(const AcDbObjectIdArray& ids, const wchar_t* viewName) {
  switch (ViewIndex(viewName)) {
    case 1: RotateAll(ids, 1, 0, 90); break;
    case 2: RotateAll(ids, 1, 0, -90); break;
    case 3: RotateAll(ids, 0, 1, 90); break;
    case 4: RotateAll(ids, 0, 1, -90); break;
    case 5: RotateAll(ids, 0, 1, 180); break;
    case 6:
      RotateAll(ids, 0, 1, 45);
      RotateAll(ids, 1, 0, 35.267);
      break;
    default: break;  // front, or a name outside the table
  }
}

// Applies the opposite turns in reverse order. For swiso the X turn must be undone before the Y
// turn, or the bodies would not return to where they were.
void RestoreSolidsFromView(const AcDbObjectIdArray& ids, const wchar_t* viewName) {
  switch (ViewIndex(viewName)) {
    case 1: RotateAll(ids, 1, 0, -90); break;
    case 2: RotateAll(ids, 1, 0, 90); break;
    case 3: RotateAll(ids, 0, 1, -90); break;
    case 4: RotateAll(ids, 0, 1, 90); break;
    case 5: RotateAll(ids, 0, 1, 180); break;
    case 6:
      RotateAll(ids, 1, 0, -35.267);
      RotateAll(ids, 0, 1, -45);
      break;
    default: break;
  }
}

void ViewOffset(const double extents[6], const wchar_t* viewName, double& x, double& y) {
  // fabs gives positive sizes even if a max value is below its min.
  const double dx = std::fabs(extents[3] - extents[0]);
  const double dy = std::fabs(extents[4] - extents[1]);
  const double dz = std::fabs(extents[5] - extents[2]);
  // m is the largest side, the gap left between neighbouring views.
  const double m = std::max({dx, dy, dz});
  // Zeroed first, so front and any name outside the table give (0, 0).
  x = y = 0;
  switch (ViewIndex(viewName)) {
    case 1: y = -(m + dz / 2 + dy / 2); break;
    case 2: y = dy / 2 + m + dz / 2; break;
    case 3: x = dx / 2 + m + dz / 2; break;
    case 4: x = -(m + dz / 2 + dx / 2); break;
    // Back sits beyond left: 160 + dz/2 + m + dx/2 = dx + dz + 2m, which is 320 for the 100 x 50 x
    // 20 box.
    case 5: x = dx + dz + 2 * m; break;
    case 6:
      x = dx / 2 + m + dz / 2;
      y = -(m + dz / 2 + dy / 2);
      break;
    default: break;
  }
}

void OffsetViewEntity(AcDbObjectId id, const double extents[6], const wchar_t* viewName) {
  double x = 0, y = 0;
  // The move is from the origin to (x, y, 0).
  ViewOffset(extents, viewName, x, y);
  TranslateEntityById(id, 0, 0, 0, x, y, 0);
}

namespace {

// Puts every entity of the block on layer "0" and, for a view, moves it by
// the view's offset.
void SettleBlock(AcDbObjectId blockId, const double extents[6], const wchar_t* viewName) {
  AcDbBlockTableRecord* block = nullptr;
  // Opened for read and then upgraded; both failures leave the block untouched.
  if (acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk) return;
  if (block->upgradeOpen() != Acad::eOk) {
    block->close();
    return;
  }
  AcDbBlockTableRecordIterator* it = nullptr;
  std::vector<AcDbObjectId> entities;
  if (block->newIterator(it) == Acad::eOk) {
    // The unique_ptr deletes the iterator on every path out of this block.
    std::unique_ptr<AcDbBlockTableRecordIterator> owned(it);
    for (it->start(); !it->done(); it->step()) {
      AcDbEntity* entity = nullptr;
      if (it->getEntity(entity, AcDb::kForWrite) != Acad::eOk) continue;
      // Ids are collected here and moved only after the block is closed, because OffsetViewEntity
      // opens each entity again.
      entity->setLayer(L"0");
      entities.push_back(entity->objectId());
      entity->close();
    }
  }
  block->close();
  if (viewName)
    for (const auto& id : entities) OffsetViewEntity(id, extents, viewName);
}

// Pairs a block with the view that made it, so its offset follows its own view and not its
// position in the list.
struct ViewBlock {
  AcDbObjectId block;
  int view;  // the view whose profile made it
};

}  // namespace

int CInsertViewBlock::MakeViewBlocks(AcDbObjectIdArray& bodies, AcApDocument* document,
                                     AcDbObjectIdArray& viewBlocks) {
  // The waiting dialog, on a thread of its own; the slot outlives both this
  // call and the thread (shared by them).
  auto slot = std::make_shared<WaitingDialogSlot>();
  std::thread([slot] { WaitingDialogThread(slot.get()); }).detach();
  // Waits up to kWaitingDialogStartMs for the dialog; the work goes on even if it never shows.
  slot->WaitUntilShownOrEnded(kWaitingDialogStartMs);

  double extents[6] = {0, 0, 0, 0, 0, 0};
  // On failure the extents are zeroed, so the centring and every offset use a zero box.
  if (GetEntitiesExtents(bodies, extents) != 0) std::fill(extents, extents + 6, 0.0);
  // Centring first keeps each view turn in place and lays the views out around the origin.
  CenterEntitiesAtOrigin(bodies, extents);

  // Without a document, the working database is used.
  AcDbDatabase* db = document ? document->database() : acdbHostApplicationServices()->workingDatabase();
  // Names of the layers present before the run, so that only layers the profile adds are erased
  // later.
  std::vector<std::wstring> layersBefore;
  AcDbObjectIdArray layerIds(0, 8);
  ListLayerIds(layerIds, db);
  for (const auto& id : layerIds) {
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, id, AcDb::kForRead) != Acad::eOk) continue;
    std::wstring name;
    layer->getName(name);
    layersBefore.push_back(name);
    layer->close();
  }

  AcDbObjectId savedStyle;
  acdbGetViewportVisualStyle(savedStyle);
  // Profiling runs in 2dWireframe; savedStyle is restored on both the failure and the success
  // path.
  SetCurrentVisualStyle(L"2dWireframe");

  AcDbObjectIdArray groupIds(0, 8);
  std::vector<std::wstring> groupNames;
  ListNamedGroups(groupIds, groupNames, db);
  std::wstring groupName;
  // The name avoids every existing group name, in any case.
  MakeUniqueGroupName(groupNames, groupName);
  AcDbObjectId groupId;
  // The profile command selects the bodies through this group's name.
  CreateNamedGroup(bodies, groupName.c_str(), groupId, db);

  AcDbLayoutManager* layouts = acdbHostApplicationServices()->layoutManager();
  if (layouts) {
    AcDbObjectId layoutId, layoutBlock;
    // If the layout cannot be made, made current, or switched to model space, the run stops and
    // returns 0. The bodies stay centred and the group stays, but no command is sent.
    if (layouts->createLayout(kViewLayout, layoutId, layoutBlock, db) != Acad::eOk ||
        layouts->setCurrentLayout(kViewLayout, db) != Acad::eOk || acedMspace() != RTNORM) {
      acdbSetViewportVisualStyle(savedStyle);
      slot->EndDialog();
      return 0;
    }
  } else {
    // Without a layout manager the layout is made and entered by commands instead.
    SendCommandString(L"_layout n KVXACADView\n");
    SendCommandString(L"layout   KVXACADView\n");
    SendCommandString(L"mspace\n");
  }
  // The fixed top view is what lets each turned view be profiled from above.
  SendCommandString(L"-view top\n");

  CKvxDatabaseReactor* reactor = GetDatabaseReactor();
  // The reactor is attached only for the profile loop and removed right after it.
  if (reactor && db) db->addReactor(reactor);

  std::vector<ViewBlock> visible, hidden;
  std::vector<std::wstring> usedLayers;
  wchar_t command[300];
  for (int view = 0; view < 7; ++view) {
    const wchar_t* name = kViewNames[view];
    if (reactor) reactor->StartRecording();
    OrientSolidsForView(bodies, name);
    // The group is selected with "g" and its name, followed by the three Y answers.
    std::swprintf(command, 300, L"solprof g %ls  Y Y Y\n", groupName.c_str());
    SendCommandString(command);
    // The bodies are turned back before the records are read, so the next view starts from the
    // original pose. Without a reactor nothing is collected.
    RestoreSolidsFromView(bodies, name);
    if (!reactor) continue;
    const bool recorded = reactor->StopRecording();
    const AcDbObjectIdArray ids = reactor->GetRecordedIds();
    for (const auto& id : ids) {
      AcDbBlockReference* reference = nullptr;
      if (acdbOpenObject(reference, id, AcDb::kForRead) != Acad::eOk) continue;
      const std::wstring layer = reference->layer();
      // Every layer a reference lands on is remembered so it can be erased later if it is new.
      if (std::find(usedLayers.begin(), usedLayers.end(), layer) == usedLayers.end()) usedLayers.push_back(layer);
      const std::wstring upper = Upper(layer);
      // The prefix is tested on the upper-cased name, so "pv-" counts as visible. References on
      // other layers are ignored but still erased.
      if (upper.find(L"PV-") != std::wstring::npos)
        visible.push_back({reference->blockTableRecord(), view});
      else if (upper.find(L"PH-") != std::wstring::npos)
        hidden.push_back({reference->blockTableRecord(), view});
      reference->close();
    }
    // Only the references are erased; the block definitions they pointed to stay and become the
    // views.
    if (recorded) EraseEntities(ids, true);
  }

  if (reactor && db) db->removeReactor(reactor);
  slot->EndDialog();
  // Released after removeReactor, so the database holds no pointer to the deleted reactor.
  ReleaseDatabaseReactor();

  // Each visible-line block is moved by the offset of the view that made
  // it, so that a view whose profile added nothing leaves the others in
  // their places. Hidden-line blocks only go to layer "0".
  for (const auto& v : visible) SettleBlock(v.block, extents, kViewNames[v.view]);
  for (const auto& h : hidden) SettleBlock(h.block, extents, nullptr);
  // Only visible blocks are returned, in view order; hidden blocks stay defined but are not
  // returned.
  for (const auto& v : visible) viewBlocks.append(v.block);

  // The bodies are deleted only now, after every view has been profiled.
  DeleteEntities(bodies);

  AcDbLayerTable* layerTable = nullptr;
  if (db && db->getLayerTable(layerTable, AcDb::kForRead) == Acad::eOk) {
    for (const auto& layer : usedLayers) {
      // Layers present before the run are kept, even when the profile used them.
      if (std::find(layersBefore.begin(), layersBefore.end(), layer) != layersBefore.end()) continue;
      AcDbLayerTableRecord* record = nullptr;
      if (layerTable->getAt(layer.c_str(), record, AcDb::kForWrite) != Acad::eOk) continue;
      record->erase();
      record->close();
    }
    layerTable->close();
  }

  if (layouts) {
    // Model is made current before the working layout is deleted.
    layouts->setCurrentLayout(L"model", db);
    layouts->deleteLayout(kViewLayout, db);
  } else {
    SendCommandString(L"model\n");
    SendCommandString(L"layout _d KVXACADView\n");
  }
  acdbSetViewportVisualStyle(savedStyle);
  // Returns 1 once the layout step has succeeded, even when no view block was made.
  return 1;
}
