// Cylindrical and bevel involute spline builders: involute flank points,
// pitch-circle space width, fillets, cone description and paths.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "OutlineCheck.h"
#include "modeler/geometry/toothgen/toothgen.h"

using namespace toothtest;

namespace {

constexpr double kPiValue = 3.141592653589793;

struct SplineResult {
  OwnedCurves space, cone;
  std::unique_ptr<GLine> path, coneLine;
  std::unique_ptr<GCircle> first, second;
  bool ok = false;
};

SplineResult exterCyl(double m, int z, double alpha, double kMa = 1.0, double kMi = 1.5,
                      double kF = 0.2, bool dir = true, double len = 30) {
  StructExterCylSplineData d{m, z, alpha, len, kMa, kMi, kF};
  SplineResult r;
  GLine* path = nullptr;
  GCircle* major = nullptr;
  r.ok = constructStraightExterCylinderSpline(&d, dir, &r.space.list, &path, &major);
  r.path.reset(path), r.first.reset(major);
  return r;
}

SplineResult interCyl(double m, int z, double alpha, double t = 5, double kMa = 1.0,
                      double kMi = 1.5, double kF = 0.2, bool dir = true, double len = 30) {
  StructInterCylSplineData d{m, z, alpha, len, t, kMa, kMi, kF};
  SplineResult r;
  GLine* path = nullptr;
  GCircle *outer = nullptr, *minor = nullptr;
  r.ok = constructStraightInterCylinderSpline(&d, dir, &r.space.list, &path, &outer, &minor);
  r.path.reset(path), r.first.reset(outer), r.second.reset(minor);
  return r;
}

SplineResult exterBevel(double m, int z, double alpha, double len, bool dir = true) {
  StructExterBevelSplineData d{m, z, alpha, len};
  SplineResult r;
  GLine *path = nullptr, *coneLine = nullptr;
  r.ok = constructStraightExterBevelSpline(&d, dir, &r.space.list, &path, &r.cone.list, &coneLine);
  r.path.reset(path), r.coneLine.reset(coneLine);
  return r;
}

SplineResult interBevel(double m, int z, double alpha, double len, double t, double dc,
                        bool dir = true) {
  StructInterBevelSplineData d{m, z, alpha, len, t, dc};
  SplineResult r;
  GLine *path = nullptr, *coneLine = nullptr;
  GCircle* outer = nullptr;
  r.ok = constructStraightInterBevelSpline(&d, dir, &r.space.list, &path, &outer, &r.cone.list,
                                           &coneLine);
  r.path.reset(path), r.coneLine.reset(coneLine), r.first.reset(outer);
  return r;
}

const GArc& arcAt(const OwnedCurves& c, std::size_t i) { return *dynamic_cast<GArc*>(c[i]); }
V3 unitV(V3 a) { return a * (1.0 / norm(a)); }

// The involute of the base circle rb that starts at (-rb, 0) and unwinds
// clockwise: the point of roll angle phi and its base point.
V3 involute(double rb, double phi) {
  const double a = kPiValue - phi;
  return V3{rb * std::cos(a), rb * std::sin(a), 0} + V3{-std::sin(a), std::cos(a), 0} * (rb * phi);
}
V3 basePoint(double rb, double phi) {
  return V3{rb * std::cos(kPiValue - phi), rb * std::sin(kPiValue - phi), 0};
}

// Polar angle of the involute at radius r.
double involuteAngle(double rb, double r) {
  const double phi = std::sqrt(r * r / (rb * rb) - 1);
  return kPiValue - phi + std::atan(phi);
}

// Where a circle crosses the circle of radius r about the origin, the
// crossing nearer to `near`.
V3 crossing(const GCircle& c, double r, V3 near) {
  const double d = std::hypot(c.center.x, c.center.y);
  const double along = (r * r + d * d - c.radius * c.radius) / (2 * d);
  const double across = std::sqrt(r * r - along * along);
  const V3 u = unitV(v3(c.center)), w{-u.y, u.x, 0};
  const V3 p1 = u * along + w * across, p2 = u * along - w * across;
  return norm(p1 - near) < norm(p2 - near) ? p1 : p2;
}

V3 axisOf(const GLine& chordLike) {
  return unitV((v3(chordLike.startPoint) + v3(chordLike.endPoint)) * 0.5);
}

}  // namespace

TEST(ExterCylSplineTest, ExampleSpline) {
  auto r = exterCyl(1, 20, 30);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.space.size(), 6u);
  ASSERT_NE(r.first, nullptr);
  EXPECT_NEAR(r.first->radius, 10.5, 1e-12);  // the major circle, the only circle
  EXPECT_EQ(r.first->axis.z, 1.0);
  EXPECT_EQ(dist(r.path->startPoint, GPoint(0, 0, 0)), 0.0);
  EXPECT_EQ(dist(r.path->endPoint, GPoint(0, 0, 30)), 0.0);

  const double rb = 17.3205 / 2;
  EXPECT_NEAR(20 * std::cos(kPiValue / 6), 17.3205, 5e-5);
  EXPECT_NEAR(norm(involute(rb, kPiValue / 6) - basePoint(rb, kPiValue / 6)), 4.5345, 5e-5);
  const GArc &major = arcAt(r.space, 0), &flankM = arcAt(r.space, 1), &filletM = arcAt(r.space, 2),
             &minor = arcAt(r.space, 3), &fillet = arcAt(r.space, 4), &flank = arcAt(r.space, 5);
  EXPECT_NEAR(major.radius, 10.5, 1e-12);
  EXPECT_NEAR(minor.radius, 9.25, 1e-12);
  EXPECT_NEAR(fillet.radius, 0.2, 1e-12);
  EXPECT_NEAR(filletM.radius, 0.2, 1e-12);
  // The flank passes through the involute points of 0, 30 and 60 degrees.
  for (double deg : {0.0, 30.0, 60.0}) {
    const V3 p = involute(10 * std::cos(kPiValue / 6), deg * kPiValue / 180);
    EXPECT_NEAR(norm(p - v3(flank.center)), flank.radius, 1e-9) << deg;
  }
  // The space is a chord of pi m / 2 wide on the pitch circle; its centre
  // line turns phi / 2 = asin(pi / 40) from the flank's pitch point.
  const V3 pitchPoint = crossing(flank, 10, v3(flank.startPoint));
  const V3 pitchPointM = crossing(flankM, 10, v3(flankM.endPoint));
  EXPECT_NEAR(norm(pitchPoint - pitchPointM), kPiValue / 2, 1e-9);
  const double phi = std::acos(dot(pitchPoint, pitchPointM) / 100);
  EXPECT_NEAR(phi, 0.15724, 5e-6);
  EXPECT_NEAR(phi, 2 * std::asin(kPiValue / 40), 1e-9);
}

TEST(ExterCylSplineTest, FilletsTooWideForTheRootMeetOnTheCentreLine) {
  // The 30-degree fillet-root form (minor 1.8 m, fillets 0.4 m) at 37.5
  // degrees: the root between the flanks is narrower than the fillets, whose
  // feet on the minor circle would lie beyond the centre line. The fillets
  // meet on it instead, and the outline stays one simple loop.
  const StructExterCylSplineData d{1, 20, 37.5, 10, 1.0, 1.8, 0.4};
  GLine* path = nullptr;
  GCircle* major = nullptr;
  OwnedCurves space;
  ASSERT_TRUE(constructStraightExterCylinderSpline(&d, true, &space.list, &path, &major));
  std::unique_ptr<GLine> ownedPath(path);
  std::unique_ptr<GCircle> ownedMajor(major);
  const auto& s = space.list;
  ASSERT_EQ(s.size(), 5u);
  EXPECT_TRUE(isClosedLoop(s));
  EXPECT_TRUE(isSimpleLoop(s, {0, 0, 1}));
  const GArc &majorArc = arcAt(space, 0), &filletM = arcAt(space, 2), &fillet = arcAt(space, 3);
  const V3 axis = unitV((v3(majorArc.startPoint) + v3(majorArc.endPoint)) * 0.5);
  EXPECT_TRUE(isMirrorSymmetric(s, {0, 0, 0}, axis));
  const V3 meet = v3(fillet.startPoint);
  EXPECT_NEAR(norm(meet - v3(filletM.endPoint)), 0, 1e-9);
  EXPECT_NEAR(norm(cross(unitV(meet), axis)), 0, 1e-9);
  // Between the minor circle and the fillets' centres.
  EXPECT_GT(norm(meet), 9.1);
  EXPECT_LT(norm(meet), 9.5);
  for (const GArc* f : {&fillet, &filletM}) EXPECT_NEAR(f->radius, 0.4, 1e-12);
}

TEST(ExterCylSplineTest, OutlineIsClosedSymmetricFilletedAndNearTheInvolute) {
  struct Case {
    double m;
    int z;
    double alpha;
  } cases[] = {{1, 20, 30}, {2, 12, 30}, {0.5, 40, 37.5}, {3, 24, 45}, {1.25, 30, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "m " << c.m << " z " << c.z << " alpha " << c.alpha);
    auto r = exterCyl(c.m, c.z, c.alpha);
    ASSERT_TRUE(r.ok);
    const auto& s = r.space.list;
    EXPECT_TRUE(isClosedLoop(s));
    EXPECT_TRUE(isSimpleLoop(s, {0, 0, 1}));
    const GArc &major = arcAt(r.space, 0), &flankM = arcAt(r.space, 1),
               &filletM = arcAt(r.space, 2), &minor = arcAt(r.space, 3),
               &fillet = arcAt(r.space, 4), &flank = arcAt(r.space, 5);
    const V3 axis = unitV((v3(major.startPoint) + v3(major.endPoint)) * 0.5);
    EXPECT_TRUE(isMirrorSymmetric(s, {0, 0, 0}, axis));
    EXPECT_NEAR(dist(major.center, GPoint(0, 0, 0)), 0, 1e-12);
    EXPECT_NEAR(major.radius, c.m * (c.z + 1.0) / 2, 1e-12);
    EXPECT_NEAR(minor.radius, c.m * (c.z - 1.5) / 2, 1e-12);
    for (const GArc* f : {&fillet, &filletM}) {
      EXPECT_NEAR(f->radius, 0.2 * c.m, 1e-12);
      EXPECT_TRUE(touches(*f, minor));
      EXPECT_LT(ccwSweep(*f), kPiValue);
    }
    EXPECT_TRUE(touches(fillet, flank));
    EXPECT_TRUE(touches(filletM, flankM));
    for (std::size_t i = 1; i < 5; ++i) EXPECT_TRUE(smoothJoint(s[i], s[i + 1], 1e-8)) << i;
    // Space width pi m / 2 (chord) on the pitch circle.
    const double rp = c.m * c.z / 2;
    const V3 a = crossing(flank, rp, v3(flank.startPoint));
    const V3 b = crossing(flankM, rp, v3(flankM.endPoint));
    EXPECT_NEAR(norm(a - b), kPiValue * c.m / 2, 1e-9);
    // Flank points stay close to the involute of the base circle: the arc
    // through three of its points strays from it by up to about one percent
    // of the base radius between them.
    const double rb = rp * std::cos(c.alpha * kPiValue / 180);
    for (int k = 0; k <= 20; ++k) {
      const V3 p = arcPoint(flank, k / 20.0);
      const double r0 = norm(p);
      if (r0 <= rb) continue;
      const double off = std::remainder(std::atan2(p.y, p.x) - involuteAngle(rb, r0), 2 * kPiValue);
      EXPECT_LT(std::fabs(off) * r0, 0.02 * rb) << k;
    }
  }
}

TEST(ExterCylSplineTest, FortyFiveDegreeSplinesUseTheLaterInvolutePoints) {
  struct Case {
    double alpha;
    bool later;
  } cases[] = {{45.0, true}, {45.00005, true}, {44.99995, true}, {44.9999, false},
               {45.0001, false}, {30.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    auto r = exterCyl(1, 20, c.alpha);
    ASSERT_TRUE(r.ok);
    // The flank closes the outline (whose root fillets meet on the centre
    // line where the early points' flank leaves the root too narrow).
    ASSERT_GE(r.space.size(), 5u);
    const GArc& flank = arcAt(r.space, r.space.size() - 1);
    const double rb = 10 * std::cos(c.alpha * kPiValue / 180);
    const double first = c.later ? 30 : 0;
    for (double deg : {first, first + 30, first + 60}) {
      const V3 p = involute(rb, deg * kPiValue / 180);
      EXPECT_NEAR(norm(p - v3(flank.center)), flank.radius, 1e-9) << deg;
    }
  }
}

TEST(InterCylSplineTest, ExampleHub) {
  auto r = interCyl(1, 20, 30, 5);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.space.size(), 6u);
  EXPECT_NEAR(r.first->radius, 10.5 + 5, 1e-12);  // outer circle
  EXPECT_NEAR(r.second->radius, 9.25, 1e-12);     // minor circle
  EXPECT_EQ(dist(r.path->endPoint, GPoint(0, 0, 30)), 0.0);
  auto down = interCyl(1, 20, 30, 5, 1.0, 1.5, 0.2, false);
  EXPECT_EQ(dist(down.path->endPoint, GPoint(0, 0, -30)), 0.0);
}

TEST(InterCylSplineTest, OutlineIsClosedSymmetricAndFilleted) {
  struct Case {
    double m;
    int z;
    double alpha;
  } cases[] = {{1, 20, 30}, {2, 12, 30}, {0.5, 40, 37.5}, {3, 24, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "m " << c.m << " z " << c.z << " alpha " << c.alpha);
    auto r = interCyl(c.m, c.z, c.alpha, 4);
    ASSERT_TRUE(r.ok);
    const auto& s = r.space.list;
    EXPECT_TRUE(isClosedLoop(s));
    EXPECT_TRUE(isSimpleLoop(s, {0, 0, 1}));
    const GArc &major = arcAt(r.space, 0), &filletG = arcAt(r.space, 1),
               &flankV = arcAt(r.space, 2), &minor = arcAt(r.space, 3),
               &flankVm = arcAt(r.space, 4), &filletC = arcAt(r.space, 5);
    const V3 axis = unitV((v3(minor.startPoint) + v3(minor.endPoint)) * 0.5);
    EXPECT_TRUE(isMirrorSymmetric(s, {0, 0, 0}, axis));
    EXPECT_NEAR(major.radius, c.m * (c.z + 1.0) / 2, 1e-12);
    EXPECT_NEAR(minor.radius, c.m * (c.z - 1.5) / 2, 1e-12);
    for (const GArc* f : {&filletG, &filletC}) {
      EXPECT_TRUE(touches(*f, major));
      EXPECT_NEAR(norm(v3(f->center)) + f->radius, major.radius, 1e-9);  // from inside
      EXPECT_LT(ccwSweep(*f), kPiValue);
    }
    EXPECT_TRUE(touches(filletG, flankV));
    EXPECT_TRUE(touches(filletC, flankVm));
    EXPECT_TRUE(smoothJoint(s[0], s[1], 1e-8));
    EXPECT_TRUE(smoothJoint(s[1], s[2], 1e-8));
    EXPECT_TRUE(smoothJoint(s[4], s[5], 1e-8));
    EXPECT_TRUE(smoothJoint(s[5], s[0], 1e-8));
    // The hub's flank ends on the same involute points as the shaft's, bent
    // the other way, and leaves a chord of pi m / 2 on the pitch circle.
    const double rb = c.m * c.z / 2 * std::cos(c.alpha * kPiValue / 180);
    const bool later = std::fabs(c.alpha - 45) < 1e-9;
    const V3 e1 = involute(rb, later ? kPiValue / 6 : 0);
    const V3 e2 = involute(rb, later ? kPiValue / 2 : kPiValue / 3);
    EXPECT_NEAR(norm(e1 - v3(flankV.center)), flankV.radius, 1e-9);
    EXPECT_NEAR(norm(e2 - v3(flankV.center)), flankV.radius, 1e-9);
    const double rp = c.m * c.z / 2;
    const V3 a = crossing(flankV, rp, v3(flankV.endPoint));
    const V3 b = crossing(flankVm, rp, v3(flankVm.startPoint));
    EXPECT_NEAR(norm(a - b), kPiValue * c.m / 2, 1e-9);
  }
}

TEST(CylSplineTest, FailedIntersectionHandsOutTheCirclesOnly) {
  // A major diameter inside the base circle: the hub's flank never reaches it.
  auto r = interCyl(1, 20, 30, 5, -8.0);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.space.size(), 0u);
  EXPECT_EQ(r.path, nullptr);
  ASSERT_NE(r.first, nullptr);
  EXPECT_NEAR(r.first->radius, 6 + 5, 1e-12);
  ASSERT_NE(r.second, nullptr);
}

TEST(CylSplineTest, UnusableDesignValuesGiveFalseAndHandOutNothing) {
  struct Case {
    const char* what;
    double m;
    int z;
    double alpha, kMi, kF;
  } cases[] = {{"zero module", 0, 20, 30, 1.5, 0.2},  {"no teeth", 1, 0, 30, 1.5, 0.2},
               {"alpha 0", 1, 20, 0, 1.5, 0.2},       {"alpha 90", 1, 20, 90, 1.5, 0.2},
               {"no minor circle", 1, 1, 30, 1.5, 0.2}, {"no fillet", 1, 20, 30, 1.5, 0},
               {"NaN alpha", 1, 20, NAN, 1.5, 0.2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto e = exterCyl(c.m, c.z, c.alpha, 1.0, c.kMi, c.kF);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.space.size(), 0u);
    EXPECT_EQ(e.first, nullptr);
    EXPECT_EQ(e.path, nullptr);
    auto i = interCyl(c.m, c.z, c.alpha, 5, 1.0, c.kMi, c.kF);
    EXPECT_FALSE(i.ok);
    EXPECT_EQ(i.space.size(), 0u);
    EXPECT_EQ(i.first, nullptr);
    EXPECT_EQ(i.second, nullptr);
  }
  EXPECT_FALSE(exterCyl(1, 20, 30, 1.0, 1.5, 0.2, true, 0).ok);  // zero length
  EXPECT_FALSE(interCyl(1, 20, 30, -1).ok);                      // negative wall
}

TEST(CylSplineTest, NoDesignValuesGiveNonFiniteGeometry) {
  for (int z = 1; z <= 60; z += 3) {
    for (double alpha : {10.0, 30.0, 45.0, 60.0, 85.0}) {
      for (double kF : {0.05, 0.2, 2.0}) {
        SCOPED_TRACE(::testing::Message() << "z " << z << " alpha " << alpha << " kF " << kF);
        auto e = exterCyl(1, z, alpha, 1.0, 0.9, kF);
        ASSERT_TRUE(allFinite(e.space.list));
        EXPECT_EQ(e.ok, e.path != nullptr);
        auto i = interCyl(1, z, alpha, 3, 1.0, 0.9, kF);
        ASSERT_TRUE(allFinite(i.space.list));
        EXPECT_EQ(i.ok, i.path != nullptr);
      }
    }
  }
}

TEST(BevelSplineTest, ExampleExternalSpline) {
  auto r = exterBevel(2, 20, 30, 30);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.cone.size(), 2u);
  const auto* c1 = dynamic_cast<GCircle*>(r.cone[0]);
  const auto* c2 = dynamic_cast<GCircle*>(r.cone[1]);
  ASSERT_TRUE(c1 && c2);
  EXPECT_NEAR(c1->radius, 20.8, 1e-12);
  EXPECT_NEAR(c2->radius, 21.8, 1e-12);
  EXPECT_EQ(c1->center.z, 0.0);
  EXPECT_EQ(c2->center.z, 30.0);
  EXPECT_NEAR((c2->radius - c1->radius) * 2 / 30, 1.0 / 15, 1e-15);
  ASSERT_NE(r.coneLine, nullptr);
  EXPECT_NEAR(dist(r.coneLine->startPoint, GPoint(0, 20.8, 0)), 0, 1e-12);
  EXPECT_NEAR(dist(r.coneLine->endPoint, GPoint(0, 21.8, 30)), 0, 1e-12);
  EXPECT_TRUE(c1->isPointOnCircle(r.coneLine->startPoint));
  EXPECT_TRUE(c2->isPointOnCircle(r.coneLine->endPoint));

  ASSERT_EQ(r.space.size(), 6u);
  const auto& s = r.space.list;
  // Closed, but not a simple loop: far outside the major circle the flank
  // arcs bulge just past the closing line P90-P90'.
  EXPECT_TRUE(isClosedLoop(s));
  const auto* top = dynamic_cast<GLine*>(s[0]);
  ASSERT_NE(top, nullptr);
  const V3 axis = axisOf(*top);
  EXPECT_TRUE(isMirrorSymmetric(s, {0, 0, 0}, axis));
  const GArc &flankM = arcAt(r.space, 1), &filletR = arcAt(r.space, 2),
             &minor = arcAt(r.space, 3), &filletM = arcAt(r.space, 4),
             &flank = arcAt(r.space, 5);
  EXPECT_NEAR(minor.radius, 18.8, 1e-12);
  EXPECT_NEAR(filletR.radius, 0.5, 1e-12);
  EXPECT_TRUE(touches(filletR, minor));
  EXPECT_TRUE(touches(filletM, minor));
  EXPECT_TRUE(touches(filletR, flankM));
  EXPECT_TRUE(touches(filletM, flank));
  // The flank runs through the involute points of 30, 60 and 90 degrees and
  // ends at the last.
  const double rb = 20 * std::cos(kPiValue / 6);
  for (double deg : {30.0, 60.0, 90.0}) {
    EXPECT_NEAR(norm(involute(rb, deg * kPiValue / 180) - v3(flank.center)), flank.radius, 1e-9);
  }
  EXPECT_NEAR(norm(v3(flank.startPoint) - involute(rb, kPiValue / 2)), 0, 1e-9);
  // The space leaves a chord of pi m / 2 on the pitch circle.
  const V3 a = crossing(flank, 20, v3(filletM.center));
  const V3 b = crossing(flankM, 20, v3(filletR.center));
  EXPECT_NEAR(norm(a - b), kPiValue, 1e-9);
  // The path leans out by L / 30 along (-cos psi, sin psi), psi from the
  // symmetry point's height on the pitch circle.
  const double psi = std::asin(std::fabs(axis.y));
  ASSERT_NE(r.path, nullptr);
  EXPECT_NEAR(r.path->endPoint.x, -std::cos(psi), 1e-9);
  EXPECT_NEAR(r.path->endPoint.y, std::sin(psi), 1e-9);
  EXPECT_EQ(r.path->endPoint.z, 30.0);

  auto down = exterBevel(2, 20, 30, 30, false);
  ASSERT_TRUE(down.ok);
  EXPECT_EQ(dynamic_cast<GCircle*>(down.cone[1])->center.z, -30.0);
  EXPECT_EQ(down.coneLine->endPoint.z, -30.0);
  EXPECT_EQ(down.path->endPoint.z, -30.0);
}

TEST(BevelSplineTest, ExampleInternalSpline) {
  auto r = interBevel(2, 20, 30, 30, 6, 38);
  ASSERT_TRUE(r.ok);
  ASSERT_NE(r.first, nullptr);
  EXPECT_NEAR(r.first->radius, 27.2, 1e-12);
  ASSERT_EQ(r.cone.size(), 2u);
  EXPECT_NEAR(dynamic_cast<GCircle*>(r.cone[0])->radius, 19, 1e-12);
  EXPECT_NEAR(dynamic_cast<GCircle*>(r.cone[1])->radius, 20, 1e-12);
  EXPECT_NEAR(dist(r.coneLine->endPoint, GPoint(0, 20, 30)), 0, 1e-12);
  ASSERT_NE(r.path, nullptr);
  EXPECT_NEAR(r.path->endPoint.x, -0.8660, 5e-5);
  EXPECT_NEAR(r.path->endPoint.y, 0.5, 1e-12);
  EXPECT_EQ(r.path->endPoint.z, 30.0);

  // The hub's flanks, bent against the involute, close in towards the major
  // circle. At 30 degrees they meet inside it: the space is pointed, the
  // line between the 30-degree points and the two flanks up to where they
  // cross the symmetry line (an outline on to the major circle would cross
  // itself). At 37.5 and 45 degrees they reach the major circle apart: its
  // arc and two root fillets close the space.
  struct Case {
    double alpha;
    bool pointed;
  };
  for (const Case& c : {Case{30, true}, Case{37.5, false}, Case{45, false}}) {
    SCOPED_TRACE(::testing::Message() << "alpha " << c.alpha);
    auto hub = interBevel(2, 20, c.alpha, 30, 6, 38);
    ASSERT_TRUE(hub.ok);
    const auto& s = hub.space.list;
    ASSERT_EQ(s.size(), c.pointed ? 3u : 6u);
    EXPECT_TRUE(isClosedLoop(s));
    EXPECT_TRUE(isSimpleLoop(s, {0, 0, 1}));
    const auto* bottom = dynamic_cast<GLine*>(s[c.pointed ? 1 : 3]);
    ASSERT_NE(bottom, nullptr);
    EXPECT_TRUE(isMirrorSymmetric(s, {0, 0, 0}, axisOf(*bottom)));
    // The minor side is the line between the 30-degree involute points; the
    // flank is the arc through them and the 90-degree point.
    const double rb = 20 * std::cos(c.alpha * kPiValue / 180);
    const V3 p30 = involute(rb, kPiValue / 6);
    EXPECT_NEAR(norm(v3(bottom->endPoint) - p30), 0, 1e-9);
    const GArc& flankV = arcAt(hub.space, c.pointed ? 2 : 4);
    const GArc& flankVm = arcAt(hub.space, c.pointed ? 0 : 2);
    EXPECT_NEAR(norm(involute(rb, kPiValue / 2) - v3(flankV.center)), flankV.radius, 1e-9);
    if (c.pointed) {
      // The flanks meet on the symmetry line between the pitch and the major
      // circle.
      const V3 tip = v3(flankV.startPoint);
      EXPECT_NEAR(norm(tip - v3(flankVm.endPoint)), 0, 1e-9);
      EXPECT_NEAR(norm(cross(unitV(tip), axisOf(*bottom))), 0, 1e-9);
      EXPECT_GT(norm(tip), 20.0);
      EXPECT_LT(norm(tip), 21.2);
      continue;
    }
    const GArc &major = arcAt(hub.space, 0), &filletI = arcAt(hub.space, 1), &filletH = arcAt(hub.space, 5);
    EXPECT_NEAR(major.radius, 21.2, 1e-12);
    EXPECT_LT(ccwSweep(major), kPiValue);
    for (const GArc* f : {&filletI, &filletH}) {
      EXPECT_NEAR(f->radius, 0.5, 1e-12);
      EXPECT_NEAR(norm(v3(f->center)) + f->radius, 21.2, 1e-9);
    }
    EXPECT_TRUE(touches(filletH, flankV));
    EXPECT_TRUE(touches(filletI, flankVm));
  }

  auto down = interBevel(2, 20, 30, 30, 6, 38, false);
  EXPECT_NEAR(dist(down.path->endPoint, GPoint(-std::cos(kPiValue / 6), 0.5, -30)), 0, 1e-12);
}

TEST(BevelSplineTest, InternalSpaceWhoseRootFilletsMeetEndsInThem) {
  // With more teeth the hub's space narrows at the major circle until its
  // two root fillets meet on the symmetry line: at 37.5 degrees and module 1
  // the major circle's arc between them is 0.009 mm at 50 teeth and gone
  // from 60, where it once ran the long way round the circle (192 mm) and
  // the swept space was no valid solid. Past that the fillets end where
  // they meet, and the outline stays one simple loop.
  for (int z : {50, 60, 80, 160}) {
    SCOPED_TRACE(::testing::Message() << z << " teeth");
    auto hub = interBevel(1, z, 37.5, 12, 5, z - 1);
    ASSERT_TRUE(hub.ok);
    const auto& s = hub.space.list;
    EXPECT_TRUE(isClosedLoop(s));
    EXPECT_TRUE(isSimpleLoop(s, {0, 0, 1}));
    for (const GCurve* c : s)
      if (const auto* arc = dynamic_cast<const GArc*>(c)) EXPECT_LT(ccwSweep(*arc), kPiValue) << "an arc the long way round";
  }
}

TEST(BevelSplineTest, UnusableDesignValuesGiveFalseAndHandOutNothing) {
  struct Case {
    const char* what;
    double m;
    int z;
    double alpha, len, dc;
  } cases[] = {{"zero module", 0, 20, 30, 30, 38}, {"one tooth", 2, 1, 30, 30, 38},
               {"alpha 90", 2, 20, 90, 30, 38},    {"zero length", 2, 20, 30, 0, 38},
               {"zero cone", 2, 20, 30, 30, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto e = exterBevel(c.m, c.z, c.alpha, c.len);
    if (c.dc > 0) {
      EXPECT_FALSE(e.ok);
      EXPECT_EQ(e.space.size() + e.cone.size(), 0u);
      EXPECT_EQ(e.coneLine, nullptr);
      EXPECT_EQ(e.path, nullptr);
    }
    auto i = interBevel(c.m, c.z, c.alpha, c.len, 6, c.dc);
    if (c.z > 1) {
      EXPECT_FALSE(i.ok);
      EXPECT_EQ(i.space.size() + i.cone.size(), 0u);
      EXPECT_EQ(i.first, nullptr);
      EXPECT_EQ(i.coneLine, nullptr);
    }
  }
}

TEST(BevelSplineTest, NoDesignValuesGiveNonFiniteGeometry) {
  for (int z = 2; z <= 60; z += 2) {
    for (double alpha : {10.0, 30.0, 45.0, 70.0}) {
      SCOPED_TRACE(::testing::Message() << "z " << z << " alpha " << alpha);
      auto e = exterBevel(1.5, z, alpha, 20);
      ASSERT_TRUE(allFinite(e.space.list) && allFinite(e.cone.list));
      EXPECT_EQ(e.ok, e.path != nullptr);
      auto i = interBevel(1.5, z, alpha, 20, 4, 1.5 * z);
      ASSERT_TRUE(allFinite(i.space.list) && allFinite(i.cone.list));
      EXPECT_EQ(i.ok, i.path != nullptr);
    }
  }
}
