// Straight segment from `start` to `end`.
#pragma once
#include "modeler/geometry/coilcurve/GCCurve.h"
#include "modeler/geometry/coilcurve/GCPoint.h"
#include "modeler/geometry/coilcurve/coilcurve_export.h"

class COILCURVE_API GCSegment : public GCCurve {
 public:
  GCPoint start;
  GCPoint end;

  GCSegment();  // both points at the origin
  GCSegment(const GCPoint& start, const GCPoint& end);
  GCSegment(const GCSegment& other);
  GCSegment& operator=(const GCSegment& other);
  ~GCSegment() override;

  GCCurve_Type Type() const override;
  GCPoint Start() const;
  GCPoint End() const;
};
