// Builder of a straight gear rack: a rectangular body, one tooth space with
// straight flanks and a circular-arc bottom, the sweep path and the vector
// along which the space is repeated. Curves are new on the heap and belong to
// the caller.
//
// Results: true with everything written; false with nothing written for
// unusable design values (null record or output slot, non-finite values,
// module, rack length, height or face width not positive, pressure angle not
// strictly between 0 and 90 degrees).
#pragma once

#include <vector>

#include "modeler/geometry/toothgen/GArc.h"
#include "modeler/geometry/toothgen/GLine.h"
#include "modeler/geometry/toothgen/GVector.h"
#include "modeler/geometry/toothgen/ToothgenExport.h"

struct StructGearRackData {
  double module;         // module m
  double pressureAngle;  // alpha in degrees (flank slope)
  double rackLength;     // Lr: length of the body along -X
  double faceWidth;      // W: length of the sweep path
  double rackHeight;     // H: depth of the body along -Y
};

extern "C" {

// body: four lines (0,0)-(-Lr,0)-(-Lr,-H)-(0,-H)-(0,0). toothSpace: the
// bottom arc, then the lines BR-TR, TR-TL, TL-BL; the pitch line is y = -m,
// where the space is pi m / 2 wide about x = 0. rackVector: (-Lr, 0, 0).
// path: from the origin to (0, 0, +-W) (dir true: +Z).
TOOTHGEN_API bool constructGearRack(const StructGearRackData* p, bool dir,
                                    std::vector<GCurve*>* toothSpace, GLine** path,
                                    std::vector<GCurve*>* body, GVector** rackVector);
}
