// ACIS import: one ".sat" file or a part list of them, into model space (for
// 2D views) or into a new anonymous block placed by the block jig (3D).
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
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

// Whether every coordinate of the point is finite and inside the bound.
bool inside(const AcGePoint3d& p) {
  for (double v : {p.x, p.y, p.z})
    if (!std::isfinite(v) || std::fabs(v) > kMaxAcisCoordinate) return false;
  return true;
}

// The refusal of a file of `bodies` bodies where the insertion has room for
// `room` more.
std::wstring tooManyBodies(int bodies, int room) {
  return L"it holds " + std::to_wstring(bodies) + L" bodies, and the insertion has room for " +
         std::to_wstring(room) + L" more (" + std::to_wstring(kMaxAcisBodies) + L" in all)";
}

// Why a body read from an ACIS file is no part, whatever a placement (empty
// when it may be imported): its box must be finite, inside the coordinate
// bound and larger than the modeller's resolution.
std::wstring refusalOf(const AcDbExtents& box) {
  const AcGePoint3d& lo = box.minPoint();
  const AcGePoint3d& hi = box.maxPoint();
  if (!inside(lo) || !inside(hi)) return L"a body with a coordinate beyond \u00b11e7";
  if (std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) < kMinAcisBodySize) return L"a body of no size";
  return {};
}

// Why a part list's placement refuses a body of that box (empty when it
// keeps the box inside the bound). The turn of the source flag, about an
// axis through the origin, keeps every coordinate's size.
std::wstring placementRefusalOf(const AcDbExtents& box, const PartPlacement& placement) {
  const AcGePoint3d& lo = box.minPoint();
  const AcGePoint3d& hi = box.maxPoint();
  AcGeMatrix3d move;
  move.setToTranslation(AcGeVector3d(placement.vector[0], placement.vector[1], placement.vector[2]));
  for (int corner = 0; corner < 8; ++corner) {
    AcGePoint3d p(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z);
    if (placement.IsDoMoveFirst) p.transformBy(move).transformBy(placement.rotation);
    else p.transformBy(placement.rotation).transformBy(move);
    if (!inside(p)) return L"a body that the list's placement takes beyond \u00b11e7";
  }
  return {};
}

// What readBodies answers for a file refused only because the list's
// placement takes a body beyond the bound: another entry may place the same
// file inside it.
constexpr Acad::ErrorStatus kRefusedForThePlacement = Acad::eNotApplicable;

// Reads an ACIS file into new bodies: only a regular file (no link, FIFO or
// device) within the bound is opened, and a file that yields no body, more
// bodies than `room` or a body that is no part (refusalOf) is refused whole,
// like one that cannot be read; so is one whose body the placement takes
// beyond the bound. Acad::eOk with at least one body;
// kRefusedForThePlacement when only the placement refused it, with the boxes
// of all its bodies in `boxes` (when given).
Acad::ErrorStatus readBodies(const std::wstring& path, AcDbVoidPtrArray& entities, int room,
                             const PartPlacement* placement = nullptr, std::vector<AcDbExtents>* boxes = nullptr) {
  if (!platform::base::isRegularFileWithin(path, kMaxFileBytes)) {
    platform::base::trace(L"\nCInsertViewBlock: not a regular file within the size bound: " + path);
    return Acad::eInvalidInput;
  }
  const Acad::ErrorStatus status = AcDbBody::acisIn(path.c_str(), entities);
  if (status != Acad::eOk) return status;
  std::wstring refusal;
  bool byPlacement = false;
  std::vector<AcDbExtents> read;
  if (entities.isEmpty()) {
    refusal = L"it holds no body";
  } else if (entities.length() > room) {
    refusal = tooManyBodies(entities.length(), room);
  } else {
    for (void* e : entities) {
      AcDbExtents box;
      refusal = static_cast<const AcDbEntity*>(e)->getGeomExtents(box) == Acad::eOk ? refusalOf(box)
                                                                                      : L"a body without extents";
      if (!refusal.empty()) break;
      read.push_back(box);
    }
    // Only bodies that are parts whatever the placement are placed.
    for (size_t i = 0; refusal.empty() && placement && i < read.size(); ++i) {
      refusal = placementRefusalOf(read[i], *placement);
      byPlacement = !refusal.empty();
    }
    if (!refusal.empty()) refusal = L"it holds " + refusal;
  }
  if (refusal.empty()) return Acad::eOk;
  platform::base::trace(L"\nCInsertViewBlock: the ACIS file " + path + L" is refused: " + refusal);
  deleteBodies(entities);
  if (!byPlacement) return Acad::eInvalidInput;
  if (boxes) *boxes = std::move(read);
  return kRefusedForThePlacement;
}

// What one part list has learnt of the files it named, each known by its
// device and inode (by any name): a file refused whatever an entry's
// placement (unreadable, no regular file, no body, more bodies than the
// insertion has room for, a body no part has), or one refused only for an
// entry's placement, with the boxes of its bodies. A later entry that names
// a refused file is refused without reading it, and one that names a file
// refused for a placement is checked against the boxes read then: a list
// that names one large file many times reads it once for all its refusals,
// and once more only for an entry that places it inside the bound.
class ListedFiles {
 public:
  struct Known {
    bool refused = false;              // whatever the placement
    std::vector<AcDbExtents> boxes;    // of a file refused for a placement
  };
  const Known* find(const std::wstring& path) const {
    const auto id = idOf(path);
    const auto it = id ? files_.find(*id) : files_.end();
    return it == files_.end() ? nullptr : &it->second;
  }
  void refuse(const std::wstring& path) {
    const auto id = idOf(path);
    if (!id) return;
    Known& known = files_[*id];
    boxesKept_ -= known.boxes.size();
    known = Known{true, {}};
  }
  // The boxes are kept up to kBoxesKept in all (a few megabytes); a file
  // past that is read again at its next entry.
  void refusedForAPlacement(const std::wstring& path, std::vector<AcDbExtents> boxes) {
    const auto id = idOf(path);
    if (!id || files_.count(*id) != 0 || boxesKept_ + boxes.size() > kBoxesKept) return;
    boxesKept_ += boxes.size();
    files_[*id] = Known{false, std::move(boxes)};
  }

 private:
  using FileId = std::pair<uint64_t, uint64_t>;
  static std::optional<FileId> idOf(const std::wstring& path) {
    const std::string host = platform::base::toHostPath(path);
    struct stat st;
    if (host.empty() || ::lstat(host.c_str(), &st) != 0) return std::nullopt;
    return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  }
  static constexpr size_t kBoxesKept = size_t(16) * kMaxAcisBodies;
  std::map<FileId, Known> files_;
  size_t boxesKept_ = 0;
};

// readBodies for an entry of a part list, which remembers what it learnt of
// the file in `files`.
Acad::ErrorStatus readListedBodies(const PartPlacement& entry, AcDbVoidPtrArray& entities, int room,
                                   ListedFiles& files) {
  const auto refused = [&entry](const std::wstring& why) {
    platform::base::trace(L"\nCInsertViewBlock: the ACIS file " + entry.path + L" is refused: " + why);
  };
  if (const ListedFiles::Known* known = files.find(entry.path)) {
    if (known->refused) {
      refused(L"the part list named it before and it was refused");
      return Acad::eInvalidInput;
    }
    // The room only shrinks along the list.
    if (static_cast<int>(known->boxes.size()) > room) {
      refused(tooManyBodies(static_cast<int>(known->boxes.size()), room));
      files.refuse(entry.path);
      return Acad::eInvalidInput;
    }
    for (const AcDbExtents& box : known->boxes) {
      if (const std::wstring why = placementRefusalOf(box, entry); !why.empty()) {
        refused(L"it holds " + why + L" (its bodies as the part list read them before)");
        return kRefusedForThePlacement;
      }
    }
    // This placement keeps every body inside: the file is read for its bodies.
  }
  std::vector<AcDbExtents> boxes;
  const Acad::ErrorStatus status = readBodies(entry.path, entities, room, &entry, &boxes);
  if (status == kRefusedForThePlacement) files.refusedForAPlacement(entry.path, std::move(boxes));
  else if (status != Acad::eOk) files.refuse(entry.path);
  return status;
}

// An anonymous block that received no body is erased again: nothing is
// placed, and no empty block stays in the drawing.
void eraseEmptyBlock(AcDbBlockTableRecord* block) {
  block->erase();
  block->close();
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
  if (readBodies(path, entities, kMaxAcisBodies) != Acad::eOk) {
    platform::base::trace(L"\nCInsertViewBlock::InsertSingleSAT failed 1");
    cannotBeOpened(path);
    return 0;
  }
  int appended = 0;
  for (void* e : entities) {
    auto* body = static_cast<AcDbEntity*>(e);
    AcDbObjectId id;
    if (AppendToModelSpace(body, id) != 0) {
      delete body;  // never reached the drawing
      continue;
    }
    bodies.append(id);
    ++appended;
    if (sourceFlag) RotateEntityById(id, 0, 0, 0, 0, 1, 0, -90);
  }
  if (appended == 0) {
    platform::base::trace(L"\nCInsertViewBlock::InsertSingleSAT no body reached the drawing");
    return 0;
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
  int appended = 0;
  ListedFiles listed;
  for (const PartPlacement& entry : placements) {
    AcDbVoidPtrArray entities;
    if (readListedBodies(entry, entities, kMaxAcisBodies - appended, listed) != Acad::eOk) {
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
    appended += added.length();
    if (!added.isEmpty()) platform::base::deleteFile(entry.path);
  }
  if (appended == 0) {
    platform::base::trace(L"\nCInsertViewBlock::InsertMultiSAT no body of the part list reached the drawing");
    return 0;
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
  if (readBodies(path, entities, kMaxAcisBodies) != Acad::eOk) {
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
  int appended = 0;
  for (void* e : entities) {
    auto* body = static_cast<AcDbEntity*>(e);
    if (block->appendAcDbEntity(body) != Acad::eOk) {
      delete body;
      continue;
    }
    ++appended;
    PlaceBody(body, nullptr);
    body->close();
  }
  if (appended == 0) {
    platform::base::trace(L"\nCInsertViewBlock::InsertSingleSAT3D no body reached the block");
    eraseEmptyBlock(block);
    return 0;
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
  int appended = 0;
  ListedFiles listed;
  for (const PartPlacement& entry : placements) {
    AcDbVoidPtrArray entities;
    if (readListedBodies(entry, entities, kMaxAcisBodies - appended, listed) != Acad::eOk) {
      platform::base::trace(L"\nCInsertViewBlock::InsertSAT failed 1");
      cannotBeOpened(entry.path);
      continue;
    }
    int added = 0;
    for (void* e : entities) {
      auto* body = static_cast<AcDbEntity*>(e);
      PlaceBody(body, &entry);
      if (block->appendAcDbEntity(body) != Acad::eOk) {
        delete body;
        continue;
      }
      ++added;
      body->close();
    }
    appended += added;
    if (added > 0) platform::base::deleteFile(entry.path);
  }
  if (appended == 0) {
    platform::base::trace(L"\nCInsertViewBlock::InsertMultiSAT3D no body of the part list reached the block");
    eraseEmptyBlock(block);
    return 0;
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
