// Builders of straight involute splines on a cone with a taper of 1:15 on
// the diameter: external (conical shaft) and internal (conical hub). Each
// returns the outline of one space in the XY plane, a straight sweep path
// that leans outwards by 1:30 over the length, the two circles and the line
// that describe the cone and (internal) the hub's outer circle. Everything
// handed out is new on the heap and belongs to the caller.
//
// Results:
// - true: six curves appended, everything written;
// - false with the cone circles, the cone line and (internal) the outer
//   circle written, the path slot untouched and nothing appended: one of the
//   construction's circle intersections failed;
// - false with nothing written: unusable design values (null record or
//   output slot, non-finite values, module or length not positive, no teeth,
//   pressure angle not strictly between 0 and 90 degrees, too few teeth for a
//   positive minor diameter (external), cone diameter not positive or
//   negative wall thickness (internal)) or geometry that would not be finite.
#pragma once

#include <vector>

#include "modeler/geometry/toothgen/GArc.h"
#include "modeler/geometry/toothgen/GCircle.h"
#include "modeler/geometry/toothgen/GLine.h"
#include "modeler/geometry/toothgen/ToothgenExport.h"

struct StructExterBevelSplineData {
  double module;         // m
  int teeth;             // z
  double pressureAngle;  // alpha in degrees
  double length;         // L: cone length along Z
};

struct StructInterBevelSplineData {
  double module;
  int teeth;
  double pressureAngle;
  double length;
  double wallThickness;  // T: the hub's outer circle has the major radius + T
  double coneDiameter;   // Dc: hub bore diameter at the start of the cone
};

extern "C" {

// Major diameter m (z + 0.8), minor m (z - 1.2); the cone starts on the
// major circle. Outline: line P90-P90', flank A', fillet, minor arc, fillet,
// flank A.
TOOTHGEN_API bool constructStraightExterBevelSpline(const StructExterBevelSplineData* p, bool dir,
                                                    std::vector<GCurve*>* toothSpace,
                                                    GLine** path,
                                                    std::vector<GCurve*>* coneCircles,
                                                    GLine** coneLine);

// Major diameter m (z + 1.2); the minor side is closed by a line between the
// 30-degree involute points; the cone starts on the circle of diameter Dc.
// Outline: major arc, fillet, flank V', line P30'-P30, flank V, fillet.
TOOTHGEN_API bool constructStraightInterBevelSpline(const StructInterBevelSplineData* p, bool dir,
                                                    std::vector<GCurve*>* toothSpace,
                                                    GLine** path, GCircle** outerCircle,
                                                    std::vector<GCurve*>* coneCircles,
                                                    GLine** coneLine);
}
