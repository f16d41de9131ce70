// Builders of external and internal spur gears and of external helical gears.
//
// Each builder returns the outline of one tooth space in the XY plane
// (symmetric about +Y, gear centre at the origin, axis Z), the sweep path and
// the two circles of the blank. Every handed-out curve is new on the heap and
// belongs to the caller, who deletes it through its virtual destructor.
//
// Results:
// - true: the outline was built and appended; path and circles written.
// - false with path and circles written and nothing appended: the fillet
//   construction found no intersection (the design values leave no room for
//   the 0.25 m fillets).
// - false with nothing written: unusable design values (null record or
//   output slot, non-finite values, module or face width not positive, bore
//   diameter negative, too few teeth for a positive root (external, z >= 3)
//   or tip (internal, z >= 3) radius, helix angle not strictly between 0 and
//   90 degrees) or geometry that would not be finite.
#pragma once

#include <vector>

#include "modeler/geometry/toothgen/GArc.h"
#include "modeler/geometry/toothgen/GCircle.h"
#include "modeler/geometry/toothgen/GHelix.h"
#include "modeler/geometry/toothgen/GLine.h"
#include "modeler/geometry/toothgen/ToothgenExport.h"

struct StructSpurGearData {
  double module;         // module m
  int teeth;             // number of teeth z
  double pressureAngle;  // degrees; carried, not used
  double faceWidth;      // face width W: length of the sweep path
  double boreDiameter;   // external: bore circle; internal: the ring's outer circle
};

struct StructHelicalGearData {
  double module;         // normal module m
  int teeth;             // z
  double pressureAngle;  // degrees; carried, not used
  double helixAngle;     // beta in degrees
  bool hand;             // copied into the path helix
  double faceWidth;      // W
  double boreDiameter;   // bore circle
};

extern "C" {

// Six arcs: tip arc, ccw flank, ccw fillet, root arc, cw fillet, cw flank.
// Path: line from (0, rp, 0) to (0, rp, +-W) (dir true: +Z). Circles: tip
// circle (ra) and bore circle.
TOOTHGEN_API bool constructStraightExterSpurGear(const StructSpurGearData* p, bool dir,
                                                 std::vector<GCurve*>* toothSpace, GLine** path,
                                                 GCircle** tipCircle, GCircle** boreCircle);

// Four arcs: tip arc, ccw flank, root arc, cw flank (the fillets are built
// only as a check). Path: helix about Z over twice the face width starting at
// (0, rp, 0) with the lead pi d / tan(beta). Circles: tip and bore.
TOOTHGEN_API bool constructHelicalExterSpurGear(const StructHelicalGearData* p, bool dir,
                                                std::vector<GCurve*>* toothSpace, GHelix** path,
                                                GCircle** tipCircle, GCircle** boreCircle);

// The root that the helical gear's tooth space keeps between the root
// fillets of radius `filletRadius` at its two corners, measured square to
// the root's helix, in the unit of the module. Each corner is rounded by a
// ball that touches the root cylinder from outside and the flank (the
// outline's flank arc swept along the helix); the larger the ball, the
// nearer the space's centre line it touches the root, and since the flank
// leans with the helix the ball meets it nearer than the transverse section
// shows. False for unusable design values (as the builder's, and a
// negative radius) or a flank whose circle holds the space's root.
TOOTHGEN_API bool helicalRootLeft(const StructHelicalGearData* p, double filletRadius, double* left);

// Six arcs: tip arc, cw fillet, cw flank, root arc, ccw flank, ccw fillet.
// Path as for the external gear. Circles: the ring's outer circle
// (boreDiameter / 2) and the tip (inner) circle.
TOOTHGEN_API bool constructStraightInterSpurGear(const StructSpurGearData* p, bool dir,
                                                 std::vector<GCurve*>* toothSpace, GLine** path,
                                                 GCircle** rimCircle, GCircle** tipCircle);
}
