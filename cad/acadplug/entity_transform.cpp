/*
 * Builds rotation and translation matrices from loose coordinates and applies them with
 * transformBy. The target is either an entity the caller holds or one opened for write by id and
 * closed again. The batch helpers loop over id arrays, and ListLayerIds walks a layer table.
 */
#include "cad/acadplug/entity_transform.h"

#include <cmath>
#include <memory>

#include "platform/cad/acad/aced.h"

namespace {

const double kPi = std::acos(-1.0);

AcGeMatrix3d rotation(double px, double py, double pz, double ax, double ay, double az, double degrees) {
  AcGeMatrix3d m;
  // Degrees become radians, so 90 gives about 1.5708. The turn is about the axis (ax, ay, az)
  // through the point (px, py, pz).
  m.setToRotation(degrees * kPi / 180.0, AcGeVector3d(ax, ay, az), AcGePoint3d(px, py, pz));
  return m;
}

AcGeMatrix3d translation(double fx, double fy, double fz, double tx, double ty, double tz) {
  AcGeMatrix3d m;
  // Only the difference counts: moving from (1, 2, 0) to (4, 2, 0) applies the vector (3, 0, 0).
  m.setToTranslation(AcGeVector3d(tx - fx, ty - fy, tz - fz));
  return m;
}

}  // namespace

int RotateEntity(AcDbEntity* entity, double px, double py, double pz, double ax, double ay, double az,
                 double degrees) {
  if (!entity) return Acad::eNullObjectId;
  return entity->transformBy(rotation(px, py, pz, ax, ay, az, degrees));
}

int TranslateEntity(AcDbEntity* entity, double fx, double fy, double fz, double tx, double ty, double tz) {
  if (!entity) return Acad::eNullObjectId;
  return entity->transformBy(translation(fx, fy, fz, tx, ty, tz));
}

int TransformEntityById(AcDbObjectId id, const AcGeMatrix3d& matrix) {
  AcDbEntity* entity = nullptr;
  Acad::ErrorStatus es = acdbOpenAcDbEntity(entity, id, AcDb::kForWrite);
  if (es != Acad::eOk) return es;
  es = entity->transformBy(matrix);
  // The entity is closed whatever transformBy returned, so a failed transform does not leave it
  // open for write.
  entity->close();
  return es;
}

int RotateEntityById(AcDbObjectId id, double px, double py, double pz, double ax, double ay, double az,
                     double degrees) {
  AcDbEntity* entity = nullptr;
  Acad::ErrorStatus es = acdbOpenAcDbEntity(entity, id, AcDb::kForWrite);
  if (es != Acad::eOk) return es;
  RotateEntity(entity, px, py, pz, ax, ay, az, degrees);
  entity->close();
  return es;
}

int RotateEntities(const AcDbObjectIdArray& ids, double px, double py, double pz, double ax, double ay, double az,
                   double degrees) {
  for (const auto& id : ids) RotateEntityById(id, px, py, pz, ax, ay, az, degrees);
  return 0;
}

int TranslateEntityById(AcDbObjectId id, double fx, double fy, double fz, double tx, double ty, double tz) {
  return TransformEntityById(id, translation(fx, fy, fz, tx, ty, tz));
}

void CenterEntitiesAtOrigin(const AcDbObjectIdArray& ids, const double e[6]) {
  // For example, min (0, 0, 0) and max (10, 4, 2) give the centre (5, 2, 1), and each entity is
  // moved from there to the origin.
  double cx = (e[0] + e[3]) / 2, cy = (e[1] + e[4]) / 2, cz = (e[2] + e[5]) / 2;
  for (const auto& id : ids) TranslateEntityById(id, cx, cy, cz, 0, 0, 0);
}

void DeleteEntities(const AcDbObjectIdArray& ids) {
  for (const auto& id : ids) {
    ads_name name;
    if (acdbGetAdsName(name, id) != Acad::eOk) break;
    acdbEntDel(name);
  }
}

int ListLayerIds(AcDbObjectIdArray& ids, AcDbDatabase* db) {
  ids.removeAll();
  // With no database given, the working one is used. If there is none either, the array stays
  // empty and 0 is returned.
  if (!db) db = acdbHostApplicationServices()->workingDatabase();
  if (!db) return 0;
  AcDbLayerTable* layers = nullptr;
  if (db->getLayerTable(layers, AcDb::kForRead) != Acad::eOk) return 0;
  AcDbSymbolTableIterator* raw = nullptr;
  // Both flags are true, so the walk starts at the first record and skips erased ones.
  layers->newIterator(raw, true, true);
  std::unique_ptr<AcDbSymbolTableIterator> it(raw);
  for (; !it->done(); it->step()) {
    AcDbObjectId id;
    if (it->getRecordId(id) == Acad::eOk) ids.append(id);
  }
  layers->close();
  return ids.length();
}
