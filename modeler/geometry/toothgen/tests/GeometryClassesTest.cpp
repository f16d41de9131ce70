// The gear geometry classes and the library's matrix, plane and
// intersection routines.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "OutlineCheck.h"
#include "modeler/geometry/toothgen/GConstants.h"
#include "modeler/geometry/toothgen/GeomRoutines.h"
#include "modeler/geometry/toothgen/toothgen.h"

using namespace toothgen;
using toothtest::ccwSweep;
using toothtest::dist;

namespace {

// π to double precision, used for the angle checks below.
constexpr double kPiValue = 3.141592653589793;

// Compares each coordinate separately, with an absolute tolerance of 1e-12 unless a looser one is
// passed.
void expectPoint(const GPoint& p, double x, double y, double z, double tol = 1e-12) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

// A circle in the z = 0 plane, built with (0, 0, 1) as its first vector and (0, 1, 0) as its
// second; the tests below read the first as the circle's axis.
GCircle circleXY(double x, double y, double r) {
  return GCircle(GPoint(x, y, 0), GVector(0, 0, 1), GVector(0, 1, 0), r);
}

}  // namespace

TEST(GPointTest, ConstructionAndCopySnapNearZeroButAssignmentAndScalingDoNot) {
  // The constructor zeroes coordinates as small as 5e-7 in magnitude, so both 1e-7 and -5e-7
  // become 0 while 2 is kept.
  const GPoint p(1e-7, -5e-7, 2);
  EXPECT_EQ(p.x, 0.0);
  EXPECT_EQ(p.y, 0.0);
  EXPECT_EQ(p.z, 2.0);

  // Writing a field directly bypasses the constructor, so raw.x keeps 1e-7.
  GPoint raw;
  raw.x = 1e-7;
  GPoint assigned;
  assigned = raw;
  EXPECT_EQ(assigned.x, 1e-7);
  // Copy construction snaps like the value constructor, while the assignment just above keeps
  // 1e-7.
  const GPoint copied(raw);
  EXPECT_EQ(copied.x, 0.0);

  GPoint scaled(1, 1, 1);
  // Compound scaling works in place and does not snap.
  scaled *= 1e-7;
  EXPECT_EQ(scaled.x, 1e-7);
  // Operators build their result through the snapping constructor.
  EXPECT_EQ((scaled * 1.0).x, 0.0);
  // -1 + 1e-8 added to 1 leaves about 1e-8, which the result's constructor zeroes.
  EXPECT_EQ((GPoint(1, 2, 3) + GVector(-1 + 1e-8, 0, 0)).x, 0.0);
  EXPECT_EQ(GPoint::createPoint(4e-7, 1, 1).x, 0.0);
}

TEST(GPointTest, EqualityUsesTheToleranceAndDifferenceIsAnUnsnappedVector) {
  // Equality accepts coordinate differences of 5e-7 but not 2e-6.
  EXPECT_TRUE(GPoint(1, 2, 3) == GPoint(1 + 5e-7, 2 - 5e-7, 3));
  EXPECT_FALSE(GPoint(1, 2, 3) == GPoint(1 + 2e-6, 2, 3));
  // The difference is a vector and keeps its 1e-7 x component unchanged.
  const GVector d = GPoint(1 + 1e-7, 0, 0) - GPoint(1, 0, 0);
  EXPECT_NEAR(d.x, 1e-7, 1e-15);
  const GPoint held(4, 5, 6);
  // The point converts to a pointer to its coordinates in x, y, z order, so index 2 is z.
  const double* coords = held;
  EXPECT_EQ(coords[2], 6.0);
}

TEST(GPointTest, RotationsAboutTheThreeAxes) {
  const GPoint o(0, 0, 0);
  const GPoint a = GPoint(1, 0, 0).rotateAtXY(o, kPiValue / 2);
  EXPECT_EQ(a.x, 0.0);  // 6.1e-17 snapped
  EXPECT_EQ(a.y, 1.0);
  // These quarter turns fix the sense of the other two rotations: rotateAtZY takes +y to −z, and
  // rotateAtXZ takes +z to +x.
  expectPoint(GPoint(0, 1, 0).rotateAtZY(o, kPiValue / 2), 0, 0, -1);
  expectPoint(GPoint(0, 0, 1).rotateAtXZ(o, kPiValue / 2), 1, 0, 0);

  // About another centre the distance to the axis line is kept and the
  // coordinate along the axis is untouched.
  const GPoint c(1, 2, 3), p(4, -1, 7);
  // The angles include a negative one and one past a quarter turn.
  for (double ang : {0.3, -1.2, 2.9}) {
    const GPoint q = p.rotateAtXY(c, ang);
    EXPECT_NEAR(std::hypot(q.x - c.x, q.y - c.y), std::hypot(p.x - c.x, p.y - c.y), 1e-12);
    EXPECT_EQ(q.z, p.z);
    const GPoint r = p.rotateAtZY(c, ang);
    EXPECT_NEAR(std::hypot(r.y - c.y, r.z - c.z), std::hypot(p.y - c.y, p.z - c.z), 1e-12);
    EXPECT_EQ(r.x, p.x);
    const GPoint s = p.rotateAtXZ(c, ang);
    EXPECT_NEAR(std::hypot(s.x - c.x, s.z - c.z), std::hypot(p.x - c.x, p.z - c.z), 1e-12);
    EXPECT_EQ(s.y, p.y);
  }
}

TEST(GPointTest, MirrorAcrossALine) {
  const GLine line(GPoint(0, 0, 0), GPoint(1, 1, 0));
  // Reflecting (2, 0, 0) across the line y = x swaps its x and y, giving (0, 2, 0); a point on the
  // line maps to itself.
  expectPoint(GPoint(2, 0, 0).Mirror(line), 0, 2, 0);
  const GPoint onLine(3, 3, 0);
  expectPoint(onLine.Mirror(line), 3, 3, 0);
}

TEST(GVectorTest, ProductsLengthAndNormalisation) {
  const GVector a(1, 2, 3), b(-4, 0.5, 2);
  const GVector c = a.Cross(b);
  // The cross product is square to both factors, and its length is |a||b|·sin of the angle between
  // them.
  EXPECT_NEAR(c.Dot(a), 0, 1e-12);
  EXPECT_NEAR(c.Dot(b), 0, 1e-12);
  EXPECT_NEAR(c.length(), a.length() * b.length() *
                              std::sin(std::acos(a.Dot(b) / (a.length() * b.length()))),
              1e-12);
  // operator* between two vectors is the dot product.
  EXPECT_DOUBLE_EQ(a * b, a.Dot(b));
  EXPECT_NEAR(a.normalize().length(), 1.0, 1e-15);
  // GUnitVector normalises at construction: (3, 4, 0) has length 5, so x becomes 0.6.
  EXPECT_NEAR(GUnitVector(3, 4, 0).x, 0.6, 1e-15);
  // A zero vector has no direction and stays zero.
  const GUnitVector zero(0, 0, 0);
  EXPECT_EQ(zero.length(), 0.0);
  // Assigning a plain vector to a unit vector copies it unchanged.
  GUnitVector u;
  u = GVector(0, 5, 0);
  EXPECT_EQ(u.y, 5.0);
}

TEST(GVectorTest, PerpendicularToAVector) {
  GVector r;
  // For (0, 0, 5) the result is (5, 0, 0), square to the input and of the same length here.
  EXPECT_TRUE(r.perpendicularTo(GVector(0, 0, 5)));
  EXPECT_EQ(r.x, 5.0);
  EXPECT_EQ(r.y, 0.0);
  EXPECT_EQ(r.z, 0.0);
  GVector untouched(7, 7, 7);
  // A zero input gives false and leaves the receiving vector unchanged.
  EXPECT_FALSE(untouched.perpendicularTo(GVector(0, 0, 0)));
  EXPECT_EQ(untouched.x, 7.0);

  // Every ordering of the component magnitudes gives a non-zero
  // perpendicular vector.
  const double vals[][3] = {{1, 2, 3}, {1, 3, 2}, {3, 1, 2}, {2, 1, 3}, {3, 2, 1}, {2, 3, 1},
                            {-1, 2, -3}, {0, 1, 0}, {1, 0, 0}, {2, 2, 2}, {1, 1, 0}};
  for (const auto& v : vals) {
    GVector in(v[0], v[1], v[2]), out;
    ASSERT_TRUE(out.perpendicularTo(in));
    EXPECT_NEAR(out.Dot(in), 0, 1e-12);
    // Requiring more than half the input's length checks that no ordering of the components yields
    // a near-zero result.
    EXPECT_GT(out.length(), 0.5 * in.length());
  }
}

TEST(GVectorTest, NormalOfATriangle) {
  const GPoint p1(0, 0, 0), p2(4, 0, 1), p3(1, 3, -2);
  GVector n;
  // The three-point form gives a normal to the plane through the points.
  EXPECT_TRUE(n.perpendicularTo(p1, p2, p3));
  EXPECT_NEAR(n.Dot(p2 - p1), 0, 1e-9);
  EXPECT_NEAR(n.Dot(p3 - p1), 0, 1e-9);
  EXPECT_GT(n.length(), 0);
}

TEST(GVectorTest, ProjectToTakesTheVectorAsBaseAndDirection) {
  // Base (0, 1, 0), direction (0, 1, 0): the projection of (5, 3, 2) is (0, 3, 0).
  const GPoint q = GVector(0, 1, 0).projectTo(GPoint(5, 3, 2));
  expectPoint(q, 0, 3, 0);
}

TEST(GCurveTest, KindCodesSurviveCopies) {
  // GArc carries the same CIRCLE code as GCircle, so curveType alone does not tell an arc from a
  // full circle.
  EXPECT_EQ(GCurve().curveType, GCurve::CURVE);
  EXPECT_EQ(GLine().curveType, GCurve::LINE);
  EXPECT_EQ(GCircle().curveType, GCurve::CIRCLE);
  EXPECT_EQ(GArc().curveType, GCurve::CIRCLE);
  EXPECT_EQ(GHelix().curveType, GCurve::HELIX);
  EXPECT_TRUE(GHelix().hand);
  const GLine line(GPoint(0, 0, 0), GPoint(1, 0, 0));
  // Copying into a plain GCurve, or assigning to one, keeps the kind code of the source.
  const GCurve base(line);
  EXPECT_EQ(base.curveType, GCurve::LINE);
  GCurve assigned;
  assigned = GHelix();
  EXPECT_EQ(assigned.curveType, GCurve::HELIX);

  std::unique_ptr<GCurve> owned(new GArc(GPoint(1, 0, 0), GPoint(0, 1, 0), GPoint(-1, 0, 0)));
  EXPECT_EQ(owned->curveType, GCurve::CIRCLE);
}

TEST(GLineTest, DirectionProjectionAndLengths) {
  const GLine l(GPoint(1, 1, 0), GPoint(4, 5, 0));
  // From (1, 1) to (4, 5) the offset is (3, 4), so the direction is (0.6, 0.8), the length is 5
  // and the midpoint is (2.5, 3).
  EXPECT_NEAR(l.getDirection().x, 0.6, 1e-15);
  EXPECT_NEAR(l.length(), 5.0, 1e-15);
  expectPoint(l.midPoint(), 2.5, 3, 0);
  // The point lies at (4, −3) from the start, which is square to (3, 4), so its distance from the
  // line is exactly that offset's length of 5.
  EXPECT_NEAR(l.distToPoint(GPoint(1 + 4, 1 - 3, 0)), 5.0, 1e-12);
  const GLine ray(GPoint(1, 2, 3), GVector(0, 0, -7));
  expectPoint(ray.endPoint, 0, 0, 0);
  EXPECT_EQ(ray.direction.z, -1.0);
}

TEST(GCircleTest, ThreePointCirclesAreEquidistantFromTheirPoints) {
  const GPoint pts[][3] = {
      {GPoint(1, 0, 0), GPoint(0, 1, 0), GPoint(-1, 0, 0)},
      {GPoint(3, 7, 0), GPoint(-2, 4, 0), GPoint(5, -1, 0)},
      {GPoint(0, 0, 0), GPoint(2, 0.1, 0), GPoint(4, 0, 0)},  // flat, horizontal chord
  };
  for (const auto& t : pts) {
    // createCircle and the three-point constructor agree, and for points in z = 0 the axis is ±z.
    const GCircle c = GCircle::createCircle(t[0], t[1], t[2]);
    for (const GPoint& p : t) EXPECT_NEAR(dist(c.center, p), c.radius, 1e-9);
    const GCircle same(t[0], t[1], t[2]);
    EXPECT_NEAR(dist(same.center, c.center), 0, 1e-12);
    EXPECT_NEAR(std::fabs(c.axis.z), 1.0, 1e-12);
    EXPECT_TRUE(c.isPointOnCircle(t[1]));
  }
  // In the XZ plane the centre keeps the points' y.
  const GCircle xz = GCircle::createCircleXZ(GPoint(1, 2, 0), GPoint(0, 2, 1), GPoint(-1, 2, 0));
  expectPoint(xz.center, 0, 2, 0);
  EXPECT_NEAR(xz.radius, 1, 1e-12);
  EXPECT_NEAR(std::fabs(xz.axis.y), 1.0, 1e-12);
  // A point 1e-5 off the circle is rejected, so isPointOnCircle's tolerance is finer than that.
  EXPECT_FALSE(xz.isPointOnCircle(GPoint(0, 2, 1.00001)));
}

TEST(GArcTest, ExamplesOfTheArcConstructors) {
  // Built from a centre, two ends and an axis, a half circle has angle 180 degrees and leaves
  // refDir as the zero vector.
  const GArc half(GPoint(0, 0, 0), GPoint(1, 0, 0), GPoint(-1, 0, 0), GVector(0, 0, 1));
  EXPECT_NEAR(half.angle, 180.0, 1e-12);
  EXPECT_NEAR(half.radius, 1.0, 1e-15);
  EXPECT_EQ(half.refDir.length(), 0.0);

  const GArc three(GPoint(1, 0, 0), GPoint(0, 1, 0), GPoint(-1, 0, 0));
  expectPoint(three.center, 0, 0, 0);
  EXPECT_NEAR(three.angle, 180.0, 1e-9);
  EXPECT_NEAR(three.axis.z, 1.0, 1e-15);
  EXPECT_NEAR(ccwSweep(three), kPiValue, 1e-12);

  // Through points spanning 270 degrees the angle is still the one between
  // the end radii, while the arc runs through its middle point.
  const GArc wide(GPoint(1, 0, 0), GPoint(-1, 0, 0), GPoint(0, -1, 0));
  EXPECT_NEAR(wide.angle, 90.0, 1e-9);
  EXPECT_NEAR(ccwSweep(wide), 1.5 * kPiValue, 1e-12);
  // Two thirds of the 1.5π sweep from (1, 0) is π, which lands at (−1, 0).
  const auto mid = toothtest::arcPoint(wide, 2.0 / 3.0);
  EXPECT_NEAR(mid.x, -1, 1e-12);
}

TEST(GArcTest, ThreePointArcsInSpaceRunThroughTheirMiddlePoint) {
  // A fixed seed keeps the random triples the same on every run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-10, 10);
  for (int i = 0; i < 50; ++i) {
    const GPoint p1(u(rng), u(rng), u(rng)), p2(u(rng), u(rng), u(rng)), p3(u(rng), u(rng), u(rng));
    const GArc a(p1, p2, p3);
    EXPECT_NEAR(dist(a.center, p1), a.radius, 1e-8);
    EXPECT_NEAR(dist(a.center, p2), a.radius, 1e-8);
    EXPECT_NEAR(dist(a.center, p3), a.radius, 1e-8);
    // p2 lies on the counter-clockwise run from p1 to p3.
    const GArc toMiddle(a.center, p1, p2, a.axis);
    // An arc from p1 that stops at p2 sweeps less than the whole arc, so p2 is reached before p3
    // when running counter-clockwise.
    EXPECT_LT(ccwSweep(toMiddle), ccwSweep(a));
  }
  // Called on a default arc, CreateThreePointArc returns the new arc by value.
  const GArc xy = GArc().CreateThreePointArc(GPoint(2, 0, 0), GPoint(0, 2, 0), GPoint(-2, 0, 0));
  expectPoint(xy.center, 0, 0, 0);
  EXPECT_NEAR(xy.radius, 2, 1e-12);
  EXPECT_NEAR(xy.angle, 180, 1e-9);
}

TEST(GArcTest, MirrorSwapsTheEndsAndKeepsTheSense) {
  const GArc a(GPoint(2, 1, 0), GPoint(3, 4, 0), GPoint(-1, 3, 0));
  const GLine axisY(GPoint(0, 0, 0), GPoint(0, 1, 0));
  // Mirror returns a new arc owned by the caller. Across the y-axis, the end (−1, 3) becomes the
  // new start (1, 3), and the start (2, 1) becomes the new end (−2, 1).
  std::unique_ptr<GArc> m(a.Mirror(axisY));
  expectPoint(m->startPoint, 1, 3, 0, 1e-9);
  expectPoint(m->endPoint, -2, 1, 0, 1e-9);
  expectPoint(m->center, -a.center.x, a.center.y, 0, 1e-9);
  EXPECT_NEAR(m->axis.z, a.axis.z, 1e-15);
  // Swapping the ends after the reflection restores the counter-clockwise sense, so the axis and
  // the sweep are unchanged.
  EXPECT_NEAR(ccwSweep(*m), ccwSweep(a), 1e-9);
}

TEST(GArcTest, MidPointLiesHalfwayAlongTheArc) {
  for (double sign : {1.0, -1.0}) {
    // With sign −1 the end is (0, −5) and the axis is −z. In either case the midpoint is at (5/√2,
    // ±5/√2), so its x is positive.
    const GArc a(GPoint(0, 0, 0), GPoint(5, 0, 0), GPoint(0, 5 * sign, 0), GVector(0, 0, sign));
    const GPoint m = a.MidPoint();
    EXPECT_NEAR(dist(m, a.center), 5, 1e-12);
    EXPECT_NEAR(dist(m, a.startPoint), dist(m, a.endPoint), 1e-9);
    EXPECT_GT(m.x, 0);
  }
  // getCircle returns a new circle, owned here, with the arc's radius.
  std::unique_ptr<GCircle> c(GArc(GPoint(1, 0, 0), GPoint(0, 1, 0), GPoint(-1, 0, 0)).getCircle());
  EXPECT_EQ(c->curveType, GCurve::CIRCLE);
  EXPECT_NEAR(c->radius, 1, 1e-12);
}

TEST(GHelixTest, AxisHeightAndTurns) {
  const GHelix h(GPoint(0, 0, 0), GPoint(0, 0, 10), GPoint(5, 0, 0), 5, 4, 0.2, false);
  const GVector axis = h.GetHelixAxis();
  // The axis is the first point minus the second, (0, 0, 0) − (0, 0, 10), which gives z = −10.
  EXPECT_EQ(axis.z, -10.0);
  EXPECT_EQ(h.GetHelixHeight(), 10.0);
  // The height of 10 over a pitch of 4 gives 2.5 turns.
  EXPECT_EQ(h.GetHelixRevolution(), 2.5);
  EXPECT_FALSE(h.hand);
  const GHelix copy(h);
  EXPECT_EQ(copy.curveType, GCurve::HELIX);
  EXPECT_EQ(copy.pitch, 4.0);
}

TEST(GMatrixTest, InverseTimesMatrixIsIdentity) {
  GMatrix a;
  // The values fill m row by row, so indices 0, 5, 10 and 15 are the diagonal. Expanding the upper
  // 3×3 block along its first row gives 2·(4·3 − 2·0) − 1·((−1)·3 − 2·0.5) = 24 + 4 = 28.
  const double vals[16] = {2, 1, 0, 3, -1, 4, 2, 0, 0.5, 0, 3, -2, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) a.m[i] = vals[i];
  GMatrix inv, prod;
  inverse(a, inv);
  multiply(prod, inv, a);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(prod.m[i], (i % 5 == 0) ? 1.0 : 0.0, 1e-12) << i;
  multiply(prod, a, inv);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(prod.m[i], (i % 5 == 0) ? 1.0 : 0.0, 1e-12) << i;
  // determinant of the upper 3x3 block (last row and column trivial)
  EXPECT_NEAR(determinant(a), 2 * (12 - 0) - 1 * (-3 - 1) + 0, 1e-12);
}

TEST(GMatrixTest, NearlySingularMatrixInvertsToIdentity) {
  GMatrix a;
  setIdentity(a);
  a.m[0] = 1e-7;  // determinant 1e-7
  GMatrix r;
  r.m[5] = 42;
  // A determinant of 1e-7 is treated as singular: the result is set to the identity, overwriting
  // the 42 placed in it.
  inverse(a, r);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(r.m[i], (i % 5 == 0) ? 1.0 : 0.0);
}

TEST(GMatrixTest, PointsTranslateVectorsDoNot) {
  GMatrix t;
  translation(t, GVector(1, 2, 3));
  GPoint p(1, 1, 1);
  EXPECT_TRUE(p.transform(t));
  expectPoint(p, 2, 3, 4);
  GVector v(1, 1, 1);
  // A vector ignores the translation part, so (1, 1, 1) is unchanged, while the point moves by (1,
  // 2, 3).
  EXPECT_TRUE(v.transform(t));
  EXPECT_EQ(v.x, 1.0);
  // A projective row that gives w = 0 sends a point to the origin.
  GMatrix flat;
  setIdentity(flat);
  flat.m[15] = 0;
  GPoint q(0, 0, 0);
  q.transform(flat);
  expectPoint(q, 0, 0, 0);
}

TEST(GMatrixTest, BasisRotationTurnsTheAxesOntoTheGivenFrame) {
  const double d = 0.46;
  const GVector u(0, std::sin(d), -std::cos(d));
  GMatrix r;
  // The x-axis stays put, y is turned onto u, and z onto x × u, which is (0, cos d, sin d).
  basisRotation(u, r, GVector(1, 0, 0));
  GUnitVector x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  x.transform(r);
  y.transform(r);
  z.transform(r);
  EXPECT_NEAR(x.x, 1, 1e-12);
  EXPECT_NEAR(y.y, u.y, 1e-12);
  EXPECT_NEAR(y.z, u.z, 1e-12);
  EXPECT_NEAR(z.y, std::cos(d), 1e-12);
  EXPECT_NEAR(z.z, std::sin(d), 1e-12);
  // Rotations keep unit vectors unit.
  GUnitVector w(0.3, -0.4, 0.866);
  const double before = w.length();
  w.transform(r);
  EXPECT_NEAR(w.length(), before, 1e-12);

  // frameTransform with the identity as source: columns b, then translation.
  GMatrix f;
  // Source frame: origin and unit axes. Target frame: origin (5, 6, 7) with axes (0, 1, 0), (−1,
  // 0, 0) and (0, 0, 1). The source point (1, 0, 0) therefore maps to (5, 6, 7) + (0, 1, 0) = (5,
  // 7, 7).
  frameTransform(f, GPoint(0, 0, 0), GVector(1, 0, 0), GVector(0, 1, 0), GVector(0, 0, 1),
                 GPoint(5, 6, 7), GVector(0, 1, 0), GVector(-1, 0, 0), GVector(0, 0, 1));
  GPoint p(1, 0, 0);
  p.transform(f);
  expectPoint(p, 5, 7, 7);
}

TEST(GPlaneTest, FramesAndProjections) {
  const GVector n(1, 2, 2);
  // The normal (1, 2, 2) has length 3 and is stored as (1/3, 2/3, 2/3), together with two in-plane
  // directions square to it and to each other.
  const GPlane plane = planeFromNormal(GPoint(1, 1, 1), n);
  EXPECT_NEAR(plane.normal.length(), 1, 1e-15);
  EXPECT_NEAR(plane.xDir.Dot(plane.normal), 0, 1e-12);
  EXPECT_NEAR(plane.yDir.Dot(plane.normal), 0, 1e-12);
  EXPECT_NEAR(plane.yDir.Dot(plane.xDir), 0, 1e-12);

  const GPoint p(4, -3, 9);
  const GPoint foot = projectToPlane(plane, p);
  EXPECT_NEAR(plane.normal.Dot(foot - plane.origin), 0, 1e-12);
  // Along a slanted direction of either sense the point lands on the plane,
  // on the line through p.
  for (const GVector& d : {GVector(0, 0, 1), GVector(0, 0, -1), GVector(1, -1, 3)}) {
    // The point is moved along d, in whichever sense reaches the plane, so q stays on the line
    // through p with direction d.
    const GPoint q = projectAlong(plane, p, d);
    EXPECT_NEAR(plane.normal.Dot(q - plane.origin), 0, 1e-9);
    EXPECT_NEAR((q - p).Cross(d).length(), 0, 1e-9);
  }
  // The result is a new line, owned here, with both ends moved along +z onto the plane.
  std::unique_ptr<GLine> l(projectLineToPlane(GLine(p, GPoint(0, 0, 10)), plane, GVector(0, 0, 1)));
  EXPECT_NEAR(plane.normal.Dot(l->startPoint - plane.origin), 0, 1e-9);
  EXPECT_NEAR(plane.normal.Dot(l->endPoint - plane.origin), 0, 1e-9);

  GPlane moved = kPlaneXY;
  GMatrix t;
  translation(t, GVector(0, 0, 5));
  // The origin moves by the translation, while the normal, being a direction, stays +z.
  transformPlane(moved, t);
  EXPECT_EQ(moved.origin.z, 5.0);
  EXPECT_NEAR(moved.normal.z, 1, 1e-15);
  GPlane axes;
  // The second vector, (1, 1, 0), is made square to the third, (1, 0, 0), which gives yDir (0, 1,
  // 0); the normal is (1, 0, 0) × (0, 1, 0) = +z.
  EXPECT_TRUE(planeFromAxes(GPoint(0, 0, 0), GVector(1, 1, 0), GVector(1, 0, 0), axes));
  EXPECT_NEAR(axes.yDir.y, 1, 1e-15);
  EXPECT_NEAR(axes.normal.z, 1, 1e-15);
}

TEST(IntersectionTest, CircleIntersectionsLieOnBothCircles) {
  struct Case {
    double x1, y1, r1, x2, y2, r2;
  } cases[] = {
      {0, 0, 5, 6, 0, 4}, {0, 0, 10, 3, 4, 7}, {1, 1, 3, -2, 2, 5}, {0, 0, 2, 0, 9, 8},
      {0, 0, 20, 1, 0, 20.5},  // large circle around the small one's centre
  };
  for (const Case& c : cases) {
    std::vector<GPoint> out;
    const GCircle a = circleXY(c.x1, c.y1, c.r1), b = circleXY(c.x2, c.y2, c.r2);
    // Every case here crosses at two distinct points.
    ASSERT_TRUE(intersectCircles(a, out, b));
    ASSERT_EQ(out.size(), 2u);
    for (const GPoint& p : out) {
      EXPECT_NEAR(dist(p, a.center), c.r1, 1e-9);
      EXPECT_NEAR(dist(p, b.center), c.r2, 1e-9);
    }
  }
}

TEST(IntersectionTest, CircleIntersectionDegenerateCases) {
  std::vector<GPoint> out;
  // Centres only 1e-7 apart, circles lying apart, and one circle inside the other all give false
  // and add no points.
  EXPECT_FALSE(intersectCircles(circleXY(0, 0, 1), out, circleXY(1e-7, 0, 1)));
  EXPECT_FALSE(intersectCircles(circleXY(0, 0, 1), out, circleXY(5, 0, 1)));   // apart
  EXPECT_FALSE(intersectCircles(circleXY(0, 0, 10), out, circleXY(1, 0, 2)));  // inside
  EXPECT_TRUE(out.empty());
  // Touching circles give the touching point twice.
  ASSERT_TRUE(intersectCircles(circleXY(0, 0, 2), out, circleXY(5, 0, 3)));
  ASSERT_EQ(out.size(), 2u);
  expectPoint(out[0], 2, 0, 0, 1e-12);
  expectPoint(out[1], 2, 0, 0, 1e-12);
}

TEST(IntersectionTest, LineCircleIntersectionsLieOnBoth) {
  const GCircle c = circleXY(1, 2, 3);
  const GLine lines[] = {GLine(GPoint(-5, 0, 0), GPoint(5, 1, 0)), GLine(GPoint(1, 2, 0), GVector(1, 1, 0)),
                         GLine(GPoint(1.5, -9, 0), GPoint(1.5, 9, 0))};
  for (const GLine& l : lines) {
    std::vector<GPoint> out;
    ASSERT_TRUE(intersectLineCircle(l, out, c));
    for (const GPoint& p : out) {
      EXPECT_NEAR(dist(p, c.center), 3, 1e-9);
      EXPECT_NEAR(l.distToPoint(p), 0, 1e-9);
    }
  }
  std::vector<GPoint> out;
  EXPECT_FALSE(intersectLineCircle(GLine(GPoint(-5, 9, 0), GPoint(5, 9, 0)), out, c));  // misses
  // The line y = 5 touches the circle, whose centre is at y = 2 and radius is 3, yet this gives
  // false, unlike touching circles above.
  EXPECT_FALSE(intersectLineCircle(GLine(GPoint(-5, 5, 0), GPoint(5, 5, 0)), out, c));  // touches
  EXPECT_TRUE(out.empty());
}

TEST(IntersectionTest, LinesAndNearestPoints) {
  GPoint x;
  // The lines y = x and x + y = 4 meet at (2, 2).
  ASSERT_TRUE(intersectLines(GLine(GPoint(0, 0, 0), GPoint(1, 1, 0)),
                             GLine(GPoint(4, 0, 0), GPoint(3, 1, 0)), x));
  expectPoint(x, 2, 2, 0, 1e-12);
  // Skew lines: the point of the first line nearest to the second.
  ASSERT_TRUE(intersectLines(GLine(GPoint(0, 0, 0), GPoint(1, 0, 0)),
                             GLine(GPoint(3, -1, 2), GPoint(3, 1, 2)), x));
  expectPoint(x, 3, 0, 0, 1e-12);
  GPoint same(9, 9, 9);
  EXPECT_FALSE(intersectLines(GLine(GPoint(1, 1, 1), GPoint(2, 1, 1)),
                              GLine(GPoint(1, 1, 1 + 1e-7), GPoint(1, 5, 1)), same));
  expectPoint(same, 1, 1, 1);
  EXPECT_FALSE(intersectLines(GLine(GPoint(0, 0, 0), GPoint(1, 0, 0)),
                              GLine(GPoint(0, 1, 0), GPoint(2, 1, 0)), x));  // parallel

  const GLine axis(GPoint(0, 0, 0), GPoint(1, 0, 0));
  GPoint best;
  nearestPointToLine({GPoint(0, 2, 0), GPoint(5, -2, 0), GPoint(1, 3, 0)}, best, axis);
  expectPoint(best, 0, 2, 0);  // the first of two equally close points
  // (5, 1) lies at distance 1 from the x-axis and beats (0, 2) at distance 2.
  nearestPointToLine({GPoint(0, 2, 0), GPoint(5, 1, 0)}, best, axis);
  expectPoint(best, 5, 1, 0);
}
