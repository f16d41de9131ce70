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
#include "modeler/swmodeler/tests/test_modeler.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "tests/support/testsupport.h"

using namespace swtest;
using json = nlohmann::json;

namespace {

// Spacings are given in radians, so a full turn is 2 * kPi and a quarter turn is kPi / 2.
constexpr double kPi = std::numbers::pi;
// A block of 10 x 10 x 5 mm.
constexpr double kBlock = 0.01 * 0.01 * 0.005;

// Patterns extends the Part fixture with helpers that read the simulated SolidWorks call log and
// part state. Tests note CallCount() before a build, then look only at calls made after it.
class Patterns : public Part {
 public:
  // The next call of that member fails as scripted.
  static void FailNext(const std::string& member) {
    // The log holds entries as "Member(args)". rfind(prefix, 0) == 0 is a starts-with test, and
    // the "(" keeps a member from matching a longer member name that begins the same way.
    unsigned made = 0;
    for (const std::string& call : sw::running()->calls()) made += call.rfind(member + "(", 0) == 0;
    // Calls are counted from one. With two matching calls already logged, failCall(member, 3)
    // scripts the very next call to fail.
    sw::running()->failCall(member, made + 1);
  }
  // A block of 10 x 10 mm at (x, y) on the front plane, 5 mm high, a body
  // of its own, named.
  static void Block(double x, double y, const wchar_t* name) {
    // The rectangle is a corner plus two edge vectors. Block(0.02, 0) spans x 0.02 to 0.03 and has
    // its centre at (0.025, 0.005, 0.0025). merge=false keeps each block a body of its own, which
    // every body count below relies on.
    Rename(Extrude({Rectangle({x, y, 0}, {0.01, 0, 0}, {0, 0.01, 0})}, 0.005, /*merge=*/false), name);
  }
  // A disc of radius r about the z axis, 10 mm high.
  static void Disc(double r, const wchar_t* name) {
    // The circle is given as a centre and a point on its rim, so its radius is r.
    Rename(Extrude({Circle({0, 0, 0}, {r, 0, 0})}, 0.01, false), name);
  }
  // A round hole of radius r at (x, 0) through everything.
  static void Hole(double x, double r, const wchar_t* name) {
    ComPtr<IDispatch> plane;
    KVXVector normal;
    // The sketch must be drawn (0 means success) before the cut. The ASSERT returns from Hole
    // alone, and the test then fails.
    ASSERT_EQ(tools().DrawContourSketch({Circle({x, 0, 0}, {x + r, 0, 0})}, {}, plane, normal), 0);
    ComPtr<sw::IFeature> sketch;
    // The last feature is the sketch just drawn. It alone is selected, because the cut works on
    // whatever is selected.
    GetLastFeature(document().get(), sketch);
    document()->ClearSelection2(VARIANT_TRUE);
    VARIANT_BOOL done = VARIANT_FALSE;
    sketch->Select2(VARIANT_FALSE, 0, &done);
    ComPtr<sw::IFeatureManager> features;
    document()->GetFeatureManager(features.put());
    ComPtr<sw::IFeature> cut;
    // A through-all cut in both directions cuts whatever solid lies under the circle.
    features->FeatureCut(VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, sw::kEndThroughAll, sw::kEndThroughAll, 0, 0,
                         VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, 0, 0, VARIANT_FALSE,
                         VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE,
                         cut.put());
    // The selection is cleared so that later selections start clean.
    document()->ClearSelection2(VARIANT_TRUE);
    Rename(cut, name);
  }

  // The volume and the body list come from the simulator's JSON state of the whole part.
  static double Volume() { return PartState()["volume"].get<double>(); }
  static size_t BodyCount() { return PartState()["bodies"].size(); }
  // The centre of the part's bodies.
  static KVXPoint Centre() {
    // Mass properties are read for all bodies at once, so with several bodies this is their common
    // centre.
    ComPtr<sw::IModelDocExtension> extension;
    document()->GetExtension(extension.put());
    Variant values;
    int32_t status = -1;
    // The status is not checked here. If the call fails, v stays zero-filled and the centre reads
    // as the origin.
    extension->GetMassProperties(0, &status, values.put());
    double v[6] = {};
    VariantToDoubles(v, 6, values);
    // The first three values are the centre. MassPropertiesCountEveryBody shows that v[3] is the
    // volume and v[4] the area.
    return KVXPoint(v[0], v[1], v[2]);
  }
  // The argument text of the last call of that member since `from` calls;
  // nullopt when there was none.
  static std::optional<std::string> LastCallText(const std::string& member, size_t from = 0) {
    const std::vector<std::string> calls = sw::running()->calls();
    // The loop runs i from size - 1 down to from. When from equals the size, it does not run and
    // the function returns nullopt.
    for (size_t i = calls.size(); i-- > from;)
      if (calls[i].rfind(member + "(", 0) == 0)
        return calls[i].substr(member.size() + 1, calls[i].size() - member.size() - 2);
    return std::nullopt;
  }
  // The JSON arguments of a feature operation's last call; null when none.
  static json LastCall(const std::string& member, size_t from = 0) {
    const auto text = LastCallText(member, from);
    // A missing call gives a null json, so is_object() is false and tests can assert that no call
    // was made.
    return text ? json::parse(*text) : json();
  }
  // The size of the call log. Taken before a build, it is the `from` mark for LastCall and
  // LastCallText.
  static size_t CallCount() { return sw::running()->calls().size(); }
  static int Count(const std::string& type) {
    int n = 0;
    const json part = PartState();
    // This counts features whose "type" string matches exactly, e.g. "RefAxis".
    for (const auto& f : part["features"]) n += f["type"] == type;
    return n;
  }
};

// This circular record patterns features by name (m_nNameLayout 1) about the z axis through the
// origin. Tests switch to layout 0 with m_vecNameGroups to pattern bodies instead.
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
  // One manager serves every call that passes none. It is made once and never deleted, so it
  // outlives all tests.
  static KVXSWFeatureManager* shared = new KVXSWFeatureManager;  // lives for the program
  Feature feature(manager ? manager : shared);
  // A record the feature refuses still runs DoFeature below. The EXPECT only marks the failure.
  EXPECT_TRUE(feature.InitializeData(&record));
  const int result = feature.DoFeature();
  // The result state is copied after DoFeature, so it shows where the build ended.
  if (state) *state = feature.GetModelerResult();
  return result;
}

// Two separate 10 x 10 x 5 mm blocks, at x 0 to 0.01 and 0.03 to 0.04.
TEST_F(Patterns, MassPropertiesCountEveryBody) {
  // Two separate blocks: the part's volume is both, its centre between them.
  Block(0, 0, L"Left");
  Block(0.03, 0, L"Right");
  ASSERT_EQ(BodyCount(), 2u);
  ComPtr<sw::IModelDocExtension> extension;
  document()->GetExtension(extension.put());
  Variant values;
  int32_t status = -1;
  extension->GetMassProperties(0, &status, values.put());
  double v[6] = {};
  VariantToDoubles(v, 6, values);
  EXPECT_EQ(status, 0);
  // The centre x is the mean of the block centres, 0.005 and 0.035, so 0.02.
  EXPECT_NEAR(v[0], 0.02, 1e-9);
  EXPECT_NEAR(v[3], 2 * kBlock, 1e-12);
  // Each block's area is 2 * 1e-4 for top and bottom plus 4 * 5e-5 for the sides, which is 4e-4.
  // Both blocks give 8e-4, the value written here as 2 * 2 * (1e-4 + 1e-4).
  EXPECT_NEAR(v[4], 2 * 2 * (0.01 * 0.01 + 2 * 0.01 * 0.005), 1e-9);
}

TEST(PatternFactory, MakesEachKindWithItsResultType) {
  KVXSWFeatureFactory factory;
  struct Case {
    KVXDataType type;
    bool (*isKind)(KVXBaseFeature*);
    int resultType;
  };
  // Move/copy reports result type 0, and every pattern and the mirror report -1.
  const Case cases[] = {
      {KVX_CIRCULAR_PATTERN, [](KVXBaseFeature* f) { return dynamic_cast<KVXSWCirPatternFeature*>(f) != nullptr; },
       -1},
      {KVX_LINEAR_PATTERN, [](KVXBaseFeature* f) { return dynamic_cast<KVXSWLinePatternFeature*>(f) != nullptr; },
       -1},
      {KVX_MIRROR, [](KVXBaseFeature* f) { return dynamic_cast<KVXSWMirrorFeature*>(f) != nullptr; }, -1},
      {KVX_MOVE_COPY, [](KVXBaseFeature* f) { return dynamic_cast<KVXSWMoveCopyFeature*>(f) != nullptr; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // The factory is given no manager. The caller owns the feature and deletes it below.
    KVXBaseFeature* feature = factory.GetFeature(c.type, nullptr);
    ASSERT_NE(feature, nullptr);
    EXPECT_TRUE(c.isKind(feature));
    EXPECT_EQ(feature->GetFeatureResultType(), c.resultType);
    delete feature;
  }
}

// ---- circular pattern ----

TEST(CirPatternSpacing, SharesTheSpanWithoutDividingByZero) {
  // Spacing divides the span only when spacing is equal and there is more than one instance. A
  // full turn (within 5e-8) divides by the count, since the last instance would meet the first. A
  // part turn divides by count - 1, so both ends hold an instance: pi over four instances gives pi
  // / 3. A count of 0 or 1 returns the angle itself, and unequal spacing takes the angle as the
  // step.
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
    // isfinite catches a division by a zero or negative count.
    EXPECT_TRUE(std::isfinite(spacing));
    EXPECT_DOUBLE_EQ(spacing, c.spacing);
  }
}

TEST_F(Patterns, CircularPatternOfFeaturesRepeatsTheSeedAboutTheAxis) {
  // The block's centre is (0.025, 0, 0.0025), on the x axis and off the pattern axis.
  Block(0.02, -0.005, L"Boss1");
  const double seed = Volume();
  ASSERT_NEAR(seed, kBlock, 1e-12);
  KVXModelerResult state = KVX_MODELER_BUILDING;
  const size_t from = CallCount();
  // A name that is not a feature is skipped.
  EXPECT_EQ(Build<KVXSWCirPatternFeature>(CirRecord({"Boss1", "NoSuchFeature"}, 4, 2 * kPi), &state), 1);
  EXPECT_EQ(state, KVX_MODELER_DONE);
  // Before the pattern, the toggle is logged with these three arguments.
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
  // The hole is a cylinder of radius 4 mm through the 10 mm disc.
  const double hole = kPi * 0.004 * 0.004 * 0.01;
  ASSERT_NEAR(Volume(), kPi * 0.05 * 0.05 * 0.01 - hole, 1e-10);
  // Six holes at a radius of 0.03 fit inside the disc of radius 0.05 and do not overlap, so the
  // disc stays one body with six holes.
  EXPECT_EQ(Build<KVXSWCirPatternFeature>(CirRecord({"Hole"}, 6, 2 * kPi)), 1);
  EXPECT_EQ(BodyCount(), 1u);
  EXPECT_NEAR(Volume(), kPi * 0.05 * 0.05 * 0.01 - 6 * hole, 1e-10);
  const json features = PartState()["bodies"][0]["features"];
  // The body's history runs from the disc to the pattern, so the pattern is part of the disc's
  // history and not a new body.
  EXPECT_EQ(features.front(), "Disc");
  EXPECT_EQ(features.back(), "CirPattern1");
}

TEST_F(Patterns, CircularPatternOfACutAndABossTogether) {
  // The hole is cut from the disc, the lug is a body of its own beyond it.
  Disc(0.05, L"Disc");
  Hole(0.03, 0.004, L"Hole");
  // The lug spans x 0.06 to 0.07, beyond the disc's 0.05 radius, so it never touches the disc.
  Block(0.06, -0.005, L"Lug");
  const double hole = kPi * 0.004 * 0.004 * 0.01;
  EXPECT_EQ(Build<KVXSWCirPatternFeature>(CirRecord({"Hole", "Lug"}, 4, 2 * kPi)), 1);
  // That is one disc plus four lugs: five bodies, with four holes cut and four blocks added.
  EXPECT_EQ(BodyCount(), 5u);
  EXPECT_NEAR(Volume(), kPi * 0.05 * 0.05 * 0.01 - 4 * hole + 4 * kBlock, 1e-10);
}

TEST_F(Patterns, CircularPatternOfBodiesSelectsThemByGroup) {
  Block(0.02, -0.005, L"Boss1");
  Block(-0.005, 0.04, L"Loose");
  // Unequal spacing takes pi / 2 as the step: three instances at 0, 90 and 180 degrees.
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
  // An axis along z through the origin already exists before the build.
  ASSERT_EQ(tools().CreateAxis(document().get(), {0, 0, 0}, {0, 0, 1}, axis), 0);
  const int axes = Count("RefAxis");
  EXPECT_EQ(Build<KVXSWCirPatternFeature>(CirRecord({"Boss1"}, 2, kPi, false)), 1);
  // No new RefAxis was made, so the pattern used the existing one.
  EXPECT_EQ(Count("RefAxis"), axes);
  // Two instances pi apart put the copy at x -0.03 to -0.02, clear of the seed.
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
  // Each stage fails in its own way. A refused pattern still returns 1 but reports NO_FEATURE. A
  // refused toggle returns -1 before any axis. A refused axis returns 0. In every case the part
  // keeps only the seed.
  const Case cases[] = {
      {"pattern refused", "FeatureManager.FeatureCircularPattern", 1, KVX_MODELER_NO_FEATURE, true},
      {"toggle refused", "Extension.SetUserPreferenceToggle", -1, KVX_MODELER_BUILDING, false},
      {"axis refused", "ModelDoc.InsertAxis", 0, KVX_MODELER_BUILDING, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh part, so an earlier case's seed or axis cannot change this one.
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
    connection().RecordEntities();
    Block(0.02, -0.005, L"Boss1");
    // The failure is scripted after the seed is built, so it hits only the build's own call.
    FailNext(c.failing);
    const size_t from = CallCount();
    KVXModelerResult state = KVX_MODELER_DONE;
    EXPECT_EQ(Build<KVXSWCirPatternFeature>(CirRecord({"Boss1"}, 3, 2 * kPi), &state), c.result);
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(LastCall("FeatureManager.FeatureCircularPattern", from).is_object(), c.patternCalled);
    // After each failure the part still holds only the seed block.
    EXPECT_NEAR(Volume(), kBlock, 1e-12);
  }
}

// A special model that takes every record handed to it.
class Catcher : public KVXBaseSpecialFeature {
 public:
  using KVXBaseSpecialFeature::KVXBaseSpecialFeature;
  // Catcher's own DoFeature is trivial. Only DoSpecialModel matters to these tests.
  int DoFeature() override { return 1; }
  int DoSpecialModel(KVXBaseData* data) override {
    // This records the record type it was handed, or -2 for a null record. The value 7 it returns
    // proves the feature passed the special model's result on.
    caught = data ? static_cast<int>(data->m_nDataType) : -2;
    return 7;
  }
  // This is shared by all Catchers, so the test resets it to -1 before each use.
  static inline int caught = -1;
};

class SpecialManager : public KVXSWFeatureManager {
 public:
  // The manager is given a special model, which the pattern features then defer to.
  SpecialManager() { m_pSpecialModel = new Catcher(this); }
};

TEST_F(Patterns, PatternsOfASpecialModelHandTheirRecordOver) {
  SpecialManager manager;
  const size_t from = CallCount();
  Catcher::caught = -1;
  // The circular record names Boss1, which was never built. The special model takes it, and the
  // part is never consulted.
  EXPECT_EQ(Build<KVXSWCirPatternFeature>(CirRecord({"Boss1"}, 3, 2 * kPi), nullptr, &manager), 7);
  EXPECT_EQ(Catcher::caught, KVX_CIRCULAR_PATTERN);
  KVXLPatternData line;
  line.m_nDataType = KVX_LINEAR_PATTERN;
  // The linear record gets one default direction and no other fields.
  line.m_vecDirections.resize(1);
  EXPECT_EQ(Build<KVXSWLinePatternFeature>(line, nullptr, &manager), 7);
  EXPECT_EQ(Catcher::caught, KVX_LINEAR_PATTERN);
  // An unchanged call count shows that both features delegated before calling SolidWorks at all.
  EXPECT_EQ(CallCount(), from);  // nothing asked of SolidWorks
}

// ---- linear pattern ----

KVXLPatternDir Direction(KVXVector along, int count, double spacing, KVXPoint through = {0, 0, 0}) {
  // The direction, a point it passes through, the number of instances including the seed, and the
  // step between them.
  KVXLPatternDir d;
  d.m_vecAxisDir = along;
  d.m_ptAxis = through;
  d.m_nCount = count;
  d.m_dSpacing = spacing;
  return d;
}

// This linear record patterns the feature Boss1 by name, along the given directions.
KVXLPatternData LineRecord(std::vector<KVXLPatternDir> directions) {
  KVXLPatternData r;
  r.m_strName = "LPattern1";
  r.m_nDataType = KVX_LINEAR_PATTERN;
  r.m_vecFeatureNames = {"Boss1"};
  r.m_vecDirections = std::move(directions);
  return r;
}

TEST_F(Patterns, LinearPatternAlongOneOrTwoDirections) {
  struct Case {
    const char* name;
    std::vector<KVXLPatternDir> directions;
    bool bodies;           // bodies by group rather than features by name
    bool geometryPattern;
    json call;             // the counts and spacings sent
    size_t instances;
    KVXPoint centre;       // of the bodies
  };
  // With one direction, the call still sends 1 and 0.01 for the second. Centres: three blocks at x
  // 0.005, 0.025 and 0.045 give 0.025. The grid adds rows at y 0.005 and 0.02, giving 0.0125. Two
  // blocks along -y at 0.005 and -0.015 give -0.005.
  const Case cases[] = {
      {"one direction sends 1 and 0.01 for the second",
       {Direction({1, 0, 0}, 3, 0.02)}, false, true,
       {{"count1", 3}, {"spacing1", 0.02}, {"count2", 1}, {"spacing2", 0.01}}, 3, {0.025, 0.005, 0.0025}},
      {"two directions make a grid",
       {Direction({1, 0, 0}, 3, 0.02), Direction({0, 1, 0}, 2, 0.015, {0, 0.03, 0})}, false, false,
       {{"count1", 3}, {"spacing1", 0.02}, {"count2", 2}, {"spacing2", 0.015}}, 6, {0.025, 0.0125, 0.0025}},
      {"bodies of a group",
       {Direction({0, -1, 0}, 2, 0.02)}, true, false,
       {{"count1", 2}, {"spacing1", 0.02}, {"count2", 1}, {"spacing2", 0.01}}, 2, {0.005, -0.005, 0.0025}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
    connection().RecordEntities();
    Block(0, 0, L"Boss1");
    KVXLPatternData record = LineRecord(c.directions);
    // This option is what the call sends as geometryPattern.
    record.m_bOption1466 = c.geometryPattern;
    if (c.bodies) {
      record.m_nNameLayout = 0;
      record.m_vecNameGroups = {{"Boss1"}};
    }
    const size_t from = CallCount();
    KVXModelerResult state = KVX_MODELER_BUILDING;
    EXPECT_EQ(Build<KVXSWLinePatternFeature>(record, &state), 1);
    EXPECT_EQ(state, KVX_MODELER_DONE);
    const json call = LastCall("FeatureManager.FeatureLinearPattern", from);
    ASSERT_TRUE(call.is_object());
    // Only the counts and spacings listed for the case are compared, key by key.
    for (const auto& [key, value] : c.call.items()) EXPECT_EQ(call[key], value) << key;
    EXPECT_EQ(call["flip1"], false);
    EXPECT_EQ(call["flip2"], false);
    EXPECT_EQ(call["directionName1"], "");
    EXPECT_EQ(call["geometryPattern"], c.geometryPattern);
    EXPECT_EQ(LastFeatureName(), "LPattern1");
    EXPECT_EQ(BodyCount(), c.instances);
    // The instances are disjoint, so the volume is their count times one block.
    EXPECT_NEAR(Volume(), static_cast<double>(c.instances) * kBlock, 1e-12);
    const KVXPoint centre = Centre();
    EXPECT_NEAR(centre.m_x, c.centre.m_x, 1e-9);
    EXPECT_NEAR(centre.m_y, c.centre.m_y, 1e-9);
    EXPECT_NEAR(centre.m_z, c.centre.m_z, 1e-9);
  }
}

TEST_F(Patterns, LinearPatternWithoutAUsableDirectionMakesNothing) {
  Block(0, 0, L"Boss1");
  struct Case {
    const char* name;
    std::vector<KVXLPatternDir> directions;
  };
  // Any zero direction rejects the whole record, even when the first direction is usable.
  const Case cases[] = {
      {"no direction", {}},
      {"a zero direction", {Direction({0, 0, 0}, 3, 0.02)}},
      {"a zero second direction", {Direction({1, 0, 0}, 3, 0.02), Direction({0, 0, 0}, 2, 0.02)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t from = CallCount();
    KVXModelerResult state = KVX_MODELER_DONE;
    // Each case returns 0 and leaves the state at BUILDING, with no pattern call logged.
    EXPECT_EQ(Build<KVXSWLinePatternFeature>(LineRecord(c.directions), &state), 0);
    EXPECT_EQ(state, KVX_MODELER_BUILDING);
    EXPECT_FALSE(LastCallText("FeatureManager.FeatureLinearPattern", from));
  }
  // Bodies are checked once after all cases, since no case made any.
  EXPECT_EQ(BodyCount(), 1u);
}

TEST_F(Patterns, LinearPatternRefusedLeavesTheBodies) {
  Block(0, 0, L"Boss1");
  // The pattern call itself fails. The checks that follow show the build reporting this as
  // NO_FEATURE, not as an error.
  FailNext("FeatureManager.FeatureLinearPattern");
  KVXModelerResult state = KVX_MODELER_DONE;
  EXPECT_EQ(Build<KVXSWLinePatternFeature>(LineRecord({Direction({1, 0, 0}, 3, 0.02)}), &state), 1);
  EXPECT_EQ(state, KVX_MODELER_NO_FEATURE);
  EXPECT_EQ(BodyCount(), 1u);
  // The refused pattern leaves no feature to be named after the record.
  EXPECT_NE(LastFeatureName(), "LPattern1");
}

// ---- mirror ----

KVXMirrorData MirrorRecord(KVXVector normal, KVXPoint through = {0, 0, 0}) {
  // The mirror plane is a point plus a normal. A zero normal is no plane.
  KVXMirrorData r;
  r.m_strName = "Mirror1";
  r.m_nDataType = KVX_MIRROR;
  r.m_vecFeatureNames = {"Boss1"};
  r.m_planeMirror.m_ptOrigin = through;
  r.m_planeMirror.m_vecNormal = normal;
  return r;
}

TEST_F(Patterns, MirrorDoublesTheSeedAcrossThePlane) {
  struct Case {
    const char* name;
    // Blocks at 0.01 and at 0.0 show a seed clear of the plane and one touching it.
    double x;        // the block's left side; the plane is x = 0
    bool bodies, merge;
    size_t bodyCount;
  };
  // Only bodies touching the plane and mirrored with merge on fuse into one. A block at 0.01 and
  // its image at -0.02 to -0.01 stay apart either way.
  const Case cases[] = {
      {"features, apart from the plane", 0.01, false, true, 2},
      {"bodies, apart from the plane", 0.01, true, false, 2},
      {"bodies touching the plane, merged", 0.0, true, true, 1},
      {"bodies touching the plane, kept apart", 0.0, true, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
    connection().RecordEntities();
    Block(c.x, 0, L"Boss1");
    KVXMirrorData record = MirrorRecord({1, 0, 0});
    // Option 1443 is sent as merge and option 1466 as geometryPattern, and knit is always false.
    record.m_bOption1443 = c.merge;
    record.m_bOption1466 = true;
    if (c.bodies) {
      record.m_nNameLayout = 0;
      record.m_vecNameGroups = {{"Boss1"}};
    }
    const size_t from = CallCount();
    KVXModelerResult state = KVX_MODELER_BUILDING;
    EXPECT_EQ(Build<KVXSWMirrorFeature>(record, &state), 1);
    EXPECT_EQ(state, KVX_MODELER_DONE);
    EXPECT_EQ(LastCall("FeatureManager.InsertMirrorFeature", from),
              (json{{"bodies", c.bodies}, {"geometryPattern", true}, {"merge", c.merge}, {"knit", false}}));
    EXPECT_EQ(LastFeatureName(), "Mirror1");
    EXPECT_EQ(BodyCount(), c.bodyCount);
    EXPECT_NEAR(Volume(), 2 * kBlock, 1e-12);
    // The seed and its image are symmetric about x = 0, so their common centre is on the plane.
    EXPECT_NEAR(Centre().m_x, 0, 1e-9);
  }
}

TEST_F(Patterns, MirrorOfACutAboutATiltedPlane) {
  // A hole at x = 0.03 mirrored about the plane through the origin normal
  // to (1, 1, 0) lands at y = -0.03, inside the disc.
  Disc(0.05, L"Disc");
  Hole(0.03, 0.004, L"Hole");
  // Reflection across the plane normal to (1, 1, 0) maps (x, y) to (-y, -x), so (0.03, 0) goes to
  // (0, -0.03).
  KVXMirrorData record = MirrorRecord({1, 1, 0});
  record.m_vecFeatureNames = {"Hole"};
  EXPECT_EQ(Build<KVXSWMirrorFeature>(record), 1);
  EXPECT_EQ(BodyCount(), 1u);
  // The disc loses two holes and stays one body.
  EXPECT_NEAR(Volume(), kPi * 0.01 * (0.05 * 0.05 - 2 * 0.004 * 0.004), 1e-10);
}

TEST_F(Patterns, MirrorWithoutAPlaneMakesNothing) {
  Block(0.01, 0, L"Boss1");
  const size_t from = CallCount();
  KVXModelerResult state = KVX_MODELER_DONE;
  // The build returns 0 and stays BUILDING without a mirror call.
  EXPECT_EQ(Build<KVXSWMirrorFeature>(MirrorRecord({0, 0, 0}), &state), 0);
  EXPECT_EQ(state, KVX_MODELER_BUILDING);
  EXPECT_FALSE(LastCallText("FeatureManager.InsertMirrorFeature", from));
  EXPECT_EQ(BodyCount(), 1u);
}

TEST_F(Patterns, FacesAndEdgesServeAsMirrorPlanesAndDirections) {
  // The block spans x 0 to 0.01; its face at x = 0.01 mirrors it to 0.01 to
  // 0.02, and its edge along x from (0, 0, 0) repeats it along x.
  Block(0, 0, L"Boss1");
  ComPtr<sw::IModelDocExtension> extension;
  document()->GetExtension(extension.put());
  ComPtr<sw::IFeatureManager> features;
  document()->GetFeatureManager(features.put());
  // This selects by the entity type at a point, with a selection mark. The ASSERT inside the
  // lambda returns from the lambda, not from the test.
  const auto select = [&](const wchar_t* type, double x, double y, double z, bool append, int32_t mark) {
    VARIANT_BOOL done = VARIANT_FALSE;
    extension->SelectByID2(Bstr(L"").get(), Bstr(type).get(), x, y, z, append ? VARIANT_TRUE : VARIANT_FALSE, mark,
                           nullptr, 0, &done);
    ASSERT_NE(done, VARIANT_FALSE) << platform::base::wideToUtf8(type);
  };
  // The seed is appended to the selection (VARIANT_TRUE) with its own mark, after the plane or
  // edge.
  const auto selectSeed = [&](int32_t mark) {
    VARIANT_BOOL done = VARIANT_FALSE;
    ComPtr<sw::IFeature> seed;
    ComPtr<sw::IPartDoc> part = document().as<sw::IPartDoc>();
    ComPtr<IDispatch> found;
    part->FeatureByName(Bstr(L"Boss1").get(), found.put());
    found.as<sw::IFeature>()->Select2(VARIANT_TRUE, mark, &done);
  };

  // Mark 2 selects the face at x = 0.01 as the mirror plane, and mark 1 selects the seed.
  select(L"FACE", 0.01, 0.005, 0.0025, false, 2);
  selectSeed(1);
  ComPtr<sw::IFeature> mirror;
  // Mirroring separate bodies is called directly here, not through a feature class.
  features->InsertMirrorFeature(VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE, mirror.put());
  ASSERT_TRUE(mirror);
  // The seed was a separate body, and so is its mirror image.
  EXPECT_EQ(BodyCount(), 2u);
  EXPECT_NEAR(Volume(), 2 * kBlock, 1e-12);
  EXPECT_NEAR(Centre().m_x, 0.01, 1e-9);

  document()->ClearSelection2(VARIANT_TRUE);
  // The bottom edge along x serves as the first direction, with mark 1. The seed gets mark 4.
  select(L"EDGE", 0.005, 0, 0, false, 1);
  selectSeed(4);
  ComPtr<sw::IFeature> pattern;
  // Three instances 0.03 apart, counting the seed, add blocks at 0.03 and 0.06. That takes the two
  // bodies to four.
  features->FeatureLinearPattern(3, 0.03, 1, 0.01, VARIANT_FALSE, VARIANT_FALSE, nullptr, nullptr, VARIANT_FALSE,
                                 pattern.put());
  ASSERT_TRUE(pattern);
  EXPECT_EQ(BodyCount(), 4u);
  EXPECT_NEAR(Volume(), 4 * kBlock, 1e-12);

  // A pattern with no instance beside the seed is no pattern.
  document()->ClearSelection2(VARIANT_TRUE);
  select(L"EDGE", 0.005, 0, 0, false, 1);
  selectSeed(4);
  ComPtr<sw::IFeature> single;
  // A count of 1 in the first direction and 1 in the second leaves nothing to repeat.
  features->FeatureLinearPattern(1, 0.03, 1, 0.01, VARIANT_FALSE, VARIANT_FALSE, nullptr, nullptr, VARIANT_FALSE,
                                 single.put());
  EXPECT_FALSE(single);
  // Nor is one along a second direction that was not selected.
  features->FeatureLinearPattern(2, 0.03, 2, 0.03, VARIANT_FALSE, VARIANT_FALSE, nullptr, nullptr, VARIANT_FALSE,
                                 single.put());
  EXPECT_FALSE(single);
  EXPECT_EQ(BodyCount(), 4u);
}

// ---- move/copy ----

KVXMoveCopyData Translation(int kind, KVXVector direction, double distance) {
  // This moves the group Boss1 as bodies. m_nParamType picks how the vector and distance are read.
  KVXMoveCopyData r;
  r.m_strName = "Move1";
  r.m_nDataType = KVX_MOVE_COPY;
  r.m_nMoveType = KVXMoveCopyData::kTranslate;
  r.m_nParamType = kind;
  // The parameters are held by pointer. The tests below delete and null them to make a record
  // without parameters.
  r.m_pTranslate = new KVXTranslateParam;
  r.m_pTranslate->m_vecDir = direction;
  r.m_pTranslate->m_dDistance = distance;
  r.m_vecNameGroups = {{"Boss1"}};
  return r;
}

// A rotation about the z axis through the origin. Three angles are set, and the kind decides how
// they are sent.
KVXMoveCopyData Rotation(int kind, double a, double b, double c) {
  KVXMoveCopyData r;
  r.m_strName = "Move1";
  r.m_nDataType = KVX_MOVE_COPY;
  r.m_nMoveType = KVXMoveCopyData::kRotate;
  r.m_nParamType = kind;
  r.m_pRotate = new KVXRotateParam;
  r.m_pRotate->m_vecAxisDir = KVXVector(0, 0, 1);
  r.m_pRotate->m_ptAxis = KVXPoint(0, 0, 0);
  r.m_pRotate->m_ptCenter = KVXPoint(0, 0, 0);
  r.m_pRotate->m_dAngle1 = a;
  r.m_pRotate->m_dAngle2 = b;
  r.m_pRotate->m_dAngle3 = c;
  r.m_vecNameGroups = {{"Boss1"}};
  return r;
}

// Each case moves Boss1 with copy off, and checks the arguments sent and the block's new centre.
TEST_F(Patterns, MoveCarriesTheBodiesWithTheirHistory) {
  struct Case {
    const char* name;
    KVXMoveCopyData record;
    json translation, centre, angles;  // sent
    KVXPoint moved;                    // the block's centre after the move
  };
  // The block's centre starts at (0.025, 0.005, 0.0025).
  const Case cases[] = {
      {"translation kind 0 by the vector", Translation(0, {0.01, 0.02, 0}, 5), {0.01, 0.02, 0}, {0, 0, 0},
       {0, 0, 0}, {0.035, 0.025, 0.0025}},
      {"translation kind 1 by the vector", Translation(1, {0.01, 0.02, 0}, 5), {0.01, 0.02, 0}, {0, 0, 0},
       {0, 0, 0}, {0.035, 0.025, 0.0025}},
      {"translation kind 2 by the unit vector times the distance", Translation(2, {3, 4, 0}, 0.01),
       {0.006, 0.008, 0}, {0, 0, 0}, {0, 0, 0}, {0.031, 0.013, 0.0025}},
      {"rotation kind 1 sends the angles backwards", Rotation(1, kPi / 2, 0, 0), {0, 0, 0}, {0, 0, 0},
       {0, 0, kPi / 2}, {-0.005, 0.025, 0.0025}},
      {"rotation kind 2 about the axis by the first angle", Rotation(2, kPi, 0.3, 0.7), {0, 0, 0}, {0, 0, 0},
       {0, 0, kPi}, {-0.025, -0.005, 0.0025}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh part for each case, so every move starts from the same block.
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
    connection().RecordEntities();
    Block(0.02, 0, L"Boss1");
    const size_t from = CallCount();
    KVXModelerResult state = KVX_MODELER_BUILDING;
    EXPECT_EQ(Build<KVXSWMoveCopyFeature>(c.record, &state), 1);
    EXPECT_EQ(state, KVX_MODELER_DONE);
    const json call = LastCall("FeatureManager.InsertMoveCopyBody", from);
    ASSERT_TRUE(call.is_object());
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(call["translation"][i].get<double>(), c.translation[i].get<double>(), 1e-12);
      EXPECT_NEAR(call["rotationPoint"][i].get<double>(), c.centre[i].get<double>(), 1e-12);
      EXPECT_NEAR(call["angles"][i].get<double>(), c.angles[i].get<double>(), 1e-12);
    }
    // The distance is always sent as 0, because the translation vector already carries its length.
    EXPECT_EQ(call["translationDistance"], 0.0);
    EXPECT_EQ(call["copy"], false);
    EXPECT_EQ(LastFeatureName(), "Move1");
    ASSERT_EQ(BodyCount(), 1u);
    EXPECT_NEAR(Volume(), kBlock, 1e-12);
    const KVXPoint centre = Centre();
    EXPECT_NEAR(centre.m_x, c.moved.m_x, 1e-9);
    EXPECT_NEAR(centre.m_y, c.moved.m_y, 1e-9);
    EXPECT_NEAR(centre.m_z, c.moved.m_z, 1e-9);
    // The moved body still belongs to its group.
    const json features = PartState()["bodies"][0]["features"];
    // The move is added to the body's history and does not make a new body.
    EXPECT_EQ(features.front(), "Boss1");
    EXPECT_EQ(features.back(), "Move1");
  }
}

TEST_F(Patterns, RotationKind1SendsTheRecordsAnglesInReverse) {
  Block(0.02, 0, L"Boss1");
  EXPECT_EQ(Build<KVXSWMoveCopyFeature>(Rotation(1, 0.1, 0.2, 0.3)), 1);
  const json call = LastCall("FeatureManager.InsertMoveCopyBody");
  // The record's angles 0.1, 0.2 and 0.3 are sent as 0.3, 0.2 and 0.1.
  EXPECT_EQ(call["angles"], (json{0.3, 0.2, 0.1}));
  EXPECT_NEAR(Volume(), kBlock, 1e-12);
}

TEST_F(Patterns, CopiesAddBodiesOneStepApartEach) {
  Block(0.02, 0, L"Boss1");
  KVXMoveCopyData record = Translation(1, {0, 0.02, 0}, 0);
  // Option 1531 turns copy on, and option 1532 is sent as the number of copies.
  record.m_bOption1531 = true;
  record.m_nOption1532 = 2;
  EXPECT_EQ(Build<KVXSWMoveCopyFeature>(record), 1);
  EXPECT_EQ(LastCall("FeatureManager.InsertMoveCopyBody")["copies"], 2);
  EXPECT_EQ(BodyCount(), 3u);
  EXPECT_NEAR(Volume(), 3 * kBlock, 1e-12);
  // The seed and two copies stacked 0.02 apart along y have centres at y 0.005, 0.025 and 0.045.
  // Their mean is 0.025.
  EXPECT_NEAR(Centre().m_y, 0.005 + 0.02, 1e-9);
}

TEST_F(Patterns, MoveCopyGivesUpBeforeAnyCallOnWhatItCannotDo) {
  Block(0.02, 0, L"Boss1");
  // Each record below breaks one rule that the feature checks before calling InsertMoveCopyBody.
  KVXMoveCopyData none = Translation(1, {1, 0, 0}, 0);
  none.m_nMoveType = KVXMoveCopyData::kNone;
  KVXMoveCopyData unknownOperation = Translation(1, {1, 0, 0}, 0);
  unknownOperation.m_nMoveType = 3;
  KVXMoveCopyData noTranslation = Translation(1, {1, 0, 0}, 0);
  delete noTranslation.m_pTranslate;
  noTranslation.m_pTranslate = nullptr;
  KVXMoveCopyData noRotation = Rotation(1, 0.1, 0, 0);
  delete noRotation.m_pRotate;
  noRotation.m_pRotate = nullptr;
  KVXMoveCopyData noBody = Translation(1, {1, 0, 0}, 0);
  noBody.m_vecNameGroups = {{"Elsewhere"}};
  const KVXMoveCopyData unknownTranslation = Translation(3, {1, 0, 0}, 0);
  const KVXMoveCopyData unknownRotation = Rotation(-1, 0.1, 0, 0);
  KVXMoveCopyData noAxis = Rotation(2, 0.1, 0, 0);
  // A zero axis direction cannot define the rotation axis.
  noAxis.m_pRotate->m_vecAxisDir = KVXVector(0, 0, 0);
  struct Case {
    const char* name;
    const KVXMoveCopyData* record;
  };
  const Case cases[] = {
      {"no operation", &none},
      {"an unknown operation", &unknownOperation},
      {"an unknown translation kind", &unknownTranslation},
      {"an unknown rotation kind", &unknownRotation},
      {"a translation without its parameters", &noTranslation},
      {"a rotation without its parameters", &noRotation},
      {"no body of the groups", &noBody},
      {"an axis that cannot be made", &noAxis},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t from = CallCount();
    KVXModelerResult state = KVX_MODELER_DONE;
    // Each case returns -1, keeps the state at BUILDING and logs no move call.
    EXPECT_EQ(Build<KVXSWMoveCopyFeature>(*c.record, &state), -1);
    EXPECT_EQ(state, KVX_MODELER_BUILDING);
    EXPECT_FALSE(LastCallText("FeatureManager.InsertMoveCopyBody", from));
  }
  EXPECT_EQ(BodyCount(), 1u);
  // The block is still at its start, x 0.025, after all eight refusals.
  EXPECT_NEAR(Centre().m_x, 0.025, 1e-9);
}

// ---- through the modeller ----

// The seed of the models below: a block of 10 x 10 x 5 mm at (0.02, -0.005)
// made for the extrude record and named after it.
class SeedBlock : public KVXBaseFeature {
 public:
  using KVXBaseFeature::KVXBaseFeature;
  // The record is copied because DoFeature needs its name after InitializeData returns.
  bool InitializeData(const KVXBaseData* data) override {
    if (!KVXBaseFeature::InitializeData(data)) return false;
    m_record = *data;
    return true;
  }
  // The block spans x 0.02 to 0.03 and y -0.005 to 0.005, so its centre lies on the x axis.
  int DoFeature() override {
    ComPtr<sw::IFeature> made =
        Part::Extrude({Rectangle({0.02, -0.005, 0}, {0.01, 0, 0}, {0, 0.01, 0})}, 0.005, /*merge=*/false);
    if (!made) return -1;
    // Naming the feature after the record lets the pattern records find Boss1.
    NameFeature(made.get(), &m_record, GetFeatureManager());
    return 1;
  }

 private:
  KVXBaseData m_record;
};

// The system's factory, with the seed block for extrude records.
class SeedModeler : public swtest::TestModeler {
 public:
  SeedModeler()
      : TestModeler([](KVXDataType type, KVXBaseFeatureManager* manager) -> KVXBaseFeature* {
          // Only extrude boss records get a class here. Every other type gets null.
          return type == KVX_EXTRUDE_BOSS ? new SeedBlock(manager) : nullptr;
        }) {}
};

class PatternModels : public Part {
 protected:
  // SetUp does nothing, so no part is opened before the modeller opens its own.
  void SetUp() override {}  // the modeller opens its own part
};

TEST_F(PatternModels, EachKindBuildsThroughTheModellerIntoAStepFile) {
  KVXBaseData seed;
  seed.m_strName = "Boss1";
  seed.m_nDataType = KVX_EXTRUDE_BOSS;

  // Six instances over a full turn put each block's centre 0.025 from the axis, so they stay
  // apart.
  KVXCirPatternData circular = CirRecord({"Boss1"}, 6, 2 * kPi);
  KVXLPatternData linear = LineRecord({Direction({0, 1, 0}, 3, 0.02)});
  KVXMirrorData mirror = MirrorRecord({1, 0, 0});
  mirror.m_nNameLayout = 0;
  mirror.m_vecNameGroups = {{"Boss1"}};
  // With merge off, the block and its image at x -0.03 to -0.02 stay two solids.
  mirror.m_bOption1443 = false;
  // One copy 0.01 up sits at z 0.01 to 0.015, clear of the 5 mm block, so there are two solids.
  KVXMoveCopyData copy = Translation(1, {0, 0, 0.01}, 0);
  copy.m_bOption1531 = true;
  copy.m_nOption1532 = 1;

  struct Case {
    const char* name;
    KVXBaseData* record;
    int solids;
  };
  const Case cases[] = {
      {"circular pattern", &circular, 6},
      {"linear pattern", &linear, 3},
      {"mirror", &mirror, 2},
      {"move/copy", &copy, 2},
  };
  kvxtest::TempDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeedModeler modeler;
    std::vector<KVXBaseData*> records = {&seed, c.record};
    std::vector<KVXColor> colors;
    std::vector<KVXFace*> faces;
    bool exportColor = false;
    // The table row {"Boss1"} is the name group that the body-based records select from.
    ASSERT_TRUE(modeler.InitializeData(records, {{"Boss1"}}, colors, exportColor, faces, colors, nullptr));
    ASSERT_TRUE(modeler.DoCreate());
    // The new feature carries the pattern record's name, so naming also works through the
    // modeller.
    EXPECT_EQ(FeatureState(c.record->m_strName)["name"], c.record->m_strName);

    // Every case writes the same file name. Each export replaces the file from the case before.
    const std::wstring step = platform::base::fromHostPath(folder.str() + "/model.step");
    ASSERT_TRUE(modeler.ExportStep(platform::base::wideToGbk(step).c_str()));
    STEPControl_Reader reader;
    ASSERT_EQ(reader.ReadFile(platform::base::toHostPath(step).c_str()), IFSelect_RetDone);
    ASSERT_GT(reader.TransferRoots(), 0);
    const TopoDS_Shape shape = reader.OneShape();
    int solids = 0;
    for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) ++solids;
    EXPECT_EQ(solids, c.solids);
    GProp_GProps props;
    BRepGProp::VolumeProperties(shape, props);
    // The solids are disjoint, so the volume read back is their count times one block.
    EXPECT_NEAR(props.Mass(), c.solids * kBlock, 1e-12);
  }
}

}  // namespace
