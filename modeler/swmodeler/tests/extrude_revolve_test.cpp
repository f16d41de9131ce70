// Extrude and revolve features built from their records on parts of the
// simulated SolidWorks: the arguments of each extrusion, cut and revolve
// call as the program logged them, the volumes of what they made against
// closed forms, the records they refuse before touching the part, the
// special model they hand their records to, and the failures they report.
#include <cmath>
#include <numbers>

#include "modeler/swmodeler/KVXSWExtrueFeature.h"
#include "modeler/swmodeler/KVXSWRevolveFeature.h"
#include "modeler/swmodeler/KVXSWTolerance.h"
#include "modeler/swmodeler/tests/feature_records.h"

using namespace swtest;

namespace {

// Drives extrude and revolve features through RunFeature, one simulated part per case. After each
// run it checks the arguments of the last logged FeatureManager call, and the part's volume or
// centroid, against figures worked out by hand. Extrudes resets the part in FreshPart and can lay
// down a base block for cuts, and Revolves inherits both. A refusal shows as the call count
// staying where it stood before the run. Failures are staged with failCall on one named member and
// cleared afterwards, so the next case starts clean. CutMember picks the cut member by
// KVX_TEST_SW_VERSION, so the cut figures differ by build.
constexpr double kPi = std::numbers::pi;
// Profiles here lie in z = 0 planes, so kDown runs against their sketch normal and is sent with
// reverse set.
const KVXVector kUp(0, 0, 1), kDown(0, 0, -1);

// The cut call of the running version: the 26-argument form from 18 on.
const char* CutMember() {
  // Both the argument checks and the failing-call table use this name, so a cut case always
  // watches the member the build actually calls.
  return KVX_TEST_SW_VERSION < 18 ? "FeatureManager.FeatureCut" : "FeatureManager.FeatureCutWithStart";
}

class Extrudes : public Part {
 protected:
  void FreshPart() {
    // Failures are cleared before teardown so that a call staged to fail by an earlier case cannot
    // hit the teardown or the new part's setup.
    ClearFailures();
    TearDown();
    SetUp();
  }
  // A 0.02 x 0.01 x 0.01 block from z = 0, made by an extrude feature.
  void Block(TestManager& manager) {
    // The block holds 0.02 * 0.01 * 0.01 = 2e-6, the starting volume every cut case subtracts
    // from.
    auto block = ExtrudeRecord("Block", KVX_EXTRUDE_BOSS, {Rectangle({0, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})},
                               {Blind(kUp, 0.01)});
    const Built run = RunFeature(manager, *block);
    // An ASSERT in a helper returns from Block only; the calling test goes on to its own checks
    // even after this fails.
    ASSERT_EQ(run.result, 1);
    ASSERT_EQ(run.feature->GetModelerResult(), KVX_MODELER_DONE);
  }
};

// The middle of the block's x-y face at height z: 0.01 x 0.005.
KVXContour Window(double z) { return Rectangle({0.005, 0.0025, z}, {0.01, 0, 0}, {0, 0.005, 0}); }

TEST_F(Extrudes, BossesSendTheirEndConditionsAndMakeTheirPrisms) {
  // 0.02 * 0.01 = 2e-4, so a prism of height h holds 2e-4 * h: 1e-6 for the 0.005 blind case.
  const double area = 0.02 * 0.01;
  struct Case {
    const char* name;
    std::vector<ExtrudeDirData> directions;
    int fromEntity;
    nlohmann::json call;  // the arguments expected in the log
    double height, centreZ;
  };
  std::vector<Case> cases;
  // Each case lists only the keys it cares about; the end codes seen here are 0 blind, 3 up to a
  // vertex and 6 mid-plane.
  cases.push_back({"blind", {Blind(kUp, 0.005)}, 0,
                   {{"singleEnded", true}, {"reverse", false}, {"end1", 0}, {"end2", 0}, {"depth1", 0.005},
                    {"depth2", 0.0}, {"start", 0}},
                   0.005, 0.0025});
  cases.push_back({"against the sketch normal", {Blind(kDown, 0.005)}, 0,
                   {{"reverse", true}, {"end1", 0}, {"depth1", 0.005}}, 0.005, -0.0025});
  // 0.006 split evenly about the sketch plane spans -0.003..0.003, so the centroid sits at z = 0.
  cases.push_back({"symmetric", {Blind(kUp, 0.006, ExtrudeDirData::kMidPlane)}, 0,
                   {{"end1", 6}, {"depth1", 0.006}}, 0.006, 0.0});
  // 0.005 up and 0.003 down span -0.003..0.005: height 0.008, centre (-0.003 + 0.005) / 2 = 0.001.
  cases.push_back({"two directions", {Blind(kUp, 0.005), Blind(kDown, 0.003)}, 0,
                   {{"singleEnded", false}, {"end1", 0}, {"end2", 0}, {"depth1", 0.005}, {"depth2", 0.003}},
                   0.008, 0.001});
  // The vertex lies outside the profile and only its height counts: z = 0.007 gives a prism 0.007
  // tall centred at 0.0035, and depth1 goes out as 0.
  cases.push_back({"up to a vertex", {UpToPoint(kUp, new KVXPoint(0.5, 0.5, 0.007))}, 0,
                   {{"end1", 3}, {"depth1", 0.0}}, 0.007, 0.0035});
  // With fromEntity 1 the prism starts at m_ptFrom's z = 0.002 and rises 0.005 to 0.007, so its
  // centre is 0.0045; start is sent as 2.
  cases.push_back({"from a start point", {Blind(kUp, 0.005)}, 1, {{"start", 2}, {"depth1", 0.005}}, 0.005, 0.0045});
  // Not const because each case's directions are moved into its record.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshPart();
    TestManager manager;
    auto record = ExtrudeRecord("Boss", KVX_EXTRUDE_BOSS, {Rectangle({0, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})},
                                std::move(c.directions));
    record->m_nFromEntity = c.fromEntity;
    record->m_ptFrom = KVXPoint(0.3, 0.3, 0.002);
    // Taking the count before the run limits LastArguments and CallsTo to calls this run made.
    const size_t from = CallCount();
    const Built run = RunFeature(manager, *record);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.feature->GetModelerResult(), KVX_MODELER_DONE);
    EXPECT_EQ(LastFeatureName(), "Boss");
    const nlohmann::json call = LastArguments("FeatureManager.FeatureExtrusion", from);
    ASSERT_TRUE(call.is_object());
    // Keys the case leaves out are not checked, so one case need not restate the defaults another
    // already pins.
    for (const auto& [key, value] : c.call.items()) EXPECT_EQ(call[key], value) << key;
    // Nothing names the record's bodies: SolidWorks picks them itself.
    EXPECT_EQ(call["autoSelect"], true);
    EXPECT_EQ(call["merge"], true);
    double centre[3];
    // PartVolume also fills centre with the centroid; 1e-12 is tight against volumes of order
    // 1e-6.
    EXPECT_NEAR(PartVolume(centre), area * c.height, 1e-12);
    EXPECT_NEAR(centre[2], c.centreZ, 1e-9);
  }
}

TEST_F(Extrudes, CutsSendTheirFormByVersionAndRemoveTheirPrisms) {
  // The window's area is 5e-5, and the block holds 2e-6.
  const double window = 0.01 * 0.005, block = 0.02 * 0.01 * 0.01;
  struct Case {
    const char* name;
    KVXContour profile;
    std::vector<ExtrudeDirData> directions;
    bool flip;
    bool fromPoint;  // start at z = 0.009
    int end1;
    double remaining;
  };
  std::vector<Case> cases;
  // Going 0.004 down from the top removes 5e-5 * 0.004 = 2e-7, which leaves 1.8e-6.
  cases.push_back({"blind down from the top", Window(0.01), {Blind(kDown, 0.004)}, false, false, 0,
                   block - window * 0.004});
  cases.push_back({"through all up from the bottom", Window(0), {ThroughAll(kUp)}, false, false, 1,
                   block - window * 0.01});
  // 0.012 about z = 0.005 spans -0.001..0.011 and so covers the whole 0.01 height, just as through
  // all does.
  cases.push_back({"symmetric about the middle", Window(0.005), {Blind(kUp, 0.012, ExtrudeDirData::kMidPlane)}, false,
                   false, 6, block - window * 0.01});
  auto* bottom = new KVXFace;
  // The face's outline is the block's own bottom, so the cut stops exactly at z = 0 and removes
  // the full 0.01 column.
  bottom->m_contours = {Rectangle({0, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})};
  bottom->m_bFlag = true;
  cases.push_back({"down to the bottom face", Window(0.01), {UpToFace(kDown, bottom)}, false, false, 4,
                   block - window * 0.01});
  // Flipping keeps only what lies inside the window: 5e-5 * 0.01 = 5e-7.
  cases.push_back({"flipped, keeping the inside", Window(0), {ThroughAll(kUp)}, true, false, 1, window * 0.01});
  // Only the 26-argument cut starts at the point; the older one starts at
  // the sketch plane.
  cases.push_back({"from a start point", Window(0), {Blind(kUp, 0.004)}, false, true, 0,
                   block - window * (KVX_TEST_SW_VERSION < 18 ? 0.004 : 0.001)});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshPart();
    TestManager manager;
    Block(manager);
    // Read before the directions are moved into the record, after which c.directions is empty.
    const KVXVector direction = c.directions[0].m_vecDir;
    auto record = ExtrudeRecord("Cut", KVX_EXTRUDE_CUT, {c.profile}, std::move(c.directions));
    // m_bOption1442 carries the case's flip, which the cut call is expected to echo as flip.
    record->m_bOption1442 = c.flip;
    record->m_nFromEntity = c.fromPoint ? 1 : 0;
    record->m_ptFrom = KVXPoint(0.4, 0.4, 0.009);
    const size_t from = CallCount();
    const Built run = RunFeature(manager, *record);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.feature->GetFeatureResultType(), KVXBaseFeature::eResultRemove);
    EXPECT_EQ(run.feature->GetModelerResult(), KVX_MODELER_DONE);
    // A cut record must never fall back to the extrusion member.
    EXPECT_EQ(CallsTo("FeatureManager.FeatureExtrusion", from).size(), 0u);
    const nlohmann::json call = LastArguments(CutMember(), from);
    ASSERT_TRUE(call.is_object());
    EXPECT_EQ(call["end1"], c.end1);
    EXPECT_EQ(call["flip"], c.flip);
    // start is 2 only when a start point is asked for and the build uses the 26-argument cut.
    EXPECT_EQ(call["start"], c.fromPoint && KVX_TEST_SW_VERSION >= 18 ? 2 : 0);
    // A cut going the sketch normal's way is sent reversed.
    const KVXVector normal = static_cast<KVXSWExtrueFeature*>(run.feature.get())->GetSketchNormal();
    EXPECT_EQ(call["reverse"], IsParallel(normal, direction, 0.001));
    // The start point is selected for the cut even where it is not sent.
    if (c.fromPoint) {
      EXPECT_EQ(SelectedCount(64), 1);
    }
    EXPECT_NEAR(PartVolume(), c.remaining, 1e-12);
  }
}

TEST_F(Extrudes, ABossMergesOnlyIntoTheBodiesOfItsRow) {
  TestManager manager;
  // Left spans x 0..0.02 and Loose spans x 0.03..0.05, with the gap between them.
  Rename(Extrude({Rectangle({0, 0, 0}, {0.02, 0, 0}, {0, 0.02, 0})}, 0.01, false), L"Left");
  Rename(Extrude({Rectangle({0.03, 0, 0}, {0.02, 0, 0}, {0, 0.02, 0})}, 0.01, false), L"Loose");
  // The table pairs the body Left with the record Bridge, which is what sends the preselected body
  // instead of auto-selection.
  manager.SetTable({{"Left", "Bridge"}});
  // A bridge over both blocks: with its row's body preselected it merges
  // with Left alone and Loose stays a body of its own.
  auto record = ExtrudeRecord("Bridge", KVX_EXTRUDE_BOSS, {Rectangle({0.01, 0, 0.005}, {0.03, 0, 0}, {0, 0.02, 0})},
                              {Blind(kUp, 0.01)});
  const size_t from = CallCount();
  const Built run = RunFeature(manager, *record);
  EXPECT_EQ(run.result, 1);
  const nlohmann::json call = LastArguments("FeatureManager.FeatureExtrusion", from);
  ASSERT_TRUE(call.is_object());
  EXPECT_EQ(call["autoSelect"], false);
  EXPECT_EQ(PartState()["bodies"].size(), 2u);
}

TEST_F(Extrudes, RecordsWithoutWhatTheirEndConditionsNeedAreRefusedBeforeAnyCall) {
  struct Case {
    const char* name;
    std::vector<ExtrudeDirData> directions;
    bool both;
  };
  // noDepth has a blind end but its depth is left as ExtrudeDirData sets it.
  ExtrudeDirData noDepth;
  noDepth.m_vecDir = kUp;
  noDepth.m_nEndType = ExtrudeDirData::kBlind;
  std::vector<Case> cases;
  // Up to a plane is refused even with a plane given.
  cases.push_back({"up to a plane", {UpToPlane(kUp, new KVXPlane{{0, 0, 0.01}, {0, 0, 1}})}, false});
  cases.push_back({"up to a vertex without a point", {UpToPoint(kUp, nullptr)}, false});
  cases.push_back({"up to a face without a face", {UpToFace(kUp, nullptr)}, false});
  cases.push_back({"blind without a depth", {noDepth}, false});
  cases.push_back({"second direction up to a plane",
                   {Blind(kUp, 0.005), UpToPlane(kDown, new KVXPlane{{0, 0, -0.01}, {0, 0, 1}})}, true});
  // The both-directions flag asks for a second direction that the record does not hold.
  cases.push_back({"two directions with one given", {Blind(kUp, 0.005)}, true});
  cases.push_back({"no direction", {}, false});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing is called in these cases, so the part needs no reset between them.
    TestManager manager;
    auto record = ExtrudeRecord("Refused", KVX_EXTRUDE_BOSS, {Rectangle({0, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})},
                                std::move(c.directions));
    // Set after construction so that the flag and the number of directions can disagree.
    record->m_bBothDirections = c.both;
    const size_t from = CallCount();
    const Built run = RunFeature(manager, *record);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.feature->GetModelerResult(), KVX_MODELER_NO_FEATURE);
    EXPECT_EQ(CallCount(), from);
  }
}

TEST_F(Extrudes, FailuresShowInTheResults) {
  struct Case {
    const char* name;
    const char* failing;  // every call of it fails; null: none
    KVXDataType recordType;
    bool contours;
    int result;
    KVXModelerResult modeler;
  };
  // No contour gives -1 yet leaves the modeler result at DONE, unlike the refusals above.
  const Case cases[] = {
      {"no contour to sketch", nullptr, KVX_EXTRUDE_BOSS, false, -1, KVX_MODELER_DONE},
      {"the extrusion refused", "FeatureManager.FeatureExtrusion", KVX_EXTRUDE_BOSS, true, 1, KVX_MODELER_NO_FEATURE},
      {"the cut refused", CutMember(), KVX_EXTRUDE_CUT, true, 1, KVX_MODELER_NO_FEATURE},
      {"the sketch refused", "ModelDoc.InsertSketch", KVX_EXTRUDE_BOSS, true, 1, KVX_MODELER_NO_FEATURE},
      {"no feature manager", "ModelDoc.FeatureManager", KVX_EXTRUDE_BOSS, true, 1, KVX_MODELER_NO_FEATURE},
      {"no extension", "ModelDoc.Extension", KVX_EXTRUDE_BOSS, true, 1, KVX_MODELER_NO_FEATURE},
      // The factory never makes an extrude for such a record.
      {"a record of a revolve's type", nullptr, KVX_REVOLVE_BOSS, true, 1, KVX_MODELER_NO_FEATURE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshPart();
    TestManager manager;
    // Only a cut needs material to remove.
    if (c.recordType == KVX_EXTRUDE_CUT) Block(manager);
    const double before = PartVolume();
    if (c.failing) sw::running()->failCall(c.failing, 0);
    // The record is built with no contours; the case decides whether to add the window.
    auto record = ExtrudeRecord("Failing", c.recordType, {}, {Blind(kUp, 0.005)});
    if (c.contours) record->m_vecContours = {Window(0)};
    // Built directly rather than through RunFeature, so a revolve-typed record reaches an extrude
    // feature that the factory would not make.
    KVXSWExtrueFeature feature(&manager);
    ASSERT_TRUE(feature.InitializeData(record.get()));
    const size_t from = CallCount();
    // The result check runs inside EXPECT_NO_THROW, so a throwing failure path is caught and
    // reported instead of ending the test.
    EXPECT_NO_THROW(EXPECT_EQ(feature.DoFeature(), c.result));
    EXPECT_EQ(feature.GetModelerResult(), c.modeler);
    if (c.recordType == KVX_REVOLVE_BOSS) {
      EXPECT_TRUE(CallsTo("FeatureManager.FeatureExtrusion", from).empty());
      EXPECT_TRUE(CallsTo(CutMember(), from).empty());
    }
    // No feature got the record's name, so nothing partial was left named as it.
    EXPECT_NE(LastFeatureName(), "Failing");
    // Cleared first so that measuring the volume is not itself failed.
    ClearFailures();
    EXPECT_NEAR(PartVolume(), before, 1e-15);
  }
}

// ---- revolve ----

class Revolves : public Extrudes {};

TEST_F(Revolves, RevolvesSendTheirAnglesAndMakeTheirSolids) {
  struct Case {
    const char* name;
    KVXContour profile;
    KVXPoint axisPoint;
    KVXVector axisDirection;
    double angle1;
    int type;
    double angle2;
    double sentAngle1;
    double volume;
  };
  const double r = 0.01, h = 0.02;
  // π * 0.01² * 0.02 = 2π·1e-6 ≈ 6.28e-6.
  const double cylinder = kPi * r * r * h;
  const Case cases[] = {
      // The profile's edge on the axis becomes the axis (it runs down it).
      {"cylinder about a profile edge", Rectangle({0, 0, 0}, {r, 0, 0}, {0, h, 0}), {0, 0.5, 0}, {0, 1, 0}, 2 * kPi,
       0, 0, 2 * kPi, cylinder},
      {"torus about a separate axis", Circle({0.02, 0, 0}, {0.025, 0, 0}), {0, 0, 0}, {0, 1, 0}, 2 * kPi, 0, 0,
       2 * kPi, 2 * kPi * kPi * 0.02 * 0.005 * 0.005},
      {"a hair short of a full turn", Rectangle({0, 0, 0}, {r, 0, 0}, {0, h, 0}), {0, 0, 0}, {0, 1, 0},
       2 * kPi - 5e-8, 0, 0, 2 * kPi, cylinder},
      {"a hair past a full turn, sent as it is", Rectangle({0, 0, 0}, {r, 0, 0}, {0, h, 0}), {0, 0, 0}, {0, 1, 0},
       2 * kPi + 1e-6, 0, 0, 2 * kPi + 1e-6, cylinder},
      {"a quarter each way", Rectangle({0, 0, 0}, {r, 0, 0}, {0, h, 0}), {0, 0, 0}, {0, 1, 0}, kPi / 2, 2, kPi / 2,
       kPi / 2, cylinder / 2},
      {"a third about the middle", Rectangle({0, 0, 0}, {r, 0, 0}, {0, h, 0}), {0, 0, 0}, {0, -1, 0}, 2 * kPi / 3, 1,
       0, 2 * kPi / 3, cylinder / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshPart();
    TestManager manager;
    auto record = RevolveRecord("Turned", KVX_REVOLVE_BOSS, {c.profile}, c.axisPoint, c.axisDirection, c.angle1,
                                c.type, c.angle2);
    const size_t from = CallCount();
    const Built run = RunFeature(manager, *record);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.feature->GetModelerResult(), KVX_MODELER_DONE);
    EXPECT_EQ(run.feature->GetFeatureResultType(), KVXBaseFeature::eResultMerge);
    EXPECT_EQ(LastFeatureName(), "Turned");
    const nlohmann::json call = LastArguments("FeatureManager.FeatureRevolve", from);
    ASSERT_TRUE(call.is_object());
    // Compared exactly: the sent angle must be the very double expected, not merely a close one.
    EXPECT_EQ(call["angle1"].get<double>(), c.sentAngle1);
    EXPECT_EQ(call["angle2"].get<double>(), c.angle2);
    EXPECT_EQ(call["revolveType"], c.type);
    EXPECT_EQ(call["reverse"], false);
    EXPECT_EQ(call["merge"], true);
    EXPECT_EQ(call["autoSelect"], true);
    EXPECT_NEAR(PartVolume(), c.volume, 1e-11);
    // The axis was made once, hidden, and recorded for reuse.
    EXPECT_EQ(connection().AxisRecords().size(), 1u);
  }
}

TEST_F(Revolves, ACutTurnsAGrooveOutOfTheRecordsBodyAlone) {
  TestManager manager;
  // Two blocks side by side; the table names the left one for the cut.
  Rename(Extrude({Rectangle({0, 0, 0}, {0.02, 0, 0}, {0, 0.02, 0})}, 0.02, false), L"Left");
  Rename(Extrude({Rectangle({0.03, 0, 0}, {0.02, 0, 0}, {0, 0.02, 0})}, 0.02, false), L"Loose");
  manager.SetTable({{"Left", "Groove"}});
  // A square ring section about the vertical axis through the left block's
  // corner (0.02, 0, z): a quarter of it lies in the block.
  auto record = RevolveRecord("Groove", KVX_REVOLVE_CUT, {Rectangle({0.025, 0, 0.005}, {0.005, 0, 0}, {0, 0, 0.01})},
                              {0.02, 0, 0}, {0, 0, 1}, 2 * kPi);
  record->m_bOption1443 = true;  // a cut takes no merge
  const double before = PartVolume();
  const size_t from = CallCount();
  const Built run = RunFeature(manager, *record);
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.feature->GetFeatureResultType(), KVXBaseFeature::eResultRemove);
  const nlohmann::json call = LastArguments("FeatureManager.FeatureRevolveCut", from);
  ASSERT_TRUE(call.is_object());
  EXPECT_FALSE(call.contains("merge"));
  EXPECT_EQ(call["autoSelect"], false);
  // Only the left block loses its quarter ring.
  const double ring = kPi * (0.01 * 0.01 - 0.005 * 0.005) * 0.01;
  EXPECT_NEAR(PartVolume(), before - ring / 4, 1e-11);
}

TEST_F(Revolves, FailuresEndTheFeatureWithTheirResults) {
  struct Case {
    const char* name;
    const char* failing;  // every call fails
    int result;
    KVXModelerResult modeler;
  };
  const Case cases[] = {
      {"no axis", "ModelDoc.InsertAxis", 0, KVX_MODELER_BUILDING},
      {"no sketch selection", "Feature.Select2", 0, KVX_MODELER_BUILDING},
      {"no plane", "ModelDoc.CreatePlaneFixed", 0, KVX_MODELER_BUILDING},
      {"the revolve refused", "FeatureManager.FeatureRevolve", 0, KVX_MODELER_NO_FEATURE},
      {"no feature manager", "ModelDoc.FeatureManager", 0, KVX_MODELER_BUILDING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshPart();
    sw::running()->failCall(c.failing, 0);
    TestManager manager;
    // The circle off the axis needs an axis of its own and a plane through
    // it.
    auto record = RevolveRecord("Ring", KVX_REVOLVE_BOSS, {Circle({0.02, 0, 0.01}, {0.025, 0, 0.01})},
                                {0, 0, 0.01}, {0, 1, 0}, kPi);
    const Built run = RunFeature(manager, *record);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.feature->GetModelerResult(), c.modeler);
    // Compared exactly: the part starts empty and nothing was built on it.
    EXPECT_EQ(PartVolume(), 0.0);
    ClearFailures();
  }
}

// ---- both ----

TEST_F(Revolves, InASpecialModelTheRecordGoesToTheSpecialFeatureAndNothingIsDrawn) {
  TestManager manager;
  // The special feature logs the name of each record it receives, in order.
  RecordingSpecial* special = manager.HoldSpecial();
  auto extrude = ExtrudeRecord("Tooth", KVX_EXTRUDE_BOSS, {Rectangle({0, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})},
                               {Blind(kUp, 0.005)});
  auto revolve = RevolveRecord("Blank", KVX_REVOLVE_BOSS, {Rectangle({0, 0, 0}, {0.01, 0, 0}, {0, 0.02, 0})},
                               {0, 0, 0}, {0, 1, 0}, 2 * kPi);
  const size_t from = CallCount();
  // 7 is the result a run gives when the record goes to the special feature.
  EXPECT_EQ(RunFeature(manager, *extrude).result, 7);
  EXPECT_EQ(RunFeature(manager, *revolve).result, 7);
  EXPECT_EQ(special->received, (std::vector<std::string>{"Tooth", "Blank"}));
  // Not a single call reached the part for either record.
  EXPECT_EQ(CallCount(), from);
}

TEST_F(Revolves, WithoutAPartNothingIsCalledAndNothingEscapes) {
  // Resetting drops the part, so each feature runs with nothing to draw on.
  connection().Reset();
  TestManager manager;
  auto extrude = ExtrudeRecord("Boss", KVX_EXTRUDE_BOSS, {Rectangle({0, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})},
                               {Blind(kUp, 0.005)});
  auto revolve = RevolveRecord("Turned", KVX_REVOLVE_BOSS, {Rectangle({0, 0, 0}, {0.01, 0, 0}, {0, 0.02, 0})},
                               {0, 0, 0}, {0, 1, 0}, 2 * kPi);
  Built run;
  // run is reassigned inside the macro, so the checks that follow read the latest run.
  EXPECT_NO_THROW(run = RunFeature(manager, *extrude));
  EXPECT_EQ(run.result, -1);
  EXPECT_NO_THROW(run = RunFeature(manager, *revolve));
  // The two features report a missing part differently: the extrude returns -1, the revolve 0 with
  // BUILDING.
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.feature->GetModelerResult(), KVX_MODELER_BUILDING);
}

}  // namespace
