/*
 * Circles are held as centre, unit axis, unnormalised reference direction and radius. The
 * three-point builders solve the chord bisectors in one coordinate plane and then build the circle
 * from that centre, with the axis taken from the order of the points. transform moves the centre
 * as a point and turns the two vectors, leaving the radius as stored.
 */
#include "modeler/geometry/toothgen/GCircle.h"

#include <cmath>

#include "modeler/geometry/toothgen/GConstants.h"
#include "modeler/geometry/toothgen/GMatrix.h"

GCircle::GCircle() : radius(0.0) { curveType = CIRCLE; }

GCircle::GCircle(const GPoint& c, const GVector& ax, const GVector& ref, const double& r)
    : center(c), radius(r), axis(GUnitVector(ax)), refDir(ref) {
  curveType = CIRCLE;
}

// Delegates to createCircle, so the centre lies at z = 0.
GCircle::GCircle(const GPoint& p1, const GPoint& p2, const GPoint& p3)
    : GCircle(createCircle(p1, p2, p3)) {}

GCircle::GCircle(const GCircle& other) = default;
GCircle& GCircle::operator=(const GCircle& other) = default;
GCircle::~GCircle() = default;

GPoint GCircle::getCenter() const { return center; }
double GCircle::getRadius() const { return radius; }
GVector GCircle::getAxis() const { return axis; }
GVector GCircle::getRefDir() const { return refDir; }

bool GCircle::transform(const GMatrix& matrix) {
  axis.transform(matrix);
  refDir.transform(matrix);
  center.transform(matrix);
  return true;
}

bool GCircle::isPointOnCircle(const GPoint& p) const {
  return std::fabs(p.distanceTo(center) - radius) < toothgen::kTolerance;
}

GCircle GCircle::createCircle(const GPoint& c, const GVector& ax, const GVector& ref,
                              const double& r) {
  return GCircle(c, ax, ref, r);
}

namespace {

// Centre (u, v) of the circle through three points of a coordinate plane: the
// intersection of the perpendicular bisectors of the chords p1p2 and p3p2.
// Collinear points have no such circle and give non-finite coordinates.
void circumcentre2d(double u1, double v1, double u2, double v2, double u3, double v3,
                    double& cu, double& cv) {
  // Bisector of p1p2: (p2 - p1) . c = (|p2|^2 - |p1|^2) / 2, likewise for p3p2.
  const double a1 = u2 - u1, b1 = v2 - v1, r1 = 0.5 * (u2 * u2 + v2 * v2 - u1 * u1 - v1 * v1);
  const double a2 = u2 - u3, b2 = v2 - v3, r2 = 0.5 * (u2 * u2 + v2 * v2 - u3 * u3 - v3 * v3);
  const double det = a1 * b2 - a2 * b1;
  // Cramer's rule. For (1,0), (0,1), (-1,0): a1 = -1, b1 = 1, a2 = 1, b2 = 1, r1 = r2 = 0 and det
  // = -2, so the centre is (0,0).
  cu = (r1 * b2 - r2 * b1) / det;
  cv = (a1 * r2 - a2 * r1) / det;
}

GCircle circleFromCentre(const GPoint& centre, const GPoint& p1, const GPoint& p2,
                         const GPoint& p3) {
  // Points in counter-clockwise order give an axis along +Z: (1,0), (0,1), (-1,0) give (0,0,2),
  // which the constructor normalises.
  const GVector axis = (p2 - p1).Cross(p3 - p1);
  return GCircle(centre, axis, centre - p1, p1.distanceTo(centre));
}

}  // namespace

GCircle GCircle::createCircle(const GPoint& p1, const GPoint& p2, const GPoint& p3) {
  double cx = 0.0, cy = 0.0;
  circumcentre2d(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, cx, cy);
  // The radius is measured in space from p1 to (cx, cy, 0), so a p1 off the plane z = 0 makes it
  // longer.
  return circleFromCentre(GPoint(cx, cy, 0.0), p1, p2, p3);
}

GCircle GCircle::createCircleXZ(const GPoint& p1, const GPoint& p2, const GPoint& p3) {
  double cx = 0.0, cz = 0.0;
  circumcentre2d(p1.x, p1.z, p2.x, p2.z, p3.x, p3.z, cx, cz);
  return circleFromCentre(GPoint(cx, p1.y, cz), p1, p2, p3);
}
