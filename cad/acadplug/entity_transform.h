// Moving, turning and deleting entities, on an entity the caller holds or
// by id (opened for write and closed again here), and listing a drawing's
// layers. Angles are in degrees; points and vectors are three doubles.
#pragma once
#include "platform/cad/acad/acdb.h"

int RotateEntity(AcDbEntity* entity, double px, double py, double pz, double ax, double ay, double az,
                 double degrees);
int TranslateEntity(AcDbEntity* entity, double fx, double fy, double fz, double tx, double ty, double tz);
int TransformEntityById(AcDbObjectId id, const AcGeMatrix3d& matrix);
int RotateEntityById(AcDbObjectId id, double px, double py, double pz, double ax, double ay, double az,
                     double degrees);
int RotateEntities(const AcDbObjectIdArray& ids, double px, double py, double pz, double ax, double ay,
                   double az, double degrees);
int TranslateEntityById(AcDbObjectId id, double fx, double fy, double fz, double tx, double ty, double tz);
// Moves every entity from the centre of the extents box (min x, y, z, max
// x, y, z) to the origin.
void CenterEntitiesAtOrigin(const AcDbObjectIdArray& ids, const double extents[6]);
// Deletes the entities in order; stops at the first id without an entity name.
void DeleteEntities(const AcDbObjectIdArray& ids);
// Fills `ids` with the layers of the database (the working one without
// one); the number of ids.
int ListLayerIds(AcDbObjectIdArray& ids, AcDbDatabase* db = nullptr);
