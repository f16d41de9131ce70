/*
 * The value constructors and the copy constructor snap near-zero coordinates to 0, so rounding
 * residue below 1e-6 from arithmetic and rotations becomes exactly 0. Assignment, transform and *=
 * store their values unsnapped. Rotations, mirroring and transform each compute all new
 * coordinates from the old ones before writing any of them.
 */
#include "modeler/geometry/toothgen/GPoint.h"

#include <cmath>

#include "modeler/geometry/toothgen/GConstants.h"
#include "modeler/geometry/toothgen/GLine.h"
#include "modeler/geometry/toothgen/GMatrix.h"
#include "modeler/geometry/toothgen/GVector.h"

using toothgen::snapToZero;

GPoint::GPoint() : x(0.0), y(0.0), z(0.0) {}

GPoint::GPoint(double px, double py, double pz)
    : x(snapToZero(px)), y(snapToZero(py)), z(snapToZero(pz)) {}

GPoint::GPoint(const GPoint& other)
    : x(snapToZero(other.x)), y(snapToZero(other.y)), z(snapToZero(other.z)) {}

GPoint& GPoint::operator=(const GPoint& other) {
  x = other.x;
  y = other.y;
  z = other.z;
  return *this;
}

GPoint::~GPoint() = default;

GPoint GPoint::createPoint(double px, double py, double pz) { return GPoint(px, py, pz); }

double GPoint::distanceTo(const GPoint& other) const {
  const double dx = x - other.x, dy = y - other.y, dz = z - other.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

GPoint GPoint::rotateAtXY(const GPoint& c, double a) const {
  const double dx = x - c.x, dy = y - c.y;
  const double ca = std::cos(a), sa = std::sin(a);
  // Rotating (1,0,0) about the origin by pi/2 gives x = cos(pi/2), about 6e-17, which the
  // constructor snaps to 0, so the result is (0,1,0).
  return GPoint(c.x + dx * ca - dy * sa, c.y + dx * sa + dy * ca, z);
}

GPoint GPoint::rotateAtZY(const GPoint& c, double a) const {
  const double dy = y - c.y, dz = z - c.z;
  const double ca = std::cos(a), sa = std::sin(a);
  // The signs of the sine terms turn the point by -angle about X: (0,1,0) turned by pi/2 about the
  // origin goes to (0,0,-1).
  return GPoint(x, c.y + dy * ca + dz * sa, c.z + dz * ca - dy * sa);
}

GPoint GPoint::rotateAtXZ(const GPoint& c, double a) const {
  const double dx = x - c.x, dz = z - c.z;
  const double ca = std::cos(a), sa = std::sin(a);
  return GPoint(c.x + dx * ca + dz * sa, y, c.z + dz * ca - dx * sa);
}

GPoint GPoint::Mirror(const GLine& line) const {
  const GPoint foot = line.projectTo(*this);
  // For the X axis through the origin and the point (2,3,0), the foot is (2,0,0) and the mirror
  // image is (2,-3,0).
  return GPoint(2.0 * foot.x - x, 2.0 * foot.y - y, 2.0 * foot.z - z);
}

bool GPoint::transform(const GMatrix& matrix) {
  const double* m = matrix.m;
  // w comes from the last row. A w of 0 makes f 0, so the point collapses to the origin rather
  // than becoming infinite.
  const double w = m[12] * x + m[13] * y + m[14] * z + m[15];
  const double f = (w != 0.0) ? 1.0 / w : 0.0;
  const double nx = f * (m[0] * x + m[1] * y + m[2] * z + m[3]);
  const double ny = f * (m[4] * x + m[5] * y + m[6] * z + m[7]);
  const double nz = f * (m[8] * x + m[9] * y + m[10] * z + m[11]);
  x = nx;
  y = ny;
  z = nz;
  return true;
}

GPoint GPoint::operator+(const GPoint& o) const { return GPoint(x + o.x, y + o.y, z + o.z); }
GPoint GPoint::operator*(double f) const { return GPoint(x * f, y * f, z * f); }
GPoint GPoint::operator/(double d) const { return GPoint(x / d, y / d, z / d); }
GPoint GPoint::operator+(const GVector& v) const { return GPoint(x + v.x, y + v.y, z + v.z); }
GPoint GPoint::operator-(const GVector& v) const { return GPoint(x - v.x, y - v.y, z - v.z); }
GVector GPoint::operator-(const GPoint& o) const { return GVector(x - o.x, y - o.y, z - o.z); }

bool GPoint::operator==(const GPoint& o) const {
  using toothgen::kTolerance;
  // The test is per coordinate, a box and not a sphere, and it is not transitive: points 0.6e-6
  // apart each compare equal to their neighbour while the two ends differ by 1.2e-6.
  return std::fabs(x - o.x) < kTolerance && std::fabs(y - o.y) < kTolerance &&
         std::fabs(z - o.z) < kTolerance;
}

GPoint& GPoint::operator*=(double f) {
  x *= f;
  y *= f;
  z *= f;
  return *this;
}
