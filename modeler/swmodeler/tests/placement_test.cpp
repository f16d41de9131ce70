// Key points of each curve kind, duplicates within the point tolerance,
// placement frames and the placing of points, vectors, arcs, B-curves and
// contours.
#include <gtest/gtest.h>

#include <cmath>

#include "modeler/swmodeler/KVXContourKeyPoints.h"
#include "modeler/swmodeler/KVXSWTolerance.h"
#include "modeler/swmodeler/PlacementMatrix.h"

namespace {

using Points = std::vector<KVXPoint>;

::testing::AssertionResult SamePoints(const Points& actual, const Points& expected) {
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << actual.size() << " points, expected " << expected.size();
  for (size_t i = 0; i < actual.size(); ++i) {
    if (!SamePoint(actual[i], expected[i], 1e-9))
      return ::testing::AssertionFailure() << "point " << i << " is (" << actual[i].m_x << ", " << actual[i].m_y
                                           << ", " << actual[i].m_z << ")";
  }
  return ::testing::AssertionSuccess();
}

KVXArc Arc(KVXPoint start, KVXPoint end, KVXPoint centre, KVXVector normal, double radius, bool closed = false) {
  return KVXArc(radius, start, end, centre, normal, false, closed);
}

KVXEllipse Ellipse() {
  return KVXEllipse({2, 0, 0}, {0, 1, 0}, {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}, false, false);
}

KVXBCurve BCurve() {
  KVXBCurve curve;
  curve.m_ptStart = {0, 0, 0};
  curve.m_ptEnd = {3, 0, 0};
  curve.m_nDimension = 3;
  curve.m_nOrder = 4;
  curve.m_knots = {0, 0, 0, 0, 1, 1, 1, 1};
  curve.m_ctrlPoints = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}};
  curve.m_ctrlPoints4 = {{1, 2, 3, 0.5}};
  return curve;
}

TEST(KeyPoints, EachCurveKindWithAllPointsAndEndsOnly) {
  struct Case {
    const char* name;
    KVXContour contour;
    Points all, ends;
  };
  std::vector<Case> cases;
  {
    KVXContour c;
    c.AddLine(KVXLine({0, 0, 0}, {1, 0, 0}));
    cases.push_back({"line", c, {{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {1, 0, 0}}});
  }
  {
    KVXContour c;
    c.AddArc(Arc({1, 0, 0}, {-1, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1));
    cases.push_back({"half circle", c, {{1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 0}}, {{1, 0, 0}, {-1, 0, 0}}});
  }
  {
    KVXContour c;
    c.AddArc(Arc({1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, 1));
    cases.push_back({"quarter arc", c, {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {{1, 0, 0}, {0, 1, 0}}});
  }
  {
    KVXContour c;  // a full circle of radius 2 around (5, 0, 0), seen from -z
    c.AddArc(Arc({7, 0, 0}, {7, 0, 0}, {5, 0, 0}, {0, 0, -1}, 2, true));
    cases.push_back({"full circle", c, {{7, 0, 0}, {7, 0, 0}, {5, 2, 0}, {5, 0, 0}}, {{7, 0, 0}, {7, 0, 0}}});
  }
  {
    KVXContour c;
    c.AddEllipse(Ellipse());
    cases.push_back({"ellipse", c, {{2, 0, 0}, {0, 1, 0}, {0, 0, 0}, {2, 0, 0}, {0, 1, 0}}, {{2, 0, 0}, {0, 1, 0}}});
  }
  {
    KVXContour c;
    c.AddBCurve(BCurve());
    cases.push_back({"B-curve", c, {{0, 0, 0}, {3, 0, 0}}, {{0, 0, 0}, {3, 0, 0}}});
  }
  {
    // Keys decide the order; a key of an unknown kind or one naming no curve
    // (a damaged record) is skipped.
    KVXContour c;
    c.m_lines = {KVXLine({0, 0, 0}, {1, 0, 0}), KVXLine({1, 0, 0}, {1, 1, 0})};
    c.m_keys = {{0, 1}, {3, 0}, {0, 0}, {0, 2}, {0, -1}, {1, 0}, {4, 7}};
    cases.push_back({"keys", c, {{1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 0, 0}}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Points all = {{9, 9, 9}}, ends;
    CollectContourKeyPoints(c.contour, all, false);
    all.erase(all.begin());  // appended after what the list held
    EXPECT_TRUE(SamePoints(all, c.all));
    CollectContourKeyPoints(c.contour, ends, true);
    EXPECT_TRUE(SamePoints(ends, c.ends));
  }
}

TEST(KeyPoints, DuplicatesWithinThePointToleranceGo) {
  Points points = {{0, 0, 0}, {1, 0, 0}, {0, 0, 5e-8}, {1, 1e-7, 0}, {1, 0, 0}};
  RemoveDuplicatePoints(points);
  // 1e-7 apart is not within 1e-7.
  EXPECT_TRUE(SamePoints(points, {{0, 0, 0}, {1, 0, 0}, {1, 1e-7, 0}}));

  // A closed rectangle of four lines gives each corner once, in order.
  KVXContour square, again;
  square.AddLine(KVXLine({0, 0, 0}, {2, 0, 0}));
  square.AddLine(KVXLine({2, 0, 0}, {2, 1, 0}));
  square.AddLine(KVXLine({2, 1, 0}, {0, 1, 0}));
  square.AddLine(KVXLine({0, 1, 0}, {0, 0, 0}));
  again.AddLine(KVXLine({2, 1, 0}, {5, 5, 5}));
  Points corners;
  CollectContoursKeyPoints({square, again}, corners, true);
  EXPECT_TRUE(SamePoints(corners, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {5, 5, 5}}));
}

TEST(Placement, PlacementMatrixFromThreePoints) {
  PlacementMatrix m;
  ASSERT_TRUE(MakePlacementMatrix({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}, m));
  const double h = std::sqrt(0.5);
  const double expected[16] = {h, -h, 0, 0, h, h, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expected[i], 1e-12) << i;

  // The normal may also point the other way; the z axis follows it.
  ASSERT_TRUE(MakePlacementMatrix({1, 1, 1}, {3, 1, 1}, {1, 3, 1}, {0, 0, -2}, m));
  EXPECT_NEAR(m.m[10], -1, 1e-12);
  EXPECT_NEAR(m.m[12], 1, 1e-12);
  EXPECT_NEAR(m.m[15], 1, 1e-12);

  // Points not in a plane across the normal, on one line, or coinciding:
  // false, the matrix untouched.
  const PlacementMatrix before = m;
  EXPECT_FALSE(MakePlacementMatrix({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 0, 0}, m));
  EXPECT_FALSE(MakePlacementMatrix({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, m));
  EXPECT_FALSE(MakePlacementMatrix({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, m));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], before.m[i]);

  PlacementMatrix frame;
  MakeFrameMatrix({4, 5, 6}, {0, 3, 0}, {0, 0, 2}, {5, 0, 0}, frame);
  const double framed[16] = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 4, 5, 6, 1};
  for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(frame.m[i], framed[i]) << i;
}

TEST(Placement, PointsVectorsAndWeightedPoints) {
  PlacementMatrix m;
  MakeFrameMatrix({10, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, m);  // a quarter turn about z, moved to x = 10
  KVXPoint p(1, 2, 3);
  ASSERT_TRUE(TransformPoint(p, &m));
  EXPECT_TRUE(SamePoint(p, KVXPoint(8, 1, 3), 1e-12));
  // A vector is carried like a point: the origin is added too.
  KVXVector v(0, 0, 1);
  ASSERT_TRUE(TransformVector(v, &m));
  EXPECT_TRUE(SamePoint(v, KVXVector(10, 0, 1), 1e-12));
  KVXPoint4 w(1, 0, 0, 0.25);
  ASSERT_TRUE(TransformPoint4(w, &m));
  EXPECT_TRUE(SamePoint(w, KVXPoint(10, 1, 0), 1e-12));
  EXPECT_EQ(w.m_w, 0.25);

  // Without a matrix nothing moves; only the point functions say so.
  KVXPoint q(1, 2, 3);
  KVXPoint4 q4(1, 2, 3, 4);
  KVXVector u(1, 2, 3);
  KVXLine line({1, 1, 1}, {2, 2, 2});
  EXPECT_FALSE(TransformPoint(q, nullptr));
  EXPECT_FALSE(TransformPoint4(q4, nullptr));
  EXPECT_TRUE(TransformVector(u, nullptr));
  EXPECT_TRUE(TransformLine(line, nullptr));
  EXPECT_TRUE(SamePoint(q, KVXPoint(1, 2, 3), 0.0 + 1e-15));
  EXPECT_TRUE(SamePoint(u, KVXVector(1, 2, 3), 1e-15));
  EXPECT_TRUE(SamePoint(line.m_ptEnd, KVXPoint(2, 2, 2), 1e-15));
}

TEST(Placement, CircleStoredAtItsCentreGetsAStartByTheNormal) {
  struct Case {
    KVXVector normal;
    KVXPoint start;
  };
  const Case cases[] = {
      {{0, 0, 1}, {2, 0, 0}},
      {{0, 0, -3}, {2, 0, 0}},
      {{1, 0, 0}, {0, 2, 0}},
      {{0, -1, 0}, {0, 0, 2}},
      {{1, 1, 0}, {0, 0, 0}},  // no axis: the points stay at the centre
  };
  const PlacementMatrix identity;
  for (const Case& c : cases) {
    KVXArc circle = Arc({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, 2, true);
    ASSERT_TRUE(TransformArc(circle, c.normal, &identity));
    EXPECT_TRUE(SamePoint(circle.m_ptStart, c.start, 1e-12)) << c.normal.m_x << c.normal.m_y << c.normal.m_z;
    EXPECT_TRUE(SamePoint(circle.m_ptEnd, c.start, 1e-12));
  }

  // A moved frame carries the arc's normal like a point.
  PlacementMatrix moved;
  MakeFrameMatrix({10, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, moved);
  KVXArc arc = Arc({1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, 1);
  ASSERT_TRUE(TransformArc(arc, {0, 0, 1}, &moved));
  EXPECT_TRUE(SamePoint(arc.m_ptStart, KVXPoint(11, 0, 0), 1e-12));
  EXPECT_TRUE(SamePoint(arc.m_ptEnd, KVXPoint(10, 1, 0), 1e-12));
  EXPECT_TRUE(SamePoint(arc.m_ptCenter, KVXPoint(10, 0, 0), 1e-12));
  EXPECT_TRUE(SamePoint(arc.m_vecNormal, KVXVector(10, 0, 1), 1e-12));
}

TEST(Placement, ContoursMoveByKeyAndEllipsesStay) {
  PlacementMatrix m;
  MakeFrameMatrix({0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, m);
  KVXContour contour;
  contour.AddLine(KVXLine({0, 0, 0}, {1, 0, 0}));
  contour.AddArc(Arc({1, 0, 0}, {-1, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1));
  contour.AddEllipse(Ellipse());
  contour.AddBCurve(BCurve());
  contour.m_lines.push_back(KVXLine({7, 7, 7}, {8, 8, 8}));  // listed without a key: not placed
  contour.m_keys.push_back({0, 5});                         // a key naming no line: skipped
  std::vector<KVXContour> contours = {contour, contour};
  ASSERT_TRUE(TransformContours(contours, {0, 0, 1}, &m));
  for (const KVXContour& c : contours) {
    EXPECT_TRUE(SamePoint(c.m_lines[0].m_ptEnd, KVXPoint(1, 0, 5), 1e-12));
    EXPECT_TRUE(SamePoint(c.m_lines[1].m_ptEnd, KVXPoint(8, 8, 8), 1e-12));
    EXPECT_TRUE(SamePoint(c.m_arcs[0].m_ptCenter, KVXPoint(0, 0, 5), 1e-12));
    EXPECT_TRUE(SamePoint(c.m_arcs[0].m_vecNormal, KVXVector(0, 0, 6), 1e-12));
    const KVXEllipse& e = c.m_ellipses[0];
    EXPECT_TRUE(SamePoint(e.m_ptStart, KVXPoint(2, 0, 0), 1e-12));
    EXPECT_TRUE(SamePoint(e.m_ptCenter, KVXPoint(0, 0, 0), 1e-12));
    EXPECT_TRUE(SamePoint(e.m_ptMinor, KVXPoint(0, 1, 0), 1e-12));
    // Control points move; the stored ends, parameters and knots stay.
    const KVXBCurve& b = c.m_bcurves[0];
    EXPECT_TRUE(SamePoint(b.m_ctrlPoints[1], KVXPoint(1, 1, 5), 1e-12));
    EXPECT_TRUE(SamePoint(b.m_ctrlPoints4[0], KVXPoint(1, 2, 8), 1e-12));
    EXPECT_EQ(b.m_ctrlPoints4[0].m_w, 0.5);
    EXPECT_TRUE(SamePoint(b.m_ptEnd, KVXPoint(3, 0, 0), 1e-12));
    EXPECT_EQ(b.m_knots, BCurve().m_knots);
  }
}

}  // namespace
