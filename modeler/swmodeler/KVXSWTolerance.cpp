/*
 * Geometric tolerance tests that the SolidWorks builders use to match points, distances and
 * directions. Direction tests first normalise both vectors and then compare components, so vector
 * length plays no part. IsCollinear and CrossProduct build on IsParallel and IsAntiParallel.
 * FindTwoPointsAroundCentre combines distance and collinearity to pick two points on a circle
 * about a centre.
 */
#include "modeler/swmodeler/KVXSWTolerance.h"

#include <cmath>

bool NearlyEqual(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance; }

bool PointDistance(const KVXPoint& a, const KVXPoint& b, double& distance) {
  const double dx = a.m_x - b.m_x, dy = a.m_y - b.m_y, dz = a.m_z - b.m_z;
  // Cannot fail; the bool lets it sit with the other tests.
  distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  return true;
}

bool IsEquidistant(const KVXPoint& p, const KVXPoint& q, const KVXPoint& centre) {
  double dp = 0.0, dq = 0.0;
  PointDistance(p, centre, dp);
  PointDistance(q, centre, dq);
  return NearlyEqual(dp, dq, kPointTolerance);
}

KVXVector NormalizeVector(const KVXVector& v) {
  // The zero test is per component. For example, (1e-8, 0, 0) gives the zero vector, and (3, 4, 0)
  // gives (0.6, 0.8, 0).
  if (std::fabs(v.m_x) < kPointTolerance && std::fabs(v.m_y) < kPointTolerance &&
      std::fabs(v.m_z) < kPointTolerance)
    return KVXVector(0.0, 0.0, 0.0);
  const double length = std::sqrt(v.m_x * v.m_x + v.m_y * v.m_y + v.m_z * v.m_z);
  return KVXVector(v.m_x / length, v.m_y / length, v.m_z / length);
}

bool IsParallel(const KVXVector& a, const KVXVector& b, double tolerance) {
  const KVXVector u = NormalizeVector(a), w = NormalizeVector(b);
  return NearlyEqual(u.m_x, w.m_x, tolerance) && NearlyEqual(u.m_y, w.m_y, tolerance) &&
         NearlyEqual(u.m_z, w.m_z, tolerance);
}

bool IsAntiParallel(const KVXVector& a, const KVXVector& b, double tolerance) {
  const KVXVector u = NormalizeVector(a), w = NormalizeVector(b);
  // The sum of the two unit vectors must vanish. For a = (1, 0, 0) and b = (-2, 0, 0) the sum is
  // (0, 0, 0), so the result is true.
  return std::fabs(u.m_x + w.m_x) < tolerance && std::fabs(u.m_y + w.m_y) < tolerance &&
         std::fabs(u.m_z + w.m_z) < tolerance;
}

bool IsCollinear(KVXPoint a, KVXPoint b, KVXPoint c) {
  // The exact test comes first because a zero difference normalises to the zero vector, which is
  // parallel only to another near-zero vector.
  if (a == b || a == c || b == c) return true;
  const KVXVector d = a - b, e = b - c;
  return IsParallel(d, e, kDirectionTolerance) || IsAntiParallel(d, e, kDirectionTolerance);
}

bool CrossProduct(const KVXVector& a, const KVXVector& b, KVXVector& out) {
  // For near-zero inputs both normalise to zero and count as parallel, so false is returned.
  if (IsParallel(a, b, kDirectionTolerance) || IsAntiParallel(a, b, kDirectionTolerance)) return false;
  out = KVXVector(a.m_y * b.m_z - a.m_z * b.m_y, a.m_z * b.m_x - a.m_x * b.m_z, a.m_x * b.m_y - a.m_y * b.m_x);
  return true;
}

bool FindTwoPointsAroundCentre(const std::vector<KVXPoint>& points, const KVXPoint& centre, KVXPoint& p,
                               KVXPoint& q) {
  // Quadratic search over ordered pairs. With centre (0,0,0) and points (1,0,0), (0,1,0),
  // (-1,0,0), the first pair is (1,0,0) and (0,1,0); (1,0,0) with (-1,0,0) would be skipped as
  // collinear with the centre.
  for (const KVXPoint& outer : points) {
    for (const KVXPoint& inner : points) {
      if (SamePoint(outer, inner, kPointTolerance)) continue;
      if (IsEquidistant(outer, inner, centre) && !IsCollinear(outer, inner, centre)) {
        p = outer;
        q = inner;
        return true;
      }
    }
  }
  return false;
}

bool ContainsName(const std::string& name, const std::vector<std::string>& names) {
  // Linear scan; the first match ends it.
  for (const std::string& candidate : names)
    if (candidate == name) return true;
  return false;
}
