// Circular and linear patterns, mirrors and moved or copied bodies, built by
// the feature classes on parts of the simulated SolidWorks: the calls and
// their arguments in the call log, the volumes and places of the bodies
// made, the early returns and the scripted failures, and one model of each
// kind built through the modeller and read back from its STEP file.
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "modeler/featbuild/KVXBaseSpclFeature.h"
#include "modeler/featstore/KVXExtrudeData.h"
#include "modeler/swmodeler/KVXSWCirPatternFeature.h"
#include "modeler/swmodeler/KVXSWFeatureFactory.h"
#include "modeler/swmodeler/KVXSWFeatureManager.h"
#include "modeler/swmodeler/KVXSWLinePatternFeature.h"
#include "modeler/swmodeler/KVXSWMirrorFeature.h"
#include "modeler/swmodeler/KVXSWMoveCopyFeature.h"
#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSolidworksModeler.h"
#include "modeler/swmodeler/tests/sw_part.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/cad/sldworks/sldworks_state.h"
#include "tests/support/testsupport.h"

using namespace swtest;
using json = nlohmann::json;

namespace {

constexpr double kPi = std::numbers::pi;
// A block of 10 x 10 x 5 mm.
constexpr double kBlock = 0.01 * 0.01 * 0.005;

class Patterns : public Part {
 protected:
  void TearDown() override {
    sw::running()->impl().clearFailures();
    Part::TearDown();
  }

 public:
  // A block of 10 x 10 mm at (x, y) on the front plane, 5 mm high, a body
  // of its own, named.
  static void Block(double x, double y, const wchar_t* name) {
    Rename(Extrude({Rectangle({x, y, 0}, {0.01, 0, 0}, {0, 0.01, 0})}, 0.005, /*merge=*/false), name);
  }
  // A disc of radius r about the z axis, 10 mm high.
  static void Disc(double r, const wchar_t* name) {
    Rename(Extrude({Circle({0, 0, 0}, {r, 0, 0})}, 0.01, false), name);
  }
  // A round hole of radius r at (x, 0) through everything.
  static void Hole(double x, double r, const wchar_t* name) {
    ComPtr<IDispatch> plane;
    KVXVector normal;
    ASSERT_EQ(tools().DrawContourSketch({Circle({x, 0, 0}, {x + r, 0, 0})}, {}, plane, normal), 0);
    ComPtr<sw::IFeature> sketch;
    GetLastFeature(document().get(), sketch);
    document()->ClearSelection2(VARIANT_TRUE);
    VARIANT_BOOL done = VARIANT_FALSE;
    sketch->Select2(VARIANT_FALSE, 0, &done);
    ComPtr<sw::IFeatureManager> features;
    document()->GetFeatureManager(features.put());
    ComPtr<sw::IFeature> cut;
    features->FeatureCut(VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, sw::kEndThroughAll, sw::kEndThroughAll, 0, 0,
                         VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, 0, 0, VARIANT_FALSE,
                         VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE,
                         cut.put());
    document()->ClearSelection2(VARIANT_TRUE);
    Rename(cut, name);
  }

  static double Volume() { return PartState()["volume"].get<double>(); }
  static size_t BodyCount() { return PartState()["bodies"].size(); }
  // The centre of the part's bodies.
  static KVXPoint Centre() {
    ComPtr<sw::IModelDocExtension> extension;
    document()->GetExtension(extension.put());
    Variant values;
    int32_t status = -1;
    extension->GetMassProperties(0, &status, values.put());
    double v[6] = {};
    VariantToDoubles(v, 6, values);
    return KVXPoint(v[0], v[1], v[2]);
  }
  // The argument text of the last call of that member since `from` calls;
  // nullopt when there was none.
  static std::optional<std::string> LastCallText(const std::string& member, size_t from = 0) {
    const std::vector<std::string> calls = sw::running()->calls();
    for (size_t i = calls.size(); i-- > from;)
      if (calls[i].rfind(member + "(", 0) == 0)
        return calls[i].substr(member.size() + 1, calls[i].size() - member.size() - 2);
    return std::nullopt;
  }
  // The JSON arguments of a feature operation's last call; null when none.
  static json LastCall(const std::string& member, size_t from = 0) {
    const auto text = LastCallText(member, from);
    return text ? json::parse(*text) : json();
  }
  static size_t CallCount() { return sw::running()->calls().size(); }
  static int Count(const std::string& type) {
    int n = 0;
    for (const auto& f : PartState()["features"]) n += f["type"] == type;
    return n;
  }
};

KVXCirPatternData CirRecord(std::vector<std::string> names, int count, double angle, bool equal = true) {
  KVXCirPatternData r;
  r.m_strName = "CirPattern1";
  r.m_nDataType = KVX_CIRCULAR_PATTERN;
  r.m_nNameLayout = 1;
  r.m_vecFeatureNames = std::move(names);
  r.m_ptAxis = KVXPoint(0, 0, 0);
  r.m_vecAxisDir = KVXVector(0, 0, 1);
  r.m_nCount = count;
  r.m_bEqualSpacing = equal;
  r.m_dAngle = angle;
  return r;
}

// Runs a feature class on the record with the SolidWorks manager.
template <class Feature, class Record>
int Build(const Record& record, KVXModelerResult* state = nullptr, KVXBaseFeatureManager* manager = nullptr) {
  static KVXSWFeatureManager* shared = new KVXSWFeatureManager;  // lives for the program
  Feature feature(manager ? manager : shared);
  EXPECT_TRUE(feature.InitializeData(&record));
  const int result = feature.DoFeature();
  if (state) *state = feature.GetModelerResult();
  return result;
}

// ---- circular pattern ----

TEST(CirPatternSpacing, SharesTheSpanWithoutDividingByZero) {
  struct Case {
    const char* name;
    int count;
    bool equal;
    double angle, spacing;
  };
  const Case cases[] = {
      {"full turn by six", 6, true, 2 * kPi, 2 * kPi / 6},
      {"half turn over four ends", 4, true, kPi, kPi / 3},
      {"full turn within the tolerance", 4, true, 2 * kPi + 5e-8, (2 * kPi + 5e-8) / 4},
      {"step as given", 5, false, 0.3, 0.3},
      {"one instance, half turn", 1, true, kPi, kPi},
      {"no instance, full turn", 0, true, 2 * kPi, 2 * kPi},
      {"no instance, half turn", 0, true, kPi, kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KVXCirPatternData record = CirRecord({}, c.count, c.angle, c.equal);
    const double spacing = KVXSWCirPatternFeature::Spacing(record);
    EXPECT_TRUE(std::isfinite(spacing));
    EXPECT_DOUBLE_EQ(spacing, c.spacing);
  }
}

TEST_F(Patterns, CircularPatternOfFeaturesRepeatsTheSeedAboutTheAxis) {
  Block(0.02, -0.005, L"Boss1");
  const double seed = Volume();
  ASSERT_NEAR(seed, kBlock, 1e-12);
  KVXModelerResult state = KVX_MODELER_BUILDING;
  const size_t from = CallCount();
  // A name that is not a feature is skipped.
  EXPECT_EQ(Build<KVXSWCirPatternFeature>(CirRecord({"Boss1", "NoSuchFeature"}, 4, 2 * kPi), &state), 1);
  EXPECT_EQ(state, KVX_MODELER_DONE);
  EXPECT_EQ(LastCallText("Extension.SetUserPreferenceToggle", from), "7, 0, true");
  const json call = LastCall("FeatureManager.FeatureCircularPattern", from);
  ASSERT_TRUE(call.is_object());
  EXPECT_EQ(call["count"], 4);
  EXPECT_DOUBLE_EQ(call["spacing"].get<double>(), kPi / 2);
  EXPECT_EQ(call["flip"], false);
  EXPECT_EQ(call["directionName"], "");
  EXPECT_EQ(call["geometryPattern"], false);
  EXPECT_EQ(LastFeatureName(), "CirPattern1");
  // Four disjoint blocks about the z axis: their centre is on the axis.
  EXPECT_EQ(BodyCount(), 4u);
  EXPECT_NEAR(Volume(), 4 * seed, 1e-12);
  const KVXPoint centre = Centre();
  EXPECT_NEAR(centre.m_x, 0, 1e-9);
  EXPECT_NEAR(centre.m_y, 0, 1e-9);
}

TEST_F(Patterns, CircularPatternOfACutKeepsTheBodyAndItsHistory) {
  Disc(0.05, L"Disc");
  Hole(0.03, 0.004, L"Hole");
  const double hole = kPi * 0.004 * 0.004 * 0.01;
  ASSERT_NEAR(Volume(), kPi * 0.05 * 0.05 * 0.01 - hole, 1e-10);
  EXPECT_EQ(Build<KVXSWCirPatternFeature>(CirRecord({"Hole"}, 6, 2 * kPi)), 1);
  EXPECT_EQ(BodyCount(), 1u);
  EXPECT_NEAR(Volume(), kPi * 0.05 * 0.05 * 0.01 - 6 * hole, 1e-10);
  const json features = PartState()["bodies"][0]["features"];
  EXPECT_EQ(features.front(), "Disc");
  EXPECT_EQ(features.back(), "CirPattern1");
}

TEST_F(Patterns, CircularPatternOfBodiesSelectsThemByGroup) {
  Block(0.02, -0.005, L"Boss1");
  Block(-0.005, 0.04, L"Loose");
  KVXCirPatternData record = CirRecord({}, 3, kPi / 2, /*equal=*/false);
  record.m_nNameLayout = 0;
  record.m_vecNameGroups = {{"Boss1"}};
  EXPECT_EQ(Build<KVXSWCirPatternFeature>(record), 1);
  // Two copies of Boss1; Loose was not patterned.
  EXPECT_EQ(BodyCount(), 4u);
  EXPECT_NEAR(Volume(), 4 * kBlock, 1e-12);
  EXPECT_DOUBLE_EQ(LastCall("FeatureManager.FeatureCircularPattern")["spacing"].get<double>(), kPi / 2);
}

TEST_F(Patterns, CircularPatternReusesAnAxisAlreadyMade) {
  Block(0.02, -0.005, L"Boss1");
  ComPtr<IDispatch> axis;
  ASSERT_EQ(tools().CreateAxis(document().get(), {0, 0, 0}, {0, 0, 1}, axis), 0);
  const int axes = Count("RefAxis");
  EXPECT_EQ(Build<KVXSWCirPatternFeature>(CirRecord({"Boss1"}, 2, kPi, false)), 1);
  EXPECT_EQ(Count("RefAxis"), axes);
  EXPECT_NEAR(Volume(), 2 * kBlock, 1e-12);
}

TEST_F(Patterns, CircularPatternEarlyReturnsAndRefusals) {
  struct Case {
    const char* name;
    const char* failing;  // the member scripted to fail
    int result;
    KVXModelerResult state;
    bool patternCalled;
  };
  const Case cases[] = {
      {"pattern refused", "FeatureManager.FeatureCircularPattern", 1, KVX_MODELER_NO_FEATURE, true},
      {"toggle refused", "Extension.SetUserPreferenceToggle", -1, KVX_MODELER_BUILDING, false},
      {"axis refused", "ModelDoc.InsertAxis", 0, KVX_MODELER_BUILDING, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
    connection().RecordEntities();
    Block(0.02, -0.005, L"Boss1");
    sw::running()->failCall(c.failing, 0);
    const size_t from = CallCount();
    KVXModelerResult state = KVX_MODELER_DONE;
    EXPECT_EQ(Build<KVXSWCirPatternFeature>(CirRecord({"Boss1"}, 3, 2 * kPi), &state), c.result);
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(LastCall("FeatureManager.FeatureCircularPattern", from).is_object(), c.patternCalled);
    EXPECT_NEAR(Volume(), kBlock, 1e-12);
    sw::running()->impl().clearFailures();
  }
}

// A special model that takes every record handed to it.
class Catcher : public KVXBaseSpecialFeature {
 public:
  using KVXBaseSpecialFeature::KVXBaseSpecialFeature;
  int DoFeature() override { return 1; }
  int DoSpecialModel(KVXBaseData* data) override {
    caught = data ? static_cast<int>(data->m_nDataType) : -2;
    return 7;
  }
  static inline int caught = -1;
};

class SpecialManager : public KVXSWFeatureManager {
 public:
  SpecialManager() { m_pSpecialModel = new Catcher(this); }
};

TEST_F(Patterns, PatternsOfASpecialModelHandTheirRecordOver) {
  SpecialManager manager;
  const size_t from = CallCount();
  Catcher::caught = -1;
  EXPECT_EQ(Build<KVXSWCirPatternFeature>(CirRecord({"Boss1"}, 3, 2 * kPi), nullptr, &manager), 7);
  EXPECT_EQ(Catcher::caught, KVX_CIRCULAR_PATTERN);
  KVXLPatternData line;
  line.m_nDataType = KVX_LINEAR_PATTERN;
  line.m_vecDirections.resize(1);
  EXPECT_EQ(Build<KVXSWLinePatternFeature>(line, nullptr, &manager), 7);
  EXPECT_EQ(Catcher::caught, KVX_LINEAR_PATTERN);
  EXPECT_EQ(CallCount(), from);  // nothing asked of SolidWorks
}

}  // namespace
