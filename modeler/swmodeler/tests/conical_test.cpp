// The conical special models on parts of the simulated SolidWorks: the bevel
// gear, the arc-tooth bevel gear and the conical involute spline, each step
// handed in as a sub-record the way the model's sub-features do, checked in
// the call log (which creation call, which selections) and by its result.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "modeler/featstore/KVXCirPatternData.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/KVXSpecialModels.h"
#include "modeler/swmodeler/KVXSWBevelArcGearFeature.h"
#include "modeler/swmodeler/KVXSWBevelGearFeature.h"
#include "modeler/swmodeler/KVXSWConicalInvSplnFeature.h"
#include "modeler/swmodeler/KVXSWFeatureFactory.h"
#include "modeler/swmodeler/KVXSWFeatureManager.h"
#include "modeler/swmodeler/tests/conical_fixtures.h"
#include "modeler/swmodeler/tests/sw_part.h"

using namespace swtest;
using namespace conicaltest;

namespace {

// Exposes the first-call flag of a special feature.
template <class Feature>
class Probe : public Feature {
 public:
  using Feature::Feature;
  // FirstCall reads the feature's protected m_bFirstCall; Probe adds no state of its own and
  // inherits the feature's constructors, so a probe is built and behaves exactly like the feature
  // it wraps.
  bool FirstCall() const { return this->m_bFirstCall; }
};

// Fixture for the conical special models: a simulated part, one feature manager handed to every
// feature a test builds, and a mark that splits the call log into what came before and after the
// step under test.
class ConicalSteps : public Part {
 protected:
  // Every feature in a test is built with this manager's address, and it lives for the whole test,
  // so features made in a loop all share it.
  KVXSWFeatureManager m_manager;
  // Log size at the last MarkLog. It starts at 0, so Logged before any MarkLog returns the whole
  // log.
  size_t m_mark = 0;

  // Calls ClearFailures before the part's own teardown, the same call the loops make after cases
  // that set failCall.
  void TearDown() override {
    ClearFailures();
    Part::TearDown();
  }

  // Starts the part of the log that CallsSince reads.
  void MarkLog() { m_mark = CallCount(); }
  // Re-read on each call, so it also holds whatever was logged after an earlier check.
  std::vector<std::string> Logged() const { return CallsSince(m_mark); }
  // Counts logged calls that start with the prefix; "FeatureManager." for example matches every
  // FeatureManager member.
  size_t LoggedCount(const std::string& prefix) const { return CountPrefix(Logged(), prefix); }
};

// ---- the bevel gear ----

TEST_F(ConicalSteps, BevelGearRefusesStrangersAndSkipsTheStepsItDoesNotBuild) {
  // A probe so the test can see when the first-call flag drops.
  Probe<KVXSWBevelGearFeature> gear(&m_manager);
  // The third argument is the bore, as the revolve test below varies it; this record has a bore of
  // 20.
  const KVXBevelGearData record = BevelGear(KVX_STRAIGHT_BEVEL_GEAR, 20, 20);
  ASSERT_TRUE(gear.InitializeData(&record));
  EXPECT_EQ(gear.GetFeatureResultType(), KVXBaseFeature::eResultRemove);
  // A null sub-record returns 0 and leaves the first-call flag set, as the next line checks.
  EXPECT_EQ(gear.DoSpecialModel(nullptr), 0);
  EXPECT_TRUE(gear.FirstCall());
  struct Case {
    const char* name;
    KVXDataType type;
    int result;
  };
  // -1 for a name the gear does not know, 1 for the revolve cut and the loft boss, and 0 for the
  // shell, which the gear does not build.
  const Case cases[] = {
      {"Stranger", KVX_REVOLVE_BOSS, -1},  // not one of the gear's sub-features
      {"blank1", KVX_REVOLVE_BOSS, -1},    // names compare exactly
      {"Cut5", KVX_REVOLVE_CUT, 1},
      {"Boss8", KVX_LOFT_BOSS, 1},
      {"Shell15", KVX_SHELL, 0},
  };
  // Marked after InitializeData, so only the dispatch of the sub-records is checked.
  MarkLog();
  // The results of 1 here come without any logged call, as the empty log after the loop shows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KVXBaseData sub = SubRecord(c.name, c.type);
    EXPECT_EQ(gear.DoSpecialModel(&sub), c.result);
  }
  // Any non-null sub-record clears the flag.
  EXPECT_FALSE(gear.FirstCall());
  EXPECT_EQ(Logged(), std::vector<std::string>{});  // nothing asked of SolidWorks
}

TEST_F(ConicalSteps, BevelGearRevolveTakesTheAxisAlongAProfileLineOnIt) {
  struct Case {
    const char* name;
    double bore;
    bool alongLine;  // the profile holds a line on the axis
  };
  // With a bore of 20 the profile has no line on the axis; with a bore of 0 it has one, and the
  // revolve axis is taken from it.
  const Case cases[] = {{"bored", 20, false}, {"solid", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh document for each case, with entity recording on, so AxisRecords holds only this
    // case's axis.
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
    connection().RecordEntities();
    KVXSWBevelGearFeature gear(&m_manager);
    const KVXBevelGearData record = BevelGear(KVX_STRAIGHT_BEVEL_GEAR, 20, c.bore);
    ASSERT_TRUE(gear.InitializeData(&record));
    KVXBaseData blank = SubRecord("Blank1", KVX_REVOLVE_BOSS);
    MarkLog();
    EXPECT_EQ(gear.DoSpecialModel(&blank), 1);

    ASSERT_EQ(connection().AxisRecords().size(), 1u);
    const KVXSWAxisRecord& axis = connection().AxisRecords().front();
    // Null when the blank contours hold no line lying on the axis.
    const KVXLine* onAxis = LineOnAxis(record.m_blankContours);
    ASSERT_EQ(onAxis != nullptr, c.alongLine);
    if (c.alongLine) {
      // Along the line, pointing the way of the gear axis.
      EXPECT_NEAR(axis.m_direction.Length(), (onAxis->m_ptEnd - onAxis->m_ptStart).Length(), 1e-9);
      EXPECT_GT(axis.m_direction.m_z, 0);
    } else {
      // Without such a line, the axis starts at the origin and its direction is 0.0001 long.
      EXPECT_NEAR((axis.m_point - KVXPoint(0, 0, 0)).Length(), 0, 1e-9);
      EXPECT_NEAR(axis.m_direction.Length(), 0.0001, 1e-9);
    }
    // The profile sketch with mark 2 and the axis with mark 4, then the
    // revolved boss.
    EXPECT_EQ(LoggedCount("Feature.Select2(Sketch"), 1u);
    // CountSuffix matches the end of each logged selection, that is, the selection mode and the
    // mark.
    EXPECT_EQ(CountSuffix(Logged(), "append, mark 2)"), 1u);
    EXPECT_EQ(CountSuffix(Logged(), "append, mark 4)"), 1u);
    // The blank is a revolved boss, so no revolve cut may appear.
    EXPECT_EQ(LoggedCount("FeatureManager.FeatureRevolve("), 1u);
    EXPECT_EQ(LoggedCount("FeatureManager.FeatureRevolveCut("), 0u);
  }
}

TEST_F(ConicalSteps, BevelGearCreationCallsThatMakeNothingLeaveTheirMark) {
  // SolidWorks hands back no feature: the revolve and the loft report the
  // step as taken with no feature, the pattern reports it as not made.
  struct Case {
    const char* name;
    KVXDataType type;
    const char* member;
    int result;
    KVXModelerResult state;
  };
  const Case cases[] = {
      {"Blank1", KVX_REVOLVE_BOSS, "FeatureManager.FeatureRevolve", 1, KVX_MODELER_NO_FEATURE},
      {"ToothLoft1", KVX_LOFT_CUT, "FeatureManager.InsertCutBlend", 1, KVX_MODELER_NO_FEATURE},
      {"Pattern1", KVX_CIRCULAR_PATTERN, "FeatureManager.FeatureCircularPattern", 0, KVX_MODELER_BUILDING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KVXSWBevelGearFeature gear(&m_manager);
    const KVXBevelGearData record = BevelGear(KVX_STRAIGHT_BEVEL_GEAR, 20, 20);
    ASSERT_TRUE(gear.InitializeData(&record));
    // The named member hands back nothing for this case's creation call.
    sw::running()->failCall(c.member, 0);
    // One pattern record serves all three cases. Its data type is overwritten next, so dispatch
    // picks the revolve, the loft or the pattern by m_nDataType alone, with "ToothLoft1" as the
    // feature to pattern.
    KVXCirPatternData sub = PatternRecord(c.name, {"ToothLoft1"});
    sub.m_nDataType = c.type;
    EXPECT_EQ(gear.DoSpecialModel(&sub), c.result);
    EXPECT_EQ(gear.GetModelerResult(), c.state);
  }
}

TEST_F(ConicalSteps, BevelGearLoftSelectsGuidesOnlyWhenThereAreSome) {
  struct Case {
    const char* name;
    KVXDataType type;
    size_t guides;
  };
  // The tooth space and the cone apex are the profiles; the helical gear's
  // tooth trace guides the loft.
  const Case cases[] = {{"straight", KVX_STRAIGHT_BEVEL_GEAR, 0}, {"helical", KVX_HELICAL_BEVEL_GEAR, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KVXSWBevelGearFeature gear(&m_manager);
    const KVXBevelGearData record = BevelGear(c.type, 20, 20);
    // The two tooth contours are the loft's profiles, and each is selected with mark 1 (two
    // selections).
    ASSERT_EQ(record.m_toothContours.size(), 2u);
    // The trace contours are the guides. Each one is selected with mark 4098, so the straight gear
    // has none of those selections.
    ASSERT_EQ(record.m_traceContours.size(), c.guides);
    ASSERT_TRUE(gear.InitializeData(&record));
    KVXBaseData loft = SubRecord("ToothLoft1", KVX_LOFT_CUT);
    MarkLog();
    EXPECT_EQ(gear.DoSpecialModel(&loft), 1);
    EXPECT_EQ(CountSuffix(Logged(), "append, mark 1)"), 2u);
    EXPECT_EQ(CountSuffix(Logged(), "append, mark 4098)"), c.guides);
    EXPECT_EQ(LoggedCount("FeatureManager.InsertCutBlend("), 1u);
    EXPECT_EQ(LoggedCount("FeatureManager.InsertProtrusionBlend("), 0u);
    // Matching is 6 without guides and 0 with them; the helical case, with one guide, expects
    // startMatching and endMatching of 0.
    const int matching = c.guides == 0 ? 6 : 0;
    const nlohmann::json expected = {
        {"closed", false},      {"keepTangency", true},     {"forceNonRational", false}, {"toleranceFactor", 1.0},
        {"startMatching", matching}, {"endMatching", matching}, {"thin", false},         {"thickness1", 0.0},
        {"thickness2", 0.0},    {"thinType", 0},            {"useFeatureScope", true},   {"autoSelect", true}};
    // Compares the named arguments of the logged InsertCutBlend call as a whole, so an extra or
    // missing field fails the test.
    EXPECT_EQ(LoggedArguments(Logged(), "FeatureManager.InsertCutBlend"), expected);
  }
}

TEST_F(ConicalSteps, PatternSelectsAxisAndFeaturesAndStopsEarlyWhenItCannotSpaceTheTeeth) {
  // A 0.02 by 0.01 rectangle extruded 0.005 and renamed "ToothLoft1", so the pattern finds a real
  // feature; "NoSuchFeature" in the record has none, and the expected calls show only ToothLoft1
  // selected.
  Rename(Extrude({Rectangle({0, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})}, 0.005), L"ToothLoft1");
  struct Case {
    const char* name;
    int teeth;
    bool toggleRefused;
    int result;
    std::vector<std::string> calls;  // creation calls, selections and toggles
  };
  // With 20 teeth: toggle, axis, feature, pattern. With 0 teeth: 0 and no calls at all. With the
  // toggle refused: -1 right after the toggle.
  const Case cases[] = {
      {"twenty teeth", 20, false, 1,
       {"Extension.SetUserPreferenceToggle(7, 0, true)", "Feature.Select2(Axis1, new, mark 1)",
        "Feature.Select2(ToothLoft1, append, mark 4)", "FeatureManager.FeatureCircularPattern"}},
      {"no teeth", 0, false, 0, {}},
      {"toggle refused", 20, true, -1, {"Extension.SetUserPreferenceToggle(7, 0, true)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KVXSWBevelGearFeature gear(&m_manager);
    KVXBevelGearData record = BevelGear(KVX_STRAIGHT_BEVEL_GEAR, 20, 20);
    record.m_nTeeth = c.teeth;
    ASSERT_TRUE(gear.InitializeData(&record));
    // Set before MarkLog, so the refused toggle is still logged.
    if (c.toggleRefused) sw::running()->failCall("Extension.SetUserPreferenceToggle", 0);
    KVXCirPatternData pattern = PatternRecord("Pattern1", {"ToothLoft1", "NoSuchFeature"});
    MarkLog();
    const int result = gear.DoSpecialModel(&pattern);
    EXPECT_EQ(result, c.result);
    std::vector<std::string> logged;
    // Keeps toggles, selections and FeatureManager calls. FeatureManager entries are cut at '(' so
    // only the member name is compared; the others are kept whole with their arguments.
    for (const std::string& call : Logged())
      if (call.rfind("Extension.SetUserPreferenceToggle", 0) == 0 || call.rfind("Feature.Select2", 0) == 0 ||
          call.rfind("FeatureManager.", 0) == 0)
        logged.push_back(call.substr(0, call.rfind("FeatureManager.", 0) == 0 ? call.find('(') : call.size()));
    // Making the axis selects and hides its own sketch and axis (mark 0).
    logged.erase(std::remove_if(logged.begin(), logged.end(),
                                [](const std::string& call) {
                                  // Matches only selections that begin the entry, so toggles and
                                  // creation calls are never dropped here.
                                  return call.rfind("Feature.Select2(", 0) == 0 &&
                                         call.find(", new, mark 0)") != std::string::npos;
                                }),
                 logged.end());
    EXPECT_EQ(logged, c.calls);
    if (c.result == 1) {
      // Twenty instances a twentieth of a turn apart.
      const nlohmann::json expected = {{"count", 20},
                                       {"spacing", 0.3141592653589793},
                                       {"flip", false},
                                       {"directionName", ""},
                                       {"geometryPattern", false}};
      // The spacing is 2π/20 = 0.3141592653589793, with count 20 from the record's m_nTeeth.
      EXPECT_EQ(LoggedArguments(Logged(), "FeatureManager.FeatureCircularPattern"), expected);
      // The made pattern takes the sub-record's name.
      EXPECT_EQ(LastFeatureName(), "Pattern1");
    }
    // Lets the refused toggle hold only for its own case.
    ClearFailures();
  }
}

// ---- the arc-tooth bevel gear ----

TEST_F(ConicalSteps, ArcGearStepsDrawTheContoursMappedToTheirNames) {
  struct Case {
    const char* name;
    KVXDataType type;
    bool guides;        // the map holds loft guides
    int result;         // with the simulation making no feature
    const char* member; // the creation call, or null
    size_t guideSelections;
  };
  // Every creation member fails, so each case returns 0. "Unmapped" is a known feature name with
  // no contours, and a sweep cut on Disc makes no creation call.
  const Case cases[] = {
      {"Bore", KVX_REVOLVE_CUT, false, 0, "FeatureManager.FeatureRevolveCut(", 0},
      {"Disc", KVX_REVOLVE_BOSS, false, 0, "FeatureManager.FeatureRevolve(", 0},
      // No contours under this name: the axis is made, nothing is drawn.
      {"Unmapped", KVX_REVOLVE_BOSS, false, 0, nullptr, 0},
      {"Groove", KVX_LOFT_CUT, false, 0, "FeatureManager.InsertCutBlend(", 0},
      {"Groove", KVX_LOFT_CUT, true, 0, "FeatureManager.InsertCutBlend(", 1},
      {"Hat", KVX_LOFT_BOSS, false, 0, "FeatureManager.InsertProtrusionBlend(", 0},
      {"Disc", KVX_SWEEP_CUT, false, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.guides ? " with guides" : ""));
    Probe<KVXSWBevelArcGearFeature> gear(&m_manager);
    KVXBevelArcGearData record = ArcGear(6);
    // Listed among the feature names but absent from the contour map.
    record.m_featureNames.push_back("Unmapped");
    // The key is the text of resource string 1456. A guide line under it gives the guided Groove
    // case its one selection with mark 4098.
    if (c.guides) record.m_contourMap[KVXResourceString(1456).c_str()] = {GuideLine()};
    ASSERT_TRUE(gear.InitializeData(&record));
    KVXBaseData sub = SubRecord(c.name, c.type);
    // With all four creation members failing, no step makes a feature, which is why every result
    // is 0.
    for (const char* member : {"FeatureManager.FeatureRevolve", "FeatureManager.FeatureRevolveCut",
                               "FeatureManager.InsertCutBlend", "FeatureManager.InsertProtrusionBlend"})
      sw::running()->failCall(member, 0);
    MarkLog();
    EXPECT_EQ(gear.DoSpecialModel(&sub), c.result);
    EXPECT_FALSE(gear.FirstCall());
    size_t creations = 0;
    // Counts FeatureManager calls other than GetFeatures, which lists features rather than
    // creating one.
    for (const std::string& call : Logged())
      if (call.rfind("FeatureManager.", 0) == 0 && call.rfind("FeatureManager.GetFeatures", 0) != 0) ++creations;
    EXPECT_EQ(creations, c.member ? 1u : 0u);
    if (c.member) {
      EXPECT_EQ(LoggedCount(c.member), 1u);
    }
    EXPECT_EQ(CountSuffix(Logged(), "append, mark 4098)"), c.guideSelections);
    if (c.type == KVX_LOFT_BOSS) {
      const nlohmann::json expected = {
          {"closed", false},         {"keepTangency", true},   {"forceNonRational", false},
          {"toleranceFactor", 1.0},  {"startMatching", 6},     {"endMatching", 6},
          {"startTangentLength", 1.0}, {"endTangentLength", 1.0}, {"startTangentDirection", true},
          {"endTangentDirection", true}, {"thin", false},      {"thickness1", 0.0},
          {"thickness2", 0.0},       {"thinType", 0},          {"merge", true},
          {"useFeatureScope", true}, {"autoSelect", true}};
      EXPECT_EQ(LoggedArguments(Logged(), "FeatureManager.InsertProtrusionBlend"), expected);
    }
    // An unmapped name draws no sketch, even though the axis is still made.
    if (std::string(c.name) == "Unmapped") {
      EXPECT_EQ(LoggedCount("ModelDoc.InsertSketch"), 0u);
    }
    // The removing loft leaves the state alone; the others are building.
    EXPECT_EQ(gear.GetModelerResult(), c.type == KVX_LOFT_CUT || c.type == KVX_SWEEP_CUT ? KVX_MODELER_DONE
                                                                                        : KVX_MODELER_BUILDING);
  }
}

// ---- the conical involute spline ----

TEST_F(ConicalSteps, SplineExtrudesItsHubByTheLengthInMillimetres) {
  KVXSWConicalInvSplnFeature spline(&m_manager);
  const KVXConicalInvoluteSplineData record = ConicalSpline(KVX_CONICAL_INTERNAL_SPLINE);
  // A single blank contour: the hub's circle.
  ASSERT_EQ(record.m_blankContours.size(), 1u);
  ASSERT_TRUE(spline.InitializeData(&record));
  KVXBaseData hub = SubRecord("Hub", KVX_EXTRUDE_BOSS);
  MarkLog();
  EXPECT_EQ(spline.DoSpecialModel(&hub), 1);
  // The extruded feature is renamed to the sub-record's name.
  EXPECT_EQ(LastFeatureName(), "Hub");
  EXPECT_EQ(spline.GetModelerResult(), KVX_MODELER_BUILDING);
  // A cylinder of the hub's outer circle, 12 mm long.
  const double r = OuterRadius(record.m_blankContours);
  // 12 mm is 0.012 m; with r = 0.01 the expected volume is π·0.0001·0.012 ≈ 3.77e-6.
  EXPECT_NEAR(PartVolume(), kPi * r * r * 0.012, 1e-12);
}

TEST_F(ConicalSteps, SplineSweepCutsOrAddsByItsResultType) {
  struct Case {
    const char* name;
    KVXBaseFeature::eFeatureResultType type;  // set before the record is taken
    const char* member;
  };
  const Case cases[] = {
      {"removing", KVXBaseFeature::eResultUnset, "FeatureManager.InsertCutSwept("},
      {"adding", KVXBaseFeature::eResultAdd, "FeatureManager.InsertProtrusionSwept("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KVXSWConicalInvSplnFeature spline(&m_manager);
    // Set before InitializeData, so it is the result type the record is taken with.
    spline.SetFeatureResultType(c.type);
    const KVXConicalInvoluteSplineData record = ConicalSpline(KVX_CONICAL_EXTERNAL_SPLINE);
    ASSERT_TRUE(spline.InitializeData(&record));
    KVXBaseData sweep = SubRecord("Space", KVX_SWEEP_CUT);
    // Both sweep members make nothing, hence the result of 0 and the no-feature state.
    sw::running()->failCall("FeatureManager.InsertCutSwept", 0);
    sw::running()->failCall("FeatureManager.InsertProtrusionSwept", 0);
    MarkLog();
    EXPECT_EQ(spline.DoSpecialModel(&sweep), 0);
    EXPECT_EQ(spline.GetModelerResult(), KVX_MODELER_NO_FEATURE);
    EXPECT_EQ(LoggedCount(c.member), 1u);
    // Eight zeros, two thicknesses, two zeros, (merge,) scope, automatic
    // selection, no twist, no face merging.
    nlohmann::json expected = {{"propagate", false},   {"alignment", false},       {"twistControl", 0},
                               {"keepTangency", false}, {"forceNonRational", false}, {"startMatching", 0},
                               {"endMatching", 0},      {"thin", false},             {"thickness1", 0.0},
                               {"thickness2", 0.0},     {"thinType", 0},             {"pathAlign", 0},
                               {"useFeatureScope", true}, {"autoSelect", true},      {"twistAngle", 0.0},
                               {"mergeSmoothFaces", false}};
    // Only the adding sweep carries the merge argument.
    if (c.type == KVXBaseFeature::eResultAdd) expected["merge"] = true;
    // Drops the trailing '(' from the member to get the call name LoggedArguments looks up.
    EXPECT_EQ(LoggedArguments(Logged(), std::string(c.member).substr(0, std::string(c.member).size() - 1)), expected);
    // Profile alone with mark 1, then the path with mark 4.
    EXPECT_EQ(CountSuffix(Logged(), "new, mark 1)"), 1u);
    EXPECT_EQ(CountSuffix(Logged(), "append, mark 4)"), 1u);
    ClearFailures();
  }
}

TEST_F(ConicalSteps, SplineStepsWithoutTheirSketchSelectNothing) {
  // The part reports no feature after the sketch was drawn: the step ends
  // before any selection or creation call.
  struct Case {
    const char* name;
    KVXDataType type;
    const char* sub;
  };
  const Case cases[] = {{"extrude", KVX_EXTRUDE_BOSS, "Hub"}, {"sweep", KVX_SWEEP_CUT, "Space"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KVXSWConicalInvSplnFeature spline(&m_manager);
    const KVXConicalInvoluteSplineData record = ConicalSpline(KVX_CONICAL_INTERNAL_SPLINE);
    ASSERT_TRUE(spline.InitializeData(&record));
    KVXBaseData sub = SubRecord(c.sub, c.type);
    // With no last feature reported, the step cannot find its sketch and returns -1.
    sw::running()->failCall("Extension.GetLastFeatureAdded", 0);
    MarkLog();
    EXPECT_EQ(spline.DoSpecialModel(&sub), -1);
    // Cleared right after the call, so the log checks that follow run with no failures set.
    ClearFailures();
    EXPECT_EQ(LoggedCount("Feature.Select2(Sketch"), 0u);
    EXPECT_EQ(LoggedCount("FeatureManager."), 0u);
  }
}

TEST_F(ConicalSteps, SplineDispatchesByDataType) {
  struct Case {
    const char* name;
    KVXDataType type;
    int result;
    size_t calls;  // calls logged
  };
  // An unknown name gives -1; a known name under a type the spline does not build gives 0. Neither
  // logs any call.
  const Case cases[] = {
      {"Stranger", KVX_EXTRUDE_BOSS, -1, 0},
      {"Hub", KVX_REVOLVE_BOSS, 0, 0},  // a revolve is no step of the spline
      {"Hub", KVX_SWEEP_BOSS, 0, 0},
  };
  // One spline takes every case, so the first-call state carries over between them.
  KVXSWConicalInvSplnFeature spline(&m_manager);
  const KVXConicalInvoluteSplineData record = ConicalSpline(KVX_CONICAL_INTERNAL_SPLINE);
  ASSERT_TRUE(spline.InitializeData(&record));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KVXBaseData sub = SubRecord(c.name, c.type);
    MarkLog();
    EXPECT_EQ(spline.DoSpecialModel(&sub), c.result);
    EXPECT_EQ(Logged().size(), c.calls);
  }
  KVXCirPatternData pattern = PatternRecord("Teeth", {"Space"});
  // A copy with no teeth, on a fresh feature, so the pattern step returns 0 before any call is
  // logged.
  KVXConicalInvoluteSplineData toothless = record;
  toothless.m_nTeeth = 0;
  KVXSWConicalInvSplnFeature empty(&m_manager);
  ASSERT_TRUE(empty.InitializeData(&toothless));
  MarkLog();
  EXPECT_EQ(empty.DoSpecialModel(&pattern), 0);
  EXPECT_EQ(Logged().size(), 0u);
}

TEST(ConicalFactory, MakesTheConicalModelsForTheirTypes) {
  KVXSWFeatureFactory factory;
  struct Case {
    KVXDataType type;
    bool bevel, arc, spline;
  };
  const Case cases[] = {{KVX_STRAIGHT_BEVEL_GEAR, true, false, false}, {KVX_HELICAL_BEVEL_GEAR, true, false, false},
                        {KVX_BEVEL_ARC_GEAR_A, false, true, false},    {KVX_BEVEL_ARC_GEAR_B, false, true, false},
                        {KVX_CONICAL_INTERNAL_SPLINE, false, false, true},
                        {KVX_CONICAL_EXTERNAL_SPLINE, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Built with a null manager and owned by the unique_ptr.
    std::unique_ptr<KVXBaseSpecialFeature> made(factory.GetSpeciaModel(c.type, nullptr));
    ASSERT_NE(made, nullptr);
    // Exactly one of the three casts succeeds for each type, and the two bevel types share one
    // class.
    EXPECT_EQ(dynamic_cast<KVXSWBevelGearFeature*>(made.get()) != nullptr, c.bevel);
    EXPECT_EQ(dynamic_cast<KVXSWBevelArcGearFeature*>(made.get()) != nullptr, c.arc);
    EXPECT_EQ(dynamic_cast<KVXSWConicalInvSplnFeature*>(made.get()) != nullptr, c.spline);
    // A freshly made model returns 1 from both DoFeature and Translate without any data.
    EXPECT_EQ(made->DoFeature(), 1);
    EXPECT_EQ(made->Translate(), 1);
  }
}

}  // namespace
