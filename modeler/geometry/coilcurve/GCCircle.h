// Full circle about `center` in the plane with normal `dirZ`; `center` +
// `dirX` × `radius` is its reference point. The directions are stored as
// given: `dirX` is not made perpendicular to `dirZ`.
#pragma once
#include "modeler/geometry/coilcurve/GCCurve.h"
#include "modeler/geometry/coilcurve/GCPoint.h"
#include "modeler/geometry/coilcurve/coilcurve_export.h"

class COILCURVE_API GCCircle : public GCCurve {
 public:
  GCPoint center;
  GCUnitVector dirX;
  GCUnitVector dirZ;
  double radius;

  GCCircle();  // centre at the origin, both directions (1, 0, 0), radius 0
  GCCircle(const GCPoint& center, const GCUnitVector& dirX, const GCUnitVector& dirZ,
           const double& radius);
  GCCircle(const GCCircle& other);
  GCCircle& operator=(const GCCircle& other);
  ~GCCircle() override;

  GCCurve_Type Type() const override;
  GCPoint Center() const;
  GCUnitVector DirX() const;
  GCUnitVector DirZ() const;
  double Radius() const;
};
