#include "cad/acadplug/insert_idle.h"
#include "cad/acadplug/insert_view_block.h"
#include "cad/acadplug/tests/acad_fixture.h"

namespace {

using acadsim::PointAnswer;

class AcisInsert : public AcadTest {
 protected:
  CInsertViewBlock request{1, L""};

  // The live block references of model space.
  std::vector<AcDbBlockReference*> openReferences() {
    std::vector<AcDbBlockReference*> out;
    for (const auto& id : entitiesOf()) {
      AcDbBlockReference* r = nullptr;
      if (acdbOpenObject(r, id, AcDb::kForRead) == Acad::eOk) out.push_back(r);
    }
    return out;
  }
  static void closeAll(std::vector<AcDbBlockReference*>& refs) {
    for (auto* r : refs) r->close();
  }
};

TEST_F(AcisInsert, SingleFileFor2DGoesToModelSpaceTurnedAndIsDeleted) {
  std::wstring sat = writeSat(L"dl\\p.sat", {{1, 0, 0, 2, 1, 1}, {0, 0, 0, 1, 1, 1}});
  AcDbObjectIdArray bodies;
  EXPECT_EQ(request.InsertSingleSAT(sat, bodies), 1);
  ASSERT_EQ(bodies.length(), 2);
  EXPECT_EQ(entitiesOf(), (std::vector<AcDbObjectId>{bodies[0], bodies[1]}));
  // -90 degrees about world Y: (x, y, z) -> (-z, y, x).
  expectPoint(extentsOf(bodies[0]).minPoint(), -1, 0, 1);
  expectPoint(extentsOf(bodies[0]).maxPoint(), 0, 1, 2);
  EXPECT_FALSE(exists(sat));
}

TEST_F(AcisInsert, MissingOrUnreadableFilesImportNothing) {
  AcDbObjectIdArray bodies;
  EXPECT_EQ(request.InsertSingleSAT(L"D:\\none.sat", bodies), 0);
  EXPECT_TRUE(traced("InsertSingleSAT .sat is not exist"));
  EXPECT_EQ(acadsim::printed(), L"");
  EXPECT_EQ(request.InsertSingleSAT3D(L"D:\\none.sat"), 0);
  EXPECT_EQ(acadsim::printed(), L"\n The file D:\\none.sat cannot be Opened");

  std::wstring bad = write(L"bad.sat", "not acis\n");
  EXPECT_EQ(request.InsertSingleSAT(bad, bodies), 0);
  EXPECT_TRUE(traced("InsertSingleSAT failed 1"));
  EXPECT_EQ(request.InsertSingleSAT3D(bad), 0);
  EXPECT_TRUE(traced("InsertSingleSAT3D failed 1"));
  EXPECT_TRUE(exists(bad));
  EXPECT_TRUE(bodies.isEmpty());
  EXPECT_EQ(entitiesOf(), std::vector<AcDbObjectId>{});
}

TEST_F(AcisInsert, PartListPlacesEachPartThenTurnsIt) {
  writeSat(L"dl\\move.sat", {{0, 0, 0, 1, 1, 1}});
  writeSat(L"dl\\sub\\rot.sat", {{0, 0, 0, 1, 1, 1}});
  // +90 about Z listed, so -90 about Z applied; vector (10, 0, 0).
  const std::string rotate =
      "<PrimaryRotate><M00>0</M00><M01>-1</M01><M10>1</M10><M11>0</M11></PrimaryRotate>"
      "<PrimaryVec><Vector><x>10</x></Vector></PrimaryVec>";
  std::wstring list = write(L"dl\\list.xml", "<L><Part><PrtIdCfg>move.sat</PrtIdCfg><IsDoMoveFirst>1</IsDoMoveFirst>" +
                                                 rotate + "</Part><Note/><part><PrtIdCfg>sub\\rot.sat</PrtIdCfg>" +
                                                 rotate + "</part></L>");
  AcDbObjectIdArray bodies;
  EXPECT_EQ(request.InsertMultiSAT(list, bodies), 1);
  ASSERT_EQ(bodies.length(), 2);
  // Move first: (0..1) + 10 in x, then -90 about Z: x' = y, y' = -x -> y in [-11, -10];
  // then -90 about Y: (x, y, z) -> (-z, y, x).
  expectPoint(extentsOf(bodies[0]).minPoint(), -1, -11, 0);
  expectPoint(extentsOf(bodies[0]).maxPoint(), 0, -10, 1);
  // Rotate first: y in [-1, 0], x in [0, 1], then +10 in world x; then the turn.
  expectPoint(extentsOf(bodies[1]).minPoint(), -1, -1, 10);
  expectPoint(extentsOf(bodies[1]).maxPoint(), 0, 0, 11);
  // The Note entry has no file: one message with an empty name.
  EXPECT_EQ(acadsim::printed(), L"\n The file  cannot be Opened");
  EXPECT_FALSE(exists(list));
  EXPECT_FALSE(exists(L"D:\\dl\\move.sat"));
  EXPECT_FALSE(exists(L"D:\\dl\\sub\\rot.sat"));
}

TEST_F(AcisInsert, UnparsableListIsAFailureAndStays) {
  std::wstring list = write(L"dl\\list.xml", "<L><Part>");
  AcDbObjectIdArray bodies;
  testing::internal::CaptureStdout();
  EXPECT_EQ(request.InsertMultiSAT(list, bodies), 0);
  EXPECT_EQ(request.InsertMultiSAT3D(list), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(exists(list));
  EXPECT_EQ(entitiesOf(), std::vector<AcDbObjectId>{});
  AcDbBlockTable* table = nullptr;
  db()->getBlockTable(table, AcDb::kForRead);
  EXPECT_FALSE(table->has(L"*U1"));  // no block was made
  table->close();
}

TEST_F(AcisInsert, ListedFilesOutsideTheListsFolderAreNeitherReadNorDeleted) {
  std::wstring outside = writeSat(L"keep.sat", {{0, 0, 0, 1, 1, 1}});
  std::wstring list = write(L"dl\\list.xml", "<L><Part><PrtIdCfg>..\\keep.sat</PrtIdCfg></Part></L>");
  AcDbObjectIdArray bodies;
  EXPECT_EQ(request.InsertMultiSAT(list, bodies), 1);
  EXPECT_TRUE(bodies.isEmpty());
  EXPECT_TRUE(exists(outside));
}

TEST_F(AcisInsert, ModelSpaceThatCannotBeOpenedStopsTheListAndLeaksNothing) {
  struct Case {
    const char* operation;
    const char* trace;
  } cases[] = {{"AcDbDatabase::getBlockTable", "InsertSAT failed 2"},
               {"AcDbBlockTable::getAt", "InsertSAT failed 3"}};
  for (const auto& c : cases) {
    writeSat(L"dl\\a.sat", {{0, 0, 0, 1, 1, 1}});
    writeSat(L"dl\\b.sat", {{0, 0, 0, 1, 1, 1}});
    std::wstring list =
        write(L"dl\\list.xml", "<L><Part><PrtIdCfg>a.sat</PrtIdCfg></Part><Part><PrtIdCfg>b.sat</PrtIdCfg></Part></L>");
    acadsim::simulation().clearCalls();
    acadsim::simulation().failCall(c.operation, 1);
    AcDbObjectIdArray bodies;
    EXPECT_EQ(request.InsertMultiSAT(list, bodies), 0);
    EXPECT_TRUE(traced(c.trace)) << c.trace;
    EXPECT_TRUE(exists(list));
    EXPECT_TRUE(exists(L"D:\\dl\\a.sat"));
    EXPECT_TRUE(exists(L"D:\\dl\\b.sat"));
    acadsim::simulation().clearFailures();
  }
}

TEST_F(AcisInsert, ThreeDimensionalPartIsOneReferenceDraggedByTheJig) {
  std::wstring sat = writeSat(L"p.sat", {{1, 0, 0, 2, 1, 1}});
  acadsim::setSysVarShort(L"DYNMODE", 0);
  acadsim::queuePointAnswer(PointAnswer::pick({100, 50, 0}, {{1, 1, 0}}));
  int idleDuringDrag = -1;
  acadsim::setPointPromptHook([&] { idleDuringDrag = InsertIdle; });
  EXPECT_EQ(request.InsertSingleSAT3D(sat), 1);
  EXPECT_EQ(idleDuringDrag, 0);
  EXPECT_EQ(InsertIdle, 1);
  EXPECT_FALSE(exists(sat));

  auto refs = openReferences();
  ASSERT_EQ(refs.size(), 1u);
  expectPoint(refs[0]->position(), 100, 50, 0);
  AcDbExtents e;
  refs[0]->getGeomExtents(e);
  expectPoint(e.minPoint(), 99, 50, 1);  // the body was turned inside the block
  AcDbBlockTableRecord* block = nullptr;
  ASSERT_EQ(acdbOpenObject(block, refs[0]->blockTableRecord(), AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(block->name(), L"*U1");
  block->close();
  closeAll(refs);
  resbuf rb;
  acedGetVar(L"DYNMODE", &rb);
  EXPECT_EQ(rb.resval.rint, 0);  // restored
  EXPECT_TRUE(acadsim::called("acedSetVar", {{"name", "DYNMODE"}, {"value", 1}}));
  EXPECT_TRUE(acadsim::called("acedPostCommandPrompt"));
}

TEST_F(AcisInsert, CancelledJigIsNotASuccess) {
  std::wstring sat = writeSat(L"p.sat", {{0, 0, 0, 1, 1, 1}});
  acadsim::queuePointAnswer(PointAnswer::cancel());
  EXPECT_EQ(request.InsertSingleSAT3D(sat), 0);
  EXPECT_EQ(InsertIdle, 1);
  EXPECT_EQ(entitiesOf(), std::vector<AcDbObjectId>{});  // no reference
  EXPECT_EQ(entitiesOf(L"*U1").size(), 1u);              // the block stays defined

  writeSat(L"dl\\a.sat", {{0, 0, 0, 1, 1, 1}});
  std::wstring list = write(L"dl\\list.xml", "<L><Part><PrtIdCfg>a.sat</PrtIdCfg></Part></L>");
  acadsim::queuePointAnswer(PointAnswer::cancel());
  EXPECT_EQ(request.InsertMultiSAT3D(list), 0);
}

TEST_F(AcisInsert, PartListIn3DPlacesBodiesInsideTheBlock) {
  writeSat(L"dl\\a.sat", {{0, 0, 0, 1, 1, 1}});
  writeSat(L"dl\\b.sat", {{0, 0, 0, 1, 1, 1}});
  std::wstring list = write(L"dl\\list.xml",
                            "<L><Part><PrtIdCfg>a.sat</PrtIdCfg></Part><Part><PrtIdCfg>b.sat</PrtIdCfg>"
                            "<PrimaryVec><Vector><X>0</X><Y>0</Y><Z>-5</Z></Vector></PrimaryVec></Part></L>");
  acadsim::queuePointAnswer(PointAnswer::pick({0, 0, 0}));
  EXPECT_EQ(request.InsertMultiSAT3D(list), 1);
  auto inside = entitiesOf(L"*U1");
  ASSERT_EQ(inside.size(), 2u);
  expectPoint(extentsOf(inside[0]).minPoint(), -1, 0, 0);
  // Moved to z in [-5, -4], then turned: x' = -z in [4, 5].
  expectPoint(extentsOf(inside[1]).minPoint(), 4, 0, 0);
  EXPECT_FALSE(exists(list));
  EXPECT_FALSE(exists(L"D:\\dl\\a.sat"));
}

}  // namespace
