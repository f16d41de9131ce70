// Design values of a helical spring, filled by the caller and read by the
// spring builders of CoilCurve.
#pragma once
#include <utility>
#include <vector>

class GCCurve;

struct StructHelicalSpringData {
  double wireDiameter;  // d
  double meanDiameter;  // D; the coil radius is D / 2
  double activeCoils;   // n, fractional allowed
  double freeLength;    // H0, length along the axis
};

// What a spring builder hands out: the wire profile (a GCCircle) and the path
// from the bottom end to the top end. Every curve is a new heap object that the
// receiver deletes.
using HelicalSpringResult = std::pair<GCCurve*, std::vector<GCCurve*>>;
