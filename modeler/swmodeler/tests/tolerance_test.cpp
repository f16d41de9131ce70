// The tolerance tests: strict comparisons at the tolerance, the zero-vector
// threshold of NormalizeVector, direction tests with zero vectors, refused
// cross products and the order in which two points around a centre are
// found.
#include <gtest/gtest.h>

#include "modeler/swmodeler/KVXSWTolerance.h"

namespace {

void ExpectVector(const KVXVector& v, double x, double y, double z) {
  EXPECT_DOUBLE_EQ(v.m_x, x);
  EXPECT_DOUBLE_EQ(v.m_y, y);
  EXPECT_DOUBLE_EQ(v.m_z, z);
}

TEST(Tolerance, ComparisonsAreStrictAtTheTolerance) {
  struct Case {
    double a, b, tolerance;
    bool equal;
  };
  // Binary fractions, so that the difference is exactly the tolerance.
  const Case cases[] = {
      {0.5, 0.75, 0.25, false},   // difference equal to the tolerance
      {0.5, 0.625, 0.25, true},
      {0.75, 0.5, 0.25, false},   // either order
      {-0.5, -0.25, 0.25, false},
      {1.0, 1.0, 1e-7, true},
      {0.0, 2e-7, 1e-7, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearlyEqual(c.a, c.b, c.tolerance), c.equal) << c.a << " " << c.b << " " << c.tolerance;
    // SamePoint needs all three coordinates within the tolerance.
    EXPECT_EQ(SamePoint(KVXPoint(c.a, 0, 0), KVXPoint(c.b, 0, 0), c.tolerance), c.equal);
    EXPECT_EQ(SamePoint(KVXPoint(1, 2, c.a), KVXVector(1, 2, c.b), c.tolerance), c.equal);
  }
  const double xyz[3] = {1.0, 2.0, 3.0};
  EXPECT_TRUE(SamePoint(xyz, KVXPoint(1.0, 2.0, 3.0 + 5e-8), kPointTolerance));
  EXPECT_FALSE(SamePoint(xyz, KVXPoint(1.0, 2.0 + 0.25, 3.0), 0.25));
}

TEST(Tolerance, DistancesAndEquidistance) {
  double d = -1.0;
  EXPECT_TRUE(PointDistance(KVXPoint(1, 1, 1), KVXPoint(4, 5, 1), d));
  EXPECT_DOUBLE_EQ(d, 5.0);
  const KVXPoint centre(1, 1, 0);
  EXPECT_TRUE(IsEquidistant(KVXPoint(3, 1, 0), KVXPoint(1, -1, 0), centre));
  EXPECT_TRUE(IsEquidistant(KVXPoint(3, 1, 0), KVXPoint(1, 3 + 5e-8, 0), centre));
  EXPECT_FALSE(IsEquidistant(KVXPoint(3, 1, 0), KVXPoint(1, 3 + 2e-7, 0), centre));
}

TEST(Tolerance, NormalizeVectorZeroesOnlyComponentsAllBelowThreshold) {
  ExpectVector(NormalizeVector(KVXVector(5e-8, 0, 0)), 0, 0, 0);
  ExpectVector(NormalizeVector(KVXVector(5e-8, -5e-8, 9e-8)), 0, 0, 0);
  ExpectVector(NormalizeVector(KVXVector(2e-7, 0, 0)), 1, 0, 0);
  // Exactly at the threshold is not below it.
  ExpectVector(NormalizeVector(KVXVector(1e-7, 0, 0)), 1, 0, 0);
  ExpectVector(NormalizeVector(KVXVector(0, -3, 4)), 0, -0.6, 0.8);
  // The record class's own Normalize keeps short vectors as they are.
  KVXVector tiny(5e-8, 0, 0);
  ExpectVector(tiny.Normalize(), 1, 0, 0);
}

TEST(Tolerance, DirectionTests) {
  struct Case {
    KVXVector a, b;
    bool parallel, opposite;
  };
  const Case cases[] = {
      {{1, 0, 0}, {3, 0, 0}, true, false},
      {{1, 0, 0}, {-3, 0, 0}, false, true},
      // The unit components differ by about 5e-5 in x but 0.01 in y.
      {{1, 0, 0}, {1, 0.01, 0}, false, false},
      {{1, 0, 0}, {1, 0.0005, 0}, true, false},
      {{0, 0, 1}, {0, 1, 0}, false, false},
      // Two zero vectors are both; a zero and a non-zero vector neither.
      {{0, 0, 0}, {0, 0, 0}, true, true},
      {{0, 0, 0}, {0, 0, 1}, false, false},
      {{0, 0, 5e-8}, {0, 0, 0}, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsParallel(c.a, c.b, kDirectionTolerance), c.parallel)
        << c.a.m_x << "," << c.a.m_y << "," << c.a.m_z << " / " << c.b.m_x << "," << c.b.m_y << "," << c.b.m_z;
    EXPECT_EQ(IsAntiParallel(c.a, c.b, kDirectionTolerance), c.opposite)
        << c.a.m_x << "," << c.a.m_y << "," << c.a.m_z << " / " << c.b.m_x << "," << c.b.m_y << "," << c.b.m_z;
  }
}

TEST(Tolerance, Collinearity) {
  struct Case {
    KVXPoint a, b, c;
    bool collinear;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {5, 7, 9}, true},      // two equal points, any third
      {{5, 7, 9}, {1, 1, 1}, {1, 1, 1 + 5e-8}, true},
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, true},
      {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, true},     // b - c opposite to a - b
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false},
      {{1, 0, 0}, {-1, 0, 0}, {0, 0, 0}, true},     // a half circle's ends and centre
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCollinear(c.a, c.b, c.c), c.collinear);
}

TEST(Tolerance, CrossProductRefusesParallelVectorsAndLeavesOutput) {
  KVXVector out(7, 7, 7);
  EXPECT_FALSE(CrossProduct(KVXVector(1, 0, 0), KVXVector(-2, 0, 0), out));
  ExpectVector(out, 7, 7, 7);
  EXPECT_FALSE(CrossProduct(KVXVector(0, 2, 0), KVXVector(0, 5, 0), out));
  ExpectVector(out, 7, 7, 7);
  EXPECT_TRUE(CrossProduct(KVXVector(1, 0, 0), KVXVector(0, 1, 0), out));
  ExpectVector(out, 0, 0, 1);
  EXPECT_TRUE(CrossProduct(KVXVector(0, 2, 0), KVXVector(3, 0, 0), out));
  ExpectVector(out, 0, 0, -6);
  // A zero vector with a non-zero one is computed: the zero vector.
  EXPECT_TRUE(CrossProduct(KVXVector(0, 0, 0), KVXVector(0, 0, 1), out));
  ExpectVector(out, 0, 0, 0);
}

TEST(Tolerance, TwoPointsAroundCentre) {
  const KVXPoint origin(0, 0, 0);
  KVXPoint p(9, 9, 9), q(9, 9, 9);
  // The opposite pair lies on one line with the centre and is passed over.
  ASSERT_TRUE(FindTwoPointsAroundCentre({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}}, origin, p, q));
  EXPECT_TRUE(SamePoint(p, KVXPoint(1, 0, 0), kPointTolerance));
  EXPECT_TRUE(SamePoint(q, KVXPoint(0, 1, 0), kPointTolerance));

  // The outer point decides first: (2, 0, 0) has no partner at its distance,
  // so (0, 1, 0) wins with its earliest partner (1, 0, 0), not (0, -1, 0)'s.
  ASSERT_TRUE(FindTwoPointsAroundCentre({{2, 0, 0}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}}, origin, p, q));
  EXPECT_TRUE(SamePoint(p, KVXPoint(0, 1, 0), kPointTolerance));
  EXPECT_TRUE(SamePoint(q, KVXPoint(1, 0, 0), kPointTolerance));

  // Repeated points are no pair; nothing found leaves the outputs.
  p = q = KVXPoint(9, 9, 9);
  EXPECT_FALSE(FindTwoPointsAroundCentre({{1, 0, 0}, {1, 0, 0}, {2, 0, 0}}, origin, p, q));
  EXPECT_FALSE(FindTwoPointsAroundCentre({}, origin, p, q));
  EXPECT_TRUE(SamePoint(p, KVXPoint(9, 9, 9), kPointTolerance));
  EXPECT_TRUE(SamePoint(q, KVXPoint(9, 9, 9), kPointTolerance));
}

TEST(Tolerance, ContainsNameIsExactAndCaseSensitive) {
  const std::vector<std::string> names = {"Extrude1", "Cut-Extrude2", ""};
  EXPECT_TRUE(ContainsName("Cut-Extrude2", names));
  EXPECT_TRUE(ContainsName("", names));
  EXPECT_FALSE(ContainsName("extrude1", names));
  EXPECT_FALSE(ContainsName("Extrude1 ", names));
  EXPECT_FALSE(ContainsName("Extrude1", {}));
}

}  // namespace
