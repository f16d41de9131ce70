/*
 * Gathers the key points of contours into one list. CollectContoursKeyPoints passes each contour
 * to CollectContourKeyPoints, which walks the contour's keys and looks each curve up through
 * ContourCurveAt. ArcQuarterPoint supplies the extra point for arcs whose three stored points lie
 * on one line. RemoveDuplicatePoints then thins the whole list.
 */
#include "modeler/swmodeler/KVXContourKeyPoints.h"

#include "modeler/swmodeler/KVXContourCurves.h"
#include "modeler/swmodeler/KVXSWTolerance.h"

void CollectContourKeyPoints(const KVXContour& contour, std::vector<KVXPoint>& points, bool endsOnly) {
  for (const KVXContourKey& key : contour.m_keys) {
    switch (key.m_nKind) {
      case KVXContour::kLine:
        // ContourCurveAt gives null for an index outside its list, so such a key adds no points
        // and nothing past the list is read.
        if (const KVXLine* line = ContourCurveAt(contour.m_lines, key.m_nIndex)) {
          points.push_back(line->m_ptStart);
          points.push_back(line->m_ptEnd);
        }
        break;
      case KVXContour::kArc:
        if (const KVXArc* arc = ContourCurveAt(contour.m_arcs, key.m_nIndex)) {
          points.push_back(arc->m_ptStart);
          points.push_back(arc->m_ptEnd);
          // The quarter point goes in before the centre, so an arc yields start, end, quarter,
          // centre in that order.
          if (!endsOnly) {
            KVXPoint quarter;
            if (ArcQuarterPoint(*arc, quarter)) points.push_back(quarter);
            points.push_back(arc->m_ptCenter);
          }
        }
        break;
      case KVXContour::kEllipse:
        if (const KVXEllipse* ellipse = ContourCurveAt(contour.m_ellipses, key.m_nIndex)) {
          points.push_back(ellipse->m_ptStart);
          points.push_back(ellipse->m_ptEnd);
          if (!endsOnly) {
            points.push_back(ellipse->m_ptCenter);
            points.push_back(ellipse->m_ptMajor);
            points.push_back(ellipse->m_ptMinor);
          }
        }
        break;
      case KVXContour::kBCurve:
        if (const KVXBCurve* curve = ContourCurveAt(contour.m_bcurves, key.m_nIndex)) {
          points.push_back(curve->m_ptStart);
          points.push_back(curve->m_ptEnd);
        }
        break;
      default:
        break;
    }
  }
}

void CollectContoursKeyPoints(const std::vector<KVXContour>& contours, std::vector<KVXPoint>& points,
                              bool endsOnly) {
  for (const KVXContour& contour : contours) CollectContourKeyPoints(contour, points, endsOnly);
  // The duplicates are removed from the whole vector, including any points it held before this
  // call.
  RemoveDuplicatePoints(points);
}

void RemoveDuplicatePoints(std::vector<KVXPoint>& points) {
  std::vector<KVXPoint> kept;
  kept.reserve(points.size());
  for (const KVXPoint& point : points) {
    bool seen = false;
    // Each point is compared with every point kept so far, so the cost grows with the square of
    // the count. For example, A, then B within tolerance of A, then C leaves A and C.
    for (const KVXPoint& earlier : kept) {
      if (SamePoint(point, earlier, kPointTolerance)) {
        seen = true;
        break;
      }
    }
    if (!seen) kept.push_back(point);
  }
  points.swap(kept);
}

bool ArcQuarterPoint(const KVXArc& arc, KVXPoint& point) {
  // If the start, end and centre are not collinear, they already fix the arc's plane and no extra
  // point is needed.
  if (!IsCollinear(arc.m_ptStart, arc.m_ptEnd, arc.m_ptCenter)) return false;
  KVXVector w;
  // With centre (0,0,0), start (1,0,0), normal (0,0,1) and radius 1, the product is (0,-1,0), so
  // the point is (0,-1,0).
  if (!CrossProduct(arc.m_ptStart - arc.m_ptCenter, arc.m_vecNormal, w)) return false;
  w.Normalize();
  w.Scale(arc.m_dRadius);
  point = arc.m_ptCenter + w;
  return true;
}
