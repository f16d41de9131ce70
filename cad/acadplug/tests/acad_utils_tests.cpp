/*
 * Tests acadplug's AutoCAD helpers against the simulated AutoCAD: naming, making and listing
 * groups, erasing entities, extents, short-integer system variables, the drag matrix, new
 * drawings, model space and anonymous blocks, visual styles, command lines and the module folder.
 * Tests on the Utils fixture get a fresh simulation each, and their teardown fails any test that
 * leaves an object open or breaks the object protocol. The plain TEST cases need no drawing, or
 * reset the simulation themselves.
 */
#include "cad/acadplug/acad_utils.h"

#include <memory>

#include "cad/acadplug/tests/acad_fixture.h"

namespace {

using Utils = AcadTest;

// The result is the lowest free number, with names compared without case: {"KVXGROUP_1",
// "kvxgroup_2"} gives 3, the gap in {1, 3} gives 2, and names such as "OTHER" do not count.
TEST(GroupNames, FirstFreeKvxGroupNumberIgnoringCase) {
  struct Case {
    std::vector<std::wstring> taken;
    std::wstring expected;
  } cases[] = {
      {{}, L"KVXGROUP_1"},
      {{L"KVXGROUP_1", L"kvxgroup_2"}, L"KVXGROUP_3"},
      {{L"KVXGROUP_2", L"OTHER"}, L"KVXGROUP_1"},
      {{L"KVXGROUP_1", L"KVXGROUP_3"}, L"KVXGROUP_2"},
  };
  for (const auto& c : cases) {
    std::wstring name;
    EXPECT_EQ(MakeUniqueGroupName(c.taken, name), 0);
    EXPECT_EQ(name, c.expected);
  }
}

TEST_F(Utils, NamedGroupsLeaveOutAnonymousOnesAndNewGroupsHoldTheIds) {
  AcDbObjectIdArray members;
  members.append(addBox({0, 0, 0}, {1, 1, 1}));
  members.append(addBox({2, 0, 0}, {3, 1, 1}));
  AcDbObjectId g1, anon;
  ASSERT_EQ(CreateNamedGroup(members, L"KVXGROUP_1", g1), 0);
  // A name starting with '*' makes an anonymous group, which ListNamedGroups must leave out.
  ASSERT_EQ(CreateNamedGroup(AcDbObjectIdArray(), L"*A1", anon), 0);

  AcDbObjectIdArray ids;
  std::vector<std::wstring> names;
  EXPECT_EQ(ListNamedGroups(ids, names), 0);
  ASSERT_EQ(names, std::vector<std::wstring>{L"KVXGROUP_1"});
  ASSERT_EQ(ids.length(), 1);
  EXPECT_EQ(ids[0], g1);
  AcDbGroup* group = nullptr;
  ASSERT_EQ(acdbOpenObject(group, g1, AcDb::kForRead), Acad::eOk);
  // Members are kept in the order they were appended.
  EXPECT_EQ(group->simMembers(), (std::vector<AcDbObjectId>{members[0], members[1]}));
  group->close();
}

TEST_F(Utils, GroupNameRefusedByTheDictionaryGives26) {
  AcDbObjectId id;
  EXPECT_EQ(CreateNamedGroup(AcDbObjectIdArray(), L"bad:name", id), kAcadGroupNameRefused);
  EXPECT_EQ(CreateNamedGroup(AcDbObjectIdArray(), L"G", id), 0);
  // "g" is refused after "G", so the dictionary matches names without regard to case.
  EXPECT_EQ(CreateNamedGroup(AcDbObjectIdArray(), L"g", id), kAcadGroupNameRefused);
}

// "gone" is erased first, so it cannot be opened by the later calls.
TEST_F(Utils, EraseGoesOnPastAnEntityThatDoesNotOpen) {
  AcDbObjectId a = addBox({0, 0, 0}, {1, 1, 1}), c = addBox({0, 0, 0}, {1, 1, 1});
  AcDbObjectId gone = addBox({0, 0, 0}, {1, 1, 1});
  AcDbObjectIdArray once;
  once.append(gone);
  ASSERT_EQ(EraseEntities(once, false), 0);

  AcDbObjectIdArray ids;
  ids.append(a).append(gone).append(c);
  // With the flag true, the call goes past the entity that fails to open and still erases c.
  EXPECT_EQ(EraseEntities(ids, true), 0);  // the last one was erased
  EXPECT_EQ(entitiesOf(), std::vector<AcDbObjectId>{});

  AcDbObjectId d = addBox({0, 0, 0}, {1, 1, 1});
  AcDbObjectIdArray stop;
  stop.append(gone).append(d);
  // With the flag false, the call stops at the first failure, returns its status and leaves d
  // alive.
  EXPECT_EQ(EraseEntities(stop, false), Acad::eWasErased);
  EXPECT_EQ(entitiesOf(), std::vector<AcDbObjectId>{d});
}

// An empty list is refused and leaves the array as it was; a null id is skipped. Otherwise the
// result is the smallest minimum and largest maximum: x from -10 to 30, y from 0 to 20, z from 0
// to 4.
TEST_F(Utils, ExtentsOfEntitiesAndOfAnEmptyList) {
  double e[6] = {7, 7, 7, 7, 7, 7};
  EXPECT_EQ(GetEntitiesExtents(AcDbObjectIdArray(), e), kAcadInvalidInput);
  for (double v : e) EXPECT_EQ(v, 7);
  AcDbObjectIdArray ids;
  ids.append(addBox({-10, 0, 0}, {0, 20, 4})).append(addBox({5, 1, 1}, {30, 2, 2})).append(AcDbObjectId());
  EXPECT_EQ(GetEntitiesExtents(ids, e), 0);
  const double want[6] = {-10, 0, 0, 30, 20, 4};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(e[i], want[i]);
}

TEST_F(Utils, SystemVariablesOfShortIntegersOnly) {
  acadsim::setSysVarShort(L"DYNMODE", -2);
  int v = 99;
  EXPECT_EQ(GetIntSysVar(L"DYNMODE", v), 0);
  EXPECT_EQ(v, -2);
  // These are a real, a text, a point and an unknown variable; each is refused and leaves v
  // unchanged.
  for (const wchar_t* name : {L"FILLETRAD", L"CLAYER", L"LASTPOINT", L"NOSUCHVAR"}) {
    v = 99;
    EXPECT_EQ(GetIntSysVar(name, v), kAcadInvalidInput) << platform::base::wideToUtf8(name);
    EXPECT_EQ(v, 99);
  }
  EXPECT_EQ(SetIntSysVar(L"DYNMODE", 1), 0);
  EXPECT_EQ(GetIntSysVar(L"dynmode", v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(SetIntSysVar(L"cmdactive", 1), kAcadInvalidInput);  // read-only
  EXPECT_EQ(SetIntSysVar(L"CLAYER", 1), kAcadInvalidInput);     // a text
}

// The matrix gets the identity in its upper 3x3 and the world point as its translation column, and
// p is changed to that point: UCS origin (100, 50, 0) and (3, -4, 5) give (103, 46, 5).
TEST(DragMatrix, TranslatesToThePointInWorldCoordinates) {
  acadsim::reset();
  struct Case {
    AcGeVector3d ucsOrigin;
    double point[3];
    double expected[3];
  } cases[] = {
      {{0, 0, 0}, {3, -4, 5}, {3, -4, 5}},
      {{100, 50, 0}, {3, -4, 5}, {103, 46, 5}},
  };
  for (const auto& c : cases) {
    acadsim::setUcs(AcGeMatrix3d::translation(c.ucsOrigin));
    ads_point p = {c.point[0], c.point[1], c.point[2]};
    ads_matrix m;
    for (auto& row : m)
      for (double& x : row) x = 9;
    EXPECT_EQ(DragTranslationMatrix(p, m), RTNORM);
    for (int r = 0; r < 3; ++r) {
      for (int col = 0; col < 3; ++col) EXPECT_EQ(m[r][col], r == col ? 1 : 0);
      EXPECT_DOUBLE_EQ(m[r][3], c.expected[r]);
      EXPECT_DOUBLE_EQ(p[r], c.expected[r]);
    }
    for (double x : m[3]) EXPECT_EQ(x, 9);  // the bottom row is the caller's
  }
}

// Success adds a second document from acadiso.dwt and prints nothing; failure prints the error
// line.
TEST_F(Utils, NewDrawingOnlyWhenTheDocumentManagerCan) {
  EXPECT_TRUE(CreateNewDrawing());
  EXPECT_EQ(acDocManagerPtr()->documentCount(), 2);
  EXPECT_EQ(acDocManagerPtr()->curDocument()->templateName(), L"acadiso.dwt");
  EXPECT_EQ(acadsim::printed(), L"");

  acadsim::closeAllDocuments();
  acadsim::setCanCreateDocument(false);
  EXPECT_FALSE(CreateNewDrawing());
  EXPECT_EQ(acadsim::printed(), L"\nERROR To Create Doc!\n");
}

TEST_F(Utils, ModelSpaceAndAnonymousBlocks) {
  auto* line = new AcDbLine({0, 0, 0}, {1, 0, 0});
  AcDbObjectId id;
  ASSERT_EQ(AppendToModelSpace(line, id), 0);
  EXPECT_EQ(entitiesOf(), std::vector<AcDbObjectId>{id});

  AcDbBlockTableRecord* block = nullptr;
  // The first anonymous block is "*U1", returned open for write; the caller must close it.
  ASSERT_EQ(NewAnonymousBlock(block), 0);
  EXPECT_EQ(block->name(), L"*U1");
  EXPECT_TRUE(block->isWriteEnabled());
  block->close();

  // The failed append returns its status unchanged and leaves the entity without a database, so
  // the unique_ptr can still delete it.
  acadsim::simulation().failCall("AcDbBlockTableRecord::appendAcDbEntity", 0, Acad::eOutOfMemory);
  auto owned = std::make_unique<AcDbLine>();
  EXPECT_EQ(AppendToModelSpace(owned.get(), id), Acad::eOutOfMemory);
  EXPECT_EQ(owned->database(), nullptr);  // still the caller's
  acadsim::simulation().clearFailures();

  // With no document, both calls give kAcadNoDatabase, and NewAnonymousBlock sets the pointer to
  // null.
  acadsim::closeAllDocuments();
  EXPECT_EQ(AppendToModelSpace(owned.get(), id), kAcadNoDatabase);
  EXPECT_EQ(NewAnonymousBlock(block), kAcadNoDatabase);
  EXPECT_EQ(block, nullptr);
}

TEST_F(Utils, VisualStylesByName) {
  EXPECT_EQ(SetCurrentVisualStyle(nullptr), kAcadInvalidInput);
  AcDbObjectId before;
  acdbGetViewportVisualStyle(before);
  EXPECT_EQ(SetCurrentVisualStyle(L"No Such Style"), Acad::eKeyNotFound);
  AcDbObjectId now;
  acdbGetViewportVisualStyle(now);
  EXPECT_EQ(now, before);
  EXPECT_EQ(SetCurrentVisualStyle(L"Realistic"), 0);
  acdbGetViewportVisualStyle(now);
  EXPECT_NE(now, before);
  // Going back to "2dWireframe" gives the id seen before, so it is the starting style.
  EXPECT_EQ(SetCurrentVisualStyle(L"2dWireframe"), 0);
  acdbGetViewportVisualStyle(now);
  EXPECT_EQ(now, before);
}

TEST_F(Utils, CommandLinesGoToTheActiveDocument) {
  EXPECT_EQ(SendCommandString(L"-view top\n"), 1);
  EXPECT_EQ(acadsim::commandsSent(), std::vector<std::wstring>{L"-view top\n"});
  // Without an active document, or when AcadGetIDispatch fails, the call returns 0 and sends
  // nothing.
  acadsim::closeAllDocuments();
  EXPECT_EQ(SendCommandString(L"mspace\n"), 0);
  acadsim::simulation().failCall("AcadGetIDispatch", 1);
  EXPECT_EQ(SendCommandString(L"mspace\n"), 0);
  EXPECT_EQ(acadsim::commandsSent().size(), 1u);
}

TEST(ModuleFolder, IsTheFolderOfTheCodeWithoutTrailingBackslash) {
  std::wstring folder;
  GetModuleFolder(folder);
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), L'\\');
  EXPECT_TRUE(platform::base::isFolder(folder));
}

}  // namespace
