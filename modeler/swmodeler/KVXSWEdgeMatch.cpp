/*
 * Finds the model edges that correspond to a record's contour curves. Each edge's curve kind and
 * parameters are read, a line, arc, ellipse or B-curve of the same shape is built, and it is
 * offered to the contour keys of that kind. The first key it fits claims the edge and is removed,
 * so a key is matched at most once and contours empty out as they match. SelectContourEdges first
 * searches the edges around the contours' key points and falls back to every edge of the body for
 * what is left.
 */
#include "modeler/swmodeler/KVXSWEdgeMatch.h"

#include <cstdint>
#include <cstring>

#include "modeler/swmodeler/KVXContourCurves.h"
#include "modeler/swmodeler/KVXContourKeyPoints.h"
#include "modeler/swmodeler/KVXSWConnection.h"
#include "modeler/swmodeler/KVXSWTolerance.h"
#include "modeler/swmodeler/KVXSWVariants.h"
#include "platform/com/bstr.h"

using platform::com::Bstr;
using platform::com::IDispatch;
using platform::com::Variant;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

// An edge's curve as SolidWorks reports it: its kind and the eleven curve
// parameters (start, end, start parameter, end parameter, three more).
struct EdgeCurve {
  ComPtr<sw::ICurve> curve;
  int32_t kind = 0;
  double params[11] = {};
  // Curve parameters 0 to 2 and 3 to 5 hold the edge's start and end points.
  KVXPoint Start() const { return KVXPoint(params[0], params[1], params[2]); }
  KVXPoint End() const { return KVXPoint(params[3], params[4], params[5]); }
};

// Returns false for a null edge or one without a curve; otherwise fills the kind from Identity and
// the eleven values from GetCurveParams2.
bool ReadEdgeCurve(sw::IEdge* edge, EdgeCurve& out) {
  if (edge == nullptr) return false;
  edge->GetCurve(out.curve.put());
  if (!out.curve) return false;
  out.curve->Identity(&out.kind);
  Variant params;
  edge->GetCurveParams2(params.put());
  VariantToDoubles(out.params, 11, params);
  return true;
}

// Any non-zero VARIANT_BOOL counts as true, not only VARIANT_TRUE.
bool IsBCurve(sw::ICurve* curve) {
  VARIANT_BOOL bcurve = VARIANT_FALSE;
  curve->IsBcurve(&bcurve);
  return bcurve != VARIANT_FALSE;
}

// The vector is sized from the array's own count, so an empty array gives an empty vector without
// a read.
std::vector<double> AllDoubles(const platform::com::VARIANT& array) {
  std::vector<double> values(static_cast<size_t>(VariantDoubleCount(array)));
  if (!values.empty()) VariantToDoubles(values.data(), static_cast<int>(values.size()), array);
  return values;
}

// Ends may match in either order, so a contour curve running the other way still fits its edge.
template <class A, class B>
bool SameEnds(const A& a, const B& b, double tolerance) {
  return (SamePoint(a.m_ptStart, b.m_ptStart, tolerance) && SamePoint(a.m_ptEnd, b.m_ptEnd, tolerance)) ||
         (SamePoint(a.m_ptStart, b.m_ptEnd, tolerance) && SamePoint(a.m_ptEnd, b.m_ptStart, tolerance));
}

// Normals pointing either way count as the same orientation.
bool OppositeOrParallel(const KVXVector& a, const KVXVector& b) {
  return IsAntiParallel(a, b, kDirectionTolerance) || IsParallel(a, b, kDirectionTolerance);
}

// Walks the contours in list order and their keys in key order, looks at the
// keys of one kind only, and takes the first whose curve `fits`: the edge
// joins the matched list, the key leaves its contour and a contour left
// without keys leaves the list.
template <class Curve, class Fits>
void MatchFirst(int kind, std::vector<Curve> KVXContour::*list, std::vector<KVXContour>& contours,
                const ComPtr<sw::IEdge>& edge, KVXEdgeList& matched, Fits fits) {
  for (auto contour = contours.begin(); contour != contours.end(); ++contour) {
    for (auto key = contour->m_keys.begin(); key != contour->m_keys.end(); ++key) {
      if (key->m_nKind != kind) continue;
      const Curve* curve = ContourCurveAt((*contour).*list, key->m_nIndex);
      if (curve == nullptr || !fits(*curve)) continue;
      matched.push_back(edge);
      // Returning straight after the erase means the invalidated iterators are never used again,
      // and each edge claims at most one key.
      contour->m_keys.erase(key);
      if (contour->m_keys.empty()) contours.erase(contour);
      return;
    }
  }
}

// Select2 appends with mark 1, so earlier selections stay.
void SelectEdge(const ComPtr<sw::IEdge>& edge) {
  if (!edge) return;
  if (ComPtr<sw::IEntity> entity = edge.as<sw::IEntity>()) {
    VARIANT_BOOL done = VARIANT_FALSE;
    entity->Select2(VARIANT_TRUE, 1, &done);
  }
}

// An empty variant yields an empty list without any conversion.
KVXEdgeList EdgesOf(const platform::com::VARIANT& array) {
  KVXEdgeList edges;
  if (array.vt != platform::com::VT_EMPTY) DispatchArrayToInterfaces(array, edges);
  return edges;
}

KVXEdgeList BodyEdges(sw::IBody2* body) {
  int32_t count = 0;
  if (body == nullptr) return {};
  body->GetEdgeCount(&count);
  if (count <= 0) return {};
  Variant edges;
  body->GetEdges(edges.put());
  return EdgesOf(edges);
}

}  // namespace

// The first two doubles pack four 32-bit integers: dimension, order, point count and periodic
// flag. The knots follow, count + order of them, or count + 1 when periodic, and then count points
// of 3 or 4 doubles. For example, dimension 3, order 4 and count 5, non-periodic, need 2 + 9 + 15
// = 26 doubles; fewer returns false before the curve is touched.
bool ReadBCurveParams(const std::vector<double>& params, KVXBCurve& curve) {
  if (params.size() < 2) return false;
  int32_t header[4];
  static_assert(sizeof header == 2 * sizeof(double));
  std::memcpy(header, params.data(), sizeof header);
  const int64_t dimension = header[0], order = header[1], count = header[2], periodic = header[3];
  if (order < 0 || count < 0) return false;
  const int64_t knotsRead = periodic == 1 ? count + 1 : count + order;
  // A dimension other than 3 or 4 reads no control points, and both point lists end up empty.
  const int64_t pointSize = dimension == 3 ? 3 : dimension == 4 ? 4 : 0;
  if (2 + knotsRead + pointSize * count > static_cast<int64_t>(params.size())) return false;

  auto at = params.begin() + 2;
  curve.m_nDimension = header[0];
  curve.m_nOrder = header[1];
  curve.m_nPeriodic = header[3];
  curve.m_knots.assign(at, at + knotsRead);
  // A periodic curve gets three zero knots appended, giving count + 4 in all.
  if (periodic == 1) curve.m_knots.resize(static_cast<size_t>(count + 4), 0.0);
  at += knotsRead;
  curve.m_ctrlPoints.clear();
  curve.m_ctrlPoints4.clear();
  for (int64_t i = 0; i < count && pointSize != 0; ++i, at += pointSize) {
    if (dimension == 3)
      curve.m_ctrlPoints.emplace_back(at[0], at[1], at[2]);
    else
      curve.m_ctrlPoints4.emplace_back(at[0], at[1], at[2], at[3]);
  }
  return true;
}

void MatchLineEdge(const KVXLine& line, std::vector<KVXContour>& contours, const ComPtr<sw::IEdge>& edge,
                   KVXEdgeList& matched) {
  // A contour line fits when both ends coincide within kPointTolerance, in either order.
  MatchFirst(KVXContour::kLine, &KVXContour::m_lines, contours, edge, matched,
             [&](const KVXLine& segment) { return SameEnds(segment, line, kPointTolerance); });
}

void MatchArcEdge(const KVXArc& arc, std::vector<KVXContour>& contours, const ComPtr<sw::IEdge>& edge,
                  KVXEdgeList& matched) {
  MatchFirst(KVXContour::kArc, &KVXContour::m_arcs, contours, edge, matched, [&](const KVXArc& segment) {
    if (!SamePoint(segment.m_ptCenter, arc.m_ptCenter, kPointTolerance) ||
        !NearlyEqual(segment.m_dRadius, arc.m_dRadius, kPointTolerance))
      return false;
    // Two full circles with the same centre and radius fit on their normals alone, since their
    // ends say nothing about them; otherwise the ends must coincide.
    if (segment.m_bFullCircle && arc.m_bFullCircle && OppositeOrParallel(segment.m_vecNormal, arc.m_vecNormal))
      return true;
    return SameEnds(segment, arc, kPointTolerance);
  });
}

void MatchEllipseEdge(const KVXEllipse& ellipse, std::vector<KVXContour>& contours, const ComPtr<sw::IEdge>& edge,
                      KVXEdgeList& matched) {
  MatchFirst(KVXContour::kEllipse, &KVXContour::m_ellipses, contours, edge, matched,
             [&](const KVXEllipse& segment) {
               return SamePoint(segment.m_ptCenter, ellipse.m_ptCenter, kPointTolerance) &&
                      OppositeOrParallel(segment.m_vecNormal, ellipse.m_vecNormal) &&
                      SameEnds(segment, ellipse, kPointTolerance);
             });
}

void MatchBCurveEdge(const KVXBCurve& curve, std::vector<KVXContour>& contours, const ComPtr<sw::IEdge>& edge,
                     KVXEdgeList& matched) {
  // A curve counts as closed when its ends coincide within kBCurveTolerance. Two closed curves fit
  // on both parameters and the knot count, two open ones on their ends, and a closed curve never
  // fits an open one.
  const bool edgeClosed = SamePoint(curve.m_ptStart, curve.m_ptEnd, kBCurveTolerance);
  MatchFirst(KVXContour::kBCurve, &KVXContour::m_bcurves, contours, edge, matched, [&](const KVXBCurve& segment) {
    const bool segmentClosed = SamePoint(segment.m_ptStart, segment.m_ptEnd, kBCurveTolerance);
    if (NearlyEqual(segment.m_dParam1, curve.m_dParam1, kBCurveTolerance) &&
        NearlyEqual(segment.m_dParam2, curve.m_dParam2, kBCurveTolerance) && segmentClosed && edgeClosed &&
        segment.m_knots.size() == curve.m_knots.size())
      return true;
    return !segmentClosed && !edgeClosed && SameEnds(segment, curve, kBCurveTolerance);
  });
}

// An edge that cannot be read, or whose curve is of any other kind, is skipped.
void MatchEdgesToContours(const KVXEdgeList& edges, std::vector<KVXContour>& contours, KVXEdgeList& matched) {
  for (const ComPtr<sw::IEdge>& edge : edges) {
    EdgeCurve read;
    if (!ReadEdgeCurve(edge.get(), read)) continue;
    switch (read.kind) {
      case sw::kCurveLine:
        MatchLineEdge(KVXLine(read.Start(), read.End()), contours, edge, matched);
        break;
      case sw::kCurveCircle: {
        Variant circle;
        read.curve->GetCircleParams(circle.put());
        double c[7];
        VariantToDoubles(c, 7, circle);
        const KVXPoint start = read.Start(), end = read.End();
        // GetCircleParams gives the centre in 0 to 2, the axis in 3 to 5 and the radius in 6; the
        // arc is a full circle when its ends coincide.
        const KVXArc arc(c[6], start, end, KVXPoint(c[0], c[1], c[2]), KVXVector(c[3], c[4], c[5]), false,
                         SamePoint(start, end, kPointTolerance));
        MatchArcEdge(arc, contours, edge, matched);
        break;
      }
      case sw::kCurveEllipse: {
        Variant params;
        read.curve->GetEllipseParams(params.put());
        double e[11];
        VariantToDoubles(e, 11, params);
        const KVXPoint centre(e[0], e[1], e[2]);
        // The axis points are the centre moved along each axis by its radius, e[3] or e[7]; the
        // normal is the axes' cross product, or zero when that cannot be formed.
        const KVXVector major(e[4], e[5], e[6]), minor(e[8], e[9], e[10]);
        KVXVector normal(0.0, 0.0, 0.0);
        if (!CrossProduct(major, minor, normal)) normal = KVXVector(0.0, 0.0, 0.0);
        const KVXPoint start = read.Start(), end = read.End();
        const KVXEllipse ellipse(start, end, centre, centre + major * e[3], centre + minor * e[7], normal, false,
                                 SamePoint(start, end, kPointTolerance));
        MatchEllipseEdge(ellipse, contours, edge, matched);
        break;
      }
      case sw::kCurveIntersection:
      case sw::kCurveBSpline: {
        // Only curves that report themselves as B-curves are converted; other curves of these
        // kinds are skipped.
        if (!IsBCurve(read.curve.get())) break;
        Variant params;
        read.curve->GetBCurveParams(VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, params.put());
        KVXBCurve curve;
        curve.m_ptStart = read.Start();
        curve.m_ptEnd = read.End();
        // The edge's start and end parameters, which are the values compared when both curves are
        // closed.
        curve.m_dParam1 = read.params[6];
        curve.m_dParam2 = read.params[7];
        if (!ReadBCurveParams(AllDoubles(params), curve)) break;
        MatchBCurveEdge(curve, contours, edge, matched);
        break;
      }
      default:
        break;
    }
  }
}

// Only straight edges, and B-spline or spline edges whose ends differ in z, are considered. Each
// such edge takes the first remaining point at either of its ends, and that point is removed so it
// is used once. Returns false only when the body has no edges.
bool FindEdgesAtPoints(sw::IBody2* body, std::vector<KVXPoint>& points, KVXEdgeList& found) {
  const KVXEdgeList edges = BodyEdges(body);
  if (edges.empty()) return false;
  for (const ComPtr<sw::IEdge>& edge : edges) {
    EdgeCurve read;
    if (!ReadEdgeCurve(edge.get(), read)) continue;
    const bool straight = read.kind == sw::kCurveLine;
    const bool rising = (read.kind == sw::kCurveBSpline || read.kind == sw::kCurveSpline) &&
                        IsBCurve(read.curve.get()) && !NearlyEqual(read.params[2], read.params[5], kPointTolerance);
    if (!straight && !rising) continue;
    const KVXPoint start = read.Start(), end = read.End();
    for (auto point = points.begin(); point != points.end(); ++point) {
      if (SamePoint(*point, start, kPointTolerance) || SamePoint(*point, end, kPointTolerance)) {
        points.erase(point);
        found.push_back(edge);
        break;
      }
    }
  }
  return true;
}

// Lines and B-curves give their start point and arcs both ends; other kinds give no points.
void SelectEdgesAtContourPoints(sw::IBody2* body, const std::vector<KVXContour>& contours) {
  std::vector<KVXPoint> points;
  for (const KVXContour& contour : contours) {
    for (const KVXContourKey& key : contour.m_keys) {
      if (key.m_nKind == KVXContour::kLine) {
        if (const KVXLine* line = ContourCurveAt(contour.m_lines, key.m_nIndex)) points.push_back(line->m_ptStart);
      } else if (key.m_nKind == KVXContour::kArc) {
        if (const KVXArc* arc = ContourCurveAt(contour.m_arcs, key.m_nIndex)) {
          points.push_back(arc->m_ptStart);
          points.push_back(arc->m_ptEnd);
        }
      } else if (key.m_nKind == KVXContour::kBCurve) {
        if (const KVXBCurve* curve = ContourCurveAt(contour.m_bcurves, key.m_nIndex))
          points.push_back(curve->m_ptStart);
      }
    }
  }
  KVXEdgeList found;
  FindEdgesAtPoints(body, points, found);
  for (const ComPtr<sw::IEdge>& edge : found) SelectEdge(edge);
}

// At each key point this selects by position a vertex, a face and an edge; the first call replaces
// the selection and the other two add to it. A selected vertex offers the edges of its adjacent
// faces for matching, a face its own edges, and an edge itself. Returns true when every contour
// has been matched.
bool MatchContourEdgesAtPoints(std::vector<KVXContour>& contours, KVXEdgeList& matched) {
  std::vector<KVXPoint> points;
  CollectContoursKeyPoints(contours, points, true);
  KVXSWConnection& connection = KVXSWConnection::Instance();
  ComPtr<sw::IModelDoc2> document = connection.GetModelDoc();
  ComPtr<sw::ISelectionMgr> selection;
  document->GetSelectionManager(selection.put());
  // Without a selection manager nothing is matched, and the result is true only if no contours
  // were given.
  if (!selection) return contours.empty();

  ComPtr<sw::IModelDocExtension> extension = connection.GetExtension();
  const Bstr blank(L" ");
  const Bstr types[3] = {Bstr(L"VERTEX"), Bstr(L"FACE"), Bstr(L"EDGE")};
  for (const KVXPoint& point : points) {
    for (int i = 0; i < 3; ++i) {
      VARIANT_BOOL done = VARIANT_FALSE;
      extension->SelectByID2(blank.get(), types[i].get(), point.m_x, point.m_y, point.m_z,
                             i == 0 ? VARIANT_FALSE : VARIANT_TRUE, 0, nullptr, 0, &done);
    }
    int32_t count = 0;
    selection->GetSelectedObjectCount2(0, &count);
    // Selected objects are indexed from 1.
    for (int32_t index = 1; index <= count; ++index) {
      ComPtr<IDispatch> object;
      selection->GetSelectedObject6(index, 0, object.put());
      if (!object) continue;
      if (ComPtr<sw::IVertex> vertex = object.as<sw::IVertex>()) {
        Variant faces;
        vertex->GetAdjacentFaces(faces.put());
        std::vector<ComPtr<sw::IFace2>> adjacent;
        if (!faces.isEmpty()) DispatchArrayToInterfaces(faces, adjacent);
        for (const ComPtr<sw::IFace2>& face : adjacent) {
          if (!face) continue;
          Variant edges;
          face->GetEdges(edges.put());
          MatchEdgesToContours(EdgesOf(edges), contours, matched);
        }
      } else if (ComPtr<sw::IFace2> face = object.as<sw::IFace2>()) {
        Variant edges;
        face->GetEdges(edges.put());
        MatchEdgesToContours(EdgesOf(edges), contours, matched);
      } else if (ComPtr<sw::IEdge> edge = object.as<sw::IEdge>()) {
        MatchEdgesToContours({edge}, contours, matched);
      }
    }
  }
  // The search selection is cleared here, and the caller selects the matched edges afterwards.
  document->ClearSelection2(VARIANT_TRUE);
  return contours.empty();
}

// The key-point search runs first. If it leaves contours unmatched, every body edge is tried on
// what remains, and the edges from both passes are selected together.
void SelectContourEdges(sw::IBody2* body, std::vector<KVXContour>& contours) {
  KVXEdgeList matched;
  if (MatchContourEdgesAtPoints(contours, matched)) {
    for (const ComPtr<sw::IEdge>& edge : matched) SelectEdge(edge);
    return;
  }
  const KVXEdgeList edges = BodyEdges(body);
  if (edges.empty()) return;
  MatchEdgesToContours(edges, contours, matched);
  for (const ComPtr<sw::IEdge>& edge : matched) SelectEdge(edge);
}
