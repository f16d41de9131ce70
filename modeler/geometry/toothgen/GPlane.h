// Frame record of the library's plane routines (not part of the exported
// interface).
#pragma once

#include "modeler/geometry/toothgen/GPoint.h"
#include "modeler/geometry/toothgen/GVector.h"

namespace toothgen {

struct GPlane {
  GPoint origin;
  GUnitVector xDir;
  GUnitVector yDir;
  GUnitVector normal;
};

}  // namespace toothgen
