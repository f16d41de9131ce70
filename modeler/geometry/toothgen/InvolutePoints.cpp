#include "modeler/geometry/toothgen/InvolutePoints.h"

#include "modeler/geometry/toothgen/GConstants.h"
#include "modeler/geometry/toothgen/GVector.h"

namespace toothgen {

namespace {
// Unit tangent at a base point, pointing back along the unwound string: the
// direction to the centre turned clockwise by a right angle.
GUnitVector tangentAt(const GPoint& base) {
  return GUnitVector(kOrigin.rotateAtXY(base, -kPi / 2.0) - base);
}
}  // namespace

InvolutePoints involutePoints(double rb) {
  const GPoint b0(-rb, 0, 0);
  const GPoint b30 = b0.rotateAtXY(kOrigin, -0.5235987755982988);
  const GPoint b60 = b0.rotateAtXY(kOrigin, -1.0471975511965976);
  const GPoint b90(0, rb, 0);
  const double s = kPi * (2.0 * rb) / 12.0;  // 30 degrees of the base circle
  InvolutePoints p;
  p.p0 = b0;
  p.p30 = b30 + tangentAt(b30) * s;
  p.p60 = b60 + tangentAt(b60) * (2.0 * s);
  p.p90 = b90 + tangentAt(b90) * (3.0 * s);
  return p;
}

}  // namespace toothgen
