// The matching rules of model edges against contour segments, on hand-made
// edges whose curve kinds and parameter arrays are exactly controlled:
// consumption of keys and contours, the closed-circle and B-curve rules,
// periodic knot lists, skipped and unreadable curves, and the edges found at
// points.
#include <gtest/gtest.h>

#include <climits>

#include "modeler/swmodeler/KVXSWEdgeMatch.h"
#include "modeler/swmodeler/tests/fake_topology.h"

using platform::com::make;

namespace {

ComPtr<fake::Edge> EdgeOf(int32_t kind, KVXPoint start, KVXPoint end, double p1 = 0, double p2 = 1) {
  auto edge = make<fake::Edge>();
  edge->curve->kind = kind;
  edge->params = {start.m_x, start.m_y, start.m_z, end.m_x, end.m_y, end.m_z, p1, p2, 0, 0, 0};
  return edge;
}

ComPtr<fake::Edge> LineEdge(KVXPoint start, KVXPoint end) { return EdgeOf(sw::kCurveLine, start, end); }

ComPtr<fake::Edge> CircleEdge(KVXPoint start, KVXPoint end, KVXPoint centre, KVXVector axis, double radius) {
  auto edge = EdgeOf(sw::kCurveCircle, start, end);
  edge->curve->circle = {centre.m_x, centre.m_y, centre.m_z, axis.m_x, axis.m_y, axis.m_z, radius};
  return edge;
}

// A B-spline edge; `params` is its parameter array after the header.
ComPtr<fake::Edge> BSplineEdge(KVXPoint start, KVXPoint end, double p1, double p2, std::vector<double> header,
                               const std::vector<double>& rest, int32_t kind = sw::kCurveBSpline) {
  auto edge = EdgeOf(kind, start, end, p1, p2);
  edge->curve->bcurve = true;
  header.insert(header.end(), rest.begin(), rest.end());
  edge->curve->bspline = header;
  return edge;
}

KVXEdgeList Edges(std::initializer_list<ComPtr<fake::Edge>> edges) {
  KVXEdgeList list;
  for (const auto& e : edges) list.push_back(ComPtr<sw::IEdge>(e.get()));
  return list;
}

KVXArc Arc(KVXPoint start, KVXPoint end, KVXPoint centre, KVXVector normal, double radius, bool closed) {
  return KVXArc(radius, start, end, centre, normal, false, closed);
}

KVXContour OneArc(const KVXArc& arc) {
  KVXContour c;
  c.AddArc(arc);
  return c;
}

KVXBCurve Curve(KVXPoint start, KVXPoint end, double p1, double p2, size_t knots) {
  KVXBCurve curve;
  curve.m_ptStart = start;
  curve.m_ptEnd = end;
  curve.m_dParam1 = p1;
  curve.m_dParam2 = p2;
  curve.m_knots.assign(knots, 0.0);
  return curve;
}

KVXContour OneCurve(const KVXBCurve& curve) {
  KVXContour c;
  c.AddBCurve(curve);
  return c;
}

// Knots and control points of a plain cubic curve of four points.
const std::vector<double> kCubic = {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0};

TEST(EdgeRules, LinesConsumeKeysAndEmptiedContoursLeave) {
  KVXContour first, second;
  first.AddLine(KVXLine({0, 0, 0}, {1, 0, 0}));
  first.AddLine(KVXLine({1, 0, 0}, {1, 1, 0}));
  second.AddLine(KVXLine({0, 0, 0}, {1, 0, 0}));
  std::vector<KVXContour> contours = {first, second};

  // Two edges with the same ends as two contour lines, reversed: each takes
  // one key, the first contour's first.
  auto a = LineEdge({1, 0, 0}, {0, 0, 0}), b = LineEdge({0, 0, 5e-8}, {1, 0, 0});
  KVXEdgeList matched;
  MatchEdgesToContours(Edges({a}), contours, matched);
  ASSERT_EQ(contours.size(), 2u);
  ASSERT_EQ(contours[0].m_keys.size(), 1u);
  EXPECT_EQ(contours[0].m_keys[0].m_nIndex, 1);  // the curve stays listed, its key goes
  EXPECT_EQ(contours[1].m_keys.size(), 1u);
  MatchEdgesToContours(Edges({b}), contours, matched);
  ASSERT_EQ(contours.size(), 1u);  // the second contour lost its last key
  EXPECT_EQ(contours[0].m_keys.size(), 1u);

  // An edge 1e-7 off is no match; the last line then matches.
  auto off = LineEdge({1, 0, 0}, {1, 1 + 1e-7, 0}), last = LineEdge({1, 1, 0}, {1, 0, 0});
  MatchEdgesToContours(Edges({off, last}), contours, matched);
  EXPECT_TRUE(contours.empty());
  ASSERT_EQ(matched.size(), 3u);
  EXPECT_EQ(matched[0].get(), static_cast<sw::IEdge*>(a.get()));
  EXPECT_EQ(matched[1].get(), static_cast<sw::IEdge*>(b.get()));
  EXPECT_EQ(matched[2].get(), static_cast<sw::IEdge*>(last.get()));
}

TEST(EdgeRules, ArcsAndCircles) {
  const KVXPoint o(0, 0, 0);
  const KVXArc circleZ = Arc({1, 0, 0}, {1, 0, 0}, o, {0, 0, 1}, 1, true);
  const KVXArc quarter = Arc({1, 0, 0}, {0, 1, 0}, o, {0, 0, 1}, 1, false);
  struct Case {
    const char* name;
    KVXArc segment;
    ComPtr<fake::Edge> edge;
    bool matches;
  };
  const Case cases[] = {
      {"closed circles, opposite normals, other seams", circleZ, CircleEdge({0, 1, 0}, {0, 1, 0}, o, {0, 0, -1}, 1),
       true},
      {"closed circles, crossing normals, same seam", circleZ, CircleEdge({1, 0, 0}, {1, 0, 0}, o, {1, 0, 0}, 1), true},
      {"closed circles, crossing normals, other seams", circleZ, CircleEdge({0, 1, 0}, {0, 1, 0}, o, {1, 0, 0}, 1),
       false},
      {"open arc and closed circle", quarter, CircleEdge({0, 1, 0}, {0, 1, 0}, o, {0, 0, 1}, 1), false},
      {"open arc and closed circle through its ends", Arc({1, 0, 0}, {1, 0, 0}, o, {0, 0, 1}, 1, false),
       CircleEdge({1, 0, 0}, {1, 0, 0}, o, {0, 0, 1}, 1), true},
      {"open arcs, reversed", quarter, CircleEdge({0, 1, 0}, {1, 0, 0}, o, {0, 0, -1}, 1), true},
      {"radius 5e-8 off", quarter, CircleEdge({1, 0, 0}, {0, 1, 0}, o, {0, 0, 1}, 1 + 5e-8), true},
      {"radius 2e-7 off", quarter, CircleEdge({1, 0, 0}, {0, 1, 0}, o, {0, 0, 1}, 1 + 2e-7), false},
      {"other centre", circleZ, CircleEdge({1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<KVXContour> contours = {OneArc(c.segment)};
    KVXEdgeList matched;
    MatchEdgesToContours(Edges({c.edge}), contours, matched);
    EXPECT_EQ(matched.size(), c.matches ? 1u : 0u);
    EXPECT_EQ(contours.empty(), c.matches);
  }
}

TEST(EdgeRules, Ellipses) {
  // Major axis x (radius 2), minor axis y (radius 1): normal +z.
  auto edge = EdgeOf(sw::kCurveEllipse, {0, 1, 0}, {2, 0, 0});
  edge->curve->ellipse = {0, 0, 0, 2, 1, 0, 0, 1, 0, 1, 0};
  struct Case {
    KVXEllipse segment;
    bool matches;
  };
  const Case cases[] = {
      {KVXEllipse({2, 0, 0}, {0, 1, 0}, {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, -1}, false, false), true},
      {KVXEllipse({2, 0, 0}, {0, 1, 0}, {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 1, 0}, false, false), false},
      {KVXEllipse({2, 0, 0}, {0, -1, 0}, {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}, false, false), false},
  };
  for (const Case& c : cases) {
    KVXContour contour;
    contour.AddEllipse(c.segment);
    std::vector<KVXContour> contours = {contour};
    KVXEdgeList matched;
    MatchEdgesToContours(Edges({edge}), contours, matched);
    EXPECT_EQ(contours.empty(), c.matches);
  }
}

TEST(EdgeRules, BCurvesClosedByParametersOpenByEnds) {
  const auto header = fake::BSplineHeader(3, 4, 4, 0);
  const KVXPoint a(0, 0, 0), b(3, 0, 0);
  struct Case {
    const char* name;
    KVXBCurve segment;
    ComPtr<fake::Edge> edge;
    bool matches;
  };
  const Case cases[] = {
      {"open, reversed ends 5e-7 off", Curve(a, b, 0, 1, 8),
       BSplineEdge({3, 5e-7, 0}, a, 7, 9, header, kCubic), true},
      {"open, ends 2e-6 off", Curve(a, b, 0, 1, 8), BSplineEdge({3, 2e-6, 0}, a, 0, 1, header, kCubic), false},
      {"closed, parameters and knot count", Curve(a, a, 0, 1, 8), BSplineEdge(b, b, 5e-7, 1, header, kCubic), true},
      {"closed, other knot count", Curve(a, a, 0, 1, 9), BSplineEdge(b, b, 0, 1, header, kCubic), false},
      {"closed, other parameters", Curve(a, a, 0, 1, 8), BSplineEdge(b, b, 0, 2, header, kCubic), false},
      {"closed segment, open edge", Curve(a, a, 0, 1, 8), BSplineEdge(a, b, 0, 1, header, kCubic), false},
      {"an intersection curve read as a B-spline", Curve(a, b, 0, 1, 8),
       BSplineEdge(a, b, 0, 1, header, kCubic, sw::kCurveIntersection), true},
      // A kind read as a B-spline only when the edges are found at points.
      {"other curve kind", Curve(a, b, 0, 1, 8), BSplineEdge(a, b, 0, 1, header, kCubic, sw::kCurveSpline), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<KVXContour> contours = {OneCurve(c.segment)};
    KVXEdgeList matched;
    MatchEdgesToContours(Edges({c.edge}), contours, matched);
    EXPECT_EQ(contours.empty(), c.matches);
  }

  // A curve that does not report itself a B-spline is skipped.
  auto notB = BSplineEdge(a, b, 0, 1, header, kCubic);
  notB->curve->bcurve = false;
  std::vector<KVXContour> contours = {OneCurve(Curve(a, b, 0, 1, 8))};
  KVXEdgeList matched;
  MatchEdgesToContours(Edges({notB}), contours, matched);
  EXPECT_EQ(contours.size(), 1u);
}

TEST(EdgeRules, PeriodicKnotsAndParameterArrayBounds) {
  // Six control points, periodic: seven knots read, a list of ten.
  std::vector<double> params = fake::BSplineHeader(3, 4, 6, 1);
  for (int k = 0; k < 7; ++k) params.push_back(k);
  for (int i = 0; i < 6; ++i) params.insert(params.end(), {double(i), 0, 0});
  KVXBCurve curve;
  ASSERT_TRUE(ReadBCurveParams(params, curve));
  EXPECT_EQ(curve.m_knots, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 0, 0, 0}));
  ASSERT_EQ(curve.m_ctrlPoints.size(), 6u);
  EXPECT_EQ(curve.m_ctrlPoints[5].m_x, 5.0);
  EXPECT_EQ(curve.m_nPeriodic, 1);

  // Weighted points, four doubles each.
  std::vector<double> rational = fake::BSplineHeader(4, 2, 2, 0);
  rational.insert(rational.end(), {0, 0, 1, 1, 1, 2, 3, 0.5, 4, 5, 6, 0.25});
  ASSERT_TRUE(ReadBCurveParams(rational, curve));
  ASSERT_EQ(curve.m_ctrlPoints4.size(), 2u);
  EXPECT_TRUE(curve.m_ctrlPoints.empty());
  EXPECT_EQ(curve.m_ctrlPoints4[1].m_w, 0.25);

  // Arrays shorter than their counts say, or with counts that are negative
  // or past any array, are refused before a value is read.
  struct Bad {
    const char* name;
    std::vector<double> params;
  };
  std::vector<double> shortByOne = params;
  shortByOne.pop_back();
  std::vector<double> negative = fake::BSplineHeader(3, 4, -3, 0);
  negative.resize(40, 0.0);
  std::vector<double> huge = fake::BSplineHeader(3, 4, INT_MAX, 0);
  huge.resize(40, 0.0);
  std::vector<double> negativeOrder = fake::BSplineHeader(3, -9, 2, 0);
  negativeOrder.resize(40, 0.0);
  const Bad bad[] = {{"one double short", shortByOne},
                     {"negative count", negative},
                     {"count past any array", huge},
                     {"negative order", negativeOrder},
                     {"no header", {1.0}}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    KVXBCurve untouched = Curve({1, 2, 3}, {4, 5, 6}, 0, 1, 3);
    EXPECT_FALSE(ReadBCurveParams(b.params, untouched));
    EXPECT_EQ(untouched.m_knots.size(), 3u);
  }

  // Such an edge is skipped by matching, the segment stays.
  auto damaged = BSplineEdge({0, 0, 0}, {3, 0, 0}, 0, 1, fake::BSplineHeader(3, 4, INT_MAX, 0), kCubic);
  std::vector<KVXContour> contours = {OneCurve(Curve({0, 0, 0}, {3, 0, 0}, 0, 1, 8))};
  KVXEdgeList matched;
  MatchEdgesToContours(Edges({damaged}), contours, matched);
  EXPECT_EQ(contours.size(), 1u);
  EXPECT_TRUE(matched.empty());
}

TEST(EdgeRules, EdgesFoundAtPoints) {
  const auto header = fake::BSplineHeader(3, 4, 4, 0);
  auto line = LineEdge({0, 0, 0}, {1, 0, 0});
  auto flatHelix = BSplineEdge({1, 0, 0}, {1, 0, 5e-8}, 0, 1, header, kCubic);   // same z: not found
  auto risingHelix = BSplineEdge({2, 0, 0}, {2, 0, 1}, 0, 1, header, kCubic);
  auto otherCurve = BSplineEdge({3, 0, 0}, {3, 0, 1}, 0, 1, header, kCubic, sw::kCurveSpline);
  auto intersection = BSplineEdge({4, 0, 0}, {4, 0, 1}, 0, 1, header, kCubic, sw::kCurveIntersection);
  auto circle = CircleEdge({5, 0, 0}, {5, 0, 0}, {4, 0, 0}, {0, 0, 1}, 1);
  auto body = make<fake::Body>();
  body->edges = {line, flatHelix, risingHelix, otherCurve, intersection, circle};

  std::vector<KVXPoint> points = {{1, 0, 5e-8}, {2, 0, 1}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {0, 0, 0}};
  KVXEdgeList found;
  ASSERT_TRUE(FindEdgesAtPoints(body.get(), points, found));
  // The line takes the first listed point at either of its ends.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].get(), static_cast<sw::IEdge*>(line.get()));
  EXPECT_EQ(found[1].get(), static_cast<sw::IEdge*>(risingHelix.get()));
  EXPECT_EQ(found[2].get(), static_cast<sw::IEdge*>(otherCurve.get()));
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].m_x, 4.0);
  EXPECT_EQ(points[2].m_x, 0.0);

  auto empty = make<fake::Body>();
  EXPECT_FALSE(FindEdgesAtPoints(empty.get(), points, found));
  EXPECT_EQ(found.size(), 3u);
}

TEST(EdgeRules, SelectEdgesAtContourPoints) {
  auto body = make<fake::Body>();
  auto bottom = LineEdge({0, 0, 0}, {2, 0, 0}), side = LineEdge({2, 0, 0}, {2, 1, 0});
  body->edges = {bottom, side};

  // A contour of ellipses gives no points and selects nothing.
  KVXContour ellipses;
  ellipses.AddEllipse(KVXEllipse({2, 0, 0}, {0, 1, 0}, {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}, false, false));
  SelectEdgesAtContourPoints(body.get(), {ellipses});
  EXPECT_TRUE(bottom->selections.empty());
  EXPECT_TRUE(side->selections.empty());

  // Only a line's start is looked for: the bottom edge is selected (append,
  // mark 1), the side, which meets the line's end, is not.
  KVXContour one;
  one.AddLine(KVXLine({0, 0, 0}, {2, 0, 0}));
  SelectEdgesAtContourPoints(body.get(), {one});
  ASSERT_EQ(bottom->selections.size(), 1u);
  EXPECT_EQ(bottom->selections[0], std::make_pair(true, 1));
  EXPECT_TRUE(side->selections.empty());
}

}  // namespace
