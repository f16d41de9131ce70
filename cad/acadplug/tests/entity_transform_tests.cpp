/*
 * Exercises the entity transform helpers on a test database: rotating, translating and applying
 * matrices by entity or by id, centring a set on the origin, deleting a set and listing layer ids.
 * Entities come from the fixture's addBox or are appended to model space by hand. Results are read
 * back as geometric extents.
 */
#include "cad/acadplug/entity_transform.h"

#include "cad/acadplug/tests/acad_fixture.h"

namespace {

using Transforms = AcadTest;

TEST_F(Transforms, RotationAboutZTakesXToY) {
  AcDbObjectId id;
  auto* line = new AcDbLine({0, 0, 0}, {1, 0, 0});
  AcDbBlockTable* table = nullptr;
  db()->getBlockTable(table, AcDb::kForRead);
  AcDbBlockTableRecord* space = nullptr;
  // The line needs a model space record to get an id, so the block table is opened only long
  // enough to reach that record.
  table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite);
  table->close();
  space->appendAcDbEntity(id, line);
  line->close();
  space->close();

  // Turning 90 degrees about (0, 0, 1) through the origin sends the end point (1, 0, 0) to (0, 1,
  // 0).
  EXPECT_EQ(RotateEntityById(id, 0, 0, 0, 0, 0, 1, 90), 0);
  AcDbLine* turned = nullptr;
  ASSERT_EQ(acdbOpenObject(turned, id, AcDb::kForRead), Acad::eOk);
  expectPoint(turned->endPoint(), 0, 1, 0);
  turned->close();
}

TEST_F(Transforms, TheImportTurnIsMinus90AboutWorldY) {
  AcDbBody body({1, 0, 0}, {2, 1, 1});
  EXPECT_EQ(RotateEntity(&body, 0, 0, 0, 0, 1, 0, -90), 0);
  AcDbExtents e;
  body.getGeomExtents(e);
  // (x, y, z) -> (-z, y, x)
  expectPoint(e.minPoint(), -1, 0, 1);
  // The box from (1, 0, 0) to (2, 1, 1) maps x to -1..0, keeps y at 0..1 and sends z to 1..2.
  expectPoint(e.maxPoint(), 0, 1, 2);
}

TEST_F(Transforms, NullEntityAndErasedEntityChangeNothing) {
  EXPECT_NE(RotateEntity(nullptr, 0, 0, 0, 0, 0, 1, 90), 0);
  EXPECT_NE(TranslateEntity(nullptr, 0, 0, 0, 1, 1, 1), 0);

  AcDbObjectId id = addBox({0, 0, 0}, {1, 1, 1});
  AcDbObjectIdArray ids;
  ids.append(id);
  DeleteEntities(ids);
  EXPECT_EQ(RotateEntityById(id, 0, 0, 0, 0, 0, 1, 90), Acad::eWasErased);
  EXPECT_EQ(TranslateEntityById(id, 0, 0, 0, 5, 5, 5), Acad::eWasErased);
  EXPECT_EQ(TransformEntityById(id, AcGeMatrix3d::kIdentity), Acad::eWasErased);
  AcDbEntity* e = nullptr;
  // Opening with the erased flag set still reaches the box. Its untouched extents show that none
  // of the three calls moved it.
  ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead, true), Acad::eOk);
  AcDbExtents ext;
  e->getGeomExtents(ext);
  e->close();
  expectPoint(ext.maxPoint(), 1, 1, 1);
}

TEST_F(Transforms, CenteringMovesByTheBoxCentre) {
  AcDbObjectIdArray ids;
  ids.append(addBox({-10, 0, 0}, {30, 20, 4})).append(addBox({0, 0, 0}, {1, 1, 1}));
  const double box[6] = {-10, 0, 0, 30, 20, 4};
  // The given box has centre ((-10+30)/2, (0+20)/2, (0+4)/2) = (10, 10, 2), so every id moves by
  // (-10, -10, -2). The box passed in decides the shift, not each entity's own extents.
  CenterEntitiesAtOrigin(ids, box);
  expectPoint(extentsOf(ids[0]).minPoint(), -20, -10, -2);
  expectPoint(extentsOf(ids[0]).maxPoint(), 20, 10, 2);
  expectPoint(extentsOf(ids[1]).minPoint(), -10, -10, -2);
}

TEST_F(Transforms, DeletingStopsAtTheFirstIdWithoutAnEntityName) {
  AcDbObjectId a = addBox({0, 0, 0}, {1, 1, 1}), c = addBox({0, 0, 0}, {1, 1, 1});
  AcDbObjectIdArray ids;
  ids.append(a).append(AcDbObjectId()).append(c);
  DeleteEntities(ids);
  // Only a was deleted; c survives because it comes after the null id.
  EXPECT_EQ(entitiesOf(), std::vector<AcDbObjectId>{c});
}

TEST_F(Transforms, RotatingManyTurnsEveryEntity) {
  AcDbObjectIdArray ids;
  ids.append(addBox({1, 0, 0}, {2, 1, 1})).append(addBox({3, 0, 0}, {4, 1, 1}));
  // Turning 180 degrees about z negates x and y, so x 1..2 and y 0..1 become x -2..-1 and y -1..0.
  EXPECT_EQ(RotateEntities(ids, 0, 0, 0, 0, 0, 1, 180), 0);
  expectPoint(extentsOf(ids[0]).minPoint(), -2, -1, 0);
  expectPoint(extentsOf(ids[1]).minPoint(), -4, -1, 0);
}

TEST_F(Transforms, LayerIdsOfTheWorkingDatabase) {
  AcDbObjectIdArray ids;
  ids.append(AcDbObjectId::fromValue(1));
  EXPECT_EQ(ListLayerIds(ids), 1);  // only "0"
  AcDbLayerTable* layers = nullptr;
  db()->getLayerTable(layers, AcDb::kForWrite);
  auto* pv = new AcDbLayerTableRecord();
  pv->setName(L"PV-1");
  layers->add(pv);
  pv->close();
  layers->close();
  EXPECT_EQ(ListLayerIds(ids), 2);
  acadsim::simulation().clearCalls();
  acadsim::simulation().failCall("AcDbDatabase::getLayerTable", 1);
  // With the layer table unavailable, the count is zero and the array is left empty rather than
  // keeping its earlier contents.
  EXPECT_EQ(ListLayerIds(ids), 0);
  EXPECT_TRUE(ids.isEmpty());
}

}  // namespace
