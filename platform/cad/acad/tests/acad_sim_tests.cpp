// The simulated AutoCAD: geometry, the object protocol, tables and
// dictionaries, drawing and ACIS files, the editor's variables, coordinate
// systems, selection sets and dragging, and seeding through the framework.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/base/files.h"
#include "platform/cad/acad/acadsim.h"
#include "platform/cad/acad/acdb.h"
#include "platform/cad/acad/aced.h"
#include "tests/support/testsupport.h"

namespace {

// Compares each coordinate within 1e-9, so results of trigonometry still match exact values.
void expectPoint(const AcGePoint3d& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
  EXPECT_NEAR(p.z, z, 1e-9);
}

// Each test starts from a fresh session, with drive D: mapped to a temporary folder so paths such
// as "D:\\a.sat" land there.
class Sim : public ::testing::Test {
 protected:
  void SetUp() override {
    acadsim::reset();
    platform::base::setDriveRoot(L'D', dir_.str());
  }
  static AcDbDatabase* db() { return acdbHostApplicationServices()->workingDatabase(); }
  // Opens the block table for read and model space for write, then closes the table; the caller
  // must close the returned record.
  static AcDbBlockTableRecord* openModelSpace(AcDbDatabase* d = db()) {
    AcDbBlockTable* table = nullptr;
    d->getBlockTable(table, AcDb::kForRead);
    AcDbBlockTableRecord* space = nullptr;
    table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite);
    table->close();
    return space;
  }
  // Closes both the line and model space before returning, so no object is left open for the next
  // step.
  static AcDbObjectId addLine(const AcGePoint3d& a, const AcGePoint3d& b) {
    AcDbBlockTableRecord* space = openModelSpace();
    auto* line = new AcDbLine(a, b);
    AcDbObjectId id;
    space->appendAcDbEntity(id, line);
    line->close();
    space->close();
    return id;
  }
  kvxtest::TempDir dir_;
};

// std::acos(-1.0) is pi. A quarter turn about Z takes (1,0,0) to (0,1,0); a half turn about Z
// through (1,0,0) takes (2,0,0) to (0,0,0).
TEST(Geometry, RotationsTranslationsAndInverses) {
  AcGePoint3d p(1, 0, 0);
  p.transformBy(AcGeMatrix3d::rotation(std::acos(-1.0) / 2, AcGeVector3d::kZAxis));
  expectPoint(p, 0, 1, 0);
  AcGePoint3d q(2, 0, 0);
  q.transformBy(AcGeMatrix3d::rotation(std::acos(-1.0), AcGeVector3d::kZAxis, AcGePoint3d(1, 0, 0)));
  expectPoint(q, 0, 0, 0);

  AcGeMatrix3d m = AcGeMatrix3d::rotation(0.3, AcGeVector3d(1, 2, 3), AcGePoint3d(4, 5, 6)) *
                   AcGeMatrix3d::translation({7, -8, 9});
  EXPECT_TRUE((m * m.inverse()).isEqualTo(AcGeMatrix3d::kIdentity));
  EXPECT_FALSE(m.isSingular());

  // Zeroing entry[2][2] of the identity collapses z, so the matrix has no inverse and invert()
  // leaves it unchanged.
  AcGeMatrix3d flat;
  flat.entry[2][2] = 0;
  EXPECT_TRUE(flat.isSingular());
  AcGeMatrix3d copy = flat;
  flat.invert();
  EXPECT_TRUE(flat.isEqualTo(copy));  // a singular matrix is left as it is
}

// Two readers may share the object; a writer is then refused, and upgradeOpen succeeds only once
// the other reader has closed. An erased object opens only when openErased is true.
TEST_F(Sim, ObjectsOpenForOneWriterOrManyReaders) {
  AcDbObjectId id = addLine({0, 0, 0}, {1, 0, 0});
  AcDbEntity *a = nullptr, *b = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(a, id, AcDb::kForRead), Acad::eOk);
  ASSERT_EQ(acdbOpenAcDbEntity(b, id, AcDb::kForRead), Acad::eOk);
  AcDbEntity* w = nullptr;
  EXPECT_EQ(acdbOpenAcDbEntity(w, id, AcDb::kForWrite), Acad::eWasOpenForRead);
  EXPECT_EQ(a->upgradeOpen(), Acad::eWasOpenForRead);  // another reader holds it
  EXPECT_EQ(a->transformBy(AcGeMatrix3d::translation({1, 0, 0})), Acad::eNotOpenForWrite);
  a->close();
  EXPECT_EQ(b->upgradeOpen(), Acad::eOk);
  EXPECT_EQ(acdbOpenAcDbEntity(w, id, AcDb::kForRead), Acad::eWasOpenForWrite);
  EXPECT_EQ(b->erase(), Acad::eOk);
  b->close();
  EXPECT_EQ(acdbOpenAcDbEntity(w, id, AcDb::kForRead), Acad::eWasErased);
  ASSERT_EQ(acdbOpenAcDbEntity(w, id, AcDb::kForRead, true), Acad::eOk);
  w->close();
  EXPECT_EQ(acadsim::misuses().size(), 1u);  // the change while open for read
  // Closing an already closed object returns eInvalidOpenState and is recorded as a second misuse.
  EXPECT_EQ(w->close(), Acad::eInvalidOpenState);
  EXPECT_EQ(acadsim::misuses().size(), 2u);
  AcDbObject* none = nullptr;
  EXPECT_EQ(acdbOpenObject(none, AcDbObjectId(), AcDb::kForRead), Acad::eNullObjectId);
  EXPECT_TRUE(acadsim::openObjects().empty());
}

// Deleting an entity the database owns is recorded as a misuse and removes it from the object map,
// so later opens report eKeyNotFound.
TEST_F(Sim, DeletingAnObjectTheDatabaseOwnsIsAMisuse) {
  AcDbObjectId id = addLine({0, 0, 0}, {1, 0, 0});
  AcDbEntity* e = nullptr;
  acdbOpenAcDbEntity(e, id, AcDb::kForWrite);
  delete e;
  ASSERT_EQ(acadsim::misuses().size(), 1u);
  EXPECT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eKeyNotFound);
}

// Anonymous names "*U" are numbered *U1, *U2 as they are added, and "*model_space" clashes with
// the existing model space record regardless of case.
TEST_F(Sim, TablesAndDictionaries) {
  AcDbBlockTable* blocks = nullptr;
  ASSERT_EQ(db()->getBlockTable(blocks, AcDb::kForWrite), Acad::eOk);
  for (const wchar_t* expected : {L"*U1", L"*U2"}) {
    auto* r = new AcDbBlockTableRecord();
    r->setName(L"*U");
    ASSERT_EQ(blocks->add(r), Acad::eOk);
    EXPECT_EQ(r->name(), expected);
    EXPECT_TRUE(r->isAnonymous());
    r->close();
  }
  auto dup = std::make_unique<AcDbBlockTableRecord>();
  dup->setName(L"*model_space");
  EXPECT_EQ(blocks->add(dup.get()), Acad::eDuplicateRecordName);
  blocks->close();

  AcDbDictionary* groups = nullptr;
  ASSERT_EQ(db()->getGroupDictionary(groups, AcDb::kForWrite), Acad::eOk);
  AcDbObjectId id;
  auto* g = new AcDbGroup();
  ASSERT_EQ(groups->setAt(L"KVXGROUP_1", g, id), Acad::eOk);
  g->close();
  auto refused = std::make_unique<AcDbGroup>();
  // Keys that clash with an existing key regardless of case, empty keys, and keys containing < or
  // | are refused, and has() matches regardless of case.
  for (const wchar_t* key : {L"kvxgroup_1", L"", L"a<b", L"a|b"})
    EXPECT_NE(groups->setAt(key, refused.get(), id), Acad::eOk);
  EXPECT_TRUE(groups->has(L"kvxGroup_1"));
  groups->close();
}

// Only the line appended while the reactor was attached is reported to it.
TEST_F(Sim, ReactorsHearOfObjectsAppendedWhileAttached) {
  struct Recorder : AcDbDatabaseReactor {
    std::vector<std::string> seen;
    void objectAppended(const AcDbDatabase*, const AcDbObject* o) override { seen.push_back(o->className()); }
  } recorder;
  addLine({0, 0, 0}, {1, 0, 0});
  db()->addReactor(&recorder);
  addLine({0, 0, 0}, {1, 0, 0});
  db()->removeReactor(&recorder);
  addLine({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(recorder.seen, std::vector<std::string>{"AcDbLine"});
}

TEST_F(Sim, AcisBodiesAndDrawingFiles) {
  // The SAT text has a header line, # comment lines, body lines each with a name and six numbers,
  // and an end line.
  platform::base::writeFileAtomically(L"D:\\a.sat", "KVXSAT 1\n# two bodies\nbody one 0 0 0 1 2 3\nbody two -1 -1 -1 0 0 0\nend\n");
  AcDbVoidPtrArray bodies;
  ASSERT_EQ(AcDbBody::acisIn(L"D:\\a.sat", bodies), Acad::eOk);
  ASSERT_EQ(bodies.length(), 2);
  for (void* b : bodies) delete static_cast<AcDbBody*>(b);
  struct Bad {
    std::string text;
  } bad[] = {{"body x 0 0 0 1 1 1\n"}, {"KVXSAT 1\nbody x 0 0\n"}, {"KVXSAT 1\nface 0\n"}};
  for (const auto& b : bad) {
    platform::base::writeFileAtomically(L"D:\\b.sat", b.text);
    AcDbVoidPtrArray none;
    EXPECT_NE(AcDbBody::acisIn(L"D:\\b.sat", none), Acad::eOk) << b.text;
    EXPECT_TRUE(none.isEmpty());
  }
  AcDbVoidPtrArray missing;
  EXPECT_EQ(AcDbBody::acisIn(L"D:\\none.sat", missing), Acad::eFileNotFound);

  // Model space saved and read back.
  addLine({0, 0, 0}, {3, 4, 0});
  ASSERT_EQ(db()->saveAs(L"D:\\saved.dwg"), Acad::eOk);
  AcDbDatabase read(false, true);
  ASSERT_EQ(read.readDwgFile(L"D:\\saved.dwg"), Acad::eOk);
  // A database that already holds drawing content refuses a second readDwgFile with eInvalidInput.
  EXPECT_EQ(read.readDwgFile(L"D:\\saved.dwg"), Acad::eInvalidInput);  // not empty any more
  AcDbBlockTableRecord* space = openModelSpace(&read);
  ASSERT_EQ(space->simEntities().size(), 1u);
  space->close();
  AcDbDatabase notDxf(false, true);
  EXPECT_EQ(notDxf.dxfIn(L"D:\\saved.dwg"), Acad::eBadDxfFile);
}

// The source's line brings its layer "Edges" into the target database, and a second insert under
// the same name in another case is refused.
TEST_F(Sim, InsertingADatabaseAsANamedBlock) {
  platform::base::writeFileAtomically(L"D:\\d.dwg", "KVXDWG 1\nline Edges 0 0 0 1 0 0\n");
  AcDbDatabase source(false, true);
  ASSERT_EQ(source.readDwgFile(L"D:\\d.dwg"), Acad::eOk);
  AcDbObjectId block;
  ASSERT_EQ(db()->insert(block, L"Part", &source), Acad::eOk);
  EXPECT_EQ(db()->insert(block, L"PART", &source), Acad::eDuplicateRecordName);
  AcDbLayerTable* layers = nullptr;
  db()->getLayerTable(layers, AcDb::kForRead);
  EXPECT_TRUE(layers->has(L"Edges"));
  layers->close();
  AcDbBlockTableRecord* record = nullptr;
  ASSERT_EQ(acdbOpenObject(record, block, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(record->simEntities().size(), 1u);
  record->close();
}

// The string from CLAYER is allocated for the caller and released with acutDelString; TILEMODE is
// found from lower case too.
TEST_F(Sim, VariablesTileModeAndCoordinateSystems) {
  resbuf rb;
  ASSERT_EQ(acedGetVar(L"CLAYER", &rb), RTNORM);
  ASSERT_EQ(rb.restype, RTSTR);
  EXPECT_STREQ(rb.resval.rstring, L"0");
  acutDelString(rb.resval.rstring);
  ASSERT_EQ(acedGetVar(L"tilemode", &rb), RTNORM);
  EXPECT_EQ(rb.resval.rint, 1);
  rb.resval.rint = 0;
  // Setting TILEMODE to 0 switches to Layout1, where acedMspace succeeds.
  ASSERT_EQ(acedSetVar(L"TILEMODE", &rb), RTNORM);
  EXPECT_EQ(db()->simCurrentLayout(), L"Layout1");
  EXPECT_EQ(acedMspace(), RTNORM);
  acdbHostApplicationServices()->layoutManager()->setCurrentLayout(L"MODEL");
  EXPECT_EQ(acedMspace(), RTERROR);  // no viewport in the model tab

  // The matrix applies the translation first: UCS (1,0,0) moves to (2,0,0) and then turns a
  // quarter about Z to WCS (0,2,0); translating back returns (1,0,0).
  acadsim::setUcs(AcGeMatrix3d::rotation(std::acos(-1.0) / 2, AcGeVector3d::kZAxis) *
                  AcGeMatrix3d::translation({1, 0, 0}));
  resbuf ucs, wcs;
  ucs.restype = wcs.restype = RTSHORT;
  ucs.resval.rint = 1;
  wcs.resval.rint = 0;
  ads_point p = {1, 0, 0}, w, back;
  ASSERT_EQ(acedTrans(p, &ucs, &wcs, 0, w), RTNORM);
  EXPECT_NEAR(w[0], 0, 1e-12);
  EXPECT_NEAR(w[1], 2, 1e-12);
  ASSERT_EQ(acedTrans(w, &wcs, &ucs, 0, back), RTNORM);
  EXPECT_NEAR(back[0], 1, 1e-12);
  EXPECT_NEAR(back[1], 0, 1e-12);
}

TEST_F(Sim, SelectionSetsAndTheDrag) {
  AcDbObjectId a = addLine({0, 0, 0}, {1, 0, 0}), b = addLine({0, 0, 0}, {0, 1, 0});
  ads_name set, en, result;
  // Null arguments create a new empty set; adding a second time keeps the count at 2.
  ASSERT_EQ(acedSSAdd(nullptr, nullptr, set), RTNORM);
  for (auto id : {a, b, a}) {
    acdbGetAdsName(en, id);
    acedSSAdd(en, set, result);
  }
  int32_t n = 0;
  acedSSLength(set, &n);
  EXPECT_EQ(n, 2);
  // One pick at (5,0,0) with one move at (1,0,0); the test expects two drag previews to be logged.
  acadsim::queuePointAnswer(acadsim::PointAnswer::pick({5, 0, 0}, {{1, 0, 0}}));
  auto callback = [](ads_point pt, ads_matrix m) {
    m[0][3] = pt[0];
    return RTNORM;
  };
  ads_point picked;
  EXPECT_EQ(acedDragGen(set, L"\npoint:", 0, callback, picked), RTNORM);
  EXPECT_EQ(picked[0], 5);
  EXPECT_EQ(acadsim::simulation().callCount("drag preview"), 2u);
  EXPECT_EQ(acedDragGen(set, L"\npoint:", 0, callback, picked), RTCAN);  // nothing queued
  // Moves every member 5 along x, so line b's end (0,1,0) becomes (5,1,0).
  ads_matrix move = {{1, 0, 0, 5}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  ASSERT_EQ(acedXformSS(set, move), RTNORM);
  AcDbLine* line = nullptr;
  acdbOpenObject(line, b, AcDb::kForRead);
  expectPoint(line->endPoint(), 5, 1, 0);
  line->close();
  EXPECT_EQ(acedSSFree(set), RTNORM);
  // A freed set is unknown afterwards, so freeing it again returns RTERROR.
  EXPECT_EQ(acedSSFree(set), RTERROR);
}

TEST_F(Sim, SeedsAndScriptedFailuresGoThroughTheFramework) {
  // The scripted failure makes the first acisIn call return 51 without the file being read, and
  // the seeded model sets variables, refuses new documents and queues two point answers.
  acadsim::simulation().seed({{"failures", {{{"operation", "AcDbBody::acisIn"}, {"call", 1}, {"error", 51}}}},
                              {"model",
                               {{"variables", {{"DYNMODE", 0}, {"LENSLENGTH", 50.0}, {"USERS1", "x"}}},
                                {"canCreateDocument", false},
                                {"pointAnswers", {{{"empty", true}}, {{"pick", {1, 2, 3}}}}}}}});
  AcDbVoidPtrArray none;
  EXPECT_EQ(AcDbBody::acisIn(L"D:\\any.sat", none), 51);
  EXPECT_EQ(acadsim::pendingPointAnswers(), 2u);
  EXPECT_FALSE(acDocManagerPtr()->isApplicationContext());
  nlohmann::json state = acadsim::simulation().state();
  EXPECT_EQ(state["cad"], "acad");
  EXPECT_EQ(state["model"]["variables"]["DYNMODE"], 0);
  EXPECT_EQ(state["model"]["variables"]["USERS1"], "x");
  EXPECT_EQ(state["model"]["documents"][0]["name"], "Drawing1.dwg");
  EXPECT_EQ(state["model"]["documents"][0]["blocks"][0]["name"], "*Model_Space");
}

}  // namespace
