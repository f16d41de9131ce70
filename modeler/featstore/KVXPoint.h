// Points and vectors of the model geometry: plain values, lengths in the unit
// of the model file's reader, angles in radians.
#pragma once

#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXVector {
 public:
  double m_x, m_y, m_z;

  KVXVector();
  KVXVector(double x, double y, double z);
  explicit KVXVector(const double* xyz);
  KVXVector(const KVXVector& other);
  KVXVector& operator=(const KVXVector& other);

  double Length() const;
  KVXVector& Scale(double f);
  // Unit length; a vector shorter than 1e-10 is left as it is.
  KVXVector& Normalize();

  KVXVector operator-() const;
  KVXVector operator*(double f) const;
  KVXVector operator-(const KVXVector& other) const;

  // 0 x, 1 y, 2 z; callers pass 0 to 2 only.
  double& operator[](int i);
  const double& operator[](int i) const;
};

class FEATSTORE_API KVXPoint {
 public:
  double m_x, m_y, m_z;

  KVXPoint();
  KVXPoint(double x, double y, double z);
  KVXPoint(const KVXPoint& other);
  KVXPoint& operator=(const KVXPoint& other);

  // Each coordinate differs by less than 1e-7.
  bool operator==(const KVXPoint& other) const;
  KVXVector AsVector() const;
  KVXPoint operator+(const KVXVector& v) const;
  KVXVector operator-(const KVXPoint& other) const;

  double& operator[](int i);
  const double& operator[](int i) const;
};

// A weighted control point of a rational B-spline curve.
class FEATSTORE_API KVXPoint4 {
 public:
  double m_x, m_y, m_z, m_w;

  KVXPoint4();
  KVXPoint4(double x, double y, double z, double w);
  KVXPoint4(const KVXPoint4& other);
  KVXPoint4& operator=(const KVXPoint4& other);

  // 0, 1, 2 give x, y, z; every other index gives the weight.
  double& operator[](int i);
  const double& operator[](int i) const;
};
