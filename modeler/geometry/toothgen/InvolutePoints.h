// Points of the involute of a base circle used for spline flanks (internal
// to the library).
#pragma once

#include "modeler/geometry/toothgen/GPoint.h"

namespace toothgen {

// The involute of the circle of radius rb about the origin that starts at
// (-rb, 0, 0) and unwinds clockwise: its points at 0, 30, 60 and 90 degrees of
// roll. Each lies on the tangent at its base point (the base circle at 180,
// 150, 120 and 90 degrees), as far from it as the unrolled arc is long.
struct InvolutePoints {
  GPoint p0, p30, p60, p90;
};

InvolutePoints involutePoints(double rb);

}  // namespace toothgen
