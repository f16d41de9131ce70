// 4x4 transformation matrix of the gear geometry classes.
#pragma once

#include "modeler/geometry/toothgen/ToothgenExport.h"

// Sixteen doubles stored row by row: element (row r, column c) is m[4 r + c].
// Points are column vectors (x, y, z, 1); the translation sits in the last
// column (m[3], m[7], m[11]) and the last row is the projective row.
struct TOOTHGEN_API GMatrix {
  double m[16] = {0};
};
