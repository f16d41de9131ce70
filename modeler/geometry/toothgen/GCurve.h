// Base of the curve kinds handed out by the gear builders.
#pragma once

#include <cstdint>

#include "modeler/geometry/toothgen/ToothgenExport.h"

// Curves carry a kind code that callers dispatch on; every constructor of a
// kind sets its code, and copies keep the code of their source.
class TOOTHGEN_API GCurve {
 public:
  static constexpr std::int32_t LINE = 0;
  static constexpr std::int32_t CIRCLE = 1;  // circles and arcs alike
  static constexpr std::int32_t HELIX = 2;
  static constexpr std::int32_t CURVE = 3;   // a plain curve

  GCurve();
  GCurve(const GCurve& other);
  GCurve& operator=(const GCurve& other);
  virtual ~GCurve();

  std::int32_t curveType;
};
