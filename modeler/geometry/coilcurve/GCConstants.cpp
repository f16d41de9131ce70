/*
 * Defines the library's shared origin point and three axis directions.
 */
#include "modeler/geometry/coilcurve/GCConstants.h"

const GCPoint GCOrigin(0.0, 0.0, 0.0);
const GCUnitVector GCXAxis(1.0, 0.0, 0.0);
const GCUnitVector GCZAxis(0.0, 0.0, 1.0);
const GCUnitVector GCNegYAxis(0.0, -1.0, 0.0);
