// Builders of bevel gears whose axis meets the mating gear's axis at a right
// angle, with straight or helical (skew) teeth.
//
// Frame: the cone apex is the origin, the gear axis runs from the apex along
// -Z and the blank's axial half-section lies in the YZ plane (x = 0). Each
// builder returns the half-section as a closed chain of six lines, the gear
// axis direction (0, 0, 1), one tooth space of four arcs placed at the large
// end of the teeth and a point (the apex, or for the helical gear the trace
// point S1); the helical builder also returns a tooth trace arc. Everything is
// new on the heap and belongs to the caller.
//
// Results:
// - true: everything written;
// - false with nothing written: the inner end of the teeth falls on the apex
//   (face width equal to the cone distance), or unusable design values (null
//   record or output slot, non-finite values, module or face width not
//   positive, bore diameter negative, fewer than one tooth on either gear,
//   helix angle not strictly between 0 and 90 degrees), or geometry that
//   would not be finite;
// - false with the six blank lines and the axis written and nothing else:
//   the tooth space (or, helical, the trace's projection onto a tip circle)
//   could not be constructed.
#pragma once

#include <vector>

#include "modeler/geometry/toothgen/GArc.h"
#include "modeler/geometry/toothgen/GCurve.h"
#include "modeler/geometry/toothgen/GPoint.h"
#include "modeler/geometry/toothgen/GVector.h"
#include "modeler/geometry/toothgen/ToothgenExport.h"

struct StructBevelGearData {
  double module;        // module m at the large end
  int teeth;            // z1, this gear
  int matingTeeth;      // z2, the mating gear
  double faceWidth;     // b along the pitch-cone generatrix
  double spare;         // carried, not read
  double boreDiameter;  // bore diameter
};

struct StructHelicalBevelGearData {
  double module;
  int teeth;
  int matingTeeth;
  double faceWidth;
  double spare;       // carried, not read
  double helixAngle;  // beta in degrees
  bool hand;
  double boreDiameter;
};

extern "C" {

TOOTHGEN_API bool constrcutStraightBevelGear(const StructBevelGearData* p,
                                             std::vector<GCurve*>* blank, GVector** axis,
                                             std::vector<GCurve*>* toothSpace, GPoint** apex);

TOOTHGEN_API bool constructHelicalBevelGearWithAxesAtRightAngles(
    const StructHelicalBevelGearData* p, std::vector<GCurve*>* blank, GVector** axis,
    std::vector<GCurve*>* toothSpace, GPoint** apex, GCurve** toothTrace);
}
