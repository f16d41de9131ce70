// Circle of the gear geometry classes.
#pragma once

#include "modeler/geometry/toothgen/GCurve.h"
#include "modeler/geometry/toothgen/GPoint.h"
#include "modeler/geometry/toothgen/GVector.h"

struct GMatrix;

class TOOTHGEN_API GCircle : public GCurve {
 public:
  GCircle();
  // axis is normalised, refDir stored unchanged.
  GCircle(const GPoint& centre, const GVector& axis, const GVector& refDir, const double& radius);
  // The circle through three points, constructed in the XY plane.
  GCircle(const GPoint& p1, const GPoint& p2, const GPoint& p3);
  GCircle(const GCircle& other);
  GCircle& operator=(const GCircle& other);
  ~GCircle() override;

  GPoint getCenter() const;
  double getRadius() const;
  GVector getAxis() const;
  GVector getRefDir() const;

  // Axis and reference direction by the rotation part, centre as a point;
  // the radius is kept.
  bool transform(const GMatrix& matrix);

  // True when p's distance to the centre differs from the radius by less
  // than the tolerance (the plane is not tested).
  bool isPointOnCircle(const GPoint& p) const;

  static GCircle createCircle(const GPoint& centre, const GVector& axis, const GVector& refDir,
                              const double& radius);
  // Circle through three points in the XY plane: centre from the two chord
  // bisectors, radius to p1, axis (p2 - p1) x (p3 - p1), refDir centre - p1.
  static GCircle createCircle(const GPoint& p1, const GPoint& p2, const GPoint& p3);
  // The same in the XZ plane (z in the role of y); the centre keeps p1.y.
  static GCircle createCircleXZ(const GPoint& p1, const GPoint& p2, const GPoint& p3);

  GPoint center;
  double radius;
  GVector axis;
  GVector refDir;
};
