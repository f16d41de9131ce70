// Value types of the helix library: a point, a free vector and a unit vector.
// They are plain values (no virtual operations) passed and returned by value.
// A vector shorter than GC_ZERO_LENGTH counts as the zero vector.
#pragma once

#include "modeler/geometry/coilcurve/coilcurve_export.h"

// Vectors shorter than this are zero; a unit vector built from one is (0, 0, 0).
inline constexpr double GC_ZERO_LENGTH = 1e-9;

class GCVector;

class COILCURVE_API GCPoint {
 public:
  double x;
  double y;
  double z;

  GCPoint();
  GCPoint(double x, double y, double z);
  GCPoint(const GCPoint& other);
  // One member-wise copy serves GCPoint, GCVector and GCUnitVector.
  GCPoint& operator=(const GCPoint& other);
  ~GCPoint();

  void SetX(const double& value);
  void SetY(const double& value);
  void SetZ(const double& value);

  GCPoint& operator+=(const GCVector& v);
  GCPoint& operator+=(const GCPoint& p);
  GCPoint& operator-=(const GCVector& v);
  GCPoint& operator*=(double factor);
  GCPoint& operator/=(double divisor);

  GCPoint operator+(const GCVector& v) const;
  GCPoint operator+(const GCPoint& p) const;
  GCPoint operator*(double factor) const;
  GCPoint operator/(double divisor) const;
  // The vector from q to this point.
  GCVector operator-(const GCPoint& q) const;

  double DistanceTo(GCPoint q) const;
};

class COILCURVE_API GCVector : public GCPoint {
 public:
  GCVector();
  GCVector(double x, double y, double z);
  GCVector(const GCVector& other);
  GCVector& operator=(const GCVector& other) = default;
  ~GCVector();

  double Mag() const;
  double Dot(const GCVector& v) const;
  // this × v
  GCVector Cross(const GCVector& v) const;
  // Shorter than GC_ZERO_LENGTH; a length of exactly GC_ZERO_LENGTH is not zero.
  bool IsZero() const;
};

// Holds a vector of length 1, or (0, 0, 0) when it was built from a vector too
// short to normalise.
class COILCURVE_API GCUnitVector : public GCVector {
 public:
  GCUnitVector();  // (1, 0, 0)
  GCUnitVector(double x, double y, double z);
  GCUnitVector(const GCVector& v);
  // Direction from `from` to `to`.
  GCUnitVector(const GCPoint& from, const GCPoint& to);
  // Copied unchanged, not normalised again.
  GCUnitVector(const GCUnitVector& other);
  GCUnitVector& operator=(const GCUnitVector& other) = default;
  ~GCUnitVector();
};
