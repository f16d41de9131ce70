/*
 * Free vectors with dot and cross products, rotation by the matrix's upper-left block, and
 * builders of perpendicular and triangle-normal vectors. GUnitVector divides by the length when
 * built from values or from a plain vector, while its copies keep their components unchanged.
 * Nothing here snaps coordinates.
 */
#include "modeler/geometry/toothgen/GVector.h"

#include <cmath>

#include "modeler/geometry/toothgen/GMatrix.h"
#include "modeler/geometry/toothgen/GPoint.h"

GVector::GVector() : x(0.0), y(0.0), z(0.0) {}
GVector::GVector(double vx, double vy, double vz) : x(vx), y(vy), z(vz) {}
GVector::GVector(const GVector& o) : x(o.x), y(o.y), z(o.z) {}

GVector& GVector::operator=(const GVector& o) {
  x = o.x;
  y = o.y;
  z = o.z;
  return *this;
}

GVector::~GVector() = default;

double GVector::length() const { return std::sqrt(x * x + y * y + z * z); }

GUnitVector GVector::normalize() const {
  // GUnitVector divides once; its constructor from a vector divides the
  // quotient by its own length a second time.
  const GUnitVector once(x, y, z);
  return GUnitVector(static_cast<const GVector&>(once));
}

double GVector::Dot(const GVector& o) const { return x * o.x + y * o.y + z * o.z; }
double GVector::operator*(const GVector& o) const { return Dot(o); }

GVector GVector::Cross(const GVector& o) const {
  return GVector(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - o.x * y);
}

GVector GVector::operator+(const GVector& o) const { return GVector(x + o.x, y + o.y, z + o.z); }
GVector GVector::operator-(const GVector& o) const { return GVector(x - o.x, y - o.y, z - o.z); }
GVector GVector::operator*(double f) const { return GVector(x * f, y * f, z * f); }
GVector GVector::operator/(double d) const { return GVector(x / d, y / d, z / d); }

GVector& GVector::operator+=(const GVector& o) {
  x += o.x;
  y += o.y;
  z += o.z;
  return *this;
}

GVector& GVector::operator-=(const GVector& o) {
  x -= o.x;
  y -= o.y;
  z -= o.z;
  return *this;
}

GVector& GVector::operator*=(double f) {
  x *= f;
  y *= f;
  z *= f;
  return *this;
}

GPoint GVector::projectTo(const GPoint& p) const {
  // For the vector (1,0,0) and p (3,4,0): t = 1 x (3 - 1) = 2, and the result is (3,0,0).
  const double t = x * (p.x - x) + y * (p.y - y) + z * (p.z - z);
  return GPoint(x + x * t, y + y * t, z + z * t);
}

bool GVector::transform(const GMatrix& matrix) {
  const double* m = matrix.m;
  const double nx = m[0] * x + m[1] * y + m[2] * z;
  const double ny = m[4] * x + m[5] * y + m[6] * z;
  const double nz = m[8] * x + m[9] * y + m[10] * z;
  x = nx;
  y = ny;
  z = nz;
  return true;
}

bool GVector::perpendicularTo(const GVector& v) {
  const double ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
  const double largest = std::fmax(ax, std::fmax(ay, az));
  // Zeroing the smallest component keeps the largest, so the result is non-zero for every non-zero
  // v, and its dot product with v cancels to 0.
  if (largest == 0.0) return false;
  if (ax < ay) {
    // For v = (1,2,3), x is smallest and the result is (0,3,-2): 0 + 6 - 6 = 0.
    if (ay < az) {
      *this = GVector(0.0, v.z, -v.y);
    } else if (ax <= az) {
      *this = GVector(0.0, -v.z, v.y);
    } else {
      *this = GVector(v.y, -v.x, 0.0);
    }
  } else if (ax < az) {
    *this = GVector(v.z, 0.0, -v.x);
  } else if (ay < az) {
    *this = GVector(-v.z, 0.0, v.x);
  } else {
    *this = GVector(-v.y, v.x, 0.0);
  }
  return true;
}

bool GVector::perpendicularTo(const GPoint& p1, const GPoint& p2, const GPoint& p3) {
  const GVector e1 = p3 - p2, e2 = p1 - p3, e3 = p2 - p1;
  // Since e1 + e2 + e3 = 0, the three products are the same vector in exact arithmetic and differ
  // only by rounding. For p1 (0,0,0), p2 (1,0,0), p3 (0,1,0), n1 is (0,0,1): counter-clockwise
  // points give +Z.
  const GVector n1 = e2.Cross(e3), n2 = e3.Cross(e1), n3 = e1.Cross(e2);
  auto score = [&](const GVector& n) {
    return std::fabs(n.Dot(e1)) / e1.length() + std::fabs(n.Dot(e2)) / e2.length() +
           std::fabs(n.Dot(e3)) / e3.length();
  };
  const double s1 = score(n1), s2 = score(n2), s3 = score(n3);
  // The score sums |n . e| / |e| over the edges and is zero for an exact normal. Ties go to n1,
  // then to n2, and true is returned in every case.
  if (s1 <= s2 && s1 <= s3) {
    *this = n1;
  } else if (s1 > s2 && s2 <= s3) {
    *this = n2;
  } else {
    *this = n3;
  }
  return true;
}

// ---- GUnitVector ----

namespace {
// A zero vector has no direction; it stays zero instead of turning into NaN.
GVector unitOf(double x, double y, double z) {
  const double len = std::sqrt(x * x + y * y + z * z);
  if (len == 0.0) return GVector();
  return GVector(x / len, y / len, z / len);
}
}  // namespace

GUnitVector::GUnitVector() = default;
GUnitVector::GUnitVector(const GVector& v) : GVector(unitOf(v.x, v.y, v.z)) {}
GUnitVector::GUnitVector(double vx, double vy, double vz) : GVector(unitOf(vx, vy, vz)) {}
// Copying a unit vector copies its components without dividing again.
GUnitVector::GUnitVector(const GUnitVector& o) : GVector(o) {}

GUnitVector& GUnitVector::operator=(const GUnitVector& o) {
  GVector::operator=(o);
  return *this;
}

GUnitVector::~GUnitVector() = default;
