// The four constants of the helix library. They exist while the library is
// loaded and never change.
#pragma once
#include "modeler/geometry/coilcurve/GCPoint.h"
#include "modeler/geometry/coilcurve/coilcurve_export.h"

extern COILCURVE_API const GCPoint GCOrigin;          // (0, 0, 0): centre of every spring
extern COILCURVE_API const GCUnitVector GCXAxis;      // (1, 0, 0)
extern COILCURVE_API const GCUnitVector GCZAxis;      // (0, 0, 1): axis of every spring
extern COILCURVE_API const GCUnitVector GCNegYAxis;   // (0, −1, 0): normal of a compression spring's wire profile
