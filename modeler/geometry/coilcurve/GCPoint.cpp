/*
 * Implements arithmetic for points, free vectors and unit vectors. GCVector derives from GCPoint,
 * so a vector can be passed to the point operators and gets its coordinates copied member-wise.
 * Subtracting two points yields a GCVector, and DistanceTo takes that vector's Mag. Every
 * GCUnitVector constructor except the copy goes through one helper, which divides by the length or
 * gives the zero vector when the length is below GC_ZERO_LENGTH.
 */
#include "modeler/geometry/coilcurve/GCPoint.h"

#include <cmath>

GCPoint::GCPoint() : x(0.0), y(0.0), z(0.0) {}
GCPoint::GCPoint(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
GCPoint::GCPoint(const GCPoint& other) : x(other.x), y(other.y), z(other.z) {}
GCPoint& GCPoint::operator=(const GCPoint& other) {
  x = other.x;
  y = other.y;
  z = other.z;
  return *this;
}
GCPoint::~GCPoint() = default;

void GCPoint::SetX(const double& value) { x = value; }
void GCPoint::SetY(const double& value) { y = value; }
void GCPoint::SetZ(const double& value) { z = value; }

GCPoint& GCPoint::operator+=(const GCVector& v) {
  x += v.x;
  y += v.y;
  z += v.z;
  return *this;
}
GCPoint& GCPoint::operator+=(const GCPoint& p) {
  x += p.x;
  y += p.y;
  z += p.z;
  return *this;
}
GCPoint& GCPoint::operator-=(const GCVector& v) {
  x -= v.x;
  y -= v.y;
  z -= v.z;
  return *this;
}
GCPoint& GCPoint::operator*=(double factor) {
  x *= factor;
  y *= factor;
  z *= factor;
  return *this;
}
GCPoint& GCPoint::operator/=(double divisor) {
  x /= divisor;
  y /= divisor;
  z /= divisor;
  return *this;
}

GCPoint GCPoint::operator+(const GCVector& v) const { return GCPoint(x + v.x, y + v.y, z + v.z); }
GCPoint GCPoint::operator+(const GCPoint& p) const { return GCPoint(x + p.x, y + p.y, z + p.z); }
GCPoint GCPoint::operator*(double factor) const { return GCPoint(x * factor, y * factor, z * factor); }
GCPoint GCPoint::operator/(double divisor) const {
  return GCPoint(x / divisor, y / divisor, z / divisor);
}
GCVector GCPoint::operator-(const GCPoint& q) const { return GCVector(x - q.x, y - q.y, z - q.z); }

// q - *this is the vector from this point to q, and its magnitude is the same in either direction.
// For example, from (0,0,0) to (3,4,0) it gives 5.
double GCPoint::DistanceTo(GCPoint q) const { return (q - *this).Mag(); }

GCVector::GCVector() = default;
GCVector::GCVector(double x_, double y_, double z_) : GCPoint(x_, y_, z_) {}
GCVector::GCVector(const GCVector& other) : GCPoint(other) {}
GCVector::~GCVector() = default;

double GCVector::Mag() const { return std::sqrt(x * x + y * y + z * z); }
double GCVector::Dot(const GCVector& v) const { return x * v.x + y * v.y + z * v.z; }
GCVector GCVector::Cross(const GCVector& v) const {
  return GCVector(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
}
bool GCVector::IsZero() const { return Mag() < GC_ZERO_LENGTH; }

namespace {

// The vector divided by its length, or (0, 0, 0) when it is too short.
GCVector normalised(double x, double y, double z) {
  const GCVector v(x, y, z);
  const double length = v.Mag();
  // Returning early keeps the division below from using a near-zero length. For example,
  // (1e-10,0,0) has length 1e-10 < 1e-9 and gives (0,0,0).
  if (length < GC_ZERO_LENGTH) return GCVector(0.0, 0.0, 0.0);
  // For example, (3,0,4) has length 5 and becomes (0.6,0,0.8).
  return GCVector(x / length, y / length, z / length);
}

}  // namespace

GCUnitVector::GCUnitVector() : GCVector(1.0, 0.0, 0.0) {}
// The result has length 1, or is (0,0,0) for input that is too short.
GCUnitVector::GCUnitVector(double x_, double y_, double z_) : GCVector(normalised(x_, y_, z_)) {}
GCUnitVector::GCUnitVector(const GCVector& v) : GCVector(normalised(v.x, v.y, v.z)) {}
// Normalises to − from. For example, from (1,1,1) to (1,1,3) gives (0,0,2), which becomes (0,0,1).
GCUnitVector::GCUnitVector(const GCPoint& from, const GCPoint& to)
    : GCVector(normalised(to.x - from.x, to.y - from.y, to.z - from.z)) {}
// The copy skips normalised, so a zero unit vector stays zero.
GCUnitVector::GCUnitVector(const GCUnitVector& other) : GCVector(other) {}
GCUnitVector::~GCUnitVector() = default;
