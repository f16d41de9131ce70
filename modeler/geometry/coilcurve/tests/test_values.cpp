// Value types and curve classes of the helix library.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "modeler/geometry/coilcurve/CoilCurve.h"
#include "modeler/geometry/coilcurve/tests/curve_check.h"

using namespace coiltest;

namespace {

// Each coordinate is checked within tol. GCVector and GCUnitVector values are passed here too, so
// they must be usable as a const GCPoint&.
void expectPoint(const GCPoint& p, double x, double y, double z, double tol = 1e-12) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

}  // namespace

// Traced: (1,2,3)+(1,1,1)=(2,3,4); adding (1,0,0) and subtracting (0,1,0) gives (3,2,4); doubling
// gives (6,4,8); dividing by 4 gives (1.5,1,2). A point may be added to a point as well as a
// vector.
TEST(GCValues, PointArithmeticAndDistance) {
  GCPoint p(1, 2, 3);
  p += GCVector(1, 1, 1);
  expectPoint(p, 2, 3, 4);
  p += GCPoint(1, 0, 0);
  p -= GCVector(0, 1, 0);
  p *= 2;
  expectPoint(p, 6, 4, 8);
  p /= 4;
  expectPoint(p, 1.5, 1, 2);
  expectPoint(p * 2 + GCPoint(1, 1, 1), 4, 3, 5);
  expectPoint(p / 0.5 + GCVector(0, 0, -4), 3, 2, 0);
  // The difference of two points is a GCVector (3,4,0), so both Mag and DistanceTo give 5 by the
  // 3-4-5 triangle.
  const GCVector v = GCPoint(4, 6, 3) - GCPoint(1, 2, 3);
  expectPoint(v, 3, 4, 0);
  EXPECT_DOUBLE_EQ(v.Mag(), 5);
  EXPECT_DOUBLE_EQ(GCPoint(1, 2, 3).DistanceTo(GCPoint(4, 6, 3)), 5);
  p.SetX(7);
  p.SetY(8);
  p.SetZ(9);
  expectPoint(p, 7, 8, 9);
  // One member-wise assignment serves the vector kinds too.
  GCUnitVector u;
  // (0,3,0) is normalised to (0,1,0) before the assignment copies it into u.
  u = GCUnitVector(0, 3, 0);
  expectPoint(u, 0, 1, 0);
}

TEST(GCValues, DotCrossAndZero) {
  const GCVector a(1, 2, 3), b(4, 5, 6);
  // Dot is 1·4+2·5+3·6=32; Cross is (2·6−3·5, 3·4−1·6, 1·5−2·4) = (−3,6,−3).
  EXPECT_DOUBLE_EQ(a.Dot(b), 32);
  expectPoint(a.Cross(b), -3, 6, -3);
  expectPoint(GCVector(1, 0, 0).Cross(GCVector(0, 1, 0)), 0, 0, 1);
  EXPECT_TRUE(GCVector().IsZero());
  // The zero test therefore lies between 5e-10 and 1e-9.
  EXPECT_TRUE(GCVector(5e-10, 0, 0).IsZero());
  EXPECT_FALSE(GCVector(1e-9, 0, 0).IsZero());  // exactly the tolerance is not zero
}

TEST(GCValues, UnitVectorNormalisesOrBecomesZero) {
  struct Case {
    GCVector in;
    double x, y, z;
  };
  // Any length below 1e-9 gives the zero vector rather than a direction. Longer inputs are scaled
  // to length 1, e.g. (3,0,4) has length 5 and becomes (0.6,0,0.8).
  const Case cases[] = {
      {GCVector(0, 0, 0), 0, 0, 0},
      {GCVector(5e-10, 0, 0), 0, 0, 0},
      {GCVector(3e-10, 4e-10, 0), 0, 0, 0},  // length 5e-10
      {GCVector(1e-9, 0, 0), 1, 0, 0},       // length exactly 1e-9
      {GCVector(0, -7, 0), 0, -1, 0},
      {GCVector(3, 0, 4), 0.6, 0, 0.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
    expectPoint(GCUnitVector(c.in), c.x, c.y, c.z);
    // The vector constructor and the component constructor must give the same result for every
    // case.
    expectPoint(GCUnitVector(c.in.x, c.in.y, c.in.z), c.x, c.y, c.z);
  }
  // A default unit vector is +X. The two-point form normalises end minus start: (0,3,4)/5 =
  // (0,0.6,0.8). Equal points give zero.
  expectPoint(GCUnitVector(), 1, 0, 0);
  expectPoint(GCUnitVector(GCPoint(1, 1, 1), GCPoint(1, 4, 5)), 0, 0.6, 0.8);
  expectPoint(GCUnitVector(GCPoint(2, 2, 2), GCPoint(2, 2, 2)), 0, 0, 0);
  // A copy is taken as it is, not normalised again.
  GCUnitVector odd;
  odd.x = 2;
  // odd starts as the default (1,0,0), so setting x makes (2,0,0), length 2.
  expectPoint(GCUnitVector(odd), 2, 0, 0);
}

TEST(GCCurves, KindsAndDefaults) {
  std::unique_ptr<GCCurve> curves[] = {
      std::make_unique<GCSegment>(), std::make_unique<GCArc>(),
      std::make_unique<GCNurbCurve>(), std::make_unique<CoilCurve>(),
      std::make_unique<GCCircle>(), std::make_unique<GCCurve>()};
  // Type() must match each curve's place in this array: segment 0, arc 1, NURBS 2, CoilCurve 3,
  // circle 4, and the plain base curve 5.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(curves[i]->Type(), i);

  const GCCircle circle;
  expectPoint(circle.Center(), 0, 0, 0);
  expectPoint(circle.DirX(), 1, 0, 0);
  // By default DirZ equals DirX; both are +X.
  expectPoint(circle.DirZ(), 1, 0, 0);
  const CoilCurve helix;
  expectPoint(helix.Start(), 0, 0, 0);
  expectPoint(helix.DirZ(), 1, 0, 0);
  const GCNurbCurve nurbs;
  EXPECT_EQ(nurbs.Order(), 0);
  EXPECT_EQ(nurbs.KnotNum(), 0);
  EXPECT_FALSE(nurbs.Rational());
  // An empty curve reads zeros instead of reading past its lists.
  EXPECT_EQ(nurbs.StartParam(), 0);
  EXPECT_EQ(nurbs.EndParam(), 0);
  expectPoint(nurbs.End(), 0, 0, 0);

  const GCSegment seg(GCPoint(1, 2, 3), GCPoint(4, 5, 6));
  expectPoint(seg.Start(), 1, 2, 3);
  expectPoint(seg.End(), 4, 5, 6);
}

TEST(GCCurves, CircleAndArcKeepTheirArguments) {
  // Directions are stored as given, even when not perpendicular.
  const GCCircle c(GCPoint(1, 2, 3), GCUnitVector(1, 0, 0), GCUnitVector(1, 1, 0), 2.5);
  expectPoint(c.Center(), 1, 2, 3);
  expectPoint(c.DirZ(), std::sqrt(0.5), std::sqrt(0.5), 0);
  EXPECT_EQ(c.Radius(), 2.5);
  // Points are not projected onto the circle.
  const GCArc arc(c, GCPoint(9, 9, 9), GCPoint(-1, 0, 0));
  expectPoint(arc.Start(), 9, 9, 9);
  expectPoint(arc.Circle().Center(), 1, 2, 3);
}

TEST(GCCurves, ArcTangentsFollowThePositiveSense) {
  const GCCircle c(GCPoint(0, 0, 0), GCUnitVector(1, 0, 0), GCUnitVector(0, 0, 1), 2);
  // On the radius-2 circle about +Z, the arc runs counter-clockwise from (2,0,0) to (0,2,0). Each
  // tangent has the radius as its length: (0,2,0) at the start, (−2,0,0) at the end.
  const GCArc arc(c, GCPoint(2, 0, 0), GCPoint(0, 2, 0));
  expectPoint(arc.StartTangent(), 0, 2, 0);
  expectPoint(arc.EndTangent(), -2, 0, 0);
}

TEST(GCCurves, NurbsCountsFollowTheLists) {
  const std::vector<GCPoint> pts{GCPoint(0, 0, 0), GCPoint(1, 0, 0), GCPoint(1, 1, 0),
                                 GCPoint(0, 1, 0)};
  const std::vector<double> knots{0, 0, 0, 0, 2, 2, 2, 2};
  // An empty weight list makes the curve non-rational with dimension 3; four weights make
  // dimension 4. Eight knots = four points + order 4. The clamped knots put Start and End on the
  // first and last control points.
  const GCNurbCurve plain(4, pts, {}, knots);
  EXPECT_FALSE(plain.Rational());
  EXPECT_EQ(plain.Dimension(), 3);
  EXPECT_EQ(plain.KnotNum(), 8);
  EXPECT_EQ(plain.pointNum, 4);
  EXPECT_FALSE(plain.Periodic());
  EXPECT_EQ(plain.StartParam(), 0);
  EXPECT_EQ(plain.EndParam(), 2);
  expectPoint(plain.Start(), 0, 0, 0);
  expectPoint(plain.End(), 0, 1, 0);

  const GCNurbCurve weighted(4, pts, {1, 1, 1, 1}, knots);
  EXPECT_TRUE(weighted.Rational());
  EXPECT_EQ(weighted.Dimension(), 4);
  EXPECT_EQ(weighted.WW().size(), 4u);
  EXPECT_EQ(weighted.Knots(), knots);
}

TEST(GCCurves, CopiesOwnTheirLists) {
  auto original = std::make_unique<GCNurbCurve>(
      3, std::vector<GCPoint>{GCPoint(1, 0, 0), GCPoint(1, 1, 0), GCPoint(0, 1, 0)},
      std::vector<double>{1, 0.5, 1}, std::vector<double>{0, 0, 0, 1, 1, 1});
  // Changes to copy and assigned must not reach the original, and the copies must still read
  // correctly after it is deleted.
  GCNurbCurve copy(*original);
  GCNurbCurve assigned;
  assigned = *original;
  copy.controlPoints[0].x = 42;
  assigned.weights[1] = 9;
  EXPECT_EQ(original->controlPoints[0].x, 1);
  EXPECT_EQ(original->weights[1], 0.5);
  original.reset();  // the copies stay whole without it
  EXPECT_EQ(copy.weights[1], 0.5);
  EXPECT_EQ(assigned.controlPoints[2].y, 1);
  EXPECT_EQ(assigned.KnotNum(), 6);

  // Deleting through the base pointer runs the whole destructor.
  std::unique_ptr<GCCurve> base(new GCNurbCurve(copy));
  // GCCurveNurbs is the value 2 seen in KindsAndDefaults.
  EXPECT_EQ(base->Type(), GCCurveNurbs);
}

TEST(CoilCurveHelix, TwoAndAHalfTurns) {
  // The arguments are start, centre, axis, pitch, radius and height. Turns = 10/4 = 2.5, so the
  // end is half a turn round from (10,0,0), at (−10,0,10).
  const CoilCurve h(GCPoint(10, 0, 0), GCPoint(0, 0, 0), GCUnitVector(0, 0, 1), 4, 10, 10);
  EXPECT_DOUBLE_EQ(h.Turns(), 2.5);
  expectPoint(h.End(), -10, 0, 10, 1e-9);
  expectPoint(h.DirX(), 1, 0, 0);
  expectPoint(h.DirZ(), 0, 0, 1);
  EXPECT_EQ(h.StartAngle(), 0);
  EXPECT_EQ(h.Pitch(), 4);
  EXPECT_EQ(h.Radius(), 10);
  expectPoint(h.StartTangent(), 0, 10, 4);  // z is the pitch itself
  // After half a turn the in-plane part of the tangent is reversed, but z keeps the pitch.
  expectPoint(h.EndTangent(), 0, -10, 4, 1e-9);

  // A negative height turns back by the cut fraction and goes down.
  const CoilCurve down(GCPoint(10, 0, 0), GCPoint(0, 0, 0), GCUnitVector(0, 0, 1), 4, 10, -10);
  EXPECT_DOUBLE_EQ(down.Turns(), -2.5);
  expectPoint(down.End(), -10, 0, -10, 1e-9);
  const CoilCurve quarter(GCPoint(10, 0, 5), GCPoint(0, 0, 5), GCUnitVector(0, 0, 1), 4, 10,
                          -1);
  // Turns = −1/4: a quarter turn clockwise from angle 0 reaches (0,−10), and z drops from 5 to 4.
  expectPoint(quarter.End(), 0, -10, 4, 1e-9);
}

TEST(CoilCurveHelix, EndLiesOnTheHelixForAnyHeight) {
  // Independent: the end is the start turned by 2π·height/pitch and raised.
  const double cx = 1, cy = -2, R = 3, pitch = 1.7, a0 = 0.4;
  const GCPoint c(cx, cy, 5), s(cx + R * std::cos(a0), cy + R * std::sin(a0), 5);
  for (double height : {0.1, 1.7, 2.0, 5.3, 17.0, -0.8, -4.2}) {
    SCOPED_TRACE(height);
    const CoilCurve h(s, c, GCUnitVector(0, 0, 1), pitch, R, height);
    // Height 17 with pitch 1.7 is exactly ten turns, so that case must end at angle a0.
    const double a = a0 + 2 * kPi * height / pitch;
    expectPoint(h.End(), cx + R * std::cos(a), cy + R * std::sin(a), 5 + height, 1e-9);
    EXPECT_NEAR(std::hypot(h.End().x - cx, h.End().y - cy), R, 1e-12);
  }
}

TEST(CoilCurveHelix, ZeroPitchGivesNoTurns) {
  // Zero pitch yields zero turns instead of dividing by it; the end is the start raised by the
  // height.
  const CoilCurve h(GCPoint(1, 0, 0), GCPoint(0, 0, 0), GCUnitVector(0, 0, 1), 0, 1, 3);
  EXPECT_EQ(h.Turns(), 0);
  expectPoint(h.End(), 1, 0, 3);
}

TEST(CoilCurveHelix, StartAngleCoversTheWholeCircle) {
  struct Case {
    GCPoint start;
    double angle;
  };
  // StartAngle lies in [0, 2π): (1,−1) gives 7π/4, not −π/4.
  const Case cases[] = {{GCPoint(1, 0, 0), 0},           {GCPoint(0, 1, 0), kPi / 2},
                        {GCPoint(-1, 0, 0), kPi},        {GCPoint(0, -1, 0), 3 * kPi / 2},
                        {GCPoint(1, -1, 0), 7 * kPi / 4}, {GCPoint(-1, 1, 0), 3 * kPi / 4}};
  for (const Case& c : cases) {
    const CoilCurve h(c.start, GCPoint(0, 0, 0), GCUnitVector(0, 0, 1), 1, 1, 1);
    EXPECT_NEAR(h.StartAngle(), c.angle, 1e-12) << c.start.x << "," << c.start.y;
  }
}

TEST(GCConstantsTest, Values) {
  expectPoint(GCOrigin, 0, 0, 0);
  expectPoint(GCXAxis, 1, 0, 0);
  expectPoint(GCZAxis, 0, 0, 1);
  expectPoint(GCNegYAxis, 0, -1, 0);
}
