/*
 * Builds column-major placement matrices and carries points, vectors and contour curves through
 * them. MakePlacementMatrix checks three points against a normal and derives the axes that
 * MakeFrameMatrix normalises and writes. Every transform goes through Place. TransformContours
 * hands each contour to TransformContour, which sends each key to the function for its curve kind.
 * A null matrix leaves all coordinates unchanged.
 */
#include "modeler/swmodeler/PlacementMatrix.h"

#include "modeler/swmodeler/KVXContourCurves.h"
#include "modeler/swmodeler/KVXSWTolerance.h"

namespace {

// Column c fills m[4c] to m[4c+3], so the origin (column 3) lands in m[12..14], which Place adds
// as the translation.
void WriteColumn(PlacementMatrix& matrix, int column, double x, double y, double z, double w) {
  matrix.m[column * 4 + 0] = x;
  matrix.m[column * 4 + 1] = y;
  matrix.m[column * 4 + 2] = z;
  matrix.m[column * 4 + 3] = w;
}

// origin + x x axis + y y axis + z z axis.
void Place(const PlacementMatrix& matrix, double& x, double& y, double& z) {
  const double* m = matrix.m;
  // The inputs are copied first, so writing x does not change the y and z sums.
  const double px = x, py = y, pz = z;
  // The fourth row is never read, so there is no division by w; e.g. the identity with origin (1,
  // 2, 3) moves (0, 0, 0) to (1, 2, 3).
  x = m[12] + px * m[0] + py * m[4] + pz * m[8];
  y = m[13] + px * m[1] + py * m[5] + pz * m[9];
  z = m[14] + px * m[2] + py * m[6] + pz * m[10];
}

bool OnAxis(const KVXVector& normal, const KVXVector& axis) {
  // Either sense counts, since only the line of the normal matters when picking a start direction.
  return IsParallel(normal, axis, kDirectionTolerance) || IsAntiParallel(normal, axis, kDirectionTolerance);
}

}  // namespace

void MakeFrameMatrix(const KVXPoint& origin, KVXVector xAxis, KVXVector yAxis, KVXVector zAxis,
                     PlacementMatrix& matrix) {
  xAxis.Normalize();
  yAxis.Normalize();
  zAxis.Normalize();
  WriteColumn(matrix, 0, xAxis.m_x, xAxis.m_y, xAxis.m_z, 0.0);
  WriteColumn(matrix, 1, yAxis.m_x, yAxis.m_y, yAxis.m_z, 0.0);
  WriteColumn(matrix, 2, zAxis.m_x, zAxis.m_y, zAxis.m_z, 0.0);
  WriteColumn(matrix, 3, origin.m_x, origin.m_y, origin.m_z, 1.0);
}

bool MakePlacementMatrix(const KVXPoint& p0, const KVXPoint& p1, const KVXPoint& p2, const KVXVector& normal,
                         PlacementMatrix& matrix) {
  KVXVector c(0.0, 0.0, 0.0);
  if (!CrossProduct(p1 - p0, p2 - p0, c)) c = KVXVector(0.0, 0.0, 0.0);
  // c is the normal of the three points' plane; the frame is made only when c lies along the given
  // normal, in either sense.
  if (!IsAntiParallel(c, normal, kDirectionTolerance) && !IsParallel(c, normal, kDirectionTolerance)) return false;
  const KVXPoint middle((p1.m_x + p2.m_x) / 2.0, (p1.m_y + p2.m_y) / 2.0, (p1.m_z + p2.m_z) / 2.0);
  // Example: p0 (0,0,0), p1 (1,1,0), p2 (-1,1,0) give c (0,0,2) and middle (0,1,0), so y is
  // (0,1,0). With normal (0,0,1), x = y × normal = (1,0,0).
  const KVXVector y = middle - p0;
  KVXVector x(0.0, 0.0, 0.0);
  if (!CrossProduct(y, normal, x)) x = KVXVector(0.0, 0.0, 0.0);
  MakeFrameMatrix(p0, x, y, normal, matrix);
  return true;
}

bool TransformPoint(KVXPoint& point, const PlacementMatrix* matrix) {
  if (matrix == nullptr) return false;
  Place(*matrix, point.m_x, point.m_y, point.m_z);
  return true;
}

bool TransformVector(KVXVector& vector, const PlacementMatrix* matrix) {
  if (matrix != nullptr) Place(*matrix, vector.m_x, vector.m_y, vector.m_z);
  return true;
}

bool TransformPoint4(KVXPoint4& point, const PlacementMatrix* matrix) {
  if (matrix == nullptr) return false;
  Place(*matrix, point.m_x, point.m_y, point.m_z);
  return true;
}

bool TransformLine(KVXLine& line, const PlacementMatrix* matrix) {
  TransformPoint(line.m_ptStart, matrix);
  TransformPoint(line.m_ptEnd, matrix);
  return true;
}

bool TransformArc(KVXArc& arc, const KVXVector& normal, const PlacementMatrix* matrix) {
  if (SamePoint(arc.m_ptStart, arc.m_ptCenter, kPointTolerance) &&
      SamePoint(arc.m_ptEnd, arc.m_ptCenter, kPointTolerance)) {
    // A circle stored by its centre alone: give it a start on the circle,
    // in a direction that lies in its plane.
    KVXVector along;
    bool chosen = true;
    // Example: normal (0,0,-1) lies on the z axis, so along is (1,0,0); centre (2,0,0) with radius
    // 3 gets start and end (5,0,0).
    if (OnAxis(normal, KVXVector(1.0, 0.0, 0.0)))
      along = KVXVector(0.0, 1.0, 0.0);
    else if (OnAxis(normal, KVXVector(0.0, 1.0, 0.0)))
      along = KVXVector(0.0, 0.0, 1.0);
    else if (OnAxis(normal, KVXVector(0.0, 0.0, 1.0)))
      along = KVXVector(1.0, 0.0, 0.0);
    else
      chosen = false;
    // When the normal lies on no coordinate axis, start and end stay at the centre.
    if (chosen) {
      arc.m_ptStart = arc.m_ptCenter + along * arc.m_dRadius;
      arc.m_ptEnd = arc.m_ptStart;
    }
  }
  TransformPoint(arc.m_ptStart, matrix);
  TransformPoint(arc.m_ptEnd, matrix);
  TransformPoint(arc.m_ptCenter, matrix);
  TransformVector(arc.m_vecNormal, matrix);
  return true;
}

bool TransformBCurve(KVXBCurve& curve, const PlacementMatrix* matrix) {
  for (KVXPoint& point : curve.m_ctrlPoints) TransformPoint(point, matrix);
  for (KVXPoint4& point : curve.m_ctrlPoints4) TransformPoint4(point, matrix);
  return true;
}

bool TransformContour(KVXContour& contour, const KVXVector& normal, const PlacementMatrix* matrix) {
  // Only curves named by keys are placed: a key whose index finds no curve is skipped, and ellipse
  // keys fall to default.
  for (const KVXContourKey& key : contour.m_keys) {
    switch (key.m_nKind) {
      case KVXContour::kLine:
        if (KVXLine* line = ContourCurveAt(contour.m_lines, key.m_nIndex)) TransformLine(*line, matrix);
        break;
      case KVXContour::kArc:
        if (KVXArc* arc = ContourCurveAt(contour.m_arcs, key.m_nIndex)) TransformArc(*arc, normal, matrix);
        break;
      case KVXContour::kBCurve:
        if (KVXBCurve* curve = ContourCurveAt(contour.m_bcurves, key.m_nIndex)) TransformBCurve(*curve, matrix);
        break;
      default:
        break;
    }
  }
  return true;
}

bool TransformContours(std::vector<KVXContour>& contours, const KVXVector& normal, const PlacementMatrix* matrix) {
  for (KVXContour& contour : contours) TransformContour(contour, normal, matrix);
  return true;
}
