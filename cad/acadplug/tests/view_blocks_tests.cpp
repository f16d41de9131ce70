// The 2D view blocks: the offset and orientation tables, the reactor, the
// command lines sent and what AutoCAD's profile command leaves behind, the
// layers and the layout cleaned up, and the failure roads.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "cad/acadplug/acad_utils.h"
#include "cad/acadplug/insert_view_block.h"
#include "cad/acadplug/view_blocks.h"
#include "cad/acadplug/tests/acad_fixture.h"

namespace {

using nlohmann::json;

// bodies_ is a member so a test can look at the bodies after a failed run, as
// ALayoutThatCannotBeMadeOrEnteredStopsWithTheBodiesCentred does.
class ViewBlocks : public AcadTest {
 protected:
  // Imports boxes as bodies of model space and makes the view blocks.
  int make(const std::vector<std::vector<double>>& boxes, AcDbObjectIdArray& views) {
    // Reset on every call so bodies from an earlier make in the same test are not carried over.
    bodies_ = AcDbObjectIdArray(0, 8);
    for (const auto& b : boxes) bodies_.append(addBox({b[0], b[1], b[2]}, {b[3], b[4], b[5]}));
    CInsertViewBlock request(1, L"D:\\p.sat");
    // Works on the simulator's current document; returns 1 on success and 0 when the layout step
    // fails.
    return request.MakeViewBlocks(bodies_, acDocManagerPtr()->curDocument(), views);
  }
  // acadsim::modelJson dumps the simulated drawing; the first document is the one the tests draw
  // into.
  static json document() { return acadsim::modelJson()["documents"][0]; }
  static std::vector<std::string> layers() { return document()["layers"].get<std::vector<std::string>>(); }
  // The extents of a block's entities.
  static AcDbExtents blockExtents(AcDbObjectId block) {
    AcDbExtents total;
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, block, AcDb::kForRead) != Acad::eOk) return total;
    for (const auto& id : record->simEntities()) {
      AcDbExtents e = extentsOf(id);
      total.addExt(e);
    }
    record->close();
    return total;
  }
  // The layer of each entity of the block that opens, as UTF-8, in block order.
  static std::vector<std::string> entityLayers(AcDbObjectId block) {
    std::vector<std::string> out;
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, block, AcDb::kForRead) != Acad::eOk) return out;
    for (const auto& id : record->simEntities()) {
      AcDbEntity* e = nullptr;
      if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) == Acad::eOk) {
        out.push_back(platform::base::wideToUtf8(e->layer()));
        e->close();
      }
    }
    record->close();
    return out;
  }
  AcDbObjectIdArray bodies_{0, 8};
};

// For the 100 x 50 x 20 box, dx = 100, dy = 50, dz = 20 and m = 100. Top is y = -(100 + 10 + 25) =
// -135 and left is x = 50 + 100 + 10 = 160. Back is x = 100 + 20 + 200 = 320. "iso" and null are
// not in the table, so they give (0, 0). The all-zero box has m = 0, so every view gives (0, 0).
TEST(ViewOffsets, TheTableForABoxAndForNoBodies) {
  const double box[6] = {-50, -25, -10, 50, 25, 10};  // 100 x 50 x 20: m = 100
  const double none[6] = {0, 0, 0, 0, 0, 0};
  struct Case {
    const wchar_t* view;
    double x, y;
  } cases[] = {{L"front", 0, 0},   {L"top", 0, -135},   {L"bottom", 0, 135}, {L"left", 160, 0},
               {L"right", -160, 0}, {L"back", 320, 0},  {L"swiso", 160, -135}, {L"iso", 0, 0}, {nullptr, 0, 0}};
  for (const auto& c : cases) {
    // x and y start at 1 to show that ViewOffset writes 0 even when no case matches.
    double x = 1, y = 1;
    ViewOffset(box, c.view, x, y);
    EXPECT_DOUBLE_EQ(x, c.x) << (c.view ? platform::base::wideToUtf8(c.view) : "null");
    EXPECT_DOUBLE_EQ(y, c.y) << (c.view ? platform::base::wideToUtf8(c.view) : "null");
    ViewOffset(none, c.view, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
  }
}

TEST_F(ViewBlocks, EachViewTurnsTheBodiesAndTurnsThemBack) {
  AcDbObjectIdArray ids(0, 8);
  ids.append(addBox({0, 0, 0}, {100, 50, 20}));
  struct Case {
    const wchar_t* view;
    double sx, sy;  // the box's size seen from the top while turned
  } cases[] = {{L"front", 100, 50}, {L"top", 100, 20}, {L"bottom", 100, 20}, {L"left", 20, 50},
               {L"right", 20, 50},  {L"back", 100, 50}, {L"nothing", 100, 50}};
  for (const auto& c : cases) {
    OrientSolidsForView(ids, c.view);
    AcDbExtents turned = extentsOf(ids[0]);
    EXPECT_NEAR(turned.maxPoint().x - turned.minPoint().x, c.sx, 1e-9) << platform::base::wideToUtf8(c.view);
    EXPECT_NEAR(turned.maxPoint().y - turned.minPoint().y, c.sy, 1e-9) << platform::base::wideToUtf8(c.view);
    // After each restore the box must be back at (0, 0, 0) to (100, 50, 20), so every turn is
    // undone exactly.
    RestoreSolidsFromView(ids, c.view);
    AcDbExtents back = extentsOf(ids[0]);
    expectPoint(back.minPoint(), 0, 0, 0);
    expectPoint(back.maxPoint(), 100, 50, 20);
  }
  // The south-west isometric turns 45 degrees about Y, then 35.267 about X.
  OrientSolidsForView(ids, L"swiso");
  AcDbExtents iso = extentsOf(ids[0]);
  const double c45 = std::cos(M_PI / 4), s45 = std::sin(M_PI / 4);
  // After 45 degrees about Y the x width is 100 cos45 + 20 sin45. The later turn about X does not
  // change x, so the width holds.
  EXPECT_NEAR(iso.maxPoint().x - iso.minPoint().x, 100 * c45 + 20 * s45, 1e-9);
  RestoreSolidsFromView(ids, L"swiso");
  expectPoint(extentsOf(ids[0]).maxPoint(), 100, 50, 20);
}

// Only block references appended between StartRecording and StopRecording are kept. The box
// before, the box during and the reference after are all ignored.
TEST_F(ViewBlocks, TheReactorRecordsOnlyBlockReferencesWhileRecording) {
  CKvxDatabaseReactor reactor;
  db()->addReactor(&reactor);
  addBox({0, 0, 0}, {1, 1, 1});  // before recording
  EXPECT_TRUE(reactor.StartRecording());
  addBox({0, 0, 0}, {1, 1, 1});  // not a reference
  AcDbBlockTableRecord* block = nullptr;
  ASSERT_EQ(NewAnonymousBlock(block), 0);
  const AcDbObjectId blockId = block->objectId();
  block->close();
  AcDbObjectId first, second;
  AppendToModelSpace(new AcDbBlockReference(AcGePoint3d::kOrigin, blockId), first);
  AppendToModelSpace(new AcDbBlockReference(AcGePoint3d::kOrigin, blockId), second);
  EXPECT_TRUE(reactor.StopRecording());
  AcDbObjectId later;
  AppendToModelSpace(new AcDbBlockReference(AcGePoint3d::kOrigin, blockId), later);
  const AcDbObjectIdArray ids = reactor.GetRecordedIds();
  ASSERT_EQ(ids.length(), 2);
  EXPECT_EQ(ids[0], first);
  EXPECT_EQ(ids[1], second);
  // StartRecording clears the earlier ids, so a recording with no appends stops with false.
  reactor.StartRecording();
  EXPECT_TRUE(reactor.GetRecordedIds().isEmpty()) << "a new recording starts empty";
  EXPECT_FALSE(reactor.StopRecording());
  db()->removeReactor(&reactor);

  // The shared reactor is the same object on every call. Releasing twice is allowed because the
  // pointer is reset to null.
  ASSERT_NE(GetDatabaseReactor(), nullptr);
  EXPECT_EQ(GetDatabaseReactor(), GetDatabaseReactor());
  ReleaseDatabaseReactor();
  ReleaseDatabaseReactor();
}

TEST_F(ViewBlocks, SevenVisibleViewsLaidOutAroundTheOriginAndNothingElseLeft) {
  AcDbObjectId styleBefore;
  // A non-default style is set so the test can see that the run restores it.
  SetCurrentVisualStyle(L"Realistic");
  acdbGetViewportVisualStyle(styleBefore);
  AcDbObjectIdArray views(0, 8);
  // One body of 100 x 50 x 20 away from the origin: it is centred first.
  ASSERT_EQ(make({{200, 100, 0, 300, 150, 20}}, views), 1);
  // Views come back in kViewNames order, one per view, because every profile here succeeds.
  ASSERT_EQ(views.length(), 7);

  // Each view seen from the top has the box's size along the view's axes,
  // and lies at its offset around the origin.
  struct Expect {
    double cx, cy, sx, sy;
  } expected[] = {{0, 0, 100, 50},     {0, -135, 100, 20}, {0, 135, 100, 20}, {160, 0, 20, 50},
                  {-160, 0, 20, 50},   {320, 0, 100, 50}};
  for (int i = 0; i < 6; ++i) {
    const AcDbExtents e = blockExtents(views[i]);
    EXPECT_NEAR((e.minPoint().x + e.maxPoint().x) / 2, expected[i].cx, 1e-6) << i;
    EXPECT_NEAR((e.minPoint().y + e.maxPoint().y) / 2, expected[i].cy, 1e-6) << i;
    EXPECT_NEAR(e.maxPoint().x - e.minPoint().x, expected[i].sx, 1e-6) << i;
    EXPECT_NEAR(e.maxPoint().y - e.minPoint().y, expected[i].sy, 1e-6) << i;
    // SettleBlock puts every view entity on layer "0".
    for (const auto& layer : entityLayers(views[i])) EXPECT_EQ(layer, "0");
  }
  const AcDbExtents iso = blockExtents(views[6]);
  // Only the centre of swiso is checked, since its size depends on the two isometric turns.
  EXPECT_NEAR((iso.minPoint().x + iso.maxPoint().x) / 2, 160, 1e-6);
  EXPECT_NEAR((iso.minPoint().y + iso.maxPoint().y) / 2, -135, 1e-6);

  const json doc = document();
  // Model space is empty: bodies deleted, profile references erased.
  for (const auto& block : doc["blocks"]) {
    if (block["name"] == "*Model_Space") {
      EXPECT_TRUE(block["entities"].empty()) << block.dump();
    }
  }
  // 7 visible and 7 hidden blocks stay defined.
  EXPECT_EQ(doc["blocks"].size(), 2u + 14u);
  EXPECT_EQ(layers(), std::vector<std::string>{"0"}) << "the profile layers are erased";
  // The KVXACADView layout is deleted and Model is current again.
  EXPECT_EQ(doc["layouts"], json({"Model", "Layout1", "Layout2"}));
  EXPECT_EQ(doc["currentLayout"], "Model");
  EXPECT_EQ(doc["groups"][0]["name"], "KVXGROUP_1");
  // The bodies were deleted, which empties the group made for the profile command.
  EXPECT_TRUE(doc["groups"][0]["members"].empty()) << "the group stays, empty";
  AcDbObjectId styleAfter;
  acdbGetViewportVisualStyle(styleAfter);
  EXPECT_EQ(styleAfter, styleBefore);

  // The command lines, exactly.
  std::vector<std::wstring> expectedCommands{L"-view top\n"};
  for (int i = 0; i < 7; ++i) expectedCommands.push_back(L"solprof g KVXGROUP_1  Y Y Y\n");
  EXPECT_EQ(acadsim::commandsSent(), expectedCommands);
}

TEST_F(ViewBlocks, WithoutALayoutManagerTheLayoutIsMadeAndRemovedByCommands) {
  acadsim::setLayoutManagerAvailable(false);
  AcDbObjectIdArray views(0, 8);
  ASSERT_EQ(make({{0, 0, 0, 10, 10, 10}}, views), 1);
  EXPECT_EQ(views.length(), 7);
  const auto sent = acadsim::commandsSent();
  // Three layout commands and the view command, then seven profiles, then two clean-up commands.
  // Index 11 is the first command after the profiles.
  ASSERT_EQ(sent.size(), 4u + 7u + 2u);
  EXPECT_EQ(sent[0], L"_layout n KVXACADView\n");
  EXPECT_EQ(sent[1], L"layout   KVXACADView\n");
  EXPECT_EQ(sent[2], L"mspace\n");
  EXPECT_EQ(sent[3], L"-view top\n");
  EXPECT_EQ(sent[11], L"model\n");
  EXPECT_EQ(sent[12], L"layout _d KVXACADView\n");
  EXPECT_EQ(document()["layouts"], json({"Model", "Layout1", "Layout2"}));
  EXPECT_EQ(document()["currentLayout"], "Model");
}

TEST_F(ViewBlocks, ALayoutThatCannotBeMadeOrEnteredStopsWithTheBodiesCentred) {
  for (const char* failing : {"AcDbLayoutManager::createLayout", "acedMspace"}) {
    // Each failing call starts from a fresh simulation.
    acadsim::reset();
    SetCurrentVisualStyle(L"Conceptual");
    AcDbObjectId before;
    acdbGetViewportVisualStyle(before);
    acadsim::simulation().failCall(failing, 1);
    AcDbObjectIdArray views(0, 8);
    EXPECT_EQ(make({{10, 10, 10, 20, 20, 20}}, views), 0) << failing;
    EXPECT_TRUE(views.isEmpty());
    // The 10..20 box is centred before the layout step, so its minimum is -5. The failure return
    // leaves it there, with the group made but no command sent.
    expectPoint(extentsOf(bodies_[0]).minPoint(), -5, -5, -5);
    AcDbObjectId after;
    acdbGetViewportVisualStyle(after);
    EXPECT_EQ(after, before) << failing;
    EXPECT_EQ(document()["groups"].size(), 1u);
    EXPECT_TRUE(acadsim::commandsSent().empty());
  }
}

TEST_F(ViewBlocks, AProfileThatAddsNothingLeavesTheOtherViewsOnTheirOwnPlaces) {
  // The third profile (the bottom view) fails and adds nothing.
  acadsim::simulation().failCall("solprof", 3);
  AcDbObjectIdArray views(0, 8);
  ASSERT_EQ(make({{-50, -25, -10, 50, 25, 10}}, views), 1);
  ASSERT_EQ(views.length(), 6);
  // front, top, left, right, back, swiso: each at its own view's offset.
  const double centres[6][2] = {{0, 0}, {0, -135}, {160, 0}, {-160, 0}, {320, 0}, {160, -135}};
  for (int i = 0; i < 6; ++i) {
    const AcDbExtents e = blockExtents(views[i]);
    EXPECT_NEAR((e.minPoint().x + e.maxPoint().x) / 2, centres[i][0], 1e-6) << i;
    EXPECT_NEAR((e.minPoint().y + e.maxPoint().y) / 2, centres[i][1], 1e-6) << i;
  }
}

TEST_F(ViewBlocks, LayersThatExistedStayAndProfileLayersCountWhateverTheirCase) {
  // The profile command's layers, made before the run in lower case by the
  // user: they existed before, so they stay; their case does not hide the
  // visible lines.
  AcDbLayerTable* table = nullptr;
  db()->getLayerTable(table, AcDb::kForWrite);
  // These layers exist before the run, so the clean-up keeps them. Their lower-case "pv-" prefix
  // is still matched, so all seven visible views are found.
  for (const wchar_t* name : {L"pv-2A2", L"ph-2A2"}) {
    auto* layer = new AcDbLayerTableRecord();
    layer->setName(name);
    table->add(layer);
    layer->close();
  }
  table->close();
  AcDbObjectIdArray views(0, 8);
  ASSERT_EQ(make({{0, 0, 0, 4, 4, 4}}, views), 1);
  EXPECT_EQ(views.length(), 7);
  EXPECT_EQ(layers(), (std::vector<std::string>{"0", "pv-2A2", "ph-2A2"}));
}

TEST_F(ViewBlocks, TheGroupNameSkipsNamesTakenInAnyCase) {
  AcDbObjectIdArray none(0, 8);
  AcDbObjectId id;
  // Names are taken in either case, so the next free name is KVXGROUP_3.
  CreateNamedGroup(none, L"KVXGROUP_1", id);
  CreateNamedGroup(none, L"kvxgroup_2", id);
  AcDbObjectIdArray views(0, 8);
  ASSERT_EQ(make({{0, 0, 0, 1, 1, 1}}, views), 1);
  // Command 0 is "-view top", so command 1 is the first profile, which carries the group name.
  EXPECT_EQ(acadsim::commandsSent()[1], L"solprof g KVXGROUP_3  Y Y Y\n");
}

TEST_F(ViewBlocks, NoBodiesGiveNoViewsAndNoMoves) {
  AcDbObjectIdArray views(0, 8);
  // With no bodies the run still succeeds, but no views are made and no profile layer is left.
  EXPECT_EQ(make({}, views), 1);
  EXPECT_TRUE(views.isEmpty());
  EXPECT_EQ(layers(), std::vector<std::string>{"0"});
}

}  // namespace
