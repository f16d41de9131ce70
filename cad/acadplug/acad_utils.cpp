/*
 * Wraps AutoCAD's database, editor and automation calls in small free functions that keep no state
 * between calls. The functions that open database objects close them again before returning,
 * except NewAnonymousBlock, which hands its block back open. Functions taking a database fall back
 * to the working database through orWorking and report kAcadNoDatabase when there is none. AutoCAD
 * statuses come back as ints, so callers treat 0 as success and anything else as a failure code.
 */
#include "cad/acadplug/acad_utils.h"

#include <memory>

#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/com/bstr.h"

namespace {

// A null database means the host's working database, which can itself be null when no drawing is
// open, so every caller checks the result.
AcDbDatabase* orWorking(AcDbDatabase* db) { return db ? db : acdbHostApplicationServices()->workingDatabase(); }

}  // namespace

void GetModuleFolder(std::wstring& folder) {
  std::wstring path = platform::base::modulePathOf(reinterpret_cast<const void*>(&GetModuleFolder));
  if (path.size() > 260) path.resize(260);
  folder = platform::base::folderOf(path);
}

int GetIntSysVar(const wchar_t* name, int& value) {
  resbuf rb;
  int rc = acedGetVar(name, &rb);
  // A string result owns memory allocated by AutoCAD; it is freed here before the type check below
  // turns it away, so a string variable gives kAcadInvalidInput without leaking.
  if (rc == RTNORM && rb.restype == RTSTR) acutDelString(rb.resval.rstring);
  if (rc != RTNORM || rb.restype != RTSHORT) return kAcadInvalidInput;
  value = rb.resval.rint;
  return 0;
}

int SetIntSysVar(const wchar_t* name, int value) {
  resbuf rb;
  rb.restype = RTSHORT;
  // The value is narrowed to short, the type RTSHORT carries, so values outside -32768..32767 do
  // not arrive intact.
  rb.resval.rint = static_cast<short>(value);
  return acedSetVar(name, &rb) == RTNORM ? 0 : kAcadInvalidInput;
}

bool CreateNewDrawing() {
  AcApDocManager* manager = acDocManagerPtr();
  if (manager->isApplicationContext())
    manager->appContextNewDocument(L"acadiso.dwt");
  else
    acutPrintf(L"\nERROR To Create Doc!\n");
  // Checked afterwards rather than taken from the call, so an already open current document also
  // gives true when nothing new was made.
  return manager->curDocument() != nullptr;
}

void RefreshDrawingDisplay() {
  // Without a document there is nothing to draw; the display is still updated.
  if (acDocManagerPtr()->curDocument()) acDocManagerPtr()->flushGraphics();
  acedUpdateDisplay();
}

int AppendToModelSpace(AcDbEntity* entity, AcDbObjectId& id, AcDbDatabase* db) {
  db = orWorking(db);
  if (!db) return kAcadNoDatabase;
  AcDbBlockTable* table = nullptr;
  Acad::ErrorStatus es = db->getBlockTable(table, AcDb::kForRead);
  if (es != Acad::eOk) return es;
  AcDbBlockTableRecord* space = nullptr;
  es = table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite);
  // The table is closed as soon as model space is open, so it is not held while the entity is
  // appended.
  table->close();
  if (es != Acad::eOk) return es;
  es = space->appendAcDbEntity(id, entity);
  space->close();
  // Only on success does the database own the entity, which is closed here; on failure it stays
  // open and the caller's to delete, as the insertion code does.
  if (es == Acad::eOk) entity->close();
  return es;
}

int NewAnonymousBlock(AcDbBlockTableRecord*& record, AcDbDatabase* db) {
  record = nullptr;
  db = orWorking(db);
  if (!db) return kAcadNoDatabase;
  AcDbBlockTable* table = nullptr;
  Acad::ErrorStatus es = db->getBlockTable(table, AcDb::kForWrite);
  if (es != Acad::eOk) return es;
  auto* block = new AcDbBlockTableRecord();
  block->setPathName(nullptr);
  // An anonymous block name; the database numbers such names itself, so repeated calls do not
  // clash.
  block->setName(L"*U");
  es = table->add(block);
  table->close();
  if (es != Acad::eOk) {
    delete block;
    return es;
  }
  // Returned still open for write; the caller appends to it and must close it.
  record = block;
  return Acad::eOk;
}

int GetEntitiesExtents(const AcDbObjectIdArray& ids, double extents[6]) {
  if (ids.isEmpty()) return kAcadInvalidInput;
  AcDbExtents total;
  for (const auto& id : ids) {
    AcDbEntity* entity = nullptr;
    // Ids that cannot be opened, and entities without extents below, are skipped silently; when
    // none contributes, the default box is written out as it is.
    if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    AcDbExtents e;
    if (entity->getGeomExtents(e) == Acad::eOk) total.addExt(e);
    entity->close();
  }
  extents[0] = total.minPoint().x;
  extents[1] = total.minPoint().y;
  extents[2] = total.minPoint().z;
  extents[3] = total.maxPoint().x;
  extents[4] = total.maxPoint().y;
  extents[5] = total.maxPoint().z;
  return 0;
}

int EraseEntities(const AcDbObjectIdArray& ids, bool goOnAfterFailure) {
  int status = 0;
  for (const auto& id : ids) {
    AcDbEntity* entity = nullptr;
    // status is overwritten for each id, so with goOnAfterFailure only the last id's result is
    // returned: ids [unopenable, erasable] give 0, and an empty list gives 0.
    status = acdbOpenAcDbEntity(entity, id, AcDb::kForWrite);
    if (status == Acad::eOk) {
      status = entity->erase();
      entity->close();
    }
    if (status != Acad::eOk && !goOnAfterFailure) return status;
  }
  return status;
}

int ListNamedGroups(AcDbObjectIdArray& ids, std::vector<std::wstring>& names, AcDbDatabase* db) {
  db = orWorking(db);
  if (!db) return kAcadNoDatabase;
  AcDbDictionary* groups = nullptr;
  Acad::ErrorStatus es = db->getGroupDictionary(groups, AcDb::kForRead);
  if (es != Acad::eOk) return es;
  std::unique_ptr<AcDbDictionaryIterator> it(groups->newIterator());
  for (; !it->done(); it->next()) {
    std::wstring name = it->name();
    // Names containing '*' are left out; results are appended without clearing, and ids and names
    // stay parallel by index.
    if (name.find(L'*') != std::wstring::npos) continue;
    ids.append(it->objectId());
    names.push_back(name);
  }
  groups->close();
  return 0;
}

int MakeUniqueGroupName(const std::vector<std::wstring>& names, std::wstring& name) {
  // Tries KVXGROUP_1, KVXGROUP_2 and so on, comparing without case, and returns the first free one
  // with 0: names {"kvxgroup_1", "KVXGROUP_3"} give KVXGROUP_2.
  for (unsigned n = 1;; ++n) {
    std::wstring candidate = L"KVXGROUP_" + std::to_wstring(n);
    bool taken = false;
    for (const auto& existing : names)
      if (platform::base::compareNoCase(existing, candidate) == 0) taken = true;
    if (!taken) {
      name = candidate;
      return 0;
    }
  }
}

int CreateNamedGroup(const AcDbObjectIdArray& ids, const wchar_t* name, AcDbObjectId& groupId, AcDbDatabase* db) {
  db = orWorking(db);
  if (!db) return kAcadNoDatabase;
  AcDbDictionary* groups = nullptr;
  Acad::ErrorStatus es = db->getGroupDictionary(groups, AcDb::kForWrite);
  if (es != Acad::eOk) return es;
  auto* group = new AcDbGroup();
  if (groups->setAt(name, group, groupId) != Acad::eOk) {
    delete group;
    groups->close();
    return kAcadGroupNameRefused;
  }
  // The dictionary is closed first; the group, still open for write, then receives the ids, and
  // its close status becomes the result.
  groups->close();
  group->append(ids);
  return group->close();
}

void AddIdsToSelectionSet(const AcDbObjectIdArray& ids, const ads_name set) {
  for (const auto& id : ids) {
    ads_name entity;
    acdbGetAdsName(entity, id);
    ads_name result;
    acedSSAdd(entity, set, result);
  }
}

int DragTranslationMatrix(ads_point point, ads_matrix matrix) {
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) matrix[row][col] = row == col ? 1.0 : 0.0;
  resbuf from, to;
  from.restype = RTSHORT;
  from.resval.rint = 1;  // user coordinates
  to.restype = RTSHORT;
  to.resval.rint = 0;  // world coordinates
  // The cursor point is converted in place, and the fourth column then holds it: with a UCS moved
  // by (10,0,0) and not turned, a cursor at (5,5,0) gives a translation of (15,5,0).
  acedTrans(point, &from, &to, 0, point);
  for (int row = 0; row < 3; ++row) matrix[row][3] = point[row];
  return RTNORM;
}

int SetCurrentVisualStyle(const wchar_t* name) {
  if (!name) return kAcadInvalidInput;
  AcDbDatabase* db = orWorking(nullptr);
  if (!db) return kAcadNoDatabase;
  AcDbDictionary* styles = nullptr;
  Acad::ErrorStatus es = db->getVisualStyleDictionary(styles, AcDb::kForRead);
  if (es != Acad::eOk) return es;
  AcDbObject* style = nullptr;
  es = styles->getAt(name, style, AcDb::kForRead);
  AcDbObjectId styleId;
  if (es == Acad::eOk) {
    styleId = style->objectId();
    style->close();
  }
  styles->close();
  // A style missing from the drawing leaves the current one as it is.
  if (es != Acad::eOk) return es;
  return acdbSetViewportVisualStyle(styleId);
}

int SendCommandString(const wchar_t* command) {
  platform::com::ComPtr<platform::com::IDispatch> dispatch =
      platform::com::ComPtr<platform::com::IDispatch>::adopt(AcadGetIDispatch(true));
  platform::com::ComPtr<IAcadApplication> app = dispatch.as<IAcadApplication>();
  if (!app) return 0;
  platform::com::ComPtr<IAcadDocument> document;
  if (app->get_ActiveDocument(document.put()) != platform::com::S_OK || !document) return 0;
  platform::com::Bstr text(command ? command : L"");
  // SendCommand's own result is not read, so 1 means the text was handed over, not that the
  // command ran.
  document->SendCommand(text.get());
  return 1;
}
