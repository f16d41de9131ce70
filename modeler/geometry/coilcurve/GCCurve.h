// Polymorphic base of the helix library's curves. A caller tells the kinds
// apart by Type() and deletes every curve it was handed through the virtual
// destructor.
#pragma once

#include "modeler/geometry/coilcurve/coilcurve_export.h"

enum GCCurve_Type {
  GCCurveSegment = 0,
  GCCurveArc = 1,
  GCCurveNurbs = 2,
  GCCurveHelix = 3,
  GCCurveCircle = 4,
  GCCurvePlain = 5,
};

class COILCURVE_API GCCurve {
 public:
  GCCurve();
  GCCurve(const GCCurve& other);
  GCCurve& operator=(const GCCurve& other);

  virtual GCCurve_Type Type() const;
  virtual ~GCCurve();
};
