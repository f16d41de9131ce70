// Sweeps and lofts on parts of the simulated SolidWorks: the solids its
// swept and lofted bosses and cuts make (volumes against closed forms), the
// selections they refuse, and the sweep and loft features built from their
// records with the calls and argument values they send.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "modeler/swmodeler/tests/sw_part.h"

using namespace swtest;

namespace {

constexpr double kPi = std::numbers::pi;

// A unit vector perpendicular to v.
KVXVector Perpendicular(KVXVector v) {
  v.Normalize();
  KVXVector other = std::abs(v[2]) < 0.9 ? KVXVector(0, 0, 1) : KVXVector(1, 0, 0);
  KVXVector p(v[1] * other[2] - v[2] * other[1], v[2] * other[0] - v[0] * other[2],
              v[0] * other[1] - v[1] * other[0]);
  return p.Normalize();
}

// A circle of that radius about the centre, in the plane normal to `normal`.
KVXContour CircleAbout(KVXPoint centre, double radius, KVXVector normal) {
  normal.Normalize();
  return Circle(centre, centre + Perpendicular(normal) * radius, normal);
}

// A helix about the z axis through the origin: radius, pitch, turns.
KVXHelix ZHelix(double radius, double pitch, double turns) {
  KVXHelix helix;
  helix.m_arc = CircleArc({0, 0, 0}, {radius, 0, 0});
  helix.m_vecDirection = KVXVector(1, 0, 0);
  helix.m_bFlag1 = false;
  helix.m_bFlag2 = false;
  helix.m_dTurns = turns;
  helix.m_dStartAngle = 0;
  helix.m_dPitch = pitch;
  helix.m_dHeight = pitch * turns;
  helix.m_nKind = 1;
  return helix;
}

double HelixLength(double radius, double pitch, double turns) {
  return turns * std::hypot(2 * kPi * radius, pitch);
}

class SweepLoft : public Part {
 public:
  static void NewPart() {
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
    connection().RecordEntities();
  }
  // The contours as one sketch; the sketch feature.
  static ComPtr<sw::IFeature> Sketch(const std::vector<KVXContour>& contours) {
    ComPtr<IDispatch> plane;
    KVXVector normal;
    if (tools().DrawContourSketch(contours, {}, plane, normal) != 0) return nullptr;
    ComPtr<sw::IFeature> sketch;
    GetLastFeature(document().get(), sketch);
    return sketch;
  }
  static ComPtr<sw::IFeature> Helix(const KVXHelix& helix) {
    if (tools().CreateHelix(document().get(), helix, false) != 0) return nullptr;
    ComPtr<sw::IFeature> made;
    GetLastFeature(document().get(), made);
    return made;
  }
  static void Select(const ComPtr<sw::IFeature>& feature, int mark) {
    ASSERT_TRUE(feature);
    VARIANT_BOOL done = VARIANT_FALSE;
    feature->Select2(VARIANT_TRUE, mark, &done);
    ASSERT_TRUE(done);
  }
  static ComPtr<sw::IFeatureManager> Features() {
    ComPtr<sw::IFeatureManager> features;
    document()->GetFeatureManager(features.put());
    return features;
  }
  // A swept boss or cut of what is selected, with the feature builder's
  // argument values.
  static ComPtr<sw::IFeature> Sweep(bool cut, bool merge = true, VARIANT_BOOL thin = VARIANT_FALSE) {
    ComPtr<sw::IFeature> made;
    if (cut)
      Features()->InsertCutSwept(VARIANT_FALSE, VARIANT_FALSE, 0, VARIANT_FALSE, VARIANT_FALSE, 0, 0, thin, 0, 0, 0,
                                 0, VARIANT_TRUE, VARIANT_TRUE, 0, VARIANT_FALSE, made.put());
    else
      Features()->InsertProtrusionSwept(VARIANT_FALSE, VARIANT_FALSE, 0, VARIANT_FALSE, VARIANT_FALSE, 0, 0, thin, 0,
                                        0, 0, 0, merge ? VARIANT_TRUE : VARIANT_FALSE, VARIANT_TRUE, VARIANT_TRUE, 0,
                                        VARIANT_FALSE, made.put());
    document()->ClearSelection2(VARIANT_TRUE);
    return made;
  }
  static ComPtr<sw::IFeature> Loft(bool cut, int matching = 6, VARIANT_BOOL thin = VARIANT_FALSE) {
    ComPtr<sw::IFeature> made;
    if (cut)
      Features()->InsertCutBlend(VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE, 1.0, matching, matching, thin, 0, 0, 0,
                                 VARIANT_TRUE, VARIANT_TRUE, made.put());
    else
      Features()->InsertProtrusionBlend(VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE, 1.0, matching, matching, 1.0, 1.0,
                                        VARIANT_TRUE, VARIANT_TRUE, thin, 0, 0, 0, VARIANT_TRUE, VARIANT_TRUE,
                                        VARIANT_TRUE, made.put());
    document()->ClearSelection2(VARIANT_TRUE);
    return made;
  }
  static std::vector<double> BodyVolumes() {
    std::vector<double> out;
    const nlohmann::json part = PartState();
    for (const auto& b : part["bodies"]) out.push_back(b["volume"].get<double>());
    return out;
  }
  static double Volume() {
    double total = 0;
    for (double v : BodyVolumes()) total += v;
    return total;
  }
  // The start point and unit tangent of a helix about the z axis, from
  // the samples of its curve: the first two give the sense of turning and
  // rising.
  static void HelixStart(const std::string& name, double pitch, KVXPoint& start, KVXVector& tangent) {
    const nlohmann::json feature = FeatureState(name);
    const nlohmann::json samples = feature["curves"][0]["samples"];
    ASSERT_GE(samples.size(), 2u);
    const auto p = samples[0].get<std::vector<double>>(), q = samples[1].get<std::vector<double>>();
    start = KVXPoint(p[0], p[1], p[2]);
    const double turning = p[0] * q[1] - p[1] * q[0] > 0 ? 1 : -1, rising = q[2] > p[2] ? 1 : -1;
    tangent = KVXVector(-turning * p[1], turning * p[0], rising * pitch / (2 * kPi));
    tangent.Normalize();
  }
};

// ---- the simulated operations ----

TEST_F(SweepLoft, ProfilesSweptAlongAStraightPathMakePrismsAndCylinders) {
  struct Case {
    const char* what;
    std::vector<KVXContour> profile;
    double volume;
  };
  const double r = 0.004, length = 0.03;
  const std::vector<Case> cases = {
      {"circle", {CircleAbout({0, 0, 0}, r, {0, 0, 1})}, kPi * r * r * length},
      {"square with a round hole",
       {Rectangle({-0.005, -0.005, 0}, {0.01, 0, 0}, {0, 0.01, 0}), CircleAbout({0, 0, 0}, 0.002, {0, 0, 1})},
       (1e-4 - kPi * 4e-6) * length},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewPart();
    auto profile = Sketch(c.profile);
    // The path leaves the profile's centre along its normal (z), drawn on
    // the plane x = 0.
    auto path = Sketch({[&] {
      KVXContour line;
      line.AddLine(KVXLine({0, 0, 0}, {0, 0, length}));
      return line;
    }()});
    document()->ClearSelection2(VARIANT_TRUE);
    Select(profile, 1);
    Select(path, 4);
    ASSERT_TRUE(Sweep(false));
    ASSERT_EQ(BodyVolumes().size(), 1u);
    EXPECT_NEAR(Volume(), c.volume, 1e-6 * c.volume);
  }
}

TEST_F(SweepLoft, ACircleSweptAlongAHelixHasTheVolumeOfItsLengthAndDoesNotTwist) {
  const double radius = 0.02, pitch = 0.01, turns = 3, r = 0.002;
  auto helix = Helix(ZHelix(radius, pitch, turns));
  ASSERT_TRUE(helix);
  const std::string helixName = LastFeatureName();
  KVXPoint start;
  KVXVector tangent;
  HelixStart(helixName, pitch, start, tangent);
  EXPECT_NEAR(std::hypot(start[0], start[1]), radius, 1e-7);
  auto profile = Sketch({CircleAbout(start, r, tangent)});
  document()->ClearSelection2(VARIANT_TRUE);
  Select(profile, 1);
  Select(helix, 4);
  ASSERT_TRUE(Sweep(false));
  ASSERT_EQ(BodyVolumes().size(), 1u);
  // A circle kept normal to the helix sweeps a tube of pi r^2 x length.
  const double expected = kPi * r * r * HelixLength(radius, pitch, turns);
  EXPECT_NEAR(Volume(), expected, 1e-3 * expected);
}

TEST_F(SweepLoft, ASweptCutAlongAHelixCutsAThreadIntoARod) {
  const double rod = 0.01, length = 0.03;
  // A rod along z from 0 to length, made as a sweep of its section.
  auto section = Sketch({CircleAbout({0, 0, 0}, rod, {0, 0, 1})});
  KVXContour axis;
  axis.AddLine(KVXLine({0, 0, 0}, {0, 0, length}));
  auto axisPath = Sketch({axis});
  document()->ClearSelection2(VARIANT_TRUE);
  Select(section, 1);
  Select(axisPath, 4);
  ASSERT_TRUE(Sweep(false));
  const double rodVolume = kPi * rod * rod * length;
  ASSERT_NEAR(Volume(), rodVolume, 1e-6 * rodVolume);

  // A groove of radius 1 mm centred on the rod's surface, 2 turns of 5 mm
  // starting 5 mm up: it removes half its tube from the rod.
  KVXHelix h = ZHelix(rod, 0.005, 2);
  h.m_arc = CircleArc({0, 0, 0.005}, {rod, 0, 0.005});
  auto helix = Helix(h);
  ASSERT_TRUE(helix);
  KVXPoint start;
  KVXVector tangent;
  HelixStart(LastFeatureName(), 0.005, start, tangent);
  auto groove = Sketch({CircleAbout(start, 0.001, tangent)});
  document()->ClearSelection2(VARIANT_TRUE);
  Select(groove, 1);
  Select(helix, 4);
  ASSERT_TRUE(Sweep(true));
  const double removed = rodVolume - Volume();
  const double tube = kPi * 1e-6 * HelixLength(rod, 0.005, 2);
  // About half the tube: the rod's surface curves away from the groove.
  EXPECT_GT(removed, 0.4 * tube);
  EXPECT_LT(removed, 0.6 * tube);
}

TEST_F(SweepLoft, LoftsThroughEqualSquaresAndUnequalCirclesArePrismsAndFrustums) {
  const double h = 0.02;
  struct Case {
    const char* what;
    std::vector<KVXContour> sections;
    double volume;
  };
  const double r1 = 0.01, r2 = 0.004;
  const std::vector<Case> cases = {
      {"squares",
       {Rectangle({0, 0, 0}, {0.01, 0, 0}, {0, 0.01, 0}), Rectangle({0, 0, h}, {0.01, 0, 0}, {0, 0.01, 0})},
       1e-4 * h},
      {"circles",
       {CircleAbout({0, 0, 0}, r1, {0, 0, 1}), CircleAbout({0, 0, h}, r2, {0, 0, 1})},
       kPi * h / 3 * (r1 * r1 + r1 * r2 + r2 * r2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewPart();
    std::vector<ComPtr<sw::IFeature>> sketches;
    for (const auto& s : c.sections) sketches.push_back(Sketch({s}));
    document()->ClearSelection2(VARIANT_TRUE);
    for (const auto& s : sketches) Select(s, 1);
    ASSERT_TRUE(Loft(false));
    ASSERT_EQ(BodyVolumes().size(), 1u);
    EXPECT_NEAR(Volume(), c.volume, 1e-4 * c.volume);
  }
}

TEST_F(SweepLoft, ALoftedCutRemovesItsSolidAndGuidesLeaveTheLoftThroughTheSections) {
  const double h = 0.02;
  auto a = Sketch({Rectangle({0, 0, 0}, {0.02, 0, 0}, {0, 0.02, 0})});
  auto b = Sketch({Rectangle({0, 0, h}, {0.02, 0, 0}, {0, 0.02, 0})});
  document()->ClearSelection2(VARIANT_TRUE);
  Select(a, 1);
  Select(b, 1);
  ASSERT_TRUE(Loft(false));
  const double block = 0.02 * 0.02 * h;
  ASSERT_NEAR(Volume(), block, 1e-6 * block);

  // A frustum cut down the middle, with a guide sketch that the loft logs
  // but does not follow.
  const double r1 = 0.006, r2 = 0.003;
  auto low = Sketch({CircleAbout({0.01, 0.01, 0}, r1, {0, 0, 1})});
  auto high = Sketch({CircleAbout({0.01, 0.01, h}, r2, {0, 0, 1})});
  KVXContour guideLine;
  guideLine.AddLine(KVXLine({0.01 + r1, 0.01, 0}, {0.01 + r2, 0.01, h}));
  auto guide = Sketch({guideLine});
  document()->ClearSelection2(VARIANT_TRUE);
  Select(low, 1);
  Select(high, 1);
  Select(guide, 4098);
  ASSERT_TRUE(Loft(true, 0));
  const double frustum = kPi * h / 3 * (r1 * r1 + r1 * r2 + r2 * r2);
  EXPECT_NEAR(Volume(), block - frustum, 1e-4 * frustum);
}

TEST_F(SweepLoft, SelectionsThatMakeNoSolidGiveNoFeature) {
  KVXContour open;
  open.AddLine(KVXLine({0, 0, 0}, {0.01, 0, 0}));
  open.AddLine(KVXLine({0.01, 0, 0}, {0.01, 0.01, 0}));
  KVXContour pathLine;
  pathLine.AddLine(KVXLine({0, 0, 0}, {0, 0, 0.02}));
  auto circle = Sketch({CircleAbout({0, 0, 0}, 0.003, {0, 0, 1})});
  auto openProfile = Sketch({open});
  auto path = Sketch({pathLine});
  auto other = Sketch({CircleAbout({0, 0, 0.02}, 0.002, {0, 0, 1})});
  struct Case {
    const char* what;
    std::vector<std::pair<ComPtr<sw::IFeature>, int>> selection;
    bool loft, cut;
    VARIANT_BOOL thin;
  };
  const std::vector<Case> cases = {
      {"sweep without a path", {{circle, 1}}, false, false, VARIANT_FALSE},
      {"sweep without a profile", {{path, 4}}, false, false, VARIANT_FALSE},
      {"sweep of an open profile", {{openProfile, 1}, {path, 4}}, false, false, VARIANT_FALSE},
      {"thin sweep", {{circle, 1}, {path, 4}}, false, false, VARIANT_TRUE},
      {"swept cut with no body to cut", {{circle, 1}, {path, 4}}, false, true, VARIANT_FALSE},
      {"loft of one section", {{circle, 1}}, true, false, VARIANT_FALSE},
      {"loft through an open section", {{circle, 1}, {openProfile, 1}}, true, false, VARIANT_FALSE},
      {"thin loft", {{circle, 1}, {other, 1}}, true, false, VARIANT_TRUE},
      {"lofted cut with no body to cut", {{circle, 1}, {other, 1}}, true, true, VARIANT_FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    document()->ClearSelection2(VARIANT_TRUE);
    for (const auto& [feature, mark] : c.selection) Select(feature, mark);
    EXPECT_FALSE(c.loft ? Loft(c.cut, 6, c.thin) : Sweep(c.cut, true, c.thin));
    EXPECT_TRUE(BodyVolumes().empty());
  }
  // The same selections that are sound do make solids.
  document()->ClearSelection2(VARIANT_TRUE);
  Select(circle, 1);
  Select(other, 1);
  EXPECT_TRUE(Loft(false));
  document()->ClearSelection2(VARIANT_TRUE);
  Select(circle, 1);
  Select(path, 4);
  EXPECT_TRUE(Sweep(false, false));
  EXPECT_EQ(BodyVolumes().size(), 2u);  // not merged
}

}  // namespace
