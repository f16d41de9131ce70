// The four constants of the helix library. They exist while the library is
// loaded and never change.
#pragma once
#include "modeler/geometry/coilcurve/GCPoint.h"

extern const GCPoint GCOrigin;          // (0, 0, 0): centre of every spring
extern const GCUnitVector GCXAxis;      // (1, 0, 0)
extern const GCUnitVector GCZAxis;      // (0, 0, 1): axis of every spring
extern const GCUnitVector GCNegYAxis;   // (0, −1, 0): normal of a compression spring's wire profile
