#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "cad/acadplug/insert_handler.h"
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
  // Whether the drawing holds any anonymous block ("*U1" to "*U8").
  static bool anyAnonymousBlock() {
    AcDbBlockTable* table = nullptr;
    db()->getBlockTable(table, AcDb::kForRead);
    bool any = false;
    for (int n = 1; n <= 8; ++n) any = any || table->has((L"*U" + std::to_wstring(n)).c_str());
    table->close();
    return any;
  }
  // A fresh simulation and download folder holding "p.sat" with `boxes`,
  // and "q.sat" as a second name of the same file (a hard link). p.sat's path.
  std::wstring freshLinkedSat(const std::vector<std::vector<double>>& boxes) {
    acadsim::reset();
    traces_.clear();
    std::filesystem::remove_all(dir_.path() / "dl");
    const std::wstring sat = writeSat(L"dl\\p.sat", boxes);
    std::filesystem::create_hard_link(dir_.path() / "dl" / "p.sat", dir_.path() / "dl" / "q.sat");
    return sat;
  }
  // The four roads of an ACIS import on one file: a ".sat" file alone in 2D
  // and 3D, and named by a part list beside it in 2D and 3D. The result.
  int importOnRoad(int road, const std::wstring& sat, const std::wstring& list) {
    AcDbObjectIdArray bodies;
    acadsim::queuePointAnswer(PointAnswer::pick({0, 0, 0}));
    int result = -1;
    switch (road) {
      case 0: result = request.InsertSingleSAT(sat, bodies); break;
      case 1: result = request.InsertSingleSAT3D(sat); break;
      case 2: result = request.InsertMultiSAT(list, bodies); break;
      case 3: result = request.InsertMultiSAT3D(list); break;
    }
    return result;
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
  EXPECT_EQ(request.InsertMultiSAT(list, bodies), 0);  // nothing imported
  EXPECT_TRUE(bodies.isEmpty());
  EXPECT_TRUE(exists(outside));
  EXPECT_TRUE(exists(list));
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

// ACIS files that are no plain files of a part: nothing is read from them,
// nothing is imported and nothing is deleted, in every road, and nothing
// waits on them.
TEST_F(AcisInsert, OnlyRegularFilesWithBodiesAreImported) {
  namespace fs = std::filesystem;
  const fs::path root = dir_.path();
  const std::wstring target = writeSat(L"elsewhere\\real.sat", {{0, 0, 0, 1, 1, 1}});
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"a link to a real ACIS file", [&](const fs::path& p) { fs::create_symlink(root / "elsewhere" / "real.sat", p); }},
      {"an ACIS file without a body", [](const fs::path& p) { std::ofstream(p) << "KVXSAT 1\n"; }},
  };
  for (const Case& c : cases) {
    for (int road = 0; road < 4; ++road) {
      fs::create_directories(root / "dl");
      c.make(root / "dl" / "p.sat");
      const std::wstring list = write(L"dl\\list.xml", "<L><Part><PrtIdCfg>p.sat</PrtIdCfg></Part></L>");
      AcDbObjectIdArray bodies;
      if (road == 3) acadsim::queuePointAnswer(PointAnswer::pick({0, 0, 0}));
      switch (road) {
        case 0: EXPECT_EQ(request.InsertSingleSAT(L"D:\\dl\\p.sat", bodies), 0) << c.name; break;
        case 1: EXPECT_EQ(request.InsertSingleSAT3D(L"D:\\dl\\p.sat"), 0) << c.name; break;
        case 2: request.InsertMultiSAT(list, bodies); break;
        case 3: request.InsertMultiSAT3D(list); break;
      }
      EXPECT_TRUE(bodies.isEmpty()) << c.name << " road " << road;
      EXPECT_TRUE(fs::exists(fs::symlink_status(root / "dl" / "p.sat"))) << c.name << " road " << road;
      EXPECT_TRUE(exists(target)) << c.name << " road " << road;
      fs::remove_all(root / "dl");
    }
  }
  // A part list that is a FIFO is not read: neither by the import nor by the
  // clean-up of a cancelled insertion, which deletes only the list itself.
  fs::create_directories(root / "dl");
  writeSat(L"dl\\a.sat", {{0, 0, 0, 1, 1, 1}});
  ASSERT_EQ(::mkfifo((root / "dl" / "list.xml").c_str(), 0600), 0);
  AcDbObjectIdArray bodies;
  testing::internal::CaptureStdout();
  EXPECT_EQ(request.InsertMultiSAT(L"D:\\dl\\list.xml", bodies), 0);
  DeleteDownloadedPart(2, L"D:\\dl\\list.xml");
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(exists(L"D:\\dl\\a.sat"));
  // Nothing of them reached model space or a block.
  for (const auto& id : entitiesOf()) {
    AcDbBlockReference* reference = nullptr;
    EXPECT_EQ(acdbOpenObject(reference, id, AcDb::kForRead), Acad::eOk) << "only the 3D roads' references";
    if (reference) reference->close();
  }
  for (int n = 1; n <= 8; ++n) EXPECT_TRUE(entitiesOf((L"*U" + std::to_wstring(n)).c_str()).empty()) << n;
}

// Part-list entries whose placement is not finite, or whose file lies in a
// folder that a link takes outside the list's folder, are refused: their
// file is neither imported nor deleted.
TEST_F(AcisInsert, PartListEntriesWithoutFinitePlacementOrOutsideTheFolderAreRefused) {
  namespace fs = std::filesystem;
  const fs::path root = dir_.path();
  struct Case {
    const char* name;
    std::string part;  // inside <Part>, after the file name a.sat
  };
  const Case cases[] = {
      {"x nan", "<PrimaryVec><Vector><x>nan</x></Vector></PrimaryVec>"},
      {"y inf", "<PrimaryVec><Vector><y>inf</y></Vector></PrimaryVec>"},
      {"z 1e999", "<PrimaryVec><Vector><z>1e999</z></Vector></PrimaryVec>"},
      {"M00 nan", "<PrimaryRotate><M00>nan</M00></PrimaryRotate>"},
      {"M11 -inf", "<PrimaryRotate><M11>-inf</M11></PrimaryRotate>"},
      {"M22 1e999", "<PrimaryRotate><M22>1e999</M22></PrimaryRotate>"},
      {"inverse overflows", "<PrimaryRotate><M00>1e-310</M00></PrimaryRotate>"},
  };
  for (const Case& c : cases) {
    writeSat(L"dl\\a.sat", {{0, 0, 0, 1, 1, 1}});
    const std::wstring list = write(L"dl\\list.xml", "<L><Part><PrtIdCfg>a.sat</PrtIdCfg>" + c.part + "</Part></L>");
    AcDbObjectIdArray bodies;
    EXPECT_EQ(request.InsertMultiSAT(list, bodies), 0) << c.name;
    EXPECT_TRUE(bodies.isEmpty()) << c.name;
    EXPECT_TRUE(exists(list)) << c.name;
    EXPECT_TRUE(exists(L"D:\\dl\\a.sat")) << c.name;
  }
  EXPECT_TRUE(entitiesOf().empty());

  // "lnk\victim.sat" through a link to a folder outside.
  const std::wstring victim = writeSat(L"outside\\victim.sat", {{0, 0, 0, 1, 1, 1}});
  fs::create_directories(root / "dl");
  fs::create_symlink(root / "outside", root / "dl" / "lnk");
  const std::wstring list = write(L"dl\\list.xml", "<L><Part><PrtIdCfg>lnk\\victim.sat</PrtIdCfg></Part></L>");
  AcDbObjectIdArray bodies;
  EXPECT_EQ(request.InsertMultiSAT(list, bodies), 0);
  EXPECT_TRUE(bodies.isEmpty());
  EXPECT_TRUE(exists(victim));
  EXPECT_TRUE(traced("its folder lies outside the list's folder"));

  // A list of more entries than any part has is not read at all.
  std::string many = "<L>";
  for (int i = 0; i < 1001; ++i) many += "<Part><PrtIdCfg>a.sat</PrtIdCfg></Part>";
  const std::wstring big = write(L"dl\\big.xml", many + "</L>");
  testing::internal::CaptureStdout();
  EXPECT_EQ(request.InsertMultiSAT(big, bodies), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(exists(big));
  EXPECT_TRUE(exists(L"D:\\dl\\a.sat"));
}

// An import that brings no body into the drawing is a failure on every road:
// the part list stays, no body, view or empty block is left in the drawing,
// and nothing is dragged.
TEST_F(AcisInsert, APartListThatImportsNoBodyIsAFailureAndStays) {
  struct Case {
    const char* name;
    std::string entries;
  } cases[] = {
      {"a part placed at NaN and a file without a body",
       "<Part><PrtIdCfg>a.sat</PrtIdCfg><PrimaryVec><Vector><x>nan</x></Vector></PrimaryVec></Part>"
       "<Part><PrtIdCfg>empty.sat</PrtIdCfg></Part>"},
      {"no entry", ""},
      {"only elements that are no part", "<Note/><Other/>"},
      {"a file that is missing", "<Part><PrtIdCfg>gone.sat</PrtIdCfg></Part>"},
      {"a file outside the list's folder", "<Part><PrtIdCfg>..\\keep.sat</PrtIdCfg></Part>"},
      {"a part placed far away", "<Part><PrtIdCfg>a.sat</PrtIdCfg><PrimaryVec><Vector><z>1e300</z></Vector></PrimaryVec></Part>"},
      {"a part turned to huge size", "<Part><PrtIdCfg>a.sat</PrtIdCfg><PrimaryRotate><M11>1e-300</M11></PrimaryRotate></Part>"},
  };
  for (const Case& c : cases) {
    for (int road = 0; road < 4; ++road) {
      SCOPED_TRACE(std::string(c.name) + ", road " + std::to_string(road));
      acadsim::reset();
      const std::wstring a = writeSat(L"dl\\a.sat", {{0, 0, 0, 1, 1, 1}});
      const std::wstring empty = write(L"dl\\empty.sat", "KVXSAT 1\n");
      const std::wstring keep = writeSat(L"keep.sat", {{0, 0, 0, 1, 1, 1}});
      const std::wstring list = write(L"dl\\list.xml", "<L>" + c.entries + "</L>");
      // Roads 0 and 1 import the list in 2D and 3D; roads 2 and 3 run the
      // whole insertion, where 2D prints its failure and makes no view, and
      // 3D drags nothing.
      if (road < 2) {
        EXPECT_EQ(importOnRoad(road + 2, L"", list), 0);
      } else {
        CInsertViewBlock whole(2, list);
        acadsim::queuePointAnswer(PointAnswer::pick({0, 0, 0}));
        EXPECT_EQ(road == 2 ? whole.CreateView2D() : whole.CreateView3D(), 0);
        if (road == 2) EXPECT_NE(acadsim::printed().find(L"\n插入文件失败！"), std::wstring::npos);
        EXPECT_FALSE(acadsim::called("acedDragGen"));
        EXPECT_FALSE(acadsim::called("AcEdJig::drag"));
      }
      EXPECT_TRUE(exists(list));
      EXPECT_TRUE(exists(a));
      EXPECT_TRUE(exists(empty));
      EXPECT_TRUE(exists(keep));
      EXPECT_EQ(entitiesOf(), std::vector<AcDbObjectId>{});
      EXPECT_FALSE(anyAnonymousBlock());
    }
  }
}

// ACIS files whose bodies no part has (coordinates far out, no size, more
// bodies than any part) are refused whole on every road: nothing of them
// reaches the drawing, the file stays, and the trace names the file and why.
TEST_F(AcisInsert, BodiesNoPartHasAreRefusedWithTheirFile) {
  std::vector<std::vector<double>> tooMany(kMaxAcisBodies + 1, std::vector<double>{0, 0, 0, 1, 1, 1});
  struct Case {
    const char* name;
    std::vector<std::vector<double>> boxes;
    const char* why;
  } cases[] = {
      {"x at +1e300", {{0, 0, 0, 1e300, 1, 1}}, "a body with a coordinate beyond"},
      {"y at -1e300", {{0, -1e300, 0, 1, 1, 1}}, "a body with a coordinate beyond"},
      {"just past the bound", {{0, 0, 0, 1, 1, kMaxAcisCoordinate * 1.01}}, "a body with a coordinate beyond"},
      {"a good body, then one far out", {{0, 0, 0, 1, 1, 1}, {-1e300, 0, 0, 1, 1, 1}}, "a coordinate beyond"},
      {"no size at the origin", {{0, 0, 0, 0, 0, 0}}, "a body of no size"},
      {"no size elsewhere", {{5, 6, 7, 5, 6, 7}}, "a body of no size"},
      {"smaller than the resolution", {{1, 1, 1, 1 + 1e-9, 1 + 1e-9, 1 + 1e-9}}, "a body of no size"},
      {"more bodies than any part", tooMany, "holds 10001 bodies, and the insertion has room for 10000 more"},
  };
  for (const Case& c : cases) {
    for (int road = 0; road < 4; ++road) {
      SCOPED_TRACE(std::string(c.name) + ", road " + std::to_string(road));
      acadsim::reset();
      traces_.clear();
      const std::wstring sat = writeSat(L"dl\\p.sat", c.boxes);
      const std::wstring list = write(L"dl\\list.xml", "<L><Part><PrtIdCfg>p.sat</PrtIdCfg></Part></L>");
      EXPECT_EQ(importOnRoad(road, sat, list), 0);
      EXPECT_TRUE(exists(sat));
      EXPECT_TRUE(exists(list));
      EXPECT_EQ(entitiesOf(), std::vector<AcDbObjectId>{});
      EXPECT_FALSE(anyAnonymousBlock());
      EXPECT_TRUE(traced("the ACIS file D:\\dl\\p.sat is refused")) << c.why;
      EXPECT_TRUE(traced(c.why));
      EXPECT_NE(acadsim::printed().find(L"The file D:\\dl\\p.sat cannot be Opened"), std::wstring::npos);
    }
  }
}

// A part list that names one refused file forty times, by its name, as
// ".\\" + its name and through a hard link, reads it once on both list
// roads, and still imports the list's good file. A file refused only for one
// entry's placement is read again for the next entry, which places it inside
// the bound and imports it.
TEST_F(AcisInsert, AFileRefusedOnceInAPartListIsNotReadAgain) {
  const std::vector<double> unit{0, 0, 0, 1, 1, 1};
  struct Case {
    const char* what;
    std::vector<std::vector<double>> boxes;
  } cases[] = {
      {"more bodies than any part", std::vector<std::vector<double>>(kMaxAcisBodies + 1, unit)},
      {"a body far out", {{0, 0, 0, 1e300, 1, 1}}},
      {"no body", {}},
  };
  auto reads = [] { return acadsim::simulation().callsOf("AcDbBody::acisIn").size(); };
  const char* names[] = {"p.sat", ".\\p.sat", "q.sat"};
  for (const Case& c : cases) {
    for (int road = 2; road < 4; ++road) {
      SCOPED_TRACE(std::string(c.what) + ", road " + std::to_string(road));
      const std::wstring sat = freshLinkedSat(c.boxes);
      writeSat(L"dl\\good.sat", {unit});
      std::string entries;
      for (int i = 0; i < 40; ++i) entries += std::string("<Part><PrtIdCfg>") + names[i % 3] + "</PrtIdCfg></Part>";
      const std::wstring list =
          write(L"dl\\list.xml", "<L>" + entries + "<Part><PrtIdCfg>good.sat</PrtIdCfg></Part></L>");
      EXPECT_EQ(importOnRoad(road, sat, list), 1);
      EXPECT_EQ(reads(), 2u);  // the refused file once, the good one once
      EXPECT_TRUE(exists(sat));
      EXPECT_FALSE(exists(L"D:\\dl\\good.sat"));
      EXPECT_TRUE(traced("the ACIS file D:\\dl\\q.sat is refused: the part list named it before"));
    }
  }

  for (int road = 2; road < 4; ++road) {
    SCOPED_TRACE("refused for its placement, road " + std::to_string(road));
    acadsim::reset();
    const std::wstring sat = writeSat(L"dl\\p.sat", {unit});
    const std::wstring list = write(L"dl\\list.xml",
                                    "<L><Part><PrtIdCfg>p.sat</PrtIdCfg><PrimaryVec><Vector><x>2e7</x></Vector>"
                                    "</PrimaryVec></Part><Part><PrtIdCfg>p.sat</PrtIdCfg></Part></L>");
    EXPECT_EQ(importOnRoad(road, sat, list), 1);
    EXPECT_EQ(reads(), 2u);
    EXPECT_FALSE(exists(sat));  // imported by the second entry
  }
}

// A file that entries of a part list place beyond the bound is read once for
// the whole list: every later entry, by any name, is checked against the
// bodies' boxes read then. An entry whose placement keeps them inside reads
// the file for its bodies and imports it; the entries after it find the file
// gone, as after any import.
TEST_F(AcisInsert, AFileRefusedForPlacementsIsReadOncePerList) {
  const std::vector<double> unit{0, 0, 0, 1, 1, 1};
  auto reads = [] { return acadsim::simulation().callsOf("AcDbBody::acisIn").size(); };
  const std::string far = "<PrimaryVec><Vector><x>2e7</x></Vector></PrimaryVec>";
  const std::string farther = "<PrimaryVec><Vector><y>-3e7</y></Vector></PrimaryVec>";
  const std::string turnedFar =
      "<PrimaryRotate><M00>0</M00><M01>1</M01><M10>1</M10><M11>0</M11><M22>1</M22></PrimaryRotate>"
      "<PrimaryVec><Vector><y>1e7</y></Vector></PrimaryVec><IsDoMoveFirst>1</IsDoMoveFirst>";
  const auto entry = [](const std::string& name, const std::string& placement) {
    return "<Part><PrtIdCfg>" + name + "</PrtIdCfg>" + placement + "</Part>";
  };
  struct Case {
    const char* name;
    std::string entries;
    int result;
    size_t reads;
    bool imported;
  } cases[] = {
      {"twenty entries, each far out", "", 0, 1, false},
      {"far out, then inside, then far out again", entry("p.sat", far) + entry("p.sat", "") + entry("q.sat", far), 1,
       2, true},
      {"far out, then a turn and a move far out", entry("p.sat", far) + entry(".\\q.sat", turnedFar), 0, 1, false},
  };
  for (int i = 0; i < 20; ++i) cases[0].entries += entry(i % 2 ? "q.sat" : "p.sat", i % 3 ? far : farther);
  for (const Case& c : cases) {
    for (int road = 2; road < 4; ++road) {
      SCOPED_TRACE(std::string(c.name) + ", road " + std::to_string(road));
      const std::wstring sat = freshLinkedSat({unit, {0, 0, 0, 2, 5e6, 1}});
      const std::wstring list = write(L"dl\\list.xml", "<L>" + c.entries + "</L>");
      EXPECT_EQ(importOnRoad(road, sat, list), c.result);
      EXPECT_EQ(reads(), c.reads);
      EXPECT_EQ(exists(sat), !c.imported);
      EXPECT_TRUE(traced("a body that the list's placement takes beyond"));
    }
  }
}

// Large parts, flat bodies and as many bodies as an insertion has room for
// are imported; a part list's later entry past that room is refused while
// the earlier ones are imported.
TEST_F(AcisInsert, BodiesWithinTheBoundsAreImported) {
  std::vector<std::vector<double>> half(kMaxAcisBodies / 2, std::vector<double>{0, 0, 0, 1, 1, 1});
  struct Case {
    const char* name;
    std::vector<std::vector<double>> boxes;
  } cases[] = {
      {"a 50 m rail far from the origin", {{-5e6, 0, 0, -4.995e6, 100, 100}}},
      {"a flat sheet", {{0, 0, 0, 10, 10, 0}}},
      {"a bearing of many balls", std::vector<std::vector<double>>(200, std::vector<double>{0, 0, 0, 1, 1, 1})},
  };
  for (const Case& c : cases) {
    for (int road = 0; road < 4; ++road) {
      SCOPED_TRACE(std::string(c.name) + ", road " + std::to_string(road));
      acadsim::reset();
      const std::wstring sat = writeSat(L"dl\\p.sat", c.boxes);
      const std::wstring list = write(L"dl\\list.xml", "<L><Part><PrtIdCfg>p.sat</PrtIdCfg></Part></L>");
      EXPECT_EQ(importOnRoad(road, sat, list), 1);
      EXPECT_FALSE(exists(sat));
      EXPECT_EQ(exists(list), road < 2);  // the list is deleted by the roads that read it
    }
  }

  // Two files of half the room each fill it; a third file is refused and stays.
  acadsim::reset();
  writeSat(L"dl\\a.sat", half);
  writeSat(L"dl\\b.sat", half);
  const std::wstring c = writeSat(L"dl\\c.sat", {{0, 0, 0, 1, 1, 1}});
  const std::wstring list = write(L"dl\\list.xml",
                                  "<L><Part><PrtIdCfg>a.sat</PrtIdCfg></Part><Part><PrtIdCfg>b.sat</PrtIdCfg></Part>"
                                  "<Part><PrtIdCfg>c.sat</PrtIdCfg></Part></L>");
  AcDbObjectIdArray bodies;
  EXPECT_EQ(request.InsertMultiSAT(list, bodies), 1);
  EXPECT_EQ(bodies.length(), kMaxAcisBodies);
  EXPECT_TRUE(exists(c));
  EXPECT_FALSE(exists(L"D:\\dl\\a.sat"));
  EXPECT_TRUE(traced("the ACIS file D:\\dl\\c.sat is refused: it holds 1 bodies, and the insertion has room for 0 more"));
}

}  // namespace
