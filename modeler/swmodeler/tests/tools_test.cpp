// The tool object on parts of the simulated SolidWorks: sketches on a
// recorded, an axis-aligned and a three-point plane (their bodies land where
// the contours say), planes through points on one line, curves drawn or
// skipped, axes made, reused and recorded, planes by normal, and helices
// measured on the curve the program made.
#include <cmath>

#include "modeler/swmodeler/KVXSWTolerance.h"
#include "modeler/swmodeler/tests/sw_part.h"

using namespace swtest;

namespace {

class Tools : public Part {
 protected:
  static void NewPart() {
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
    connection().RecordEntities();
  }
  // Centre and volume of the part's bodies.
  static std::vector<double> Mass() {
    int32_t status = -1;
    Variant values;
    connection().GetExtension()->GetMassProperties(0, &status, values.put());
    if (status != 0) return {};
    double v[6];
    VariantToDoubles(v, 6, values);
    return {v[0], v[1], v[2], v[3]};
  }
  static int Count(const char* type) {
    int n = 0;
    const nlohmann::json part = PartState();
    for (const auto& f : part["features"]) n += f["type"] == type ? 1 : 0;
    return n;
  }
  // The unit normal of a plane feature.
  static KVXVector NormalOf(const ComPtr<IDispatch>& plane) {
    ComPtr<sw::IFeature> feature = plane.as<sw::IFeature>();
    ComPtr<IDispatch> specific;
    feature->GetSpecificFeature2(specific.put());
    ComPtr<sw::IMathTransform> transform;
    specific.as<sw::IRefPlane>()->GetTransform(transform.put());
    double n[3] = {0, 0, 0};
    GetTransformedNormal(connection().GetMathUtility().get(), transform.get(), n);
    return KVXVector(n[0], n[1], n[2]);
  }
};

TEST_F(Tools, SketchesOnEachPlaneKindLandWhereTheContoursSay) {
  struct Case {
    const char* name;
    KVXPoint corner;
    KVXVector u, v;
    int newPlanes;
  };
  const Case cases[] = {
      {"recorded front plane", {0.01, 0.02, 0}, {0.03, 0, 0}, {0, 0.02, 0}, 0},
      {"recorded right plane", {0, 0.01, 0.02}, {0, 0.03, 0}, {0, 0, 0.02}, 0},
      {"axis-aligned z = 0.2", {0.01, 0.02, 0.2}, {0.03, 0, 0}, {0, 0.02, 0}, 1},
      {"axis-aligned x = 0.05", {0.05, 0.01, 0.02}, {0, 0.03, 0}, {0, 0, 0.02}, 1},
      {"through three points", {0.01, 0.02, 0.03}, {0.02, 0, 0.02}, {0, 0.03, 0}, 1},
  };
  constexpr double depth = 0.004;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewPart();
    const int planes = Count("RefPlane");
    ASSERT_TRUE(Extrude({Rectangle(c.corner, c.u, c.v)}, depth));
    EXPECT_EQ(Count("RefPlane"), planes + c.newPlanes);
    const std::vector<double> mass = Mass();
    ASSERT_EQ(mass.size(), 4u);
    EXPECT_NEAR(mass[3], c.u.Length() * c.v.Length() * depth, 1e-12);
    // The centre lies half the depth off the rectangle's centre, along the
    // plane's normal (either side).
    KVXVector n;
    ASSERT_TRUE(CrossProduct(c.u, c.v, n));
    n.Normalize();
    const KVXPoint middle = c.corner + c.u * 0.5 + c.v * 0.5;
    const KVXPoint above = middle + n * (depth / 2), below = middle + n * (-depth / 2);
    const double centre[3] = {mass[0], mass[1], mass[2]};
    EXPECT_TRUE(SamePoint(centre, above, 1e-9) || SamePoint(centre, below, 1e-9))
        << mass[0] << ", " << mass[1] << ", " << mass[2];
  }
}

TEST_F(Tools, ASecondSketchInTheSamePlaneReusesItsPlane) {
  ComPtr<IDispatch> first, second;
  KVXVector n1, n2;
  ASSERT_EQ(tools().DrawContourSketch({Rectangle({0, 0, 0.2}, {0.01, 0, 0}, {0, 0.01, 0})}, {}, first, n1), 0);
  ASSERT_EQ(tools().DrawContourSketch({Circle({0.05, 0.05, 0.2}, {0.06, 0.05, 0.2})}, {}, second, n2), 0);
  EXPECT_EQ(first.get() == nullptr, false);
  EXPECT_EQ(Count("RefPlane"), 4);  // the template's three and one at z = 0.2
  EXPECT_TRUE(SamePoint(n1, n2, 1e-12));
  EXPECT_TRUE(IsParallel(n1, KVXVector(0, 0, 1), kDirectionTolerance) ||
              IsAntiParallel(n1, KVXVector(0, 0, 1), kDirectionTolerance));
  // Extra points ask for a plane of their own.
  ComPtr<IDispatch> third;
  KVXVector n3;
  ASSERT_EQ(tools().DrawContourSketch({Rectangle({0, 0, 0.2}, {0.01, 0, 0}, {0, 0.01, 0})}, {{0, 0, 0.2}}, third, n3),
            0);
  EXPECT_EQ(Count("RefPlane"), 5);
}

TEST_F(Tools, CurvesOfASketchAreDrawnOrSkippedByTheirShape) {
  KVXContour contour;
  contour.AddArc(CircleArc({0, 0, 0}, {0.01, 0, 0}));                                     // a circle
  contour.AddArc(KVXArc(0.01, {0.02, 0, 0}, {0.04, 0, 0}, {0.03, 0, 0}, {1, 0, 0}, false, false));  // normal in the plane
  contour.AddLine(KVXLine({0.05, 0.05, 0}, {0.05, 0.05, 0}));                             // no length
  ComPtr<IDispatch> plane;
  KVXVector normal;
  ASSERT_EQ(tools().DrawContourSketch({contour}, {}, plane, normal), 0);
  const nlohmann::json sketch = FeatureState(LastFeatureName());
  EXPECT_EQ(sketch["segments"], 1);
  EXPECT_EQ(sketch["points"], 1);
  EXPECT_EQ(tools().DrawContourSketch({}, {}, plane, normal), 1);
}

int g_draws = 0;
// Whole coordinates 0 first (on the line), then (0, 0, -5) drawn z, y, x.
int ScriptedRandom() {
  static const int values[] = {16384, 16384, 16384, 0, 16384, 16384};
  return values[g_draws++ % 6];
}

TEST_F(Tools, PointsOnOneLineGetARandomThirdPoint) {
  KVXSWTools::SetRandomSource(&ScriptedRandom);
  g_draws = 0;
  ComPtr<IDispatch> plane;
  EXPECT_EQ(tools().CreatePlaneThroughPoints({{0, 0, 0}, {0, 0, 0}, {0.01, 0.01, 0.01}, {0.02, 0.02, 0.02}}, plane),
            0);
  KVXSWTools::SetRandomSource(nullptr);
  EXPECT_EQ(g_draws, 6);
  ASSERT_TRUE(plane);
  const KVXVector n = NormalOf(plane);
  EXPECT_TRUE(IsParallel(n, KVXVector(-1, 1, 0), kDirectionTolerance) ||
              IsAntiParallel(n, KVXVector(-1, 1, 0), kDirectionTolerance));
  ComPtr<IDispatch> none;
  EXPECT_EQ(tools().CreatePlaneThroughPoints({{0, 0, 0}, {0, 0, 0}}, none), 1);
  EXPECT_FALSE(none);
  const int low = RandomInRange(-5, 5);
  EXPECT_TRUE(low >= -5 && low <= 4);
}

TEST_F(Tools, PlanesByNormal) {
  ComPtr<IDispatch> plane;
  ASSERT_EQ(tools().CreatePlaneByNormal(KVXPlane{{0.01, 0.02, 0.03}, {0, 0, 2}}, plane), 0);
  const KVXVector n = NormalOf(plane);
  EXPECT_TRUE(IsParallel(n, KVXVector(0, 0, 1), kDirectionTolerance) ||
              IsAntiParallel(n, KVXVector(0, 0, 1), kDirectionTolerance));
  // The plane holds the point.
  KVXSWPlaneRecord record;
  record.m_plane = plane;
  ComPtr<IDispatch> specific;
  plane.as<sw::IFeature>()->GetSpecificFeature2(specific.put());
  specific.as<sw::IRefPlane>()->GetTransform(record.m_transform.put());
  double local[3];
  tools().ModelToSketchPoint(connection().GetMathUtility().get(), record.m_transform.get(), {0.01, 0.02, 0.03}, local);
  EXPECT_NEAR(local[2], 0, 1e-12);
  ComPtr<IDispatch> none;
  EXPECT_EQ(tools().CreatePlaneByNormal(KVXPlane{{0, 0, 0}, {0, 0, 0}}, none), 1);
}

TEST_F(Tools, AxesAreMadeReusedAndRecordedOnlyWhenMade) {
  ComPtr<sw::IModelDoc2> doc = document();
  ComPtr<IDispatch> axis, again;
  ASSERT_EQ(tools().CreateAxis(doc.get(), {0, 0, 0.01}, {0, 0, 2}, axis), 0);
  ASSERT_EQ(connection().AxisRecords().size(), 1u);
  // A unit-length direction becomes 0.0001 long.
  EXPECT_TRUE(SamePoint(connection().AxisRecords()[0].m_direction, KVXVector(0, 0, 0.0001), 1e-12));
  EXPECT_EQ(tools().CreateAxis(doc.get(), {0, 0, 0.5}, {0, 0, 1}, again), 0);
  EXPECT_EQ(again.get(), axis.get());
  EXPECT_EQ(Count("RefAxis"), 1);
  // A short direction is used as it is; the other sense is another axis.
  ComPtr<IDispatch> shortAxis;
  ASSERT_EQ(tools().CreateAxis(doc.get(), {0.02, 0, 0}, {0, 0, -0.5}, shortAxis), 0);
  ASSERT_EQ(connection().AxisRecords().size(), 2u);
  EXPECT_TRUE(SamePoint(connection().AxisRecords()[1].m_direction, KVXVector(0, 0, -0.5), 1e-12));
  // Both auxiliary features are hidden.
  EXPECT_EQ(FeatureState(LastFeatureName())["hidden"], true);

  // Two equal points make no axis, and nothing is recorded.
  const KVXPoint same[2] = {{0.03, 0, 0}, {0.03, 0, 0}};
  ComPtr<IDispatch> failed;
  EXPECT_EQ(tools().CreateAxisByPoints(doc.get(), same, failed), 1);
  EXPECT_FALSE(failed);
  EXPECT_EQ(connection().AxisRecords().size(), 2u);
  EXPECT_EQ(Count("RefAxis"), 2);
  EXPECT_EQ(tools().CreateAxis(nullptr, {0, 0, 0}, {0, 0, 1}, failed), 1);
}

TEST_F(Tools, AxesFromContourLinesFollowTheAxisLine) {
  ComPtr<sw::IModelDoc2> doc = document();
  KVXContour profile = Rectangle({0, 0.01, 0}, {0, 0.02, 0}, {0.01, 0, 0});
  ComPtr<IDispatch> axis;
  // The profile's line along the y axis runs (0, 0.01) to (0, 0.03)... and
  // its closing line back; the first that lies on the axis line wins.
  EXPECT_EQ(tools().CreateAxisFromContours(doc.get(), {profile}, {0, -1, 0}, {0, 0, 0}, axis), 0);
  ASSERT_EQ(connection().AxisRecords().size(), 1u);
  const KVXSWAxisRecord& record = connection().AxisRecords()[0];
  EXPECT_TRUE(SamePoint(record.m_point, KVXPoint(0, 0.03, 0), 1e-12));
  EXPECT_TRUE(IsParallel(record.m_direction, KVXVector(0, -1, 0), kDirectionTolerance));
  EXPECT_EQ(tools().CreateAxisFromContours(doc.get(), {profile}, {1, 0, 0}, {0, 0.5, 0}, axis), 4);
}

// A helix measured on its curve: radius about the axis, signed turns about
// the +z axis and the rise from its start to its end.
struct Measured {
  double minRadius = 1e9, maxRadius = 0, turns = 0, rise = 0, riseAfterFirstTurn = 0;
};

Measured Measure(const nlohmann::json& helix) {
  Measured m;
  std::vector<std::array<double, 3>> points;
  for (const auto& curve : helix["curves"])
    for (const auto& p : curve["samples"]) points.push_back({p[0], p[1], p[2]});
  if (points.empty()) return m;
  double angle = 0;
  bool passed = false;
  for (size_t i = 0; i < points.size(); ++i) {
    const double r = std::hypot(points[i][0], points[i][1]);
    m.minRadius = std::min(m.minRadius, r);
    m.maxRadius = std::max(m.maxRadius, r);
    if (i == 0) continue;
    double step = std::atan2(points[i][1], points[i][0]) - std::atan2(points[i - 1][1], points[i - 1][0]);
    if (step > M_PI) step -= 2 * M_PI;
    if (step < -M_PI) step += 2 * M_PI;
    const double before = angle;
    angle += step;
    if (!passed && std::abs(angle) >= 2 * M_PI) {
      // Height where the first full turn ends, between the two samples.
      const double t = (2 * M_PI - std::abs(before)) / std::abs(step);
      m.riseAfterFirstTurn = points[i - 1][2] + t * (points[i][2] - points[i - 1][2]) - points[0][2];
      passed = true;
    }
  }
  m.turns = angle / (2 * M_PI);
  m.rise = points.back()[2] - points.front()[2];
  return m;
}

KVXHelix Helix(KVXVector normal, bool clockwise, bool reversed) {
  KVXHelix helix;
  helix.m_arc = CircleArc({0, 0, 0}, {0.01, 0, 0}, normal);
  helix.m_bFlag1 = clockwise;
  helix.m_bFlag2 = reversed;
  helix.m_dTurns = 2.5;
  helix.m_dPitch = 0.004;
  helix.m_dHeight = 0.01;
  helix.m_dStartAngle = 0;
  helix.m_nKind = 1;
  return helix;
}

TEST_F(Tools, ConstantPitchHelicesHaveTheirPitchTurnsAndHeight) {
  struct Case {
    const char* name;
    KVXHelix helix;
    double turns, rise;  // about and along +z
  };
  const Case cases[] = {
      {"counter-clockwise, rising", Helix({0, 0, 1}, false, false), 2.5, 0.01},
      {"clockwise", Helix({0, 0, 1}, true, false), -2.5, 0.01},
      {"reversed", Helix({0, 0, 1}, false, true), 2.5, -0.01},
      // About -z, counter-clockwise and rising along it: the sketch normal
      // is +z, so both flags turn round.
      {"arc normal against the sketch", Helix({0, 0, -1}, false, false), -2.5, -0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewPart();
    ASSERT_EQ(tools().CreateHelix(document().get(), c.helix, false), 0);
    const nlohmann::json helix = FeatureState(LastFeatureName());
    ASSERT_EQ(helix["type"], "Helix");
    const Measured m = Measure(helix);
    EXPECT_NEAR(m.minRadius, 0.01, 1e-7);
    EXPECT_NEAR(m.maxRadius, 0.01, 1e-7);
    EXPECT_NEAR(m.turns, c.turns, 1e-6);
    EXPECT_NEAR(m.rise, c.rise, 1e-9);
    EXPECT_NEAR(std::abs(m.riseAfterFirstTurn), 0.004, 1e-5);  // the pitch
  }
  // The switch on with pitch kind 1: still a constant pitch.
  NewPart();
  ASSERT_EQ(tools().CreateHelix(document().get(), Helix({0, 0, 1}, false, false), true), 0);
  EXPECT_EQ(FeatureState(LastFeatureName())["arguments"]["pitch"], 0.004);
  EXPECT_EQ(tools().CreateHelix(nullptr, Helix({0, 0, 1}, false, false), false), 1);
}

TEST_F(Tools, VariablePitchHelicesFollowTheirRows) {
  KVXHelix helix = Helix({0, 0, 1}, false, false);
  helix.m_nKind = 2;
  helix.m_heights = {0, 2, 6, 8};   // mm
  helix.m_pitches = {2, 2, 4, 4, 9};  // the longer list's last row is left out
  ASSERT_EQ(tools().CreateHelix(document().get(), helix, true), 0);
  const nlohmann::json made = FeatureState(LastFeatureName());
  ASSERT_EQ(made["arguments"]["rows"].size(), 4u);
  const Measured m = Measure(made);
  // One turn at 2 mm, 4 mm while the pitch grows to 4 mm (4 / 3 turns),
  // half a turn at 4 mm.
  EXPECT_NEAR(m.turns, 1 + 4.0 / 3 + 0.5, 1e-6);
  EXPECT_NEAR(m.rise, 0.008, 1e-9);
  EXPECT_NEAR(m.riseAfterFirstTurn, 0.002, 1e-5);
  EXPECT_NEAR(m.minRadius, 0.01, 1e-7);
  // The sketch of the base circle is hidden.
  int hiddenSketches = 0;
  const nlohmann::json part = PartState();
  for (const auto& f : part["features"]) hiddenSketches += f["type"] == "ProfileFeature" && f["hidden"] == true;
  EXPECT_EQ(hiddenSketches, 1);
}

}  // namespace
