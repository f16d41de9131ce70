// Straight and helical bevel gear builders: blank section, placed tooth
// space and tooth trace, checked against the cone geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "OutlineCheck.h"
#include "modeler/geometry/toothgen/toothgen.h"

using namespace toothtest;

namespace {

constexpr double kPiValue = 3.141592653589793;

struct BevelResult {
  OwnedCurves blank, space;
  std::unique_ptr<GVector> axis;
  std::unique_ptr<GPoint> apex;
  std::unique_ptr<GCurve> trace;
  bool ok = false;
};

BevelResult straight(double m, int z1, int z2, double b, double bore = 20) {
  StructBevelGearData d{m, z1, z2, b, 0, bore};
  BevelResult r;
  GVector* axis = nullptr;
  GPoint* apex = nullptr;
  r.ok = constrcutStraightBevelGear(&d, &r.blank.list, &axis, &r.space.list, &apex);
  r.axis.reset(axis), r.apex.reset(apex);
  return r;
}

BevelResult helicalBevel(double m, int z1, int z2, double b, double beta, bool hand,
                         double bore = 20) {
  StructHelicalBevelGearData d{m, z1, z2, b, 0, beta, hand, bore};
  BevelResult r;
  GVector* axis = nullptr;
  GPoint* apex = nullptr;
  GCurve* trace = nullptr;
  r.ok = constructHelicalBevelGearWithAxesAtRightAngles(&d, &r.blank.list, &axis, &r.space.list,
                                                        &apex, &trace);
  r.axis.reset(axis), r.apex.reset(apex), r.trace.reset(trace);
  return r;
}

const GLine& lineAt(const OwnedCurves& c, std::size_t i) { return *dynamic_cast<GLine*>(c[i]); }
const GArc& arcAt(const OwnedCurves& c, std::size_t i) { return *dynamic_cast<GArc*>(c[i]); }

V3 unitV(V3 a) { return a * (1.0 / norm(a)); }

// Checks shared by both builders on the blank section: a closed chain in
// the plane x = 0 whose corners lie on the cone lines and the bore line.
void checkBlank(const BevelResult& r, double m, int z1, int z2, double b, double bore) {
  ASSERT_EQ(r.blank.size(), 6u);
  EXPECT_TRUE(isClosedLoop(r.blank.list));
  EXPECT_TRUE(isSimpleLoop(r.blank.list, {1, 0, 0}, 2));
  const V3 t1 = v3(lineAt(r.blank, 0).startPoint), t2 = v3(lineAt(r.blank, 0).endPoint);
  const V3 x2 = v3(lineAt(r.blank, 2).startPoint), x1 = v3(lineAt(r.blank, 2).endPoint);
  const V3 p4 = v3(lineAt(r.blank, 4).startPoint), p5 = v3(lineAt(r.blank, 4).endPoint);
  // The outer pitch point K divides T1 T2 as 2.5 m : m and lies on the pitch
  // cone, whose angle follows from the tooth counts: tan(delta) = z1 / z2.
  const V3 k = (t1 + t2 * 2.5) * (1 / 3.5);
  EXPECT_NEAR(k.y, m * z1 / 2, 1e-9);
  EXPECT_NEAR(k.y / -k.z, static_cast<double>(z1) / z2, 1e-12);
  const double r0 = norm(k);
  // T1 T2 runs along the back cone, square to the generatrix.
  EXPECT_NEAR(dot(t2 - t1, k), 0, 1e-9);
  EXPECT_NEAR(norm(t2 - t1), 3.5 * m, 1e-9);
  // X1 and X2 lie on the lines from the apex through T1 and T2, on the inner
  // end line through the pitch point at distance R - b from the apex.
  EXPECT_NEAR(norm(cross(x1, t1)), 0, 1e-9);
  EXPECT_NEAR(norm(cross(x2, t2)), 0, 1e-9);
  const V3 t3 = unitV(k) * (r0 - b);
  EXPECT_NEAR(norm(cross(x1 - t3, t2 - t1)), 0, 1e-9);
  EXPECT_NEAR(norm(cross(x2 - t3, t2 - t1)), 0, 1e-9);
  // P4 and P5 on the bore line at the heights of X1 and T1.
  EXPECT_NEAR(p4.y, bore / 2, 1e-12);
  EXPECT_NEAR(p5.y, bore / 2, 1e-12);
  EXPECT_NEAR(p4.z, x1.z, 1e-12);
  EXPECT_NEAR(p5.z, t1.z, 1e-12);
  for (GCurve* c : r.blank.list) {
    const auto* l = dynamic_cast<GLine*>(c);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->startPoint.x, 0.0);
    EXPECT_EQ(l->endPoint.x, 0.0);
  }
  ASSERT_NE(r.axis, nullptr);
  EXPECT_EQ(r.axis->z, 1.0);
  EXPECT_EQ(r.axis->length(), 1.0);
}

// Checks on the placed tooth space A, D, B, C: one closed planar loop,
// symmetric about its centre line; C on the root circle about the back-cone
// centre, D a half circle bulging out beyond the tip circle.
void checkToothSpace(const BevelResult& r, double m, int z1) {
  ASSERT_EQ(r.space.size(), 4u);
  const GArc &a = arcAt(r.space, 0), &dArc = arcAt(r.space, 1), &c = arcAt(r.space, 3);
  EXPECT_TRUE(isClosedLoop(r.space.list));
  EXPECT_TRUE(isSimpleLoop(r.space.list, v3(a.axis)));
  const V3 centre = v3(c.center);  // the back-cone centre, placed
  const V3 up = unitV(v3(dArc.center) - centre);
  EXPECT_TRUE(isMirrorSymmetric(r.space.list, centre, up));
  const double d = m * z1;
  EXPECT_NEAR(c.radius, (d - 2.5 * m) / 2, 1e-9);
  EXPECT_NEAR(norm(arcPoint(c, 0.5) - centre), (d - 2.5 * m) / 2, 1e-9);
  EXPECT_NEAR(dArc.angle, 180, 1e-6);
  EXPECT_NEAR(ccwSweep(dArc), kPiValue, 1e-9);
  const V3 top = arcPoint(dArc, 0.5);
  EXPECT_GT(dot(top - v3(dArc.center), up), 0.99 * dArc.radius);
  EXPECT_GT(norm(top - centre), d / 2 + m);
  for (const GArc* arc : {&a, &arcAt(r.space, 2)}) {
    EXPECT_LT(ccwSweep(*arc), kPiValue);
  }
}

}  // namespace

TEST(StraightBevelGearTest, ExampleGear) {
  auto r = straight(3, 20, 40, 20, 20);
  ASSERT_TRUE(r.ok);
  checkBlank(r, 3, 20, 40, 20, 20);
  const GLine& first = lineAt(r.blank, 0);
  EXPECT_NEAR(first.startPoint.y, 23.292, 5e-4);  // T1
  EXPECT_NEAR(first.startPoint.z, -63.354, 5e-4);
  EXPECT_NEAR(first.endPoint.y, 32.683, 5e-4);  // T2
  EXPECT_NEAR(first.endPoint.z, -58.658, 5e-4);
  const V3 k = (v3(first.startPoint) + v3(first.endPoint) * 2.5) * (1 / 3.5);
  EXPECT_NEAR(k.y, 30, 1e-9);
  EXPECT_NEAR(k.z, -60, 1e-9);
  EXPECT_NEAR(norm(k), 67.082, 5e-4);
  EXPECT_NEAR(std::atan2(k.y, -k.z), 0.46365, 5e-6);
  EXPECT_EQ(lineAt(r.blank, 4).startPoint.y, 10.0);  // the bore line

  checkToothSpace(r, 3, 20);
  ASSERT_NE(r.apex, nullptr);
  EXPECT_EQ(dist(*r.apex, GPoint(0, 0, 0)), 0.0);

  // Back in the drawing frame (X, generatrix, outward back cone about K) the
  // arcs are those of the local drawing.
  const double delta = std::atan(0.5);
  const V3 u{0, std::sin(delta), -std::cos(delta)}, out{0, std::cos(delta), std::sin(delta)};
  auto local = [&](const GPoint& p) {
    const V3 q = v3(p) - k;
    return V3{q.x, dot(q, u), dot(q, out)};
  };
  const GArc& a = arcAt(r.space, 0);
  const V3 rr = local(a.startPoint), y1 = local(a.endPoint), centre = local(a.center);
  EXPECT_NEAR(rr.x, 1.3738, 5e-5);
  EXPECT_NEAR(rr.y, 0, 1e-9);
  EXPECT_NEAR(rr.z, -3.7860, 5e-5);
  EXPECT_NEAR(y1.x, 5.6289, 5e-5);
  EXPECT_NEAR(y1.z, 5.5398, 5e-5);
  EXPECT_NEAR(centre.x, 15.4893, 5e-5);
  EXPECT_NEAR(centre.z, -4.5929, 5e-5);
  EXPECT_NEAR(a.radius, 14.1386, 5e-5);
  // Tr = (3.4494, 0, 2.8192) lies on the flank A, between its ends.
  const V3 tr = k + V3{3.4494, 0, 0} + out * 2.8192;
  EXPECT_NEAR(norm(tr - v3(a.center)), a.radius, 1e-4);
  // The local tip point lands on the blank's tip corner T2: the space's
  // centre line runs through it at the tip radius from the back-cone centre.
  const GArc& c = arcAt(r.space, 3);
  const V3 t2 = v3(first.endPoint);
  const V3 toT2 = t2 - v3(c.center);
  EXPECT_NEAR(norm(toT2), 30 + 3, 1e-9);
  EXPECT_NEAR(norm(cross(unitV(toT2), unitV(v3(arcAt(r.space, 1).center) - v3(c.center)))), 0, 1e-9);
}

TEST(StraightBevelGearTest, ConeAngleFollowsTheToothCounts) {
  const int pairs[][2] = {{20, 20}, {15, 45}, {40, 20}, {9, 31}};
  for (const auto& z : pairs) {
    SCOPED_TRACE(::testing::Message() << z[0] << ":" << z[1]);
    auto r = straight(2.5, z[0], z[1], 10, 8);
    ASSERT_TRUE(r.ok);
    checkBlank(r, 2.5, z[0], z[1], 10, 8);
    checkToothSpace(r, 2.5, z[0]);
  }
  auto same = straight(2, 25, 25, 10);
  const GLine& first = lineAt(same.blank, 0);
  const V3 k = (v3(first.startPoint) + v3(first.endPoint) * 2.5) * (1 / 3.5);
  EXPECT_NEAR(std::atan2(k.y, -k.z), kPiValue / 4, 1e-12);
}

TEST(HelicalBevelGearTest, TracePointTouchesTheTraceCircle) {
  for (double beta : {10.0, 35.0, 60.0}) {
    for (bool hand : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "beta " << beta << " hand " << hand);
      auto r = helicalBevel(3, 20, 40, 20, beta, hand);
      ASSERT_TRUE(r.ok);
      checkBlank(r, 3, 20, 40, 20, 20);
      checkToothSpace(r, 3, 20);
      const double cone = 30 / std::sin(kPiValue / 2 - std::atan(2.0));
      const double rho = 0.65 * cone * std::sin(beta * kPiValue / 180);
      ASSERT_NE(r.apex, nullptr);
      const V3 s1 = v3(*r.apex);
      EXPECT_NEAR(norm(s1), rho, 1e-9);
      // The trace line from S1 to Q0 = 0.65 R Vt is tangent to the circle
      // of radius rho about the apex, in the plane of X and Vt.
      const V3 vt = unitV(v3(lineAt(r.blank, 0).endPoint));
      const V3 q0 = vt * (0.65 * cone);
      EXPECT_NEAR(dot(q0 - s1, s1), 0, 1e-9);
      EXPECT_NEAR(dot(s1, cross({1, 0, 0}, vt)), 0, 1e-9);
      EXPECT_EQ(s1.x < 0, hand);

      // The tooth space stands square to the line from the apex to the point
      // where the trace meets the large-end tip circle.
      const GArc& a = arcAt(r.space, 0);
      const V3 n = unitV(v3(a.axis));
      const V3 pb = n * dot(n, v3(a.startPoint));  // the apex's foot on that plane
      const V3 t2 = v3(lineAt(r.blank, 0).endPoint);
      EXPECT_NEAR(pb.z, t2.z, 1e-9);
      EXPECT_NEAR(std::hypot(pb.x, pb.y), t2.y, 1e-9);
      const V3 centre = v3(arcAt(r.space, 3).center);
      EXPECT_NEAR(norm(cross(unitV(pb - centre), unitV(v3(arcAt(r.space, 1).center) - centre))), 0,
                  1e-9);

      // The tooth trace runs from the placed root point to S1.
      ASSERT_NE(r.trace, nullptr);
      const auto* trace = dynamic_cast<GArc*>(r.trace.get());
      ASSERT_NE(trace, nullptr);
      EXPECT_NEAR(norm(v3(trace->endPoint) - s1), 0, 1e-9);
      EXPECT_NEAR(norm(v3(trace->startPoint) - arcPoint(arcAt(r.space, 3), 0.5)), 0, 1e-9);
      EXPECT_LT(ccwSweep(*trace), kPiValue);
    }
  }
}

TEST(HelicalBevelGearTest, OtherHandMirrorsTheTracePoint) {
  auto right = helicalBevel(3, 20, 40, 20, 30, true);
  auto left = helicalBevel(3, 20, 40, 20, 30, false);
  ASSERT_TRUE(right.ok && left.ok);
  EXPECT_NEAR(right.apex->x, -left.apex->x, 1e-12);
  EXPECT_NEAR(right.apex->y, left.apex->y, 1e-12);
  EXPECT_NEAR(right.apex->z, left.apex->z, 1e-12);
  // The whole tooth space is mirrored across the YZ plane; the flanks A and B
  // trade places.
  const std::size_t image[] = {2, 1, 0, 3};
  for (std::size_t i = 0; i < 4; ++i) {
    const GArc &ra = arcAt(right.space, i), &la = arcAt(left.space, image[i]);
    EXPECT_NEAR(ra.center.x, -la.center.x, 1e-9);
    EXPECT_NEAR(ra.center.y, la.center.y, 1e-9);
    EXPECT_NEAR(ra.center.z, la.center.z, 1e-9);
    EXPECT_NEAR(ra.radius, la.radius, 1e-9);
  }
  EXPECT_NEAR(dynamic_cast<GArc*>(right.trace.get())->center.x,
              -dynamic_cast<GArc*>(left.trace.get())->center.x, 1e-9);
}

TEST(BevelBuildersTest, FaceWidthEqualToTheConeDistanceGivesFalse) {
  const double cone = 30 / std::sin(kPiValue / 2 - std::atan(40.0 / 20.0));
  auto s = straight(3, 20, 40, cone);
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.blank.size() + s.space.size(), 0u);
  EXPECT_EQ(s.axis, nullptr);
  EXPECT_EQ(s.apex, nullptr);
  auto h = helicalBevel(3, 20, 40, cone, 30, true);
  EXPECT_FALSE(h.ok);
  EXPECT_EQ(h.blank.size() + h.space.size(), 0u);
  EXPECT_EQ(h.axis, nullptr);
  EXPECT_EQ(h.trace, nullptr);
}

TEST(BevelBuildersTest, UnusableDesignValuesGiveFalseAndHandOutNothing) {
  struct Case {
    const char* what;
    double m;
    int z1, z2;
    double b, beta;
  } cases[] = {{"no teeth", 3, 0, 40, 20, 30},     {"no mating teeth", 3, 20, 0, 20, 30},
               {"zero module", 0, 20, 40, 20, 30}, {"zero face width", 3, 20, 40, 0, 30},
               {"NaN face width", 3, 20, 40, NAN, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = straight(c.m, c.z1, c.z2, c.b);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.blank.size() + s.space.size(), 0u);
    EXPECT_EQ(s.axis, nullptr);
    auto h = helicalBevel(c.m, c.z1, c.z2, c.b, c.beta, true);
    EXPECT_FALSE(h.ok);
    EXPECT_EQ(h.blank.size() + h.space.size(), 0u);
    EXPECT_EQ(h.apex, nullptr);
  }
  for (double beta : {0.0, 90.0, -10.0}) {
    auto h = helicalBevel(3, 20, 40, 20, beta, false);
    EXPECT_FALSE(h.ok);
    EXPECT_EQ(h.blank.size(), 0u);
    EXPECT_EQ(h.trace, nullptr);
  }
}

TEST(BevelBuildersTest, NoDesignValuesGiveNonFiniteGeometry) {
  for (int z1 = 1; z1 <= 60; z1 += 6) {
    for (int z2 = 1; z2 <= 60; z2 += 11) {
      for (double b : {1.0, 10.0, 40.0, 150.0}) {
        SCOPED_TRACE(::testing::Message() << z1 << ":" << z2 << " b " << b);
        auto s = straight(2, z1, z2, b);
        ASSERT_TRUE(allFinite(s.blank.list) && allFinite(s.space.list));
        if (s.ok) {
          EXPECT_EQ(s.space.size(), 4u);
        }
        auto h = helicalBevel(2, z1, z2, b, 25, true);
        ASSERT_TRUE(allFinite(h.blank.list) && allFinite(h.space.list));
        if (h.ok) {
          EXPECT_EQ(h.space.size(), 4u);
          EXPECT_NE(h.trace, nullptr);
        } else {
          EXPECT_EQ(h.space.size(), 0u);
        }
      }
    }
  }
}
