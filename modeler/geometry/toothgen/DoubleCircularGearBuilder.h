// Builder of a helical gear with double circular-arc teeth: one tooth space
// of convex addendum arcs, transition arcs, concave dedendum arcs and a root
// fillet, closed outside the tip circle; a helical sweep path; the tip and
// bore circles. Curves are new on the heap and belong to the caller.
//
// Results:
// - true: eight arcs appended (addendum, transition, dedendum, root fillet,
//   the mirrored dedendum, transition and addendum arcs, closing arc), path
//   and circles written;
// - false with the two circles written, the path slot untouched and nothing
//   appended: a step of the construction found no intersection, or the
//   root fillet touches no dedendum circle (the dedendum circle falls short
//   of the root circle on the space centre line) or touches it at or above
//   the dedendum contact point (the outline would cross itself);
// - false with nothing written: unusable design values (null record or
//   output slot, non-finite values, module or face width not positive, bore
//   diameter negative, fewer than 3 teeth, helix angle not strictly between
//   0 and 90 degrees, dedendum radius factor not positive) or geometry that
//   would not be finite.
#pragma once

#include <vector>

#include "modeler/geometry/toothgen/GArc.h"
#include "modeler/geometry/toothgen/GCircle.h"
#include "modeler/geometry/toothgen/GHelix.h"
#include "modeler/geometry/toothgen/ToothgenExport.h"

struct StructDoubleCircularGearData {
  double module;                // normal module m
  int teeth;                    // z
  double pressureAngle;         // degrees; carried, not used
  double helixAngle;            // beta in degrees
  bool hand;                    // copied into the path helix
  double faceWidth;             // W
  double boreDiameter;          // bore circle
  double dedendumOffsetFactor;  // kL: dedendum centre kL m (along its circle) off the space centre line
  double dedendumRadiusFactor;  // kR: dedendum arc radius kR m
  double dedendumAngle;         // alphaD in degrees: direction of the dedendum contact radius
};

// The root of the tooth space that the builder draws for the design
// values, in the unit of the module.
struct DoubleCircularRoot {
  // The least dedendum radius that reaches the root circle on the space
  // centre line: the distance from the dedendum centre to the root point
  // there.
  double reach;
  // The dedendum arc's length from its contact point down to the root
  // fillet, negative where the fillet touches the dedendum circle above the
  // contact point; and the fillet's length across the centre line. Both NaN
  // where the dedendum radius does not reach the root circle.
  double dedendumArc;
  double filletArc;
};

extern "C" {

// False for unusable design values (as the builder's) or when a step of
// the construction finds no intersection.
TOOTHGEN_API bool doubleCircularRoot(const StructDoubleCircularGearData* p, DoubleCircularRoot* root);

TOOTHGEN_API bool constrcutDoubleCircularHelicalGear(const StructDoubleCircularGearData* p,
                                                     bool dir, std::vector<GCurve*>* toothSpace,
                                                     GHelix** path, GCircle** tipCircle,
                                                     GCircle** boreCircle);
}
