// Builders of straight involute splines on a cylinder: external (shaft) and
// internal (hub). Each returns the outline of one space between two teeth in
// the XY plane (centre at the origin, axis Z), a straight sweep path along Z
// and the circles of the blank. Each flank is one circular arc through three
// points of the involute; the space is half a circular pitch wide (as a
// chord) on the pitch circle; its bottom carries two fillets. Everything
// handed out is new on the heap and belongs to the caller.
//
// Results:
// - true: six arcs appended, path and circles written;
// - false with the circles written, the path slot untouched and nothing
//   appended: one of the construction's circle intersections failed;
// - false with nothing written: unusable design values (null record or
//   output slot, non-finite values, module, length or fillet factor not
//   positive, no teeth, pressure angle not strictly between 0 and 90
//   degrees, minor diameter not positive, negative wall thickness) or
//   geometry that would not be finite.
#pragma once

#include <vector>

#include "modeler/geometry/toothgen/GArc.h"
#include "modeler/geometry/toothgen/GCircle.h"
#include "modeler/geometry/toothgen/GLine.h"
#include "modeler/geometry/toothgen/ToothgenExport.h"

struct StructExterCylSplineData {
  double module;               // m
  int teeth;                   // z
  double pressureAngle;        // alpha in degrees
  double length;               // L: length of the sweep path
  double majorDiameterFactor;  // kMa: major diameter m (z + kMa)
  double minorDiameterFactor;  // kMi: minor diameter m (z - kMi)
  double filletRadiusFactor;   // kF: fillet radius kF m
};

struct StructInterCylSplineData {
  double module;
  int teeth;
  double pressureAngle;
  double length;
  double wallThickness;  // T: the hub's outer circle has the major radius + T
  double majorDiameterFactor;
  double minorDiameterFactor;
  double filletRadiusFactor;
};

extern "C" {

// Outline: major arc, flank S', fillet, minor arc, fillet, flank S. Circle:
// the major circle.
TOOTHGEN_API bool constructStraightExterCylinderSpline(const StructExterCylSplineData* p,
                                                       bool dir, std::vector<GCurve*>* toothSpace,
                                                       GLine** path, GCircle** majorCircle);

// Outline: major arc, fillet, flank V, minor arc, flank V', fillet. Circles:
// the hub's outer circle and the minor circle.
TOOTHGEN_API bool constructStraightInterCylinderSpline(const StructInterCylSplineData* p,
                                                       bool dir, std::vector<GCurve*>* toothSpace,
                                                       GLine** path, GCircle** outerCircle,
                                                       GCircle** minorCircle);
}
