// Matrix, plane and construction routines shared by the gear builders
// (internal to the library and its tests).
#pragma once

#include <vector>

#include "modeler/geometry/toothgen/GCircle.h"
#include "modeler/geometry/toothgen/GLine.h"
#include "modeler/geometry/toothgen/GMatrix.h"
#include "modeler/geometry/toothgen/GPlane.h"

namespace toothgen {

// ---- matrices ----
void setIdentity(GMatrix& r);
// r = a . b (r may alias a or b).
void multiply(GMatrix& r, const GMatrix& a, const GMatrix& b);
double determinant(const GMatrix& a);
// r = inverse of a by Cramer's rule; the identity when |det a| <= tolerance.
void inverse(const GMatrix& a, GMatrix& r);
// Identity with the last column (v.x, v.y, v.z, 1).
void translation(GMatrix& r, const GVector& v);
// Inverse of the matrix whose rows are xDir, yDir, unit(xDir x yDir): for an
// orthonormal pair it turns X into xDir, Y into yDir and Z into their cross
// product.
void basisRotation(const GVector& yDir, GMatrix& r, const GVector& xDir);
// T(toOrigin) . B . A . T(-fromOrigin), where A has the columns a1, a2, a3
// and B the columns b1, b2, b3.
void frameTransform(GMatrix& r, const GPoint& fromOrigin, const GVector& a1, const GVector& a2,
                    const GVector& a3, const GPoint& toOrigin, const GVector& b1,
                    const GVector& b2, const GVector& b3);

// ---- planes ----
// Origin p, normal unit(n), xDir perpendicular to the normal (not
// normalised), yDir = unit(normal x xDir).
GPlane planeFromNormal(const GPoint& p, const GVector& n);
// Origin p, xDir = unit(w), yDir = unit(v - xDir (xDir . v)), normal = unit(xDir x yDir).
bool planeFromAxes(const GPoint& p, const GVector& v, const GVector& w, GPlane& out);
// Orthogonal projection of p on the plane.
GPoint projectToPlane(const GPlane& plane, const GPoint& p);
// The point where the line through p along d meets the plane.
GPoint projectAlong(const GPlane& plane, const GPoint& p, const GVector& d);
// New line (owned by the caller): both end points projected along d.
GLine* projectLineToPlane(const GLine& line, const GPlane& plane, const GVector& d);
// Moves the plane's frame by the matrix.
void transformPlane(GPlane& plane, const GMatrix& m);

// ---- intersections ----
// Appends the two intersection points of two coplanar circles (the tangent
// point twice for touching circles). False, nothing appended, for concentric
// circles, when the radical line passes through a's centre, or when the
// circles do not meet.
bool intersectCircles(const GCircle& a, std::vector<GPoint>& out, const GCircle& b);
// Appends the two points of the line at the circle's radius from its centre
// (distance in space). False, nothing appended, when the line misses or only
// touches the circle.
bool intersectLineCircle(const GLine& line, std::vector<GPoint>& out, const GCircle& circle);
// The point of l1 nearest to l2. False when the lines start at the same point
// (out = that point) or are parallel (out unchanged).
bool intersectLines(const GLine& l1, const GLine& l2, GPoint& out);
// The point of the (non-empty) list closest to the line; the first of equally
// close points.
void nearestPointToLine(const std::vector<GPoint>& pts, GPoint& out, const GLine& line);
// Of a list of candidate points, the one nearer to ref; on equal distances
// the later one.
GPoint nearerTo(const std::vector<GPoint>& pts, const GPoint& ref);

// The circle through q and l whose centre lies on the line from the
// circle's centre through q (so it touches the circle at q), in the XY plane;
// it takes the circle's axis and reference direction.
GCircle tangentCircleThrough(const GCircle& circle, const GPoint& q, const GPoint& l);

}  // namespace toothgen
