// CoilCurve: the cylindrical helix of the helix library and the builders of
// helical spring paths. Including this header gives the whole library.
#pragma once
#include <vector>

#include "modeler/geometry/coilcurve/GCArc.h"
#include "modeler/geometry/coilcurve/GCCircle.h"
#include "modeler/geometry/coilcurve/GCConstants.h"
#include "modeler/geometry/coilcurve/GCCurve.h"
#include "modeler/geometry/coilcurve/GCNurbCurve.h"
#include "modeler/geometry/coilcurve/GCPoint.h"
#include "modeler/geometry/coilcurve/GCSegment.h"
#include "modeler/geometry/coilcurve/HelicalSpringData.h"
#include "modeler/geometry/coilcurve/coilcurve_export.h"

// Helix about the axis through `center`: `center` is the axis point level with
// `start`, `dirX` the unit direction from `center` to `start`, `dirZ` the axis,
// `pitch` the rise per turn and `turns` the number of turns (fractional
// allowed); `end` is where the helix stops. The first four members are those
// of GCCircle, with the same meaning.
class COILCURVE_API CoilCurve : public GCCurve {
 public:
  GCPoint center;
  GCUnitVector dirX;
  GCUnitVector dirZ;
  double radius;
  GCPoint start;
  GCPoint end;
  double pitch;
  double turns;

  CoilCurve();  // points at the origin, directions (1, 0, 0), no turns
  // Turns = height / pitch; the end is the start turned by the incomplete last
  // turn about the vertical line through `center` and raised by `height`. The
  // axis is stored but does not enter the end point. A zero pitch makes no
  // turn: the end lies `height` above the start.
  CoilCurve(GCPoint start, GCPoint center, GCUnitVector axis, double pitch, double radius,
            double height);
  CoilCurve(const CoilCurve& other);
  CoilCurve& operator=(const CoilCurve& other);
  ~CoilCurve() override;

  GCCurve_Type Type() const override;
  GCPoint Center() const;
  GCUnitVector DirX() const;
  GCUnitVector DirZ() const;
  double Radius() const;
  GCPoint Start() const;
  GCPoint End() const;
  double Pitch() const;
  double Turns() const;

  // Angle of dirX from the X axis about the Z axis, in [0, 2π).
  double StartAngle() const;
  // dirZ × the horizontal radius vector at the start (or end), with its z
  // component replaced by the pitch; not normalised.
  GCVector StartTangent() const;
  GCVector EndTangent() const;

  // Compression spring with closed end coils and flat ends. Sets *coilCircle
  // to the coil's mean circle and replaces heights and pitches by the
  // six-entry pitch table before anything can fail; on success result receives
  // (wire profile, path) and endCuts (emptied, its old pointers not deleted)
  // the eight segments of the two end-cut rectangles. variant selects the
  // closer end coils and longer transitions.
  static bool HelicalSpring1(const StructHelicalSpringData* data, bool variant,
                             GCCurve** coilCircle, std::vector<double>& heights,
                             std::vector<double>& pitches, HelicalSpringResult& result,
                             std::vector<GCCurve*>& endCuts);
  // Extension spring with a loop at each end; variant hands over to Helical.
  static bool HelicalSpring2(const StructHelicalSpringData* data, bool variant,
                             HelicalSpringResult& result);
  // Extension spring, second loop form.
  static bool Helical(const StructHelicalSpringData* data, HelicalSpringResult& result);

  // Chain of helix sections along the pitch table: a constant section gives a
  // CoilCurve, a changing one GCNurbCurve pieces. Empty on failure.
  static std::vector<GCCurve*> CreateCompositeHelixCurves(std::vector<double> heights,
                                                          std::vector<double> pitches,
                                                          GCPoint start, GCPoint center,
                                                          double radius);
  // One section from zFrom to zTo whose pitch changes linearly with the turned
  // angle from pitchFrom to pitchTo; end receives the section's last point.
  // Empty on failure.
  static std::vector<GCNurbCurve*> CreateVariablePitchHelix(GCPoint center, GCPoint start,
                                                            double radius, double zFrom,
                                                            double zTo, double pitchFrom,
                                                            double pitchTo, GCPoint& end);
};
