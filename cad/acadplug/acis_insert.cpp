// ACIS import: one ".sat" file or a part list of them, into model space (for
// 2D views) or into a new anonymous block placed by the block jig (3D).
#include <vector>

#include "cad/acadplug/acad_utils.h"
#include "cad/acadplug/block_ref_jig.h"
#include "cad/acadplug/entity_transform.h"
#include "cad/acadplug/insert_idle.h"
#include "cad/acadplug/insert_view_block.h"
#include "cad/acadplug/part_placement.h"
#include "platform/base/file_guard.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace {

void deleteBodies(AcDbVoidPtrArray& entities) {
  for (void* e : entities) delete static_cast<AcDbEntity*>(e);
  entities.removeAll();
}

void cannotBeOpened(const std::wstring& path) { acutPrintf(L"\n The file %ls cannot be Opened", path.c_str()); }

// Larger than the ACIS file or part list of any real part.
constexpr uint64_t kMaxFileBytes = uint64_t(256) << 20;

// Reads an ACIS file into new bodies: only a regular file (no link, FIFO or
// device) within the bound is opened, and a file that yields no body is a
// failure like one that cannot be read. Acad::eOk with at least one body.
Acad::ErrorStatus readBodies(const std::wstring& path, AcDbVoidPtrArray& entities) {
  if (!platform::base::isRegularFileWithin(path, kMaxFileBytes)) {
    platform::base::trace(L"\nCInsertViewBlock: not a regular file within the size bound: " + path);
    return Acad::eInvalidInput;
  }
  const Acad::ErrorStatus status = AcDbBody::acisIn(path.c_str(), entities);
  if (status != Acad::eOk) return status;
  if (entities.isEmpty()) {
    platform::base::trace(L"\nCInsertViewBlock: the ACIS file holds no body: " + path);
    return Acad::eInvalidInput;
  }
  return Acad::eOk;
}

// Reads a part list; false (nothing to import) when it cannot be parsed.
bool readPartList(const std::wstring& path, std::vector<PartPlacement>& placements) {
  PartPlacementReader reader(platform::base::wideToGbk(path));
  if (reader.LoadPartPlacementXml(placements)) return true;
  platform::base::trace(L"\nCInsertViewBlock: the part list cannot be parsed");
  cannotBeOpened(path);
  return false;
}

}  // namespace

void CInsertViewBlock::PlaceBody(AcDbEntity* body, const PartPlacement* p) {
  if (p) {
    if (p->IsDoMoveFirst) {
      TranslateEntity(body, 0, 0, 0, p->vector[0], p->vector[1], p->vector[2]);
      body->transformBy(p->rotation);
    } else {
      body->transformBy(p->rotation);
      TranslateEntity(body, 0, 0, 0, p->vector[0], p->vector[1], p->vector[2]);
    }
  }
  if (sourceFlag) RotateEntity(body, 0, 0, 0, 0, 1, 0, -90);
}

int CInsertViewBlock::InsertSingleSAT(const std::wstring& path, AcDbObjectIdArray& bodies) {
  if (!platform::base::fileExists(path)) {
    platform::base::trace(L"\nCInsertViewBlock::InsertSingleSAT .sat is not exist");
    return 0;
  }
  AcDbVoidPtrArray entities;
  if (readBodies(path, entities) != Acad::eOk) {
    platform::base::trace(L"\nCInsertViewBlock::InsertSingleSAT failed 1");
    cannotBeOpened(path);
    return 0;
  }
  for (void* e : entities) {
    auto* body = static_cast<AcDbEntity*>(e);
    AcDbObjectId id;
    if (AppendToModelSpace(body, id) != 0) {
      delete body;  // never reached the drawing
      continue;
    }
    bodies.append(id);
    if (sourceFlag) RotateEntityById(id, 0, 0, 0, 0, 1, 0, -90);
  }
  platform::base::deleteFile(path);
  return 1;
}

int CInsertViewBlock::InsertMultiSAT(const std::wstring& path, AcDbObjectIdArray& bodies) {
  if (!platform::base::fileExists(path)) {
    platform::base::trace(L"\nCInsertViewBlock::InsertMultiSAT .xml is not exist");
    return 0;
  }
  std::vector<PartPlacement> placements;
  if (!readPartList(path, placements)) return 0;
  for (const PartPlacement& entry : placements) {
    AcDbVoidPtrArray entities;
    if (readBodies(entry.path, entities) != Acad::eOk) {
      platform::base::trace(L"\nCInsertViewBlock::InsertSAT failed 1");
      cannotBeOpened(entry.path);
      continue;
    }
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbBlockTable* table = nullptr;
    if (!db || db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk) {
      platform::base::trace(L"\nCInsertViewBlock::InsertSAT failed 2");
      deleteBodies(entities);
      return 0;
    }
    AcDbBlockTableRecord* space = nullptr;
    if (table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite) != Acad::eOk) {
      platform::base::trace(L"\nCInsertViewBlock::InsertSAT failed 3");
      table->close();
      deleteBodies(entities);
      return 0;
    }
    table->close();
    AcDbObjectIdArray added(0, 8);
    for (void* e : entities) {
      auto* body = static_cast<AcDbEntity*>(e);
      AcDbObjectId id;
      if (space->appendAcDbEntity(id, body) != Acad::eOk) {
        delete body;
        continue;
      }
      bodies.append(id);
      added.append(id);
      body->close();
    }
    for (const auto& id : added) {
      const double* v = entry.vector;
      if (entry.IsDoMoveFirst) {
        TranslateEntityById(id, 0, 0, 0, v[0], v[1], v[2]);
        TransformEntityById(id, entry.rotation);
      } else {
        TransformEntityById(id, entry.rotation);
        TranslateEntityById(id, 0, 0, 0, v[0], v[1], v[2]);
      }
      if (sourceFlag) RotateEntityById(id, 0, 0, 0, 0, 1, 0, -90);
    }
    space->close();
    platform::base::deleteFile(entry.path);
  }
  platform::base::deleteFile(path);
  return 1;
}

int CInsertViewBlock::InsertSingleSAT3D(const std::wstring& path) {
  if (!platform::base::fileExists(path)) {
    platform::base::trace(L"\nCInsertViewBlock::InsertSingleSAT3D .sat is not exist");
    cannotBeOpened(path);
    return 0;
  }
  AcDbVoidPtrArray entities;
  if (readBodies(path, entities) != Acad::eOk) {
    platform::base::trace(L"\nCInsertViewBlock::InsertSingleSAT3D failed 1");
    cannotBeOpened(path);
    return 0;
  }
  AcDbBlockTableRecord* block = nullptr;
  if (NewAnonymousBlock(block) != 0) {
    platform::base::trace(L"\nCInsertViewBlock::InsertSingleSAT3D failed 2");
    deleteBodies(entities);
    return 0;
  }
  for (void* e : entities) {
    auto* body = static_cast<AcDbEntity*>(e);
    if (block->appendAcDbEntity(body) != Acad::eOk) {
      delete body;
      continue;
    }
    PlaceBody(body, nullptr);
    body->close();
  }
  AcDbObjectId blockId = block->objectId();
  block->close();
  bool placed = PlaceByJig(blockId);
  platform::base::deleteFile(path);
  return placed ? 1 : 0;
}

int CInsertViewBlock::InsertMultiSAT3D(const std::wstring& path) {
  if (!platform::base::fileExists(path)) {
    platform::base::trace(L"\nCInsertViewBlock::InsertMultiSAT3D .xml is not exist");
    return 0;
  }
  std::vector<PartPlacement> placements;
  if (!readPartList(path, placements)) return 0;
  AcDbBlockTableRecord* block = nullptr;
  if (NewAnonymousBlock(block) != 0) {
    platform::base::trace(L"\nCInsertViewBlock::InsertMultiSAT3D failed 2");
    return 0;
  }
  for (const PartPlacement& entry : placements) {
    AcDbVoidPtrArray entities;
    if (readBodies(entry.path, entities) != Acad::eOk) {
      platform::base::trace(L"\nCInsertViewBlock::InsertSAT failed 1");
      cannotBeOpened(entry.path);
      continue;
    }
    for (void* e : entities) {
      auto* body = static_cast<AcDbEntity*>(e);
      PlaceBody(body, &entry);
      if (block->appendAcDbEntity(body) != Acad::eOk) {
        delete body;
        continue;
      }
      body->close();
    }
    platform::base::deleteFile(entry.path);
  }
  platform::base::deleteFile(path);
  AcDbObjectId blockId = block->objectId();
  block->close();
  return PlaceByJig(blockId) ? 1 : 0;
}

bool CInsertViewBlock::PlaceByJig(AcDbObjectId block) {
  int savedDynMode = 0;
  if (GetIntSysVar(L"DYNMODE", savedDynMode) != 0) savedDynMode = 0;
  SetIntSysVar(L"DYNMODE", 1);
  auto* reference = new AcDbBlockReference();
  reference->setBlockTableRecord(block);
  int status;
  {
    CKvxBlockRefJig jig(reference);
    InsertIdle = 0;
    status = jig.DoDrag();
    InsertIdle = 1;
  }
  bool placed = false;
  if (status == 0) {
    AcDbObjectId id;
    placed = AppendToModelSpace(reference, id) == 0;
    if (!placed) delete reference;
  } else {
    delete reference;  // cancelled: the block stays defined without a reference
  }
  RestoreDynMode(savedDynMode);
  acedPostCommandPrompt();
  return placed;
}
