/*
 * Defines the shared frame constants declared in the header; each plane gets the world origin and
 * the axes passed to makePlane.
 */
#include "modeler/geometry/toothgen/GConstants.h"

namespace toothgen {

namespace {
GPlane makePlane(const GUnitVector& x, const GUnitVector& y, const GUnitVector& n) {
  GPlane p;
  p.origin = GPoint(0.0, 0.0, 0.0);
  p.xDir = x;
  p.yDir = y;
  p.normal = n;
  return p;
}
}  // namespace

const GPoint kOrigin(0.0, 0.0, 0.0);
const GVector kGearAxis(0.0, 0.0, 1.0);
const GVector kRefDirection(0.0, 1.0, 0.0);
const GUnitVector kUnitX(1.0, 0.0, 0.0);
const GUnitVector kUnitY(0.0, 1.0, 0.0);
const GUnitVector kUnitZ(0.0, 0.0, 1.0);
// Each normal equals xDir x yDir, so all three frames are right-handed: X x Y = Z, Y x Z = X and Z
// x X = Y.
const GPlane kPlaneXY = makePlane(GUnitVector(1, 0, 0), GUnitVector(0, 1, 0), GUnitVector(0, 0, 1));
const GPlane kPlaneYZ = makePlane(GUnitVector(0, 1, 0), GUnitVector(0, 0, 1), GUnitVector(1, 0, 0));
const GPlane kPlaneZX = makePlane(GUnitVector(0, 0, 1), GUnitVector(1, 0, 0), GUnitVector(0, 1, 0));

}  // namespace toothgen
