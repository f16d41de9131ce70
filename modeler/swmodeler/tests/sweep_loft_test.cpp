// Sweeps and lofts on parts of the simulated SolidWorks: the solids its
// swept and lofted bosses and cuts make (volumes against closed forms), the
// selections they refuse, and the sweep and loft features built from their
// records with the calls and argument values they send.
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>

#include "modeler/featbuild/KVXBaseSpclFeature.h"
#include "modeler/swmodeler/KVXSWFeatureFactory.h"
#include "modeler/swmodeler/KVXSWFeatureManager.h"
#include "modeler/swmodeler/KVXSWLoftFeature.h"
#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSWSweepFeature.h"
#include "modeler/swmodeler/KVXSolidworksModeler.h"
#include "modeler/swmodeler/tests/sw_part.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "tests/support/testsupport.h"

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
  // A sweep of <profile> (a sketch) along <path> (a curve feature): the two
  // selected with the marks the sweep reads them by, nothing else.
  static ComPtr<sw::IFeature> SweepAlong(const ComPtr<sw::IFeature>& profile, const ComPtr<sw::IFeature>& path,
                                         bool cut = false) {
    document()->ClearSelection2(VARIANT_TRUE);
    Select(profile, 1);
    Select(path, 4);
    return Sweep(cut);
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
  // The vertices of the part's bodies.
  static std::vector<KVXPoint> BodyVertices() {
    Variant bodies;
    document().as<sw::IPartDoc>()->GetBodies(bodies.put());
    std::vector<ComPtr<sw::IBody2>> list;
    DispatchArrayToInterfaces(bodies, list);
    std::vector<KVXPoint> points;
    for (const auto& body : list) {
      Variant vertices;
      body->GetVertices(vertices.put());
      std::vector<ComPtr<sw::IVertex>> corners;
      DispatchArrayToInterfaces(vertices, corners);
      for (const auto& v : corners) {
        Variant point;
        v->GetPoint(point.put());
        double xyz[3] = {0, 0, 0};
        VariantToDoubles(xyz, 3, point);
        points.emplace_back(xyz[0], xyz[1], xyz[2]);
      }
    }
    return points;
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
    ASSERT_TRUE(SweepAlong(profile, path));
    ASSERT_EQ(BodyVolumes().size(), 1u);
    EXPECT_NEAR(Volume(), c.volume, 1e-6 * c.volume);
  }
}

TEST_F(SweepLoft, AProfileMovesAlongALeaningLineAndCoversAPathItLiesPartWayAlong) {
  // A profile in z = 0 carried along a straight line: a leaning line shears
  // it (area x rise); a line through the profile's centre, starting below
  // it, gives the solid of the whole line on both sides of the profile.
  const double r = 0.004, h = 0.03;
  struct Case {
    const char* what;
    std::vector<KVXContour> profile;
    KVXPoint from, to;
    double volume, low, high;  // and its z extent
  };
  const double ring = (1e-4 - kPi * 4e-6);
  const std::vector<Case> cases = {
      {"circle along a leaning line", {CircleAbout({0, 0, 0}, r, {0, 0, 1})}, {0, 0, 0}, {0.004, 0.001, h},
       kPi * r * r * h, 0, h},
      {"square with a hole along a leaning line",
       {Rectangle({-0.005, -0.005, 0}, {0.01, 0, 0}, {0, 0.01, 0}), CircleAbout({0, 0, 0}, 0.002, {0, 0, 1})},
       {0, 0, 0}, {0.003, 0, h}, ring * h, 0, h},
      {"circle a third along its path", {CircleAbout({0, 0, 0}, r, {0, 0, 1})}, {0, 0, -h / 2}, {0, 0, h},
       kPi * r * r * 1.5 * h, -h / 2, h},
      {"square with a hole half-way along its path",
       {Rectangle({-0.005, -0.005, 0}, {0.01, 0, 0}, {0, 0.01, 0}), CircleAbout({0, 0, 0}, 0.002, {0, 0, 1})},
       {0, 0, -h}, {0, 0, h}, ring * 2 * h, -h, h},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewPart();
    auto profile = Sketch(c.profile);
    KVXContour line;
    line.AddLine(KVXLine(c.from, c.to));
    auto path = Sketch({line});
    ASSERT_TRUE(SweepAlong(profile, path));
    ASSERT_EQ(BodyVolumes().size(), 1u);
    EXPECT_NEAR(Volume(), c.volume, 1e-6 * c.volume);
    double low = 1, high = -1;
    for (const KVXPoint& p : BodyVertices()) {
      low = std::min(low, p[2]);
      high = std::max(high, p[2]);
    }
    EXPECT_NEAR(low, c.low, 1e-6);
    EXPECT_NEAR(high, c.high, 1e-6);
  }
}

TEST_F(SweepLoft, ACircleHalfWayAlongAHelixSweepsTheWholeHelix) {
  // The circle sits normal to the helix half a turn from its start; the
  // tube runs from it back to the start and on to the end.
  const double radius = 0.02, pitch = 0.01, turns = 3, r = 0.002;
  auto helix = Helix(ZHelix(radius, pitch, turns));
  ASSERT_TRUE(helix);
  KVXPoint start;
  KVXVector tangent;
  HelixStart(LastFeatureName(), pitch, start, tangent);
  ASSERT_NEAR(std::hypot(start[0], start[1]), radius, 1e-7);
  // Half a turn on: the point opposite the start, half a pitch up, and the
  // tangent opposite the start's across the axis.
  const double rising = tangent[2] > 0 ? 1 : -1;
  const KVXPoint half(-start[0], -start[1], start[2] + rising * pitch / 2);
  const KVXVector halfTangent(-tangent[0], -tangent[1], tangent[2]);
  auto profile = Sketch({CircleAbout(half, r, halfTangent)});
  ASSERT_TRUE(SweepAlong(profile, helix));
  ASSERT_EQ(BodyVolumes().size(), 1u);
  const double expected = kPi * r * r * HelixLength(radius, pitch, turns);
  EXPECT_NEAR(Volume(), expected, 1e-3 * expected);
  // The tube's end circles lie about the helix's ends.
  const KVXPoint end = start + KVXVector(0, 0, rising * pitch * turns);
  for (const KVXPoint& at : {start, end}) {
    double nearest = 1.0;
    for (const KVXPoint& q : BodyVertices()) nearest = std::min(nearest, (q - at).Length());
    EXPECT_NEAR(nearest, r, 1e-6) << "end " << at[0] << ", " << at[1] << ", " << at[2];
  }
}

TEST_F(SweepLoft, ATubeSweptAlongAHelixListsItsTwoEndCirclesAndNoSeam) {
  // What a follow-on sweep starts from: the tube's edges are its two end
  // circles about the helix's ends, the far one a circle too (not the
  // kernel's B-spline of it), and no seam along the tube.
  const double radius = 0.02, pitch = 0.01, turns = 2, r = 0.002;
  auto helix = Helix(ZHelix(radius, pitch, turns));
  ASSERT_TRUE(helix);
  KVXPoint start;
  KVXVector tangent;
  HelixStart(LastFeatureName(), pitch, start, tangent);
  auto profile = Sketch({CircleAbout(start, r, tangent)});
  ASSERT_TRUE(SweepAlong(profile, helix));
  Variant bodies;
  document().as<sw::IPartDoc>()->GetBodies(bodies.put());
  std::vector<ComPtr<sw::IBody2>> list;
  DispatchArrayToInterfaces(bodies, list);
  ASSERT_EQ(list.size(), 1u);
  int32_t count = 0;
  list[0]->GetEdgeCount(&count);
  EXPECT_EQ(count, 2);
  Variant edges;
  list[0]->GetEdges(edges.put());
  std::vector<ComPtr<sw::IEdge>> circles;
  DispatchArrayToInterfaces(edges, circles);
  ASSERT_EQ(circles.size(), 2u);
  const double rising = tangent[2] > 0 ? 1 : -1;
  std::vector<KVXPoint> ends = {start, start + KVXVector(0, 0, rising * pitch * turns)};
  for (const auto& edge : circles) {
    ComPtr<sw::ICurve> curve;
    edge->GetCurve(curve.put());
    ASSERT_TRUE(curve);
    int32_t kind = 0;
    curve->Identity(&kind);
    ASSERT_EQ(kind, sw::kCurveCircle);
    Variant params;
    curve->GetCircleParams(params.put());
    double c[7] = {};
    VariantToDoubles(c, 7, params);
    EXPECT_NEAR(c[6], r, 1e-7);
    const KVXPoint centre(c[0], c[1], c[2]);
    double nearest = 1.0;
    for (const KVXPoint& at : ends) nearest = std::min(nearest, (centre - at).Length());
    EXPECT_LT(nearest, 1e-6);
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
  ASSERT_TRUE(SweepAlong(profile, helix));
  ASSERT_EQ(BodyVolumes().size(), 1u);
  // A circle kept normal to the helix sweeps a tube of pi r^2 x length.
  const double expected = kPi * r * r * HelixLength(radius, pitch, turns);
  EXPECT_NEAR(Volume(), expected, 1e-3 * expected);

  // A square section with a side along the radius comes back after whole
  // turns as it left, only higher by the turns' rise: its corners are the
  // start corners lifted by pitch x turns.
  NewPart();
  helix = Helix(ZHelix(radius, pitch, turns));
  const double a = 0.002;
  KVXVector radial(start[0], start[1], 0);
  radial.Normalize();
  // tangent x radial: the section's other side
  const KVXVector across(tangent[1] * radial[2] - tangent[2] * radial[1], tangent[2] * radial[0] - tangent[0] * radial[2],
                     tangent[0] * radial[1] - tangent[1] * radial[0]);
  const KVXPoint corner = start + radial * (-a / 2) + across * (-a / 2);
  auto square = Sketch({Rectangle(corner, radial * a, across * a)});
  ASSERT_TRUE(SweepAlong(square, helix));
  Variant bodies;
  document().as<sw::IPartDoc>()->GetBodies(bodies.put());
  std::vector<ComPtr<sw::IBody2>> list;
  DispatchArrayToInterfaces(bodies, list);
  ASSERT_EQ(list.size(), 1u);
  Variant vertices;
  list[0]->GetVertices(vertices.put());
  std::vector<ComPtr<sw::IVertex>> corners;
  DispatchArrayToInterfaces(vertices, corners);
  std::vector<KVXPoint> points;
  for (const auto& v : corners) {
    Variant point;
    v->GetPoint(point.put());
    double xyz[3] = {0, 0, 0};
    VariantToDoubles(xyz, 3, point);
    points.emplace_back(xyz[0], xyz[1], xyz[2]);
  }
  const KVXPoint starts[4] = {corner, corner + radial * a, corner + radial * a + across * a, corner + across * a};
  for (const KVXPoint& p : starts) {
    const KVXPoint lifted = p + KVXVector(0, 0, pitch * turns);
    double nearest = 1.0;
    for (const KVXPoint& q : points) nearest = std::min(nearest, (q - lifted).Length());
    EXPECT_LT(nearest, 1e-6) << "corner " << p[0] << ", " << p[1] << ", " << p[2];
  }
  EXPECT_NEAR(Volume(), a * a * HelixLength(radius, pitch, turns), 1e-3 * a * a * HelixLength(radius, pitch, turns));
}

TEST_F(SweepLoft, ASweptCutAlongAHelixCutsAThreadIntoARod) {
  const double rod = 0.01, length = 0.03;
  // A rod along z from 0 to length, made as a sweep of its section.
  auto section = Sketch({CircleAbout({0, 0, 0}, rod, {0, 0, 1})});
  KVXContour axis;
  axis.AddLine(KVXLine({0, 0, 0}, {0, 0, length}));
  auto axisPath = Sketch({axis});
  ASSERT_TRUE(SweepAlong(section, axisPath));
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
  ASSERT_TRUE(SweepAlong(groove, helix, true));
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

TEST_F(SweepLoft, ALoftClosesToAPointSectionAtEitherEnd) {
  // A circle lofted to a point above its centre is a cone, pi r^2 h / 3,
  // whichever end the point is; a square to a point is a pyramid.
  const double h = 0.02, r = 0.006, a = 0.01;
  KVXContour apex;
  apex.AddLine(KVXLine({0, 0, h}, {0, 0, h}));
  KVXContour low;
  low.AddLine(KVXLine({0, 0, -h}, {0, 0, -h}));
  struct Case {
    const char* what;
    std::vector<KVXContour> sections;
    double volume;  // 0: no feature
  };
  const KVXContour circle = CircleAbout({0, 0, 0}, r, {0, 0, 1});
  const KVXContour square = Rectangle({-a / 2, -a / 2, 0}, {a, 0, 0}, {0, a, 0});
  const double cone = kPi * r * r * h / 3;
  const std::vector<Case> cases = {
      {"circle to point", {circle, apex}, cone},
      {"point to circle", {apex, circle}, cone},
      {"square to point", {square, apex}, a * a * h / 3},
      {"point between two loops", {circle, apex, CircleAbout({0, 0, 2 * h}, r, {0, 0, 1})}, 0},
      {"point to point", {low, apex}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewPart();
    std::vector<ComPtr<sw::IFeature>> sketches;
    for (const auto& s : c.sections) sketches.push_back(Sketch({s}));
    document()->ClearSelection2(VARIANT_TRUE);
    for (const auto& s : sketches) Select(s, 1);
    if (c.volume == 0) {
      EXPECT_FALSE(Loft(false));
      EXPECT_TRUE(BodyVolumes().empty());
      continue;
    }
    ASSERT_TRUE(Loft(false));
    ASSERT_EQ(BodyVolumes().size(), 1u);
    EXPECT_NEAR(Volume(), c.volume, 1e-4 * c.volume);
  }

  // A lofted cut to a point takes a cone out of a block.
  NewPart();
  auto bottom = Sketch({Rectangle({-a, -a, 0}, {2 * a, 0, 0}, {0, 2 * a, 0})});
  auto top = Sketch({Rectangle({-a, -a, h}, {2 * a, 0, 0}, {0, 2 * a, 0})});
  document()->ClearSelection2(VARIANT_TRUE);
  Select(bottom, 1);
  Select(top, 1);
  ASSERT_TRUE(Loft(false));
  auto base = Sketch({CircleAbout({0, 0, h}, r, {0, 0, 1})});
  KVXContour inner;
  inner.AddLine(KVXLine({0, 0, h / 2}, {0, 0, h / 2}));
  auto point = Sketch({inner});
  document()->ClearSelection2(VARIANT_TRUE);
  Select(base, 1);
  Select(point, 1);
  ASSERT_TRUE(Loft(true));
  const double block = 4 * a * a * h, hole = kPi * r * r * (h / 2) / 3;
  EXPECT_NEAR(Volume(), block - hole, 1e-4 * hole);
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

// ---- the features built from their records ----

// The SolidWorks manager with a feature table and, when given, a special
// model (owned from then on).
class TestManager : public KVXSWFeatureManager {
 public:
  void SetTable(const KVXFeatureTable& table) { m_featureTable = table; }
  void SetSpecial(KVXBaseSpecialFeature* special) { m_pSpecialModel = special; }
};

// A special model that records what its sub-features hand it and answers
// as a gear or a spring does for a name outside its list.
class RecordingSpecial : public KVXBaseSpecialFeature {
 public:
  using KVXBaseSpecialFeature::KVXBaseSpecialFeature;
  int DoFeature() override { return 1; }
  int DoSpecialModel(KVXBaseData* data) override {
    handed.push_back(data ? data->m_strName : "(null)");
    return -1;
  }
  std::vector<std::string> handed;
};

KVXContour Segment(KVXPoint a, KVXPoint b) {
  KVXContour c;
  c.AddLine(KVXLine(a, b));
  return c;
}

KVXSweepData SweepRecord(const char* name, KVXDataType type, std::vector<KVXContour> profile,
                         std::vector<KVXContour> path, bool merge = false) {
  KVXSweepData record;
  record.m_strName = name;
  record.m_nDataType = type;
  record.m_vecProfile = std::move(profile);
  record.m_vecPath = std::move(path);
  record.m_bOption1443 = merge;
  return record;
}

KVXLoftData LoftRecord(const char* name, KVXDataType type, std::vector<KVXContour> sections,
                       std::vector<KVXContour> guides = {}, bool merge = false) {
  KVXLoftData record;
  record.m_strName = name;
  record.m_nDataType = type;
  record.m_vecSections = std::move(sections);
  record.m_vecGuides = std::move(guides);
  record.m_bOption1443 = merge;
  return record;
}

// A rod of radius r along z from 0 to length: a circle swept up a line.
KVXSweepData Rod(const char* name, double r, double length, KVXDataType type = KVX_SWEEP_BOSS) {
  return SweepRecord(name, type, {CircleAbout({0, 0, 0}, r, {0, 0, 1})}, {Segment({0, 0, 0}, {0, 0, length})});
}

// A feature of the factory for the record's type, initialised from it.
template <class Feature>
std::unique_ptr<Feature> Made(KVXBaseFeatureManager& manager, const KVXBaseData& record) {
  KVXSWFeatureFactory factory;
  std::unique_ptr<Feature> feature(dynamic_cast<Feature*>(factory.GetFeature(record.m_nDataType, &manager)));
  if (feature && !feature->InitializeData(&record)) feature.reset();
  return feature;
}

class Features : public SweepLoft {
 public:
  // The arguments of the last call of that member, from the call log.
  static nlohmann::json LastCall(const std::string& member) {
    const std::vector<std::string> calls = sw::running()->calls();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->rfind(member + "(", 0) == 0)
        return nlohmann::json::parse(it->substr(member.size() + 1, it->size() - member.size() - 2));
    return {};
  }
  static size_t CallCount(const std::string& member) {
    size_t n = 0;
    for (const std::string& call : sw::running()->calls()) n += call.rfind(member + "(", 0) == 0;
    return n;
  }
  static std::vector<std::string> CallsSince(size_t start) {
    const std::vector<std::string> calls = sw::running()->calls();
    return {calls.begin() + static_cast<std::ptrdiff_t>(std::min(start, calls.size())), calls.end()};
  }
  static size_t FeatureCount() { return PartState()["features"].size(); }

  // Runs `build` on a new part once to find which call of `member` carries
  // `marker`, then on another new part with that call failing; the second
  // run's result.
  static int WithFailingCall(const std::string& member, const std::string& marker, const std::function<int()>& build) {
    NewPart();
    const size_t logged = sw::running()->calls().size();
    build();
    size_t offset = 0, nth = 0;
    for (const std::string& call : CallsSince(logged))
      if (call.rfind(member + "(", 0) == 0) {
        ++nth;
        if (offset == 0 && call.find(marker) != std::string::npos) offset = nth;
      }
    EXPECT_GT(offset, 0u) << member << " with " << marker << " was never called";
    NewPart();
    sw::running()->failCall(member, static_cast<unsigned>(CallCount(member) + offset));
    return build();
  }
};

TEST_F(Features, TheFactoryMakesSweepsAndLoftsWithTheCutsMarkedAsRemoving) {
  TestManager manager;
  KVXSWFeatureFactory factory;
  struct Case {
    KVXDataType type;
    bool sweep;
    bool merge;
    KVXBaseFeature::eFeatureResultType result;
  };
  const std::vector<Case> cases = {
      {KVX_SWEEP_BOSS, true, false, KVXBaseFeature::eResultAdd},
      {KVX_SWEEP_BOSS, true, true, KVXBaseFeature::eResultMerge},
      {KVX_SWEEP_CUT, true, true, KVXBaseFeature::eResultRemove},
      {KVX_LOFT_BOSS, false, true, KVXBaseFeature::eResultMerge},
      {KVX_LOFT_CUT, false, false, KVXBaseFeature::eResultRemove},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    std::unique_ptr<KVXBaseFeature> feature(factory.GetFeature(c.type, &manager));
    ASSERT_TRUE(feature);
    EXPECT_EQ(dynamic_cast<KVXSWSweepFeature*>(feature.get()) != nullptr, c.sweep);
    EXPECT_EQ(dynamic_cast<KVXSWLoftFeature*>(feature.get()) != nullptr, !c.sweep);
    KVXSweepData sweep = Rod("S", 0.001, 0.01, c.type);
    sweep.m_bOption1443 = c.merge;
    KVXLoftData loft = LoftRecord("L", c.type, {}, {}, c.merge);
    ASSERT_TRUE(feature->InitializeData(c.sweep ? static_cast<KVXBaseData*>(&sweep) : &loft));
    EXPECT_EQ(feature->GetFeatureResultType(), c.result);
  }
}

TEST_F(Features, SweptBossesAndCutsSendTheirArgumentsAndMakeTheirSolids) {
  const double r = 0.003, length = 0.02, cutLength = 0.01;
  for (bool merge : {false, true}) {
    SCOPED_TRACE(merge);
    NewPart();
    TestManager manager;
    KVXSweepData boss = Rod("Spindle", r, length);
    boss.m_bOption1443 = merge;
    boss.m_color = KVXColor(255, 0, 0);
    boss.m_bColor = true;
    auto feature = Made<KVXSWSweepFeature>(manager, boss);
    ASSERT_TRUE(feature);
    const size_t start = sw::running()->calls().size();
    EXPECT_EQ(feature->DoFeature(), 1);
    EXPECT_EQ(feature->GetModelerResult(), KVX_MODELER_DONE);
    EXPECT_EQ(LastFeatureName(), "Spindle");
    ASSERT_EQ(manager.ColoredFeatures().size(), 1u);  // the colour waits for the end of the build
    const nlohmann::json expected = {
        {"propagate", false},  {"alignment", false},  {"twistControl", 0},      {"keepTangency", false},
        {"forceNonRational", false}, {"startMatching", 0}, {"endMatching", 0}, {"thin", false},
        {"thickness1", 0.0},   {"thickness2", 0.0},   {"thinType", 0},          {"pathAlign", 0},
        {"merge", merge},      {"useFeatureScope", true}, {"autoSelect", true}, {"twistAngle", 0.0},
        {"mergeSmoothFaces", false}};
    EXPECT_EQ(LastCall("FeatureManager.InsertProtrusionSwept"), expected);
    // Profile (mark 1) and path (mark 4) selected, the call made, then the
    // rebuild.
    std::vector<std::string> order;
    for (const auto& c : CallsSince(start)) {
      const bool profile = c.find("mark 1)") != std::string::npos, path = c.find("mark 4)") != std::string::npos;
      if (profile) order.clear();  // what came before was the sketching
      if (profile || path || c.rfind("FeatureManager.Insert", 0) == 0 || c.rfind("ModelDoc.EditRebuild", 0) == 0)
        order.push_back(c.substr(0, c.find('(')) + (profile ? " 1" : path ? " 4" : ""));
    }
    const std::vector<std::string> wanted = {"Feature.Select2 1", "Feature.Select2 4",
                                             "FeatureManager.InsertProtrusionSwept", "ModelDoc.EditRebuild"};
    EXPECT_EQ(order, wanted);
    EXPECT_NEAR(Volume(), kPi * r * r * length, 1e-9 * length);

    // A cut of a smaller circle down the top half: 16 arguments, no merge.
    KVXSweepData cut = SweepRecord("Bore", KVX_SWEEP_CUT, {CircleAbout({0, 0, length}, r / 2, {0, 0, 1})},
                                   {Segment({0, 0, length}, {0, 0, length - cutLength})}, true);
    auto cutter = Made<KVXSWSweepFeature>(manager, cut);
    ASSERT_TRUE(cutter);
    EXPECT_EQ(cutter->DoFeature(), 1);
    EXPECT_EQ(cutter->GetModelerResult(), KVX_MODELER_DONE);
    nlohmann::json cutExpected = expected;
    cutExpected.erase("merge");
    EXPECT_EQ(LastCall("FeatureManager.InsertCutSwept"), cutExpected);
    EXPECT_NEAR(Volume(), kPi * r * r * (length - cutLength / 4), 1e-9 * length);
  }
}

TEST_F(Features, AHelixPathIsMadeFromTheHelixAloneAndSweepsASpringWire) {
  const double radius = 0.01, pitch = 0.004, turns = 2.5, r = 0.0008;
  const KVXHelix helix = ZHelix(radius, pitch, turns);
  // Where the helix starts and where it heads, from a first helix.
  ASSERT_TRUE(Helix(helix));
  KVXPoint start;
  KVXVector tangent;
  HelixStart(LastFeatureName(), pitch, start, tangent);

  NewPart();
  TestManager manager;
  // Path contours that would make a far longer rod if they were read.
  KVXSweepData spring =
      SweepRecord("Spring", KVX_SWEEP_BOSS, {CircleAbout(start, r, tangent)}, {Segment({0, 0, 0}, {0, 0, 1})});
  spring.m_bHelixPath = true;
  spring.m_helixPath = helix;
  auto feature = Made<KVXSWSweepFeature>(manager, spring);
  ASSERT_TRUE(feature);
  const size_t sketchesBefore = CallCount("ModelDoc.InsertSketch");
  EXPECT_EQ(feature->DoFeature(), 1);
  EXPECT_EQ(feature->GetModelerResult(), KVX_MODELER_DONE);
  // The profile's sketch and the helix's base circle, each opened and
  // closed: no sketch of the path contours.
  EXPECT_EQ(CallCount("ModelDoc.InsertSketch") - sketchesBefore, 4u);
  EXPECT_EQ(CallCount("ModelDoc.InsertHelix") > 0, true);
  const double expected = kPi * r * r * HelixLength(radius, pitch, turns);
  EXPECT_NEAR(Volume(), expected, 1e-3 * expected);

  // And the reverse: a record whose helix flag is clear never makes a helix.
  const size_t helices = CallCount("ModelDoc.InsertHelix");
  KVXSweepData rod = Rod("Rod", r, 0.01);
  rod.m_helixPath = helix;
  auto plain = Made<KVXSWSweepFeature>(manager, rod);
  EXPECT_EQ(plain->DoFeature(), 1);
  EXPECT_EQ(CallCount("ModelDoc.InsertHelix"), helices);
}

TEST_F(Features, ASubFeatureOfASpecialModelIsHandedToItAndBuildsNothing) {
  TestManager manager;
  auto* special = new RecordingSpecial(&manager);
  manager.SetSpecial(special);
  KVXSweepData sweep = Rod("NotInTheList", 0.002, 0.01);
  KVXLoftData loft = LoftRecord("LoftInModel", KVX_LOFT_BOSS,
                                {CircleAbout({0, 0, 0}, 0.002, {0, 0, 1}), CircleAbout({0, 0, 0.01}, 0.001, {0, 0, 1})});
  auto sweepFeature = Made<KVXSWSweepFeature>(manager, sweep);
  auto loftFeature = Made<KVXSWLoftFeature>(manager, loft);
  const size_t features = FeatureCount(), calls = sw::running()->calls().size();
  EXPECT_EQ(sweepFeature->DoFeature(), -1);
  EXPECT_EQ(loftFeature->DoFeature(), -1);
  EXPECT_EQ(special->handed, (std::vector<std::string>{"NotInTheList", "LoftInModel"}));
  EXPECT_EQ(FeatureCount(), features);
  EXPECT_EQ(sw::running()->calls().size(), calls);
  EXPECT_EQ(sweepFeature->GetModelerResult(), KVX_MODELER_DONE);  // untouched
  EXPECT_EQ(loftFeature->GetModelerResult(), KVX_MODELER_DONE);
}

TEST_F(Features, ASweepThatCannotBeBuiltStopsWithMinusOne) {
  const KVXContour profile = CircleAbout({0, 0, 0}, 0.002, {0, 0, 1});
  const KVXContour path = Segment({0, 0, 0}, {0, 0, 0.01});
  // A helix whose base circle lies on a plane that has to be made.
  KVXHelix tilted = ZHelix(0.01, 0.002, 2);
  tilted.m_arc = CircleArc({0, 0, 0.05}, {0.01, 0, 0.05}, {0, -std::sqrt(0.5), std::sqrt(0.5)});
  struct Case {
    const char* what;
    KVXSweepData record;
    std::string failingCall, marker;  // a call made to fail, "" none
    bool noPart;
    KVXModelerResult result;
  };
  KVXSweepData tiltedHelix = SweepRecord("S", KVX_SWEEP_BOSS, {profile}, {path});
  tiltedHelix.m_bHelixPath = true;
  tiltedHelix.m_helixPath = tilted;
  const std::vector<Case> cases = {
      {"no part open", SweepRecord("S", KVX_SWEEP_BOSS, {profile}, {path}), "", "", true, KVX_MODELER_BUILDING},
      {"no profile", SweepRecord("S", KVX_SWEEP_BOSS, {}, {path}), "", "", false, KVX_MODELER_BUILDING},
      {"no path", SweepRecord("S", KVX_SWEEP_BOSS, {profile}, {}), "", "", false, KVX_MODELER_BUILDING},
      {"helix base plane refused", tiltedHelix, "ModelDoc.CreatePlaneFixed", "", false, KVX_MODELER_BUILDING},
      // The helix refused: the sweep does not go round its base circle.
      {"helix refused", tiltedHelix, "ModelDoc.InsertHelix", "", false, KVX_MODELER_BUILDING},
      {"profile not selected", SweepRecord("S", KVX_SWEEP_BOSS, {profile}, {path}), "Feature.Select2", "mark 1)",
       false, KVX_MODELER_BUILDING},
      {"path not selected", SweepRecord("S", KVX_SWEEP_CUT, {profile}, {path}), "Feature.Select2", "mark 4)", false,
       KVX_MODELER_BUILDING},
      {"no feature manager", SweepRecord("S", KVX_SWEEP_BOSS, {profile}, {path}), "ModelDoc.FeatureManager", "",
       false, KVX_MODELER_BUILDING},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestManager manager;
    auto feature = Made<KVXSWSweepFeature>(manager, c.record);
    ASSERT_TRUE(feature);
    int result = 0;
    if (c.noPart) {
      connection().Reset();
      result = feature->DoFeature();
    } else if (!c.failingCall.empty()) {
      KVXSweepData record = c.record;
      result = WithFailingCall(c.failingCall, c.marker, [&] {
        auto again = Made<KVXSWSweepFeature>(manager, record);
        const int r = again->DoFeature();
        feature = std::move(again);
        return r;
      });
    } else {
      NewPart();
      result = feature->DoFeature();
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(feature->GetModelerResult(), c.result);
    EXPECT_TRUE(BodyVolumes().empty());
  }
  // A creation call that SolidWorks answers with no feature: done, but
  // reported as no feature, and the rebuild still follows.
  NewPart();
  TestManager manager;
  auto feature = Made<KVXSWSweepFeature>(manager, SweepRecord("S", KVX_SWEEP_CUT, {profile}, {path}));
  EXPECT_EQ(feature->DoFeature(), 1);  // nothing to cut
  EXPECT_EQ(feature->GetModelerResult(), KVX_MODELER_NO_FEATURE);
  const std::vector<std::string> calls = sw::running()->calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2].rfind("FeatureManager.InsertCutSwept(", 0), 0u);
  EXPECT_EQ(calls.back().rfind("ModelDoc.EditRebuild(", 0), 0u);
}

TEST_F(Features, LoftsSelectSectionsAndGuidesAndMatchTheirEndsByWhetherGuidesWereDrawn) {
  const double h = 0.02, r1 = 0.008, r2 = 0.004;
  const KVXContour low = CircleAbout({0, 0, 0}, r1, {0, 0, 1}), high = CircleAbout({0, 0, h}, r2, {0, 0, 1});
  const double frustum = kPi * h / 3 * (r1 * r1 + r1 * r2 + r2 * r2);
  struct Case {
    const char* what;
    KVXLoftData record;
    int matching;
    size_t guides;
  };
  const std::vector<Case> cases = {
      {"without guides", LoftRecord("Cone", KVX_LOFT_BOSS, {low, high}, {}, true), 6, 0},
      {"with two guides",
       LoftRecord("Cone", KVX_LOFT_BOSS, {low, high},
                  {Segment({r1, 0, 0}, {r2, 0, h}), Segment({-r1, 0, 0}, {-r2, 0, h})}, false),
       0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewPart();
    TestManager manager;
    auto feature = Made<KVXSWLoftFeature>(manager, c.record);
    ASSERT_TRUE(feature);
    const size_t start = sw::running()->calls().size();
    EXPECT_EQ(feature->DoFeature(), 1);
    EXPECT_EQ(feature->GetModelerResult(), KVX_MODELER_DONE);
    EXPECT_EQ(LastFeatureName(), "Cone");
    size_t sections = 0, guides = 0;
    for (const auto& call : CallsSince(start)) {
      if (call.rfind("Feature.Select2(", 0) != 0) continue;
      sections += call.find("append, mark 1)") != std::string::npos;
      guides += call.find("append, mark 4098)") != std::string::npos;
    }
    EXPECT_EQ(sections, 2u);
    EXPECT_EQ(guides, c.guides);
    const nlohmann::json expected = {
        {"closed", false},         {"keepTangency", true},       {"forceNonRational", false},
        {"toleranceFactor", 1.0},  {"startMatching", c.matching}, {"endMatching", c.matching},
        {"startTangentLength", 1.0}, {"endTangentLength", 1.0},  {"startTangentDirection", true},
        {"endTangentDirection", true}, {"thin", false},          {"thickness1", 0.0},
        {"thickness2", 0.0},       {"thinType", 0},              {"merge", c.record.m_bOption1443},
        {"useFeatureScope", true}, {"autoSelect", true}};
    EXPECT_EQ(LastCall("FeatureManager.InsertProtrusionBlend"), expected);
    EXPECT_NEAR(Volume(), frustum, 1e-4 * frustum);
  }

  // A lofted cut through a block's middle sends 12 arguments, no merge.
  KVXLoftData block = LoftRecord("Block", KVX_LOFT_BOSS,
                                 {Rectangle({-0.01, -0.01, 0}, {0.02, 0, 0}, {0, 0.02, 0}),
                                  Rectangle({-0.01, -0.01, h}, {0.02, 0, 0}, {0, 0.02, 0})});
  KVXLoftData hole = LoftRecord("Hole", KVX_LOFT_CUT, {low, high}, {}, true);
  TestManager manager;
  auto blockFeature = Made<KVXSWLoftFeature>(manager, block);
  auto holeFeature = Made<KVXSWLoftFeature>(manager, hole);
  EXPECT_EQ(blockFeature->DoFeature(), 1);
  EXPECT_EQ(holeFeature->DoFeature(), 1);
  const nlohmann::json cutExpected = {
      {"closed", false},       {"keepTangency", true}, {"forceNonRational", false}, {"toleranceFactor", 1.0},
      {"startMatching", 6},    {"endMatching", 6},     {"thin", false},             {"thickness1", 0.0},
      {"thickness2", 0.0},     {"thinType", 0},        {"useFeatureScope", true},   {"autoSelect", true}};
  EXPECT_EQ(LastCall("FeatureManager.InsertCutBlend"), cutExpected);
  EXPECT_NEAR(Volume(), 0.02 * 0.02 * h - frustum, 1e-4 * frustum);
}

TEST_F(Features, ALoftThatGetsNoFeatureGivesZero) {
  const KVXContour low = CircleAbout({0, 0, 0}, 0.004, {0, 0, 1}), high = CircleAbout({0, 0, 0.01}, 0.002, {0, 0, 1});
  // The first section's selection fails: the second is not tried, and the
  // loft through nothing makes no feature.
  {
    TestManager manager;
    std::unique_ptr<KVXSWLoftFeature> feature;
    size_t logged = 0;
    const int result = WithFailingCall("Feature.Select2", "append, mark 1)", [&] {
      feature = Made<KVXSWLoftFeature>(manager, LoftRecord("L", KVX_LOFT_BOSS, {low, high}));
      logged = sw::running()->calls().size();
      return feature->DoFeature();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(feature->GetModelerResult(), KVX_MODELER_NO_FEATURE);
    size_t sectionSelections = 0;
    for (const auto& call : CallsSince(logged))
      sectionSelections += call.rfind("Feature.Select2(", 0) == 0 && call.find("mark 1)") != std::string::npos;
    EXPECT_EQ(sectionSelections, 1u);
  }
  struct Case {
    const char* what;
    KVXLoftData record;
    bool noPart;
    std::string failingCall;
    KVXModelerResult result;
  };
  const std::vector<Case> cases = {
      {"no part open", LoftRecord("L", KVX_LOFT_BOSS, {low, high}), true, "", KVX_MODELER_BUILDING},
      {"another data type", LoftRecord("L", KVX_EXTRUDE_VARIANT, {low, high}), false, "", KVX_MODELER_NO_FEATURE},
      {"no feature manager", LoftRecord("L", KVX_LOFT_BOSS, {low, high}), false, "ModelDoc.FeatureManager",
       KVX_MODELER_BUILDING},
      {"nothing to cut", LoftRecord("L", KVX_LOFT_CUT, {low, high}), false, "", KVX_MODELER_NO_FEATURE},
      {"one section", LoftRecord("L", KVX_LOFT_BOSS, {low}), false, "", KVX_MODELER_NO_FEATURE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestManager manager;
    std::unique_ptr<KVXSWLoftFeature> feature(new KVXSWLoftFeature(&manager));
    ASSERT_TRUE(feature->InitializeData(&c.record));
    const size_t blends = CallCount("FeatureManager.InsertProtrusionBlend") + CallCount("FeatureManager.InsertCutBlend");
    int result = 0;
    if (c.noPart) {
      connection().Reset();
      result = feature->DoFeature();
    } else if (!c.failingCall.empty()) {
      result = WithFailingCall(c.failingCall, "", [&] {
        feature.reset(new KVXSWLoftFeature(&manager));
        feature->InitializeData(&c.record);
        return feature->DoFeature();
      });
    } else {
      NewPart();
      result = feature->DoFeature();
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(feature->GetModelerResult(), c.result);
    if (c.record.m_nDataType == KVX_EXTRUDE_VARIANT) {
      EXPECT_EQ(CallCount("FeatureManager.InsertProtrusionBlend") + CallCount("FeatureManager.InsertCutBlend"),
                blends);
    }
  }
}

// ---- end to end through the modeller ----

class ModelBuild : public Features {
 protected:
  void SetUp() override {}  // the modeller opens its own part
};

TEST_F(ModelBuild, SweptAndLoftedBossesAndCutsOfAModelReachTheStepFile) {
  kvxtest::TempDir folder;
  const double r = 0.006, length = 0.03, bore = 0.002, h = 0.01;
  // A rod, a loft that tapers on from its top, a bore swept down the rod's
  // axis and a lofted pocket in the taper's top; the cuts name the rod's
  // and the taper's rows, so their bodies are selected for them.
  KVXSweepData rod = Rod("Sweep1", r, length);
  KVXLoftData taper = LoftRecord("Taper", KVX_LOFT_BOSS,
                                 {CircleAbout({0.03, 0, 0}, r, {0, 0, 1}), CircleAbout({0.03, 0, h}, r / 2, {0, 0, 1})});
  KVXSweepData boreCut = SweepRecord("Bore", KVX_SWEEP_CUT, {CircleAbout({0, 0, length}, bore, {0, 0, 1})},
                                     {Segment({0, 0, length}, {0, 0, 0})});
  KVXLoftData pocket = LoftRecord("Pocket", KVX_LOFT_CUT,
                                  {CircleAbout({0.03, 0, h}, bore, {0, 0, 1}), CircleAbout({0.03, 0, h / 2}, bore / 2,
                                                                                           {0, 0, 1})});
  std::vector<KVXBaseData*> records = {&rod, &taper, &boreCut, &pocket};
  const KVXFeatureTable table = {{"Sweep1", "Bore"}, {"Taper", "Pocket"}};
  KVXModeler* modeler = GetModeler();
  ASSERT_NE(modeler, nullptr);
  std::vector<KVXColor> colors;
  bool exportColor = false;
  std::vector<KVXFace*> faces;
  std::vector<KVXColor> faceColors;
  ASSERT_TRUE(modeler->InitializeData(records, table, colors, exportColor, faces, faceColors, nullptr));
  ASSERT_TRUE(modeler->DoCreate());
  // The cuts found their bodies: automatic body selection off.
  EXPECT_EQ(LastCall("FeatureManager.InsertCutSwept")["autoSelect"], false);
  EXPECT_EQ(LastCall("FeatureManager.InsertCutBlend")["autoSelect"], false);

  const std::wstring step = platform::base::fromHostPath(folder.str() + "/swept.step");
  ASSERT_TRUE(modeler->ExportStep(platform::base::wideToGbk(step).c_str()));
  delete modeler;
  STEPControl_Reader reader;
  ASSERT_EQ(reader.ReadFile(platform::base::toHostPath(step).c_str()), IFSelect_RetDone);
  ASSERT_GT(reader.TransferRoots(), 0);
  const TopoDS_Shape shape = reader.OneShape();
  int solids = 0;
  for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) ++solids;
  EXPECT_EQ(solids, 2);
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  const auto cone = [](double a, double b, double height) { return kPi * height / 3 * (a * a + a * b + b * b); };
  const double expected = kPi * (r * r - bore * bore) * length + cone(r, r / 2, h) - cone(bore, bore / 2, h / 2);
  EXPECT_NEAR(props.Mass(), expected, 1e-4 * expected);
}

}  // namespace
