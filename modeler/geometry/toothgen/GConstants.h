// Constants of the toothgen library (internal to the library and its tests).
#pragma once

#include "modeler/geometry/toothgen/GPlane.h"
#include "modeler/geometry/toothgen/GPoint.h"
#include "modeler/geometry/toothgen/GVector.h"

namespace toothgen {

// The one tolerance of the library: snapping of coordinates, point equality,
// degenerate intersections and zero determinants.
inline constexpr double kTolerance = 1e-6;
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kDegToRad = 0.017453292519943295;

// Built when the library is loaded and never changed.
extern const GPoint kOrigin;        // centre of every gear and spline
extern const GVector kGearAxis;     // axis of every circle the builders make
extern const GVector kRefDirection; // refDir of every circle the builders make
extern const GUnitVector kUnitX;
extern const GUnitVector kUnitY;
extern const GUnitVector kUnitZ;
extern const GPlane kPlaneXY;  // xDir X, yDir Y, normal Z
extern const GPlane kPlaneYZ;  // xDir Y, yDir Z, normal X
extern const GPlane kPlaneZX;  // xDir Z, yDir X, normal Y

// Snaps a coordinate below the tolerance to exactly 0.
inline double snapToZero(double v) { return (v < kTolerance && v > -kTolerance) ? 0.0 : v; }

}  // namespace toothgen
