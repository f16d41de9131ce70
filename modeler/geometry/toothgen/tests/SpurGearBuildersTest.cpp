// Spur and helical gear builders: the example gears, the shape of the tooth
// space and the answers to unusable design values.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "OutlineCheck.h"
#include "modeler/geometry/toothgen/toothgen.h"

using namespace toothtest;

namespace {

// Tests the spur, internal spur and helical gear builders through small wrappers that put every
// output in a GearResult. The result owns the outputs, so they are deleted even when an assertion
// ends a test early. Each test calls a builder, then checks the tooth-space outline it returns:
// that it is closed, simple, mirror-symmetric about +Y, filleted and joined smoothly. It also
// checks the gear circles and the sweep path against numbers derived from module and tooth count.
// Unusable inputs must return false and hand out nothing.
constexpr double kPiValue = 3.141592653589793;

// Outputs of one builder call, deleted at the end of the test.
template <class Path>
struct GearResult {
  OwnedCurves space;
  std::unique_ptr<Path> path;
  std::unique_ptr<GCircle> first, second;
  bool ok = false;
};

// Pressure angle is fixed at 20 degrees in every wrapper. The raw outputs start as nullptr, so a
// builder that writes nothing leaves the result's pointers null, which the failure tests check.
GearResult<GLine> exterSpur(double m, int z, double w, double bore, bool dir = true) {
  StructSpurGearData d{m, z, 20.0, w, bore};
  GearResult<GLine> r;
  GLine* path = nullptr;
  GCircle *c1 = nullptr, *c2 = nullptr;
  r.ok = constructStraightExterSpurGear(&d, dir, &r.space.list, &path, &c1, &c2);
  r.path.reset(path), r.first.reset(c1), r.second.reset(c2);
  return r;
}

GearResult<GLine> interSpur(double m, int z, double w, double bore, bool dir = true) {
  StructSpurGearData d{m, z, 20.0, w, bore};
  GearResult<GLine> r;
  GLine* path = nullptr;
  GCircle *c1 = nullptr, *c2 = nullptr;
  r.ok = constructStraightInterSpurGear(&d, dir, &r.space.list, &path, &c1, &c2);
  r.path.reset(path), r.first.reset(c1), r.second.reset(c2);
  return r;
}

// beta is the helix angle in degrees. hand and dir default to true, and both are passed straight
// into the data and the call.
GearResult<GHelix> helical(double m, int z, double beta, double w, double bore, bool hand = true,
                           bool dir = true) {
  StructHelicalGearData d{m, z, 20.0, beta, hand, w, bore};
  GearResult<GHelix> r;
  GHelix* path = nullptr;
  GCircle *c1 = nullptr, *c2 = nullptr;
  r.ok = constructHelicalExterSpurGear(&d, dir, &r.space.list, &path, &c1, &c2);
  r.path.reset(path), r.first.reset(c1), r.second.reset(c2);
  return r;
}

const GArc& arcAt(const OwnedCurves& c, std::size_t i) { return *dynamic_cast<GArc*>(c[i]); }

// The ASSERT_NE inside this void helper only returns from the helper, so the calling test carries
// on after a null circle. The centre, axis (+Z) and reference direction (+Y) are compared exactly,
// and only the radius gets a tolerance.
void expectGearCircle(const GCircle* c, double r) {
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR(c->radius, r, 1e-12);
  EXPECT_EQ(dist(c->center, GPoint(0, 0, 0)), 0.0);
  EXPECT_EQ(c->axis.z, 1.0);
  EXPECT_EQ(c->refDir.y, 1.0);
  EXPECT_EQ(c->curveType, GCurve::CIRCLE);
}

// An arc lies on the circle of radius r about the gear centre.
::testing::AssertionResult onGearCircle(const GArc& a, double r) {
  // The arc's centre, its radius and both endpoints must all sit on the circle of radius r about
  // the origin, each within 1e-9.
  if (dist(a.center, GPoint(0, 0, 0)) < 1e-9 && std::fabs(a.radius - r) < 1e-9 &&
      std::fabs(dist(a.startPoint, GPoint(0, 0, 0)) - r) < 1e-9 &&
      std::fabs(dist(a.endPoint, GPoint(0, 0, 0)) - r) < 1e-9) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "arc of radius " << a.radius << " about ("
                                       << a.center.x << ", " << a.center.y << ")";
}

// Polar angle measured from +Y, positive towards -X (counter-clockwise).
double angleFromY(double x, double y) { return std::atan2(-x, y); }

// Where a circle (centre c, radius rc) crosses the circle of radius r about
// the origin: the crossing nearest to the angle `near` (from +Y).
double crossingAngle(const GCircle& c, double r, double near) {
  // The law of cosines gives along, the distance from the origin to the chord through both
  // crossings, measured towards the centre; half is the angle either crossing makes with that
  // direction. Example: centre (0, 10), radius 10, r = 10 gives along 5, half pi/3, base 0, so the
  // crossings are at plus or minus pi/3.
  const double d = std::hypot(c.center.x, c.center.y);
  const double along = (r * r + d * d - c.radius * c.radius) / (2 * d);
  const double half = std::acos(along / r);
  const double base = angleFromY(c.center.x, c.center.y);
  const double a1 = base + half, a2 = base - half;
  return std::fabs(a1 - near) < std::fabs(a2 - near) ? a1 : a2;
}

}  // namespace

// Module 2, 20 teeth: pitch radius 20, tip 20 + m = 22, root 20 - 1.25 m = 17.5 and fillets 0.25 m
// = 0.5. The second circle has radius 10, half the bore value of 20. The path starts at the pitch
// point on +Y and runs along the axis for the face width of 10.
TEST(ExterSpurGearTest, ExampleGear) {
  auto g = exterSpur(2, 20, 10, 20);
  ASSERT_TRUE(g.ok);
  ASSERT_EQ(g.space.size(), 6u);
  expectGearCircle(g.first.get(), 22);   // tip
  expectGearCircle(g.second.get(), 10);  // bore
  ASSERT_NE(g.path, nullptr);
  EXPECT_EQ(g.path->curveType, GCurve::LINE);
  EXPECT_EQ(dist(g.path->startPoint, GPoint(0, 20, 0)), 0.0);
  EXPECT_EQ(dist(g.path->endPoint, GPoint(0, 20, 10)), 0.0);

  const GArc& tip = arcAt(g.space, 0);
  EXPECT_TRUE(onGearCircle(tip, 22));
  EXPECT_GT(tip.startPoint.x, 0);  // starts at the clockwise tip point
  EXPECT_NEAR(angleFromY(tip.startPoint.x, tip.startPoint.y), -kPiValue / 26, 1e-12);
  EXPECT_NEAR(angleFromY(tip.endPoint.x, tip.endPoint.y), kPiValue / 26, 1e-12);
  EXPECT_TRUE(onGearCircle(arcAt(g.space, 3), 17.5));  // root
  EXPECT_NEAR(arcAt(g.space, 2).radius, 0.5, 1e-12);   // fillets
  EXPECT_NEAR(arcAt(g.space, 4).radius, 0.5, 1e-12);

  // With dir false the same path runs towards -Z.
  auto back = exterSpur(2, 20, 10, 20, false);
  EXPECT_EQ(dist(back.path->endPoint, GPoint(0, 20, -10)), 0.0);
}

// A bore of 0 is accepted here. The space runs tip, counter-clockwise flank, its fillet, root,
// clockwise fillet, clockwise flank.
TEST(ExterSpurGearTest, ToothSpaceIsClosedSymmetricAndFilleted) {
  for (int z : {8, 20, 57, 120}) {
    for (double m : {0.5, 2.0, 6.0}) {
      SCOPED_TRACE(::testing::Message() << "m " << m << " z " << z);
      auto g = exterSpur(m, z, 10, 0);
      ASSERT_TRUE(g.ok);
      const auto& c = g.space.list;
      EXPECT_TRUE(isClosedLoop(c));
      EXPECT_TRUE(isSimpleLoop(c, {0, 0, 1}));
      EXPECT_TRUE(isMirrorSymmetric(c, {0, 0, 0}, {0, 1, 0}));
      const GArc &ccwFlank = arcAt(g.space, 1), &ccwFillet = arcAt(g.space, 2),
                 &root = arcAt(g.space, 3), &cwFillet = arcAt(g.space, 4),
                 &cwFlank = arcAt(g.space, 5);
      EXPECT_TRUE(onGearCircle(root, m * (z - 2.5) / 2));
      for (const GArc* f : {&ccwFillet, &cwFillet}) {
        EXPECT_TRUE(touches(*f, root));
        // Each fillet turns less than a quarter turn between flank and root.
        EXPECT_LT(ccwSweep(*f), kPiValue / 2);
      }
      EXPECT_TRUE(touches(ccwFillet, ccwFlank));
      EXPECT_TRUE(touches(cwFillet, cwFlank));
      EXPECT_TRUE(smoothJoint(c[1], c[2], 1e-8));
      EXPECT_TRUE(smoothJoint(c[2], c[3], 1e-8));
      EXPECT_TRUE(smoothJoint(c[3], c[4], 1e-8));
      EXPECT_TRUE(smoothJoint(c[4], c[5], 1e-8));
      // The space is pi m / 2 wide along the pitch circle, so the tooth is too.
      const double rp = m * z / 2;
      // The hints of plus or minus pi/(2z) are half the space's expected angle: pi m/2 over rp = m
      // z/2 is pi/z. For m 2, z 20 the crossings sit near plus or minus pi/40.
      const double a1 = crossingAngle(ccwFlank, rp, kPiValue / (2 * z));
      const double a2 = crossingAngle(cwFlank, rp, -kPiValue / (2 * z));
      EXPECT_NEAR(rp * (a1 - a2), kPiValue * m / 2, 1e-9);
    }
  }
}

// Internal: the tip circle is inside at 40 - m = 38 and the root outside at 40 + 1.25 m = 42.5.
// The first circle is the outer one, with radius 50 from the bore value of 100.
TEST(InterSpurGearTest, ExampleRingGear) {
  auto g = interSpur(2, 40, 10, 100);
  ASSERT_TRUE(g.ok);
  ASSERT_EQ(g.space.size(), 6u);
  expectGearCircle(g.first.get(), 50);   // ring outer circle
  expectGearCircle(g.second.get(), 38);  // tip (inner) circle
  EXPECT_EQ(dist(g.path->startPoint, GPoint(0, 40, 0)), 0.0);
  EXPECT_EQ(dist(g.path->endPoint, GPoint(0, 40, 10)), 0.0);
  EXPECT_TRUE(onGearCircle(arcAt(g.space, 0), 38));
  EXPECT_TRUE(onGearCircle(arcAt(g.space, 3), 42.5));
}

TEST(InterSpurGearTest, ToothSpaceIsClosedSymmetricAndFilleted) {
  for (int z : {12, 40, 90}) {
    for (double m : {1.0, 3.0}) {
      SCOPED_TRACE(::testing::Message() << "m " << m << " z " << z);
      // A bore value of m z + 20 puts the outer circle 10 beyond the pitch radius. The root lies
      // at most 1.25 m = 3.75 beyond it, so the outer circle stays clear. The root arc at index 3
      // has its joints left unchecked.
      auto g = interSpur(m, z, 10, m * z + 20);
      ASSERT_TRUE(g.ok);
      const auto& c = g.space.list;
      EXPECT_TRUE(isClosedLoop(c));
      EXPECT_TRUE(isSimpleLoop(c, {0, 0, 1}));
      EXPECT_TRUE(isMirrorSymmetric(c, {0, 0, 0}, {0, 1, 0}));
      const GArc &tip = arcAt(g.space, 0), &cwFillet = arcAt(g.space, 1),
                 &cwFlank = arcAt(g.space, 2), &ccwFlank = arcAt(g.space, 4),
                 &ccwFillet = arcAt(g.space, 5);
      EXPECT_TRUE(onGearCircle(tip, m * (z - 2) / 2));
      EXPECT_TRUE(touches(cwFillet, tip));
      EXPECT_TRUE(touches(ccwFillet, tip));
      EXPECT_TRUE(touches(cwFillet, cwFlank));
      EXPECT_TRUE(touches(ccwFillet, ccwFlank));
      EXPECT_NEAR(cwFillet.radius, 0.25 * m, 1e-12);
      EXPECT_LT(ccwSweep(cwFillet), kPiValue);
      EXPECT_LT(ccwSweep(ccwFillet), kPiValue);
      EXPECT_TRUE(smoothJoint(c[0], c[1], 1e-8));
      EXPECT_TRUE(smoothJoint(c[1], c[2], 1e-8));
      EXPECT_TRUE(smoothJoint(c[4], c[5], 1e-8));
      EXPECT_TRUE(smoothJoint(c[5], c[0], 1e-8));
    }
  }
}

// The transverse pitch diameter is m z / cos beta = 40 / cos 15 = 41.4110. The helix lies on the
// pitch cylinder (radius 20.7055) with lead 2 pi r / tan beta = 485.527. Tip and root are m and
// 1.25 m from it. This space has four curves (tip, flank, root, flank) and no fillets.
TEST(HelicalGearTest, ExampleGear) {
  auto g = helical(2, 20, 15, 10, 20, false);
  ASSERT_TRUE(g.ok);
  ASSERT_EQ(g.space.size(), 4u);
  const double d = 40 / std::cos(15 * kPiValue / 180);
  EXPECT_NEAR(d, 41.4110, 5e-5);
  ASSERT_NE(g.path, nullptr);
  const GHelix& h = *g.path;
  EXPECT_EQ(h.curveType, GCurve::HELIX);
  EXPECT_EQ(dist(h.axisStart, GPoint(0, 0, 0)), 0.0);
  EXPECT_EQ(dist(h.axisEnd, GPoint(0, 0, 20)), 0.0);
  EXPECT_NEAR(h.radius, 20.7055, 5e-5);
  EXPECT_NEAR(h.pitch, 485.527, 5e-4);
  EXPECT_NEAR(h.helixAngle, 15 * kPiValue / 180, 1e-15);
  EXPECT_FALSE(h.hand);
  EXPECT_NEAR(dist(h.startPoint, GPoint(0, h.radius, 0)), 0, 1e-12);
  // The lead is the one whose helix on the pitch cylinder makes beta with the axis.
  EXPECT_NEAR(std::atan(2 * kPiValue * h.radius / h.pitch), h.helixAngle, 1e-12);
  expectGearCircle(g.first.get(), (d + 4) / 2);
  expectGearCircle(g.second.get(), 10);

  const auto& c = g.space.list;
  EXPECT_TRUE(isClosedLoop(c));
  EXPECT_TRUE(isSimpleLoop(c, {0, 0, 1}));
  EXPECT_TRUE(isMirrorSymmetric(c, {0, 0, 0}, {0, 1, 0}));
  EXPECT_TRUE(onGearCircle(arcAt(g.space, 0), (d + 4) / 2));
  EXPECT_TRUE(onGearCircle(arcAt(g.space, 2), (d - 5) / 2));

  // hand true with dir false: the helix keeps its hand and its axis runs towards -Z.
  auto down = helical(2, 20, 15, 10, 20, true, false);
  EXPECT_EQ(dist(down.path->axisEnd, GPoint(0, 0, -20)), 0.0);
  EXPECT_TRUE(down.path->hand);
}

TEST(HelicalGearTest, RootLeftBetweenTheFilletsShrinksToNothingWhereTheyMeet) {
  // Module 0.5, 14 teeth, 15 degrees: without fillets the whole root arc is
  // left (its transverse width 2 aR rf, square to the root's helix); the
  // larger the fillets, the less, until the two meet on the centre line
  // (near 0.24 mm here) and nothing is left.
  StructHelicalGearData d{0.5, 14, 20, 15, true, 10, 2};
  const double beta = 15 * kPiValue / 180, rp = 0.5 * 14 / (2 * std::cos(beta)), rf = rp - 1.25 * 0.5;
  const double aR = kPiValue / (3.5 * 14 * 0.5) / 2, rise = rp / std::tan(beta);
  double left = -1;
  ASSERT_TRUE(helicalRootLeft(&d, 0, &left));
  // The expected width is the transverse root width 2 aR rf, which is about 0.3845 here. It is
  // scaled by the cosine of the root helix's lean atan(rf / rise), where rise = rp / tan beta is
  // the axial advance per radian. That gives about 0.3754.
  EXPECT_NEAR(left, 2 * aR * rf * std::cos(std::atan(rf / rise)), 1e-9);
  double previous = left;
  // Radii strictly increase through this list, so what is left must strictly shrink and stay above
  // zero up to 0.233. At 0.25 it must be exactly 0.
  for (double radius : {0.1, 0.2, 0.23, 0.233}) {
    ASSERT_TRUE(helicalRootLeft(&d, radius, &left)) << radius;
    EXPECT_LT(left, previous) << radius;
    EXPECT_GT(left, 0) << radius;
    previous = left;
  }
  ASSERT_TRUE(helicalRootLeft(&d, 0.25, &left));
  EXPECT_EQ(left, 0);
  // A straight tooth leans nowhere: the transverse width.
  d.helixAngle = 1e-9;
  ASSERT_TRUE(helicalRootLeft(&d, 0, &left));
  EXPECT_NEAR(left, 2 * aR * (0.5 * 14 / 2 - 1.25 * 0.5), 1e-9);

  // Unusable values, as the builder's, and a negative radius.
  d.helixAngle = 15;
  EXPECT_FALSE(helicalRootLeft(&d, -0.1, &left));
  EXPECT_FALSE(helicalRootLeft(nullptr, 0.1, &left));
  EXPECT_FALSE(helicalRootLeft(&d, 0.1, nullptr));
  for (double angle : {0.0, 90.0, std::nan("")}) {
    d.helixAngle = angle;
    EXPECT_FALSE(helicalRootLeft(&d, 0.1, &left)) << angle;
  }
}

// For each case the external spur must leave every output null. The internal spur is checked for
// an empty space and a null path only, and the helical builder for a false result and a null path.
TEST(SpurBuildersTest, UnusableDesignValuesGiveFalseAndHandOutNothing) {
  struct Case {
    const char* what;
    double m;
    int z;
    double w, bore, beta;
  } cases[] = {
      {"too few teeth", 2, 2, 10, 20, 15},     {"no teeth", 2, 0, 10, 20, 15},
      {"negative teeth", 2, -5, 10, 20, 15},   {"zero module", 0, 20, 10, 20, 15},
      {"negative module", -2, 20, 10, 20, 15}, {"NaN module", NAN, 20, 10, 20, 15},
      {"zero face width", 2, 20, 0, 20, 15},   {"infinite bore", 2, 20, 10, INFINITY, 15},
      {"negative bore", 2, 20, 10, -1, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto e = exterSpur(c.m, c.z, c.w, c.bore);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.space.size(), 0u);
    EXPECT_EQ(e.path, nullptr);
    EXPECT_EQ(e.first, nullptr);
    EXPECT_EQ(e.second, nullptr);
    auto i = interSpur(c.m, c.z, c.w, c.bore);
    EXPECT_FALSE(i.ok);
    EXPECT_EQ(i.space.size(), 0u);
    EXPECT_EQ(i.path, nullptr);
    auto h = helical(c.m, c.z, c.beta, c.w, c.bore);
    EXPECT_FALSE(h.ok);
    EXPECT_EQ(h.path, nullptr);
  }
  // Helix angles of 0 or 90 degrees and above, negative ones and NaN are each rejected even when
  // every other value is usable.
  for (double beta : {90.0, 0.0, -15.0, 120.0, static_cast<double>(NAN)}) {
    SCOPED_TRACE(beta);
    auto h = helical(2, 20, beta, 10, 20);
    EXPECT_FALSE(h.ok);
    EXPECT_EQ(h.space.size(), 0u);
    EXPECT_EQ(h.path, nullptr);
    EXPECT_EQ(h.first, nullptr);
  }
  StructSpurGearData d{2, 20, 20, 10, 20};
  GLine* path = nullptr;
  GCircle *c1 = nullptr, *c2 = nullptr;
  // A null data pointer, and then a null output list with usable data, both return false. The path
  // pointer must then still be null.
  EXPECT_FALSE(constructStraightExterSpurGear(nullptr, true, nullptr, &path, &c1, &c2));
  EXPECT_FALSE(constructStraightExterSpurGear(&d, true, nullptr, &path, &c1, &c2));
  EXPECT_EQ(path, nullptr);
}

TEST(SpurBuildersTest, EveryToothCountGivesAClosedOutlineOrFalseNeverNonFiniteGeometry) {
  for (int z = 3; z <= 150; ++z) {
    SCOPED_TRACE(z);
    // Module 1.5 over every tooth count from 3 to 150. The internal gear's bore value of 1.5 z +
    // 10 keeps its outer circle 5 beyond the pitch radius.
    GearResult<GLine> both[] = {exterSpur(1.5, z, 10, 5), interSpur(1.5, z, 10, 1.5 * z + 10)};
    for (const auto& g : both) {
      ASSERT_TRUE(allFinite(g.space.list));
      // A path is expected even when the builder returns false. A false result must then come with
      // an empty space.
      ASSERT_NE(g.path, nullptr);  // the path and circles are always delivered
      if (g.ok) {
        EXPECT_TRUE(isClosedLoop(g.space.list));
      } else {
        EXPECT_EQ(g.space.size(), 0u);
      }
    }
    // At 25 degrees the helical outline is checked only for being finite and, when the call
    // succeeds, closed.
    auto h = helical(1.5, z, 25, 10, 5);
    ASSERT_TRUE(allFinite(h.space.list));
    if (h.ok) {
      EXPECT_TRUE(isClosedLoop(h.space.list));
    }
  }
}
