// Fillet and chamfer features built from their records on parts of the
// simulated SolidWorks: the model edges matched to the record's contours,
// the call's arguments as logged, the volumes taken off against closed
// forms, and what a part without bodies, an empty edge list, a refused call
// and a special model do to them.
#include <numbers>

#include "modeler/swmodeler/KVXSWChamferFeature.h"
#include "modeler/swmodeler/KVXSWFilletFeature.h"
#include "modeler/swmodeler/tests/feature_records.h"

using namespace swtest;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double a = 0.1;  // the cube's side

class Edges : public Part {
 protected:
  // Scripted failures are cleared before the part is replaced, so that neither a stale failure nor
  // the calls that open the new part can fail; each case then starts from an empty part.
  void FreshPart() {
    ClearFailures();
    TearDown();
    SetUp();
  }
  // A cube of side a at x0 along x.
  static void Cube(double x0 = 0) {
    // A fatal assertion here returns only from Cube, so the calling test goes on with whatever
    // part was built.
    ASSERT_TRUE(Extrude({Rectangle({x0, 0, 0}, {a, 0, 0}, {0, a, 0})}, a, false));
  }
  // Its vertical edge at the far corner.
  static KVXContour Corner(double x0 = 0) { return Segment({x0 + a, a, 0}, {x0 + a, a, a}); }
};

TEST_F(Edges, TheMatchedEdgesAreRoundedOrBevelledAsTheRecordSays) {
  struct Case {
    const char* name;
    std::unique_ptr<KVXBaseData> record;
    const char* member;
    nlohmann::json call;
    // The volume the feature takes off the cube of side a.
    double removed;
  };
  const double r = 0.02;
  std::vector<Case> cases;
  // The fillet removes the corner square minus its quarter circle over the cube's height: with r
  // 0.02 and a 0.1, (1 - 0.7854) x 0.0004 x 0.1 is about 8.58e-6.
  cases.push_back({"fillet", FilletRecord("Round", {Corner()}, r), "FeatureManager.FeatureFillet",
                   {{"options", 195}, {"radius", r}, {"filletType", 0}, {"overflowType", 0}},
                   (1 - kPi / 4) * r * r * a});
  // The first distance is both of the chamfer's distances; the second is a
  // vertex distance only.
  cases.push_back({"chamfer with its option", ChamferRecord("Bevel", {Corner()}, 0.02, 0.01, true),
                   "FeatureManager.InsertFeatureChamfer",
                   {{"options", 4},
                    {"chamferType", 2},
                    {"width", 0.02},
                    {"angle", 0.0},
                    {"otherDistance", 0.02},
                    {"vertexDistances", {0.02, 0.01, 0.0}}},
                   0.02 * 0.02 / 2 * a});
  // Without the option only the first distance is logged as width and other distance, so the
  // triangle removed is 0.01 by 0.01, 5e-6 over the height; the 0.03 never shows.
  cases.push_back({"chamfer without its option", ChamferRecord("Bevel", {Corner()}, 0.01, 0.03, false),
                   "FeatureManager.InsertFeatureChamfer", {{"options", 0}, {"width", 0.01}, {"otherDistance", 0.01}},
                   0.01 * 0.01 / 2 * a});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshPart();
    Cube();
    TestManager manager;
    // Counting from here keeps calls made while the cube was built out of LastArguments.
    const size_t from = CallCount();
    const Built run = RunFeature(manager, *c.record);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.feature->GetModelerResult(), KVX_MODELER_DONE);
    EXPECT_EQ(LastFeatureName(), c.record->m_strName);
    const nlohmann::json call = LastArguments(c.member, from);
    ASSERT_TRUE(call.is_object());
    // Only the keys the case lists are compared; any other logged argument may take any value.
    for (const auto& [key, value] : c.call.items()) EXPECT_EQ(call[key], value) << key;
    EXPECT_NEAR(PartVolume(), a * a * a - c.removed, 1e-12);
  }
}

// The cubes at x 0 and 0.2 leave a gap of 0.1 and so are two bodies, yet their two edges go into a
// single chamfer call that bevels each cube by 5e-7.
TEST_F(Edges, EdgesOnEveryBodyGoIntoTheOneCall) {
  Cube(0);
  Cube(0.2);
  TestManager manager;
  auto record = ChamferRecord("Both", {Corner(0), Corner(0.2)}, 0.01, 0.01);
  const size_t from = CallCount();
  const Built run = RunFeature(manager, *record);
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(CallsTo("FeatureManager.InsertFeatureChamfer", from).size(), 1u);
  EXPECT_NEAR(PartVolume(), 2 * (a * a * a - 0.01 * 0.01 / 2 * a), 1e-12);
  // The record keeps its edges: the matching works on a copy.
  EXPECT_EQ(record->m_vecContours.size(), 2u);
}

// Each case says which feature, whether a cube is built, whether the record has edges, and which
// member fails; then the expected DoFeature result, the modeller result, and whether the creation
// call was made.
TEST_F(Edges, FailuresShowInTheResults) {
  struct Case {
    const char* name;
    bool fillet;
    bool cube;
    bool edges;
    const char* failing;
    int result;
    KVXModelerResult modeler;
    bool called;
  };
  const Case cases[] = {
      {"fillet on a part without bodies", true, false, true, nullptr, -1, KVX_MODELER_BUILDING, false},
      {"chamfer on a part without bodies", false, false, true, nullptr, -1, KVX_MODELER_BUILDING, false},
      {"fillet without edges", true, true, false, nullptr, 1, KVX_MODELER_NO_FEATURE, true},
      {"chamfer without edges", false, true, false, nullptr, 1, KVX_MODELER_NO_FEATURE, true},
      {"fillet refused", true, true, true, "FeatureManager.FeatureFillet", 1, KVX_MODELER_NO_FEATURE, true},
      {"chamfer refused", false, true, true, "FeatureManager.InsertFeatureChamfer", 1, KVX_MODELER_NO_FEATURE, true},
      {"fillet without a body folder", true, true, true, "ModelDoc.FirstFeature", -1, KVX_MODELER_BUILDING, false},
      {"fillet without a feature manager", true, true, true, "ModelDoc.FeatureManager", -1, KVX_MODELER_NO_FEATURE,
       false},
      {"chamfer without a feature manager", false, true, true, "ModelDoc.FeatureManager", -1,
       KVX_MODELER_NO_FEATURE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshPart();
    if (c.cube) Cube();
    // The failure is scripted after the cube, so the cube's own calls are not refused.
    if (c.failing) sw::running()->failCall(c.failing, 0);
    TestManager manager;
    std::vector<KVXContour> edges;
    if (c.edges) edges = {Corner()};
    std::unique_ptr<KVXBaseData> record;
    if (c.fillet)
      record = FilletRecord("Round", edges, 0.02);
    else
      record = ChamferRecord("Bevel", edges, 0.02, 0.02);
    const char* member = c.fillet ? "FeatureManager.FeatureFillet" : "FeatureManager.InsertFeatureChamfer";
    const size_t from = CallCount();
    Built run;
    EXPECT_NO_THROW(run = RunFeature(manager, *record));
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.feature->GetModelerResult(), c.modeler);
    EXPECT_EQ(CallsTo(member, from).size(), c.called ? 1u : 0u);
    // Clearing first lets PartVolume read the part with no call scripted to fail.
    ClearFailures();
    // A refused or skipped feature leaves the cube whole, and a part without bodies measures 0.
    EXPECT_NEAR(PartVolume(), c.cube ? a * a * a : 0.0, 1e-12);
  }
}

TEST_F(Edges, InASpecialModelTheFilletGoesToTheSpecialFeatureButTheChamferBuildsItself) {
  Cube();
  TestManager manager;
  // The manager frees the special model; the test only reads its received names.
  RecordingSpecial* special = manager.HoldSpecial();
  auto fillet = FilletRecord("Round", {Corner()}, 0.02);
  auto chamfer = ChamferRecord("Bevel", {Corner()}, 0.02, 0.02);
  const size_t from = CallCount();
  // The fillet goes to the special model, whose answer 7 becomes the feature's result, and no
  // fillet is made.
  EXPECT_EQ(RunFeature(manager, *fillet).result, 7);
  EXPECT_TRUE(CallsTo("FeatureManager.FeatureFillet", from).empty());
  EXPECT_EQ(RunFeature(manager, *chamfer).result, 1);
  EXPECT_EQ(special->received, std::vector<std::string>{"Round"});
  // Only the chamfer changed the cube: a triangle of 0.02 by 0.02 over its height.
  EXPECT_NEAR(PartVolume(), a * a * a - 0.02 * 0.02 / 2 * a, 1e-12);
}

TEST_F(Edges, WithoutAPartNothingIsCalledAndNothingEscapes) {
  // With the connection reset there is no part; both features must return -1 and throw nothing.
  connection().Reset();
  TestManager manager;
  std::vector<std::unique_ptr<KVXBaseData>> records;
  records.push_back(FilletRecord("Round", {Corner()}, 0.02));
  records.push_back(ChamferRecord("Bevel", {Corner()}, 0.02, 0.02));
  for (const auto& record : records) {
    Built run;
    EXPECT_NO_THROW(run = RunFeature(manager, *record));
    EXPECT_EQ(run.result, -1);
  }
}

}  // namespace
