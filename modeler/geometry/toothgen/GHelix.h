// Helix (sweep path) of the gear geometry classes.
#pragma once

#include "modeler/geometry/toothgen/GCurve.h"
#include "modeler/geometry/toothgen/GPoint.h"
#include "modeler/geometry/toothgen/GVector.h"

class TOOTHGEN_API GHelix : public GCurve {
 public:
  // Zero points and values, hand true.
  GHelix();
  GHelix(const GPoint& axisStart, const GPoint& axisEnd, const GPoint& start, double radius,
         double pitch, double helixAngle, bool hand);
  GHelix(const GHelix& other);
  GHelix& operator=(const GHelix& other);
  ~GHelix() override;

  // axisStart - axisEnd: points from the axis end back to the axis start.
  GVector GetHelixAxis() const;
  // Length of the axis.
  double GetHelixHeight() const;
  // Number of turns: axis length / pitch.
  double GetHelixRevolution() const;

  GPoint axisStart;
  GPoint axisEnd;
  GPoint startPoint;  // where the helix begins
  double radius;
  double pitch;       // axial advance per revolution
  double helixAngle;  // radians
  bool hand;          // handed on unchanged; its sense is the caller's
};
