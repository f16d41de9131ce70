// Circular arc of the gear geometry classes.
#pragma once

#include "modeler/geometry/toothgen/GCircle.h"

class GLine;

// An arc runs counter-clockwise about its axis (right-hand rule) from
// startPoint to endPoint. `angle` holds the unsigned angle in degrees between
// the radii to the two end points (0 to 180), which equals the sweep only for
// sweeps up to 180 degrees. Arcs built here leave refDir zero.
class TOOTHGEN_API GArc : public GCircle {
 public:
  GArc();
  // radius = distance start-centre, axis = unit(normal).
  GArc(const GPoint& centre, const GPoint& start, const GPoint& end, const GVector& normal);
  // Arc through three points in space from p1 through p2 to p3: centre the
  // circumcentre, axis unit((p2 - p1) x (p3 - p1)).
  GArc(const GPoint& p1, const GPoint& p2, const GPoint& p3);
  GArc(const GArc& other);
  GArc& operator=(const GArc& other);
  ~GArc() override;

  // Arc through three points constructed in the XY plane (centre from the
  // chord bisectors); does not use this object.
  GArc CreateThreePointArc(const GPoint& p1, const GPoint& p2, const GPoint& p3) const;
  // Angle in degrees between the radii c->a and c->b; a and b are taken to lie
  // at the same distance from c (that of a). Does not use this object.
  double CalculateAngle(const GPoint& c, const GPoint& a, const GPoint& b) const;

  // New arc (owned by the caller): the mirror image across the line, ends
  // swapped so that it still runs counter-clockwise about the same axis.
  GArc* Mirror(const GLine& line) const;
  // Point halfway along the arc, worked out in the XY plane.
  GPoint MidPoint() const;
  // New circle (owned by the caller) of the arc's centre, axis, refDir, radius.
  GCircle* getCircle() const;
  // Centre, reference direction, axis, start and end.
  bool transform(const GMatrix& matrix);

  GPoint startPoint;
  GPoint endPoint;
  double angle;
};
