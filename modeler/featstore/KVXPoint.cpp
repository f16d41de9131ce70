/*
 * Implements plain coordinate values: a direction vector, a position point, and a four-coordinate
 * point whose fourth coordinate is a weight. Subtracting two points gives a vector, and adding a
 * vector to a point gives a point. This keeps positions and directions as separate types through
 * the arithmetic.
 */
#include "modeler/featstore/KVXPoint.h"

#include <cmath>

// ---- KVXVector ----

KVXVector::KVXVector() : m_x(0), m_y(0), m_z(0) {}
KVXVector::KVXVector(double x, double y, double z) : m_x(x), m_y(y), m_z(z) {}
// Reads exactly three doubles from xyz, so the array must hold at least three.
KVXVector::KVXVector(const double* xyz) : m_x(xyz[0]), m_y(xyz[1]), m_z(xyz[2]) {}
KVXVector::KVXVector(const KVXVector& other) = default;

KVXVector& KVXVector::operator=(const KVXVector& other) {
  if (this != &other) {
    m_x = other.m_x;
    m_y = other.m_y;
    m_z = other.m_z;
  }
  return *this;
}

double KVXVector::Length() const { return std::sqrt(m_x * m_x + m_y * m_y + m_z * m_z); }

// Scales in place and returns this vector, so calls can be chained.
KVXVector& KVXVector::Scale(double f) {
  m_x *= f;
  m_y *= f;
  m_z *= f;
  return *this;
}

KVXVector& KVXVector::Normalize() {
  double len = Length();
  // A near-zero length is never divided by. For example, (1e-12, 0, 0) stays unchanged.
  if (std::fabs(len) < 1e-10) return *this;
  m_x /= len;
  m_y /= len;
  m_z /= len;
  return *this;
}

KVXVector KVXVector::operator-() const { return KVXVector(-m_x, -m_y, -m_z); }
KVXVector KVXVector::operator*(double f) const { return KVXVector(m_x * f, m_y * f, m_z * f); }
KVXVector KVXVector::operator-(const KVXVector& o) const {
  return KVXVector(m_x - o.m_x, m_y - o.m_y, m_z - o.m_z);
}

// Any index other than 0 or 1 returns z.
double& KVXVector::operator[](int i) { return i == 0 ? m_x : (i == 1 ? m_y : m_z); }
const double& KVXVector::operator[](int i) const { return i == 0 ? m_x : (i == 1 ? m_y : m_z); }

// ---- KVXPoint ----

KVXPoint::KVXPoint() : m_x(0), m_y(0), m_z(0) {}
KVXPoint::KVXPoint(double x, double y, double z) : m_x(x), m_y(y), m_z(z) {}
KVXPoint::KVXPoint(const KVXPoint& other) = default;

KVXPoint& KVXPoint::operator=(const KVXPoint& other) {
  if (this != &other) {
    m_x = other.m_x;
    m_y = other.m_y;
    m_z = other.m_z;
  }
  return *this;
}

bool KVXPoint::operator==(const KVXPoint& o) const {
  const double tol = 1e-7;
  // The test is written negated so that a NaN coordinate compares unequal. The tolerance applies
  // to each axis, so (0,0,0) equals (5e-8, 5e-8, 5e-8).
  if (!(std::fabs(m_x - o.m_x) < tol)) return false;
  if (!(std::fabs(m_y - o.m_y) < tol)) return false;
  return std::fabs(m_z - o.m_z) < tol;
}

KVXVector KVXPoint::AsVector() const { return KVXVector(m_x, m_y, m_z); }
KVXPoint KVXPoint::operator+(const KVXVector& v) const {
  return KVXPoint(m_x + v.m_x, m_y + v.m_y, m_z + v.m_z);
}
KVXVector KVXPoint::operator-(const KVXPoint& o) const {
  return KVXVector(m_x - o.m_x, m_y - o.m_y, m_z - o.m_z);
}

double& KVXPoint::operator[](int i) { return i == 0 ? m_x : (i == 1 ? m_y : m_z); }
const double& KVXPoint::operator[](int i) const { return i == 0 ? m_x : (i == 1 ? m_y : m_z); }

// ---- KVXPoint4 ----

KVXPoint4::KVXPoint4() : m_x(0), m_y(0), m_z(0), m_w(0) {}
KVXPoint4::KVXPoint4(double x, double y, double z, double w) : m_x(x), m_y(y), m_z(z), m_w(w) {}
KVXPoint4::KVXPoint4(const KVXPoint4& other) = default;

KVXPoint4& KVXPoint4::operator=(const KVXPoint4& other) {
  if (this != &other) {
    m_x = other.m_x;
    m_y = other.m_y;
    m_z = other.m_z;
    m_w = other.m_w;
  }
  return *this;
}

// 0, 1 and 2 give x, y and z, and every other index, negative ones included, gives the weight.
double& KVXPoint4::operator[](int i) {
  switch (i) {
    case 0: return m_x;
    case 1: return m_y;
    case 2: return m_z;
    default: return m_w;
  }
}
const double& KVXPoint4::operator[](int i) const {
  // Reuses the non-const switch. The const_cast only selects that overload, and nothing is written
  // through it.
  return const_cast<KVXPoint4*>(this)->operator[](i);
}
