// Gear rack and double circular-arc helical gear builders.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "OutlineCheck.h"
#include "modeler/geometry/toothgen/toothgen.h"

using namespace toothtest;

namespace {

constexpr double kPiValue = 3.141592653589793;

struct RackResult {
  OwnedCurves space, body;
  std::unique_ptr<GLine> path;
  std::unique_ptr<GVector> vec;
  bool ok = false;
};

RackResult rack(double m, double alpha, double lr, double w, double h, bool dir = true) {
  StructGearRackData d{m, alpha, lr, w, h};
  RackResult r;
  GLine* path = nullptr;
  GVector* vec = nullptr;
  r.ok = constructGearRack(&d, dir, &r.space.list, &path, &r.body.list, &vec);
  r.path.reset(path);
  r.vec.reset(vec);
  return r;
}

struct ArcGearResult {
  OwnedCurves space;
  std::unique_ptr<GHelix> path;
  std::unique_ptr<GCircle> tip, bore;
  bool ok = false;
};

ArcGearResult doubleArc(double m, int z, double beta, double kL, double kR, double aD,
                        bool dir = true, double w = 10, double bore = 20) {
  StructDoubleCircularGearData d{m, z, 20, beta, true, w, bore, kL, kR, aD};
  ArcGearResult r;
  GHelix* path = nullptr;
  GCircle *tip = nullptr, *b = nullptr;
  r.ok = constrcutDoubleCircularHelicalGear(&d, dir, &r.space.list, &path, &tip, &b);
  r.path.reset(path), r.tip.reset(tip), r.bore.reset(b);
  return r;
}

void expectXY(const GPoint& p, double x, double y, double tol) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_EQ(p.z, 0.0);
}

const GArc& arcAt(const OwnedCurves& c, std::size_t i) { return *dynamic_cast<GArc*>(c[i]); }

}  // namespace

TEST(GearRackTest, ExampleRack) {
  auto r = rack(2, 20, 100, 20, 10);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.body.size(), 4u);
  ASSERT_EQ(r.space.size(), 4u);
  // The body is the closed rectangle from (0, 0) to (-100, -10).
  EXPECT_TRUE(isClosedLoop(r.body.list));
  const auto* first = dynamic_cast<GLine*>(r.body[0]);
  ASSERT_NE(first, nullptr);
  expectXY(first->endPoint, -100, 0, 0);
  expectXY(dynamic_cast<GLine*>(r.body[2])->startPoint, -100, -10, 0);

  const auto* bottom = dynamic_cast<GArc*>(r.space[0]);
  const auto* rightFlank = dynamic_cast<GLine*>(r.space[1]);
  const auto* top = dynamic_cast<GLine*>(r.space[2]);
  const auto* leftFlank = dynamic_cast<GLine*>(r.space[3]);
  ASSERT_TRUE(bottom && rightFlank && top && leftFlank);
  const double topWidth = kPiValue + 4 * std::tan(20 * kPiValue / 180);
  EXPECT_NEAR(topWidth, 4.5975, 5e-5);
  expectXY(top->endPoint, -2.2987, 0, 5e-5);  // TL
  expectXY(top->startPoint, 2.2987, 0, 5e-5);  // TR
  expectXY(leftFlank->endPoint, -0.8429, -4, 5e-5);  // BL
  EXPECT_NEAR(dist(top->startPoint, top->endPoint), topWidth, 1e-12);
  // The bottom arc runs counter-clockwise from BL through R0 = (0, -4.5) to BR.
  EXPECT_NEAR(arcPoint(*bottom, 0.5).x, 0, 1e-12);
  EXPECT_NEAR(arcPoint(*bottom, 0.5).y, -4.5, 1e-12);
  EXPECT_LT(ccwSweep(*bottom), kPiValue);

  EXPECT_TRUE(isClosedLoop(r.space.list));
  EXPECT_TRUE(isSimpleLoop(r.space.list, {0, 0, 1}));
  EXPECT_TRUE(isMirrorSymmetric(r.space.list, {0, 0, 0}, {0, 1, 0}));

  ASSERT_NE(r.vec, nullptr);
  EXPECT_EQ(r.vec->x, -100.0);
  EXPECT_EQ(r.vec->y, 0.0);
  EXPECT_EQ(dist(r.path->startPoint, GPoint(0, 0, 0)), 0.0);
  EXPECT_EQ(dist(r.path->endPoint, GPoint(0, 0, 20)), 0.0);
  auto down = rack(2, 20, 100, 20, 10, false);
  EXPECT_EQ(dist(down.path->endPoint, GPoint(0, 0, -20)), 0.0);
}

TEST(GearRackTest, FlanksSlopeByThePressureAngleAndTheSpaceIsHalfAPitchOnThePitchLine) {
  for (double m : {0.5, 2.0, 8.0}) {
    for (double alpha : {14.5, 20.0, 25.0, 30.0}) {
      SCOPED_TRACE(::testing::Message() << "m " << m << " alpha " << alpha);
      auto r = rack(m, alpha, 50 * m, 10, 5 * m);
      ASSERT_TRUE(r.ok);
      const auto* rightFlank = dynamic_cast<GLine*>(r.space[1]);  // BR to TR
      const auto* leftFlank = dynamic_cast<GLine*>(r.space[3]);   // TL to BL
      const double ta = std::tan(alpha * kPiValue / 180);
      for (const GLine* f : {rightFlank, leftFlank}) {
        const double dx = f->endPoint.x - f->startPoint.x, dy = f->endPoint.y - f->startPoint.y;
        EXPECT_NEAR(std::fabs(dx / dy), ta, 1e-12);
        EXPECT_NEAR(std::fabs(dy), 2 * m, 1e-12);  // from the top y = 0 to y = -2m
      }
      // Crossings of the flanks with the pitch line y = -m.
      auto xAt = [](const GLine* f, double y) {
        const double t = (y - f->startPoint.y) / (f->endPoint.y - f->startPoint.y);
        return f->startPoint.x + t * (f->endPoint.x - f->startPoint.x);
      };
      EXPECT_NEAR(xAt(rightFlank, -m) - xAt(leftFlank, -m), kPiValue * m / 2, 1e-12);
      EXPECT_NEAR(xAt(rightFlank, -m) + xAt(leftFlank, -m), 0, 1e-12);
      // The bottom arc reaches 2.25 m below the top.
      EXPECT_NEAR(arcPoint(arcAt(r.space, 0), 0.5).y, -2.25 * m, 1e-12);
    }
  }
}

TEST(GearRackTest, UnusableDesignValuesGiveFalseAndHandOutNothing) {
  const double bad[][5] = {{0, 20, 100, 20, 10},   {-1, 20, 100, 20, 10},  {2, 0, 100, 20, 10},
                           {2, 90, 100, 20, 10},   {2, 20, 0, 20, 10},     {2, 20, 100, 0, 10},
                           {2, 20, 100, 20, 0},    {2, NAN, 100, 20, 10},  {2, 20, 100, INFINITY, 10}};
  for (const auto& b : bad) {
    auto r = rack(b[0], b[1], b[2], b[3], b[4]);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.space.size() + r.body.size(), 0u);
    EXPECT_EQ(r.path, nullptr);
    EXPECT_EQ(r.vec, nullptr);
  }
}

TEST(DoubleArcGearTest, ExampleGear) {
  auto g = doubleArc(2, 30, 20, 0.6438, 1.38, 24);
  ASSERT_TRUE(g.ok);
  ASSERT_EQ(g.space.size(), 8u);
  const double d = 60 / std::cos(20 * kPiValue / 180);
  EXPECT_NEAR(d, 63.8507, 5e-5);
  ASSERT_NE(g.tip, nullptr);
  EXPECT_NEAR(g.tip->radius, 33.7253, 5e-5);
  EXPECT_NEAR(g.bore->radius, 10, 1e-12);

  const GArc& addendum = arcAt(g.space, 0);
  const GArc& rootFillet = arcAt(g.space, 3);
  const GArc& closing = arcAt(g.space, 7);
  // Addendum centre on the circle of radius c = 31.9416 at theta = 0.039378 left of +Y.
  EXPECT_NEAR(dist(addendum.center, GPoint(0, 0, 0)), 31.9416, 5e-5);
  EXPECT_NEAR(std::atan2(-addendum.center.x, addendum.center.y), 0.039378, 5e-7);
  EXPECT_NEAR(addendum.radius, 2.6, 1e-12);
  expectXY(addendum.endPoint, 0.6160, 33.7197, 5e-5);  // P on the tip circle
  EXPECT_NEAR(dist(addendum.endPoint, GPoint(0, 0, 0)), g.tip->radius, 1e-9);
  // The closing arc from Pm round the outside to P.
  expectXY(closing.startPoint, 6.4082, 33.1109, 5e-5);
  expectXY(closing.center, 3.5253, 33.5406, 5e-5);
  EXPECT_NEAR(closing.radius, 2.9148, 5e-5);
  EXPECT_NEAR(ccwSweep(closing) * 180 / kPiValue, 184.95, 5e-3);
  EXPECT_NEAR(closing.angle, 360 - 184.95, 5e-3);
  EXPECT_NEAR(dist(closing.center, GPoint(0, 0, 0)), g.tip->radius, 1e-9);
  // The root fillet touches the root circle of radius 29.7253 from outside.
  EXPECT_NEAR(dist(rootFillet.center, GPoint(0, 0, 0)) - rootFillet.radius, 29.7253, 5e-5);

  ASSERT_NE(g.path, nullptr);
  const GHelix& h = *g.path;
  EXPECT_EQ(dist(h.axisEnd, GPoint(0, 0, 20)), 0.0);  // twice the face width
  EXPECT_NEAR(h.radius, d / 2, 1e-12);
  EXPECT_NEAR(h.pitch, kPiValue * d / std::tan(20 * kPiValue / 180), 1e-9);
  EXPECT_TRUE(h.hand);
  // The helix starts on the space centre line, half a pitch clockwise of +Y.
  EXPECT_NEAR(dist(h.startPoint, GPoint(0, 0, 0)), d / 2, 1e-12);
  EXPECT_NEAR(std::atan2(h.startPoint.x, h.startPoint.y), kPiValue / 30, 1e-12);
  auto down = doubleArc(2, 30, 20, 0.6438, 1.38, 24, false);
  EXPECT_EQ(dist(down.path->axisEnd, GPoint(0, 0, -20)), 0.0);
}

TEST(DoubleArcGearTest, ToothSpaceIsClosedSymmetricAndTangentWhereBuiltSo) {
  struct Case {
    double m;
    int z;
    double beta, kL, kR, aD;
  } cases[] = {{2, 30, 20, 0.6438, 1.38, 24}, {2, 30, 20, 0.6438, 1.38, 30},
               {3, 18, 12, 0.3, 1.2, 15},     {1.5, 45, 25, 0.8, 1.5, 35},
               {5, 24, 30, 0.6438, 1.38, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "m " << c.m << " z " << c.z << " kL " << c.kL);
    auto g = doubleArc(c.m, c.z, c.beta, c.kL, c.kR, c.aD);
    ASSERT_TRUE(g.ok);
    const auto& s = g.space.list;
    EXPECT_TRUE(isClosedLoop(s));
    EXPECT_TRUE(isSimpleLoop(s, {0, 0, 1}));
    const double half = kPiValue / c.z;
    EXPECT_TRUE(isMirrorSymmetric(s, {0, 0, 0}, {std::sin(half), std::cos(half), 0}));
    const GArc &addendum = arcAt(g.space, 0), &transition = arcAt(g.space, 1),
               &dedendum = arcAt(g.space, 2), &fillet = arcAt(g.space, 3);
    EXPECT_NEAR(addendum.radius, 1.3 * c.m, 1e-12);
    EXPECT_NEAR(dedendum.radius, c.kR * c.m, 1e-12);
    EXPECT_TRUE(touches(addendum, transition));
    EXPECT_TRUE(smoothJoint(s[0], s[1], 1e-8));
    EXPECT_TRUE(touches(dedendum, fillet));
    EXPECT_TRUE(smoothJoint(s[2], s[3], 1e-8));
    const double rf = (c.m * c.z / std::cos(c.beta * kPiValue / 180) - 2.2 * c.m) / 2;
    EXPECT_NEAR(dist(fillet.center, GPoint(0, 0, 0)), rf + fillet.radius, 1e-9);
    // The fillet passes its lowest point, on the root circle, half-way.
    const V3 low = arcPoint(fillet, 0.5);
    EXPECT_NEAR(std::hypot(low.x, low.y), rf, 1e-9);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_LT(ccwSweep(arcAt(g.space, i)), kPiValue) << i;
  }
}

TEST(DoubleArcGearTest, UnusableDesignValuesGiveFalseAndHandOutNothing) {
  struct Case {
    const char* what;
    double m;
    int z;
    double beta, kR;
  } cases[] = {{"helix angle 90", 2, 30, 90, 1.38}, {"helix angle 0", 2, 30, 0, 1.38},
               {"two teeth", 2, 2, 20, 1.38},       {"zero module", 0, 30, 20, 1.38},
               {"zero dedendum radius", 2, 30, 20, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto g = doubleArc(c.m, c.z, c.beta, 0.6438, c.kR, 24);
    EXPECT_FALSE(g.ok);
    EXPECT_EQ(g.space.size(), 0u);
    EXPECT_EQ(g.path, nullptr);
    EXPECT_EQ(g.tip, nullptr);
    EXPECT_EQ(g.bore, nullptr);
  }
}

TEST(DoubleArcGearTest, AnOutlineWithoutARootBelowTheContactPointIsNotHandedOut) {
  // Module 2, 14 teeth at 20 degrees, contact angle 24. The root fillet
  // touches the root circle on the space's centre line and the dedendum
  // circle from inside. Too small an offset swells it until it touches the
  // dedendum circle above the contact point (the dedendum arc would run
  // back up and the outline cross itself); too small a radius leaves the
  // dedendum circle short of the root circle on the centre line, where no
  // such fillet exists. Neither is a tooth space: the circles only.
  struct Case {
    const char* what;
    double kL, kR;
  } cases[] = {{"offset 0.2", 0.2, 1.38}, {"offset 0.3", 0.3, 1.38}, {"offset 0.398", 0.398, 1.38},
               {"radius 0.5", 0.6438, 0.5}, {"radius 1.0", 0.6438, 1.0}, {"radius 1.26", 0.6438, 1.26},
               {"radius 2 at offset 0.8", 0.8, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto g = doubleArc(2, 14, 20, c.kL, c.kR, 24);
    EXPECT_FALSE(g.ok);
    EXPECT_EQ(g.space.size(), 0u);
    EXPECT_EQ(g.path, nullptr);
    EXPECT_NE(g.tip, nullptr);
    EXPECT_NE(g.bore, nullptr);
  }
  // Just inside either bound the outline is a tooth space.
  for (const auto& [kL, kR] : {std::pair{0.401, 1.38}, std::pair{0.6438, 1.266}}) {
    SCOPED_TRACE(::testing::Message() << "kL " << kL << " kR " << kR);
    auto g = doubleArc(2, 14, 20, kL, kR, 24);
    ASSERT_TRUE(g.ok);
    EXPECT_TRUE(isSimpleLoop(g.space.list, {0, 0, 1}, 400));
  }
}

TEST(DoubleArcGearTest, TheRootLengthsAreThoseOfTheOutline) {
  // The dedendum arc from the contact point down to the root fillet, and
  // the fillet across the space, as the outline has them; the dedendum
  // arc's length is negative where the fillet touches above the contact
  // point, and both are NaN where no fillet touches the root circle.
  struct Case {
    double kL, kR;
  } cases[] = {{0.6438, 1.38}, {0.401, 1.38}, {0.5, 1.38}, {0.6438, 1.266}, {0.8, 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kL " << c.kL << " kR " << c.kR);
    StructDoubleCircularGearData d{2, 14, 20, 20, true, 10, 20, c.kL, c.kR, 24};
    DoubleCircularRoot root{};
    ASSERT_TRUE(doubleCircularRoot(&d, &root));
    auto g = doubleArc(2, 14, 20, c.kL, c.kR, 24);
    ASSERT_TRUE(g.ok);
    const GArc &dedendum = arcAt(g.space, 2), &fillet = arcAt(g.space, 3);
    EXPECT_NEAR(root.dedendumArc, ccwSweep(dedendum) * dedendum.radius, 1e-9);
    EXPECT_NEAR(root.filletArc, ccwSweep(fillet) * fillet.radius, 1e-9);
    // The least dedendum radius that reaches the root circle on the centre
    // line: the distance from the dedendum centre to the root point there.
    const double half = kPiValue / 14, rf = (28 / std::cos(20 * kPiValue / 180) - 4.4) / 2;
    EXPECT_NEAR(root.reach, dist(dedendum.center, GPoint(rf * std::sin(half), rf * std::cos(half), 0)), 1e-9);
  }
  StructDoubleCircularGearData crossing{2, 14, 20, 20, true, 10, 20, 0.3, 1.38, 24};
  DoubleCircularRoot root{};
  ASSERT_TRUE(doubleCircularRoot(&crossing, &root));
  EXPECT_LT(root.dedendumArc, -0.7);
  StructDoubleCircularGearData shortOfRoot{2, 14, 20, 20, true, 10, 20, 0.6438, 1.0, 24};
  ASSERT_TRUE(doubleCircularRoot(&shortOfRoot, &root));
  EXPECT_TRUE(std::isnan(root.dedendumArc));
  EXPECT_TRUE(std::isnan(root.filletArc));
  EXPECT_NEAR(root.reach, 2 * 1.2637, 2e-3);
  EXPECT_FALSE(doubleCircularRoot(nullptr, &root));
}

// Odd design values may give odd shapes, but never non-finite ones.
TEST(DoubleArcGearTest, NoDesignValuesGiveNonFiniteGeometry) {
  for (int z = 3; z <= 80; z += 7) {
    for (double kL : {-1.0, 0.0, 0.6438, 3.0}) {
      for (double kR : {0.3, 1.38, 4.0}) {
        for (double aD : {0.0, 24.0, 90.0}) {
          auto g = doubleArc(1, z, 15, kL, kR, aD);
          ASSERT_TRUE(allFinite(g.space.list));
          if (g.ok) {
            ASSERT_NE(g.path, nullptr);
            EXPECT_EQ(g.space.size(), 8u);
          } else {
            EXPECT_EQ(g.space.size(), 0u);
          }
        }
      }
    }
  }
}
