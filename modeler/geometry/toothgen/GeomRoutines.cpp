/*
 * Implements the 4x4 matrix, plane and intersection helpers used by the gear builders. Matrices
 * are row-major arrays of 16 doubles with the translation in elements 3, 7 and 11. inverse works
 * by cofactor determinants and Cramer's rule, so inverse and basisRotation each call determinant
 * many times. transformPlane moves three points and rebuilds the frame through planeFromAxes. The
 * intersection routines append candidate points to a caller's vector, and nearestPointToLine or
 * nearerTo then pick one of them.
 */
#include "modeler/geometry/toothgen/GeomRoutines.h"

#include <cmath>

#include "modeler/geometry/toothgen/GConstants.h"

namespace toothgen {

// ---- matrices ----

void setIdentity(GMatrix& r) {
  // Indices 0, 5, 10 and 15 are the diagonal of a row-major 4x4 matrix, and they are the only ones
  // with i % 5 == 0.
  for (int i = 0; i < 16; ++i) r.m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

void multiply(GMatrix& r, const GMatrix& a, const GMatrix& b) {
  // The product goes into a temporary and is copied into r at the end, so r may be a or b;
  // frameTransform relies on this when it calls multiply(r, r, a).
  GMatrix t;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += a.m[4 * row + k] * b.m[4 * k + col];
      t.m[4 * row + col] = s;
    }
  }
  r = t;
}

namespace {

double det3(double a, double b, double c, double d, double e, double f, double g, double h,
            double i) {
  return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Matrix whose columns are the three vectors, with (0, 0, 0, 1) as last
// row and column.
GMatrix columns(const GVector& c1, const GVector& c2, const GVector& c3) {
  GMatrix r;
  setIdentity(r);
  const GVector* cols[3] = {&c1, &c2, &c3};
  for (int c = 0; c < 3; ++c) {
    r.m[c] = cols[c]->x;
    r.m[4 + c] = cols[c]->y;
    r.m[8 + c] = cols[c]->z;
  }
  return r;
}

}  // namespace

double determinant(const GMatrix& a) {
  // Cofactor expansion along the first row.
  const double* m = a.m;
  double d = 0.0;
  double sign = 1.0;
  for (int c = 0; c < 4; ++c) {
    double minor[9];
    int k = 0;
    // Copies rows 1 to 3 without column c, in row order, which gives the 3x3 minor of element (0,
    // c).
    for (int row = 1; row < 4; ++row) {
      for (int col = 0; col < 4; ++col) {
        if (col != c) minor[k++] = m[4 * row + col];
      }
    }
    d += sign * m[c] *
         det3(minor[0], minor[1], minor[2], minor[3], minor[4], minor[5], minor[6], minor[7],
              minor[8]);
    // The first-row cofactor signs alternate +, -, +, -.
    sign = -sign;
  }
  return d;
}

void inverse(const GMatrix& a, GMatrix& r) {
  const double d = determinant(a);
  // A near-singular matrix yields the identity instead of a division by a tiny d, and the caller
  // gets no signal that this happened.
  if (std::fabs(d) <= kTolerance) {
    setIdentity(r);
    return;
  }
  // Cramer's rule: element (j, k) is the determinant of a with column j
  // replaced by the k-th unit column, divided by d.
  GMatrix result;
  for (int j = 0; j < 4; ++j) {
    for (int k = 0; k < 4; ++k) {
      GMatrix t = a;
      // With column j replaced by unit column k, the determinant equals the cofactor of element
      // (k, j), so result(j, k) is the adjugate entry divided by d.
      for (int row = 0; row < 4; ++row) t.m[4 * row + j] = (row == k) ? 1.0 : 0.0;
      result.m[4 * j + k] = determinant(t) / d;
    }
  }
  r = result;
}

void translation(GMatrix& r, const GVector& v) {
  setIdentity(r);
  r.m[3] = v.x;
  r.m[7] = v.y;
  r.m[11] = v.z;
}

void basisRotation(const GVector& yDir, GMatrix& r, const GVector& xDir) {
  const GUnitVector zDir(xDir.Cross(yDir));
  GMatrix rows;
  setIdentity(rows);
  const GVector* vs[3] = {&xDir, &yDir, &zDir};
  for (int row = 0; row < 3; ++row) {
    rows.m[4 * row] = vs[row]->x;
    rows.m[4 * row + 1] = vs[row]->y;
    rows.m[4 * row + 2] = vs[row]->z;
  }
  // For orthonormal rows the inverse is the transpose, whose columns are xDir, yDir and zDir; the
  // general inverse also covers axes that are not orthonormal.
  inverse(rows, r);
}

void frameTransform(GMatrix& r, const GPoint& fromOrigin, const GVector& a1, const GVector& a2,
                    const GVector& a3, const GPoint& toOrigin, const GVector& b1,
                    const GVector& b2, const GVector& b3) {
  GMatrix toT, fromT;
  translation(toT, GVector(toOrigin.x, toOrigin.y, toOrigin.z));
  translation(fromT, GVector(-fromOrigin.x, -fromOrigin.y, -fromOrigin.z));
  const GMatrix a = columns(a1, a2, a3);
  const GMatrix b = columns(b1, b2, b3);
  // Applied to a point, fromT acts first, then A, B and toT. Example: all columns unit axes,
  // fromOrigin (1,0,0), toOrigin (0,2,0): the point (1,0,0) goes to (0,2,0).
  multiply(r, toT, b);
  multiply(r, r, a);
  multiply(r, r, fromT);
}

// ---- planes ----

GPlane planeFromNormal(const GPoint& p, const GVector& n) {
  GPlane plane;
  plane.origin = p;
  plane.normal = GUnitVector(n);
  GVector x;
  x.perpendicularTo(plane.normal);
  plane.xDir = x;  // kept as made, not normalised
  plane.yDir = GUnitVector(plane.normal.Cross(plane.xDir));
  return plane;
}

bool planeFromAxes(const GPoint& p, const GVector& v, const GVector& w, GPlane& out) {
  out.origin = p;
  out.xDir = GUnitVector(w);
  // Removes v's component along xDir. Example: w = (2,0,0), v = (1,1,0) gives xDir (1,0,0) and
  // yDir (0,1,0).
  out.yDir = GUnitVector(v - out.xDir * out.xDir.Dot(v));
  out.normal = GUnitVector(out.xDir.Cross(out.yDir));
  return true;
}

GPoint projectToPlane(const GPlane& plane, const GPoint& p) {
  // Subtracts the signed distance along the unit normal. Example: normal (0,0,1), origin 0, p =
  // (1,2,5) gives (1,2,0).
  return p - plane.normal * plane.normal.Dot(p - plane.origin);
}

GPoint projectAlong(const GPlane& plane, const GPoint& p, const GVector& d) {
  // Solve normal . (p + d t - origin) = 0 for t. A direction parallel to the
  // plane has no such point; the orthogonal projection stands in for it.
  const double s = plane.normal.Dot(p - plane.origin);
  const double dn = plane.normal.Dot(d);
  // The tolerance is scaled by both lengths, so the test is on the cosine of the angle and not on
  // the raw dot product.
  if (std::fabs(dn) <= kTolerance * d.length() * plane.normal.length()) {
    return projectToPlane(plane, p);
  }
  // Example: origin 0, normal Z, p = (0,0,4), d = (1,0,-2): s = 4, dn = -2, t = 2, giving (2,0,0).
  return p + d * (-s / dn);
}

GLine* projectLineToPlane(const GLine& line, const GPlane& plane, const GVector& d) {
  return new GLine(projectAlong(plane, line.startPoint, d), projectAlong(plane, line.endPoint, d));
}

void transformPlane(GPlane& plane, const GMatrix& m) {
  GPoint origin = plane.origin;
  // Tips are moved as points so that the translation of m reaches only the origin; the new axes
  // are differences of moved points.
  GPoint xTip = plane.origin + plane.xDir;
  GPoint yTip = plane.origin + plane.yDir;
  origin.transform(m);
  xTip.transform(m);
  yTip.transform(m);
  // planeFromAxes takes xDir from its last argument and re-normalises, so a scaling m still leaves
  // unit axes.
  planeFromAxes(origin, yTip - origin, xTip - origin, plane);
}

// ---- intersections ----

bool intersectCircles(const GCircle& a, std::vector<GPoint>& out, const GCircle& b) {
  const GVector v = b.center - a.center;
  const double d = v.length();
  if (d < kTolerance) return false;  // concentric
  const double ra = a.radius, rb = b.radius;
  // h0 is the distance from a's centre to the radical line. Example: ra = rb = 5, d = 6: h0 = 3,
  // h2 = 16, h = 4.
  const double h0 = std::fabs((ra * ra + d * d - rb * rb) / (2.0 * d));
  if (h0 < kTolerance) return false;
  double h = 0.0;
  // When ra equals h0 within the tolerance, the circles touch: h stays 0 and the same point is
  // pushed twice.
  if (std::fabs(ra - h0) >= kTolerance) {
    const double h2 = ra * ra - h0 * h0;
    if (h2 < 0.0) return false;  // the circles do not meet
    h = std::sqrt(h2);
  }
  const GUnitVector u(v);
  const GUnitVector w(v.Cross(a.axis));
  // fabs dropped the sign of h0; a negative numerator (rb² > ra² + d²) puts the foot on the far
  // side of a's centre from b.
  const bool footBehind = (rb * rb > ra * ra + d * d) && (rb > ra);
  const GPoint f = footBehind ? a.center - u * h0 : a.center + u * h0;
  out.push_back(f + w * h);
  out.push_back(f - w * h);
  return true;
}

bool intersectLineCircle(const GLine& line, std::vector<GPoint>& out, const GCircle& circle) {
  const GVector& d = line.direction;
  const GVector q = line.startPoint - circle.center;
  const double A = d.Dot(d);
  const double B = 2.0 * d.Dot(q);
  // Discriminant of A t² + B t + C = 0 for |q + t d| = radius.
  const double disc = B * B - 4.0 * A * (q.Dot(q) - circle.radius * circle.radius);
  // Below the tolerance the line touches the circle or misses it.
  if (disc < kTolerance) return false;
  const double root = std::sqrt(disc);
  out.push_back(line.startPoint + d * ((root - B) / (2.0 * A)));
  out.push_back(line.startPoint + d * ((-B - root) / (2.0 * A)));
  return true;
}

bool intersectLines(const GLine& l1, const GLine& l2, GPoint& out) {
  const GPoint& s1 = l1.startPoint;
  const GPoint& s2 = l2.startPoint;
  if (std::fabs(s1.x - s2.x) < kTolerance && std::fabs(s1.y - s2.y) < kTolerance &&
      std::fabs(s1.z - s2.z) < kTolerance) {
    out = s1;
    return false;
  }
  const GVector& d1 = l1.direction;
  const GVector& d2 = l2.direction;
  const GVector cross = d1.Cross(d2);
  if (cross.length() < kTolerance) return false;  // parallel: no single nearest point
  const GUnitVector n(cross);
  const GUnitVector v(n.Cross(d2));
  // v is normal to the plane through l2 that contains the common perpendicular; t places l1's
  // point on that plane.
  const double t = -(s1 - s2).Dot(v) / d1.Dot(v);
  out = s1 + d1 * t;
  return true;
}

void nearestPointToLine(const std::vector<GPoint>& pts, GPoint& out, const GLine& line) {
  if (pts.size() == 1) {
    out = pts[0];
    return;
  }
  std::size_t best = 0;
  // Points farther than 9999 from the line are never chosen, and in that case the index stays 0.
  double bestDist = 9999.0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const double dist = line.distToPoint(pts[i]);
    if (dist < bestDist) {
      bestDist = dist;
      best = i;
    }
  }
  out = GPoint(pts[best]);
}

GPoint nearerTo(const std::vector<GPoint>& pts, const GPoint& ref) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < pts.size(); ++i) {
    // Using <= lets the later point win ties.
    if (pts[i].distanceTo(ref) <= pts[best].distanceTo(ref)) best = i;
  }
  return pts[best];
}

GCircle tangentCircleThrough(const GCircle& circle, const GPoint& q, const GPoint& l) {
  const GPoint& k = circle.center;
  // g and h0 are the slope and intercept of the line y = g x + h0 through k and q, so q.x must
  // differ from k.x.
  const double g = (q.y - k.y) / (q.x - k.x);
  const double h0 = (k.y * q.x - k.x * q.y) / (q.x - k.x);
  // Setting the distances from (x, h0 + g x) to q and to l equal cancels the squared terms in x
  // and leaves this linear solution.
  const double cx = (q.x * q.x - l.x * l.x + q.y * q.y - l.y * l.y - 2.0 * h0 * (q.y - l.y)) /
                    (2.0 * (q.x - l.x) + 2.0 * g * (q.y - l.y));
  const GPoint centre(cx, h0 + g * cx, 0.0);
  return GCircle(centre, circle.axis, circle.refDir, q.distanceTo(centre));
}

}  // namespace toothgen
