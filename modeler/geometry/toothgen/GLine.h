// Straight line segment of the gear geometry classes.
#pragma once

#include "modeler/geometry/toothgen/GCurve.h"
#include "modeler/geometry/toothgen/GPoint.h"
#include "modeler/geometry/toothgen/GVector.h"

class TOOTHGEN_API GLine : public GCurve {
 public:
  GLine();
  // Segment from start to end; direction = unit(end - start).
  GLine(GPoint start, GPoint end);
  // Ray from start along dir; endPoint stays (0, 0, 0), direction = unit(dir).
  GLine(GPoint start, GVector dir);
  GLine(const GLine& other);
  GLine& operator=(const GLine& other);
  ~GLine() override;

  // The stored unit direction (the field `direction`).
  GUnitVector getDirection() const;
  // start + d (d . (p - start)) with d the direction.
  GPoint projectTo(const GPoint& p) const;
  // Distance from p to its projection on the line.
  double distToPoint(const GPoint& p) const;
  double length() const;
  GPoint midPoint() const;

  GPoint startPoint;
  GPoint endPoint;
  GUnitVector direction;
};
