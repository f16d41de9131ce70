// NURBS pieces of the helix library, checked with an independent evaluator.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "modeler/geometry/coilcurve/CoilCurve.h"
#include "modeler/geometry/coilcurve/tests/curve_check.h"

using namespace coiltest;

namespace {

void expectPoint(const GCPoint& p, double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

// Height law of a piece: z0 + p0·u + Δp/2·u².
double heightAt(double z0, double p0, double dp, double u) { return z0 + p0 * u + dp / 2 * u * u; }

}  // namespace

TEST(NurbsHelixTurn, NinePointsOnASquare) {
  double endPitch = 0;
  GCPoint endPoint;
  std::unique_ptr<GCNurbCurve> turn(GCNurbCurve::CreateVariablePitchHelixAsNurbs1(
      GCPoint(10, 0, 0), GCPoint(0, 0, 0), 10, 4, 0, endPitch, endPoint));
  ASSERT_TRUE(turn);
  const double expected[9][3] = {{10, 0, 0},     {10, 10, 0.5},  {0, 10, 1},
                                 {-10, 10, 1.5}, {-10, 0, 2},    {-10, -10, 2.5},
                                 {0, -10, 3},    {10, -10, 3.5}, {10, 0, 4}};
  ASSERT_EQ(turn->controlPoints.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    expectPoint(turn->controlPoints[i], expected[i][0], expected[i][1], expected[i][2]);
  }
  EXPECT_EQ(turn->Order(), 3);
  EXPECT_TRUE(turn->Rational());
  EXPECT_EQ(turn->Knots(), (std::vector<double>{0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1}));
  const double h = std::sqrt(2.0) / 2;
  EXPECT_EQ(turn->WW(), (std::vector<double>{1, h, 1, h, 1, h, 1, h, 1}));
  EXPECT_EQ(endPitch, 4);
  expectPoint(endPoint, 10, 0, 4);
}

TEST(NurbsHelixTurn, PitchChangeRaisesTheEnd) {
  double endPitch = 0;
  GCPoint endPoint;
  std::unique_ptr<GCNurbCurve> turn(GCNurbCurve::CreateVariablePitchHelixAsNurbs1(
      GCPoint(10, 0, 0), GCPoint(0, 0, 0), 10, 4, 2, endPitch, endPoint));
  ASSERT_TRUE(turn);
  expectPoint(turn->controlPoints[8], 10, 0, 5);
  EXPECT_EQ(endPitch, 6);
  // The quarter points carry the height law, the corners the eighth turns.
  for (int c = 0; c <= 8; ++c)
    EXPECT_NEAR(turn->controlPoints[c].z, heightAt(0, 4, 2, c / 8.0), 1e-12) << c;
}

TEST(NurbsHelixTurn, EvaluatedPointsLieOnTheCylinder) {
  // An off-origin centre whose height differs from the start's: only its x and
  // y matter.
  const GCPoint center(3, -2, 100);
  const double R = 7, z0 = 5;
  for (double dp : {0.0, 1.5}) {
    SCOPED_TRACE(dp);
    const GCPoint start(center.x + R * std::cos(0.3), center.y + R * std::sin(0.3), z0);
    double endPitch = 0;
    GCPoint endPoint;
    std::unique_ptr<GCNurbCurve> turn(GCNurbCurve::CreateVariablePitchHelixAsNurbs1(
        start, center, R, 2.5, dp, endPitch, endPoint));
    ASSERT_TRUE(turn);
    double lastAngle = 0.3;
    double lastZ = z0;
    for (int i = 0; i <= 400; ++i) {
      const double u = i / 400.0;
      const P3 p = evalNurbs(*turn, u);
      EXPECT_NEAR(std::hypot(p.x - center.x, p.y - center.y), R, 1e-9) << u;
      // Monotonic: it winds forwards and rises.
      double a = std::atan2(p.y - center.y, p.x - center.x);
      while (a < lastAngle - 1e-12) a += 2 * kPi;
      EXPECT_GE(a, lastAngle - 1e-12);
      EXPECT_GE(p.z, lastZ - 1e-12);
      lastAngle = a;
      lastZ = p.z;
    }
    EXPECT_NEAR(lastAngle, 0.3 + 2 * kPi, 1e-9);
    // The quarter knots interpolate the height law.
    for (int q = 0; q <= 4; ++q)
      EXPECT_NEAR(evalNurbs(*turn, q / 4.0).z, heightAt(z0, 2.5, dp, q / 4.0), 1e-12) << q;
    EXPECT_NEAR(endPoint.z, z0 + 2.5 + dp / 2, 1e-12);
    EXPECT_NEAR(endPitch, 2.5 + dp, 1e-12);
  }
}

TEST(NurbsHelixPart, QuarterTurn) {
  double endPitch = 0;
  GCPoint endPoint;
  std::unique_ptr<GCNurbCurve> piece(GCNurbCurve::CreateVariablePitchHelixAsNurbs2(
      GCPoint(10, 0, 0), GCPoint(0, 0, 0), kPi / 2, 4, 0, endPitch, endPoint));
  ASSERT_TRUE(piece);
  ASSERT_EQ(piece->controlPoints.size(), 3u);
  expectPoint(piece->controlPoints[0], 10, 0, 0);
  expectPoint(piece->controlPoints[1], 10, 10, 0.5);
  expectPoint(piece->controlPoints[2], 0, 10, 1);
  EXPECT_NEAR(piece->weights[1], std::sqrt(2.0) / 2, 1e-12);
  EXPECT_EQ(piece->Knots(), (std::vector<double>{0, 0, 0, 1, 1, 1}));
  expectPoint(endPoint, 0, 10, 1);
  EXPECT_EQ(endPitch, 4);

  // A negative angle turns the other way and goes down.
  std::unique_ptr<GCNurbCurve> back(GCNurbCurve::CreateVariablePitchHelixAsNurbs2(
      GCPoint(10, 0, 0), GCPoint(0, 0, 0), -kPi / 2, 4, 0, endPitch, endPoint));
  ASSERT_TRUE(back);
  expectPoint(endPoint, 0, -10, -1);
  expectPoint(back->controlPoints[1], 10, -10, -0.5);
}

TEST(NurbsHelixPart, ArcsOfManyAnglesAreExactCircles) {
  const GCPoint center(-1, 4, 0);
  const double R = 2.5;
  const GCPoint start(center.x + R, center.y, 3);
  for (double theta : {0.05, 0.7, kPi / 2, 1.9, 2.6, -0.3, -1.2, -2.9}) {
    SCOPED_TRACE(theta);
    double endPitch = 0;
    GCPoint endPoint;
    std::unique_ptr<GCNurbCurve> piece(GCNurbCurve::CreateVariablePitchHelixAsNurbs2(
        start, center, theta, 3, 1, endPitch, endPoint));
    ASSERT_TRUE(piece);
    EXPECT_NEAR(piece->weights[1], std::cos(theta / 2), 1e-12);
    for (int i = 0; i <= 50; ++i) {
      const P3 p = evalNurbs(*piece, i / 50.0);
      EXPECT_NEAR(std::hypot(p.x - center.x, p.y - center.y), R, 1e-9);
    }
    const double f = theta / (2 * kPi);
    expectPoint(endPoint, center.x + R * std::cos(theta), center.y + R * std::sin(theta),
                heightAt(3, 3, 1, f));
    EXPECT_NEAR(endPitch, 3 + f, 1e-12);
    // The middle of the arc in angle sits at the middle parameter for a
    // symmetric conic.
    const P3 mid = evalNurbs(*piece, 0.5);
    EXPECT_NEAR(std::atan2(mid.y - center.y, mid.x - center.x), theta / 2, 1e-9);
  }
}

TEST(NurbsHelixPart, NoTurnOrAHalfTurnGivesNull) {
  for (double theta : {0.0, kPi, -kPi, 2 * kPi, 1e-12}) {
    double endPitch = -1;
    GCPoint endPoint(7, 7, 7);
    std::unique_ptr<GCNurbCurve> piece(GCNurbCurve::CreateVariablePitchHelixAsNurbs2(
        GCPoint(10, 0, 0), GCPoint(0, 0, 0), theta, 4, 0, endPitch, endPoint));
    EXPECT_FALSE(piece) << theta;
    EXPECT_EQ(endPitch, -1);
    expectPoint(endPoint, 7, 7, 7);
  }
  // A start on the axis has no circle to follow.
  double endPitch = 0;
  GCPoint endPoint;
  std::unique_ptr<GCNurbCurve> onAxis(GCNurbCurve::CreateVariablePitchHelixAsNurbs2(
      GCPoint(0, 0, 0), GCPoint(0, 0, 0), 1.0, 4, 0, endPitch, endPoint));
  EXPECT_FALSE(onAxis);
}

TEST(NurbsFreeCubic, CornerOfTwoLines) {
  std::unique_ptr<GCNurbCurve> cubic(GCNurbCurve::CreateInterpolatedCurve(
      GCPoint(0, 0, 0), GCPoint(10, 10, 0), GCUnitVector(1, 0, 0), GCUnitVector(0, 1, 0)));
  ASSERT_TRUE(cubic);
  ASSERT_EQ(cubic->controlPoints.size(), 4u);
  expectPoint(cubic->controlPoints[1], 10, 0, 0);
  expectPoint(cubic->controlPoints[2], 10, 0, 0);
  EXPECT_TRUE(cubic->Rational());
  EXPECT_EQ(cubic->Order(), 4);
  EXPECT_EQ(cubic->WW(), (std::vector<double>{1, 1, 1, 1}));

  // Skew lines: the inner points are the closest points of the two lines.
  std::unique_ptr<GCNurbCurve> skew(GCNurbCurve::CreateInterpolatedCurve(
      GCPoint(0, 0, 0), GCPoint(5, 5, 3), GCUnitVector(1, 0, 0), GCUnitVector(0, 1, 0)));
  ASSERT_TRUE(skew);
  expectPoint(skew->controlPoints[1], 5, 0, 0);
  expectPoint(skew->controlPoints[2], 5, 0, 3);

  // Parallel directions have no corner.
  std::unique_ptr<GCNurbCurve> parallel(GCNurbCurve::CreateInterpolatedCurve(
      GCPoint(0, 0, 0), GCPoint(10, 10, 0), GCUnitVector(1, 0, 0), GCUnitVector(-1, 0, 0)));
  EXPECT_FALSE(parallel);
}

TEST(NurbsTransition, JoinsLoopAndHelixWithTheirDirections) {
  // A vertical loop circle of radius 5 in the plane y = 0 and a helix of
  // radius 5 and pitch 4 about the z axis starting at (5, 0, 0)... seen from
  // a loop point below it.
  const double R = 5, pitch = 4;
  const GCCircle loop(GCPoint(0, 0, 0), GCUnitVector(1, 0, 0), GCUnitVector(0, -1, 0), R);
  const double a = -1.2;  // angle of the loop point in the loop's plane
  const GCPoint loopPoint(R * std::cos(a), 0, R * std::sin(a));
  const GCPoint helixPoint(R * std::cos(0.3), R * std::sin(0.3), 0);
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse);
    std::unique_ptr<GCNurbCurve> t(GCNurbCurve::CreateInterpolatedCurveNew(
        loopPoint, helixPoint, loop, GCPoint(0, 0, 0), pitch, reverse ? 0.3 : -0.3, false,
        reverse));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Order(), 4);
    ASSERT_EQ(t->controlPoints.size(), 4u);
    const P3 loopEnd = evalNurbs(*t, reverse ? 1.0 : 0.0);
    const P3 helixEnd = evalNurbs(*t, reverse ? 0.0 : 1.0);
    EXPECT_LT(dist(loopEnd, p3(loopPoint)), 1e-12);
    EXPECT_LT(dist(helixEnd, p3(helixPoint)), 1e-12);
    // At the loop point the curve runs along the loop circle's tangent.
    const P3 loopDir = reverse ? nurbsEndDir(*t) : nurbsStartDir(*t);
    const P3 circleTangent{-std::sin(a), 0, std::cos(a)};
    EXPECT_LT(std::min(angleDeg(loopDir, circleTangent),
                       180 - angleDeg(loopDir, circleTangent)), 1e-3);
    // At the helix point, seen along the axis, it runs along the helix.
    P3 helixDir = reverse ? nurbsStartDir(*t) : nurbsEndDir(*t);
    helixDir.z = 0;
    const P3 helixTangent{-std::sin(0.3), std::cos(0.3), 0};
    EXPECT_LT(std::min(angleDeg(helixDir, helixTangent),
                       180 - angleDeg(helixDir, helixTangent)), 1e-3);
    // Inner weights are two thirds of the conic weights.
    const double innerLoop = t->weights[reverse ? 2 : 1];
    const double innerHelix = t->weights[reverse ? 1 : 2];
    EXPECT_NEAR(innerHelix, 2.0 / 3.0 * std::cos(0.15), 1e-12);
    EXPECT_GT(innerLoop, 0);
    EXPECT_LT(innerLoop, 2.0 / 3.0);
  }
}

TEST(NurbsTransition, FailsWithoutAReferenceArc) {
  const GCCircle loop(GCPoint(0, 0, 0), GCUnitVector(1, 0, 0), GCUnitVector(0, -1, 0), 5);
  std::unique_ptr<GCNurbCurve> t(GCNurbCurve::CreateInterpolatedCurveNew(
      GCPoint(0, 0, -5), GCPoint(5, 0, 0), loop, GCPoint(0, 0, 0), 4, 0.0, false, false));
  EXPECT_FALSE(t);
  // A loop point opposite the loop's reference point: no corner exists.
  std::unique_ptr<GCNurbCurve> opposite(GCNurbCurve::CreateInterpolatedCurveNew(
      GCPoint(-5, 0, 0), GCPoint(5, 0, 0), loop, GCPoint(0, 0, 0), 4, -0.3, false, false));
  EXPECT_FALSE(opposite);
}
