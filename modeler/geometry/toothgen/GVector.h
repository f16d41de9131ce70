// Vectors of the gear geometry classes.
#pragma once

#include "modeler/geometry/toothgen/ToothgenExport.h"

class GPoint;
class GUnitVector;
struct GMatrix;

// A free vector (x, y, z). Coordinates are kept as given, never snapped.
class TOOTHGEN_API GVector {
 public:
  GVector();
  GVector(double x, double y, double z);
  GVector(const GVector& other);
  GVector& operator=(const GVector& other);
  virtual ~GVector();

  double length() const;
  // The vector divided by its length, and that quotient once more by its own
  // length, so the result is unit to the last bit that rounding allows.
  GUnitVector normalize() const;

  double Dot(const GVector& other) const;
  double operator*(const GVector& other) const;  // dot product
  GVector Cross(const GVector& other) const;     // this x other

  GVector operator+(const GVector& other) const;
  GVector operator-(const GVector& other) const;
  GVector operator*(double factor) const;
  GVector operator/(double divisor) const;
  GVector& operator+=(const GVector& other);
  GVector& operator-=(const GVector& other);
  GVector& operator*=(double factor);

  // Takes the vector's own components both as a base point B and as the
  // direction v and returns B + v (v . (p - B)).
  GPoint projectTo(const GPoint& p) const;

  // Applies the rotation part of the matrix (no translation, no division).
  bool transform(const GMatrix& matrix);

  // Sets this vector to one perpendicular to v by zeroing v's smallest
  // component and swapping the other two with one sign change (not
  // normalised). False, and this vector unchanged, when v is zero.
  bool perpendicularTo(const GVector& v);
  // Sets this vector to a normal of the triangle p1 p2 p3 (not normalised):
  // of the three edge cross products the one most perpendicular to the edges.
  bool perpendicularTo(const GPoint& p1, const GPoint& p2, const GPoint& p3);

  double x;
  double y;
  double z;
};

// A vector divided by its length on construction. The zero vector (default
// construction, or normalising a zero vector) stays zero.
class TOOTHGEN_API GUnitVector : public GVector {
 public:
  GUnitVector();
  GUnitVector(const GVector& v);  // NOLINT: implicit, as the geometry code relies on it
  GUnitVector(double x, double y, double z);
  GUnitVector(const GUnitVector& other);
  GUnitVector& operator=(const GUnitVector& other);
  // Assigning a plain vector copies its components unchanged.
  using GVector::operator=;
  ~GUnitVector() override;
};
