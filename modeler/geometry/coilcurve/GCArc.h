// Part of `circle` from `start` to `end`, running in the positive sense about
// the circle's `dirZ`. The points are stored as given, not projected onto the
// circle.
#pragma once
#include "modeler/geometry/coilcurve/GCCircle.h"
#include "modeler/geometry/coilcurve/coilcurve_export.h"

class COILCURVE_API GCArc : public GCCurve {
 public:
  GCCircle circle;
  GCPoint start;
  GCPoint end;

  GCArc();  // default circle, both points at the origin
  GCArc(const GCCircle& circle, const GCPoint& start, const GCPoint& end);
  GCArc(const GCArc& other);
  GCArc& operator=(const GCArc& other);
  ~GCArc() override;

  GCCurve_Type Type() const override;
  GCCircle Circle() const;
  GCPoint Start() const;
  GCPoint End() const;
  // dirZ × (point − center), not normalised: its length is the point's
  // distance from the centre.
  GCVector StartTangent() const;
  GCVector EndTangent() const;
};
