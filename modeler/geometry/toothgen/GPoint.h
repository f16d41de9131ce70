// Points of the gear geometry classes.
#pragma once

#include "modeler/geometry/toothgen/ToothgenExport.h"

class GVector;
class GLine;
struct GMatrix;

// A point (x, y, z). Every construction from values and every copy
// construction snaps a coordinate whose absolute value is below the library
// tolerance (1e-6) to exactly 0; assignment and *= copy or scale unchanged.
class TOOTHGEN_API GPoint {
 public:
  GPoint();
  GPoint(double x, double y, double z);
  GPoint(const GPoint& other);
  GPoint& operator=(const GPoint& other);
  ~GPoint();

  static GPoint createPoint(double x, double y, double z);

  double distanceTo(const GPoint& other) const;

  // Copies turned by angle (radians) about the line through centre parallel
  // to Z (counter-clockwise), to X (by -angle in the right-handed sense) and
  // to Y (by +angle).
  GPoint rotateAtXY(const GPoint& centre, double angle) const;
  GPoint rotateAtZY(const GPoint& centre, double angle) const;
  GPoint rotateAtXZ(const GPoint& centre, double angle) const;

  // Mirror image across the line: 2 x (projection on the line) - point.
  GPoint Mirror(const GLine& line) const;

  // Transforms the point in place as a homogeneous point.
  bool transform(const GMatrix& matrix);

  operator const double*() const { return &x; }
  operator double*() { return &x; }

  GPoint operator+(const GPoint& other) const;
  GPoint operator*(double factor) const;
  GPoint operator/(double divisor) const;
  GPoint operator+(const GVector& v) const;
  GPoint operator-(const GVector& v) const;
  GVector operator-(const GPoint& other) const;
  // Equal when every coordinate differs by less than the tolerance.
  bool operator==(const GPoint& other) const;
  GPoint& operator*=(double factor);

  double x;
  double y;
  double z;
};
