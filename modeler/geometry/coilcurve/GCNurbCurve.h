// NURBS curve of the helix library, and the static constructors of the
// free-form pieces of a spring path (helix turns with a changing pitch, the
// transitions between an end loop and the helix).
//
// Control points are Cartesian, not multiplied by their weights. `weights` has
// one entry per control point, or is empty for a curve without weights; `knots`
// is the full clamped knot vector (control points + order entries).
#pragma once
#include <vector>

#include "modeler/geometry/coilcurve/GCCircle.h"
#include "modeler/geometry/coilcurve/coilcurve_export.h"

class COILCURVE_API GCNurbCurve : public GCCurve {
 public:
  int order;  // degree + 1
  std::vector<GCPoint> controlPoints;
  std::vector<double> weights;
  std::vector<double> knots;
  int knotNum;
  int pointNum;
  bool rational;  // weights is not empty

  GCNurbCurve();  // order 0, empty lists, no weights
  // Stores the lists unchanged; knotNum, pointNum and rational follow from
  // their sizes.
  GCNurbCurve(int order, std::vector<GCPoint> controlPoints, std::vector<double> weights,
              std::vector<double> knots);
  GCNurbCurve(const GCNurbCurve& other);
  GCNurbCurve& operator=(const GCNurbCurve& other);
  ~GCNurbCurve() override;

  GCCurve_Type Type() const override;
  int Order() const;
  bool Periodic() const;  // always false
  bool Rational() const;
  int Dimension() const;  // 4 when rational, else 3
  int KnotNum() const;
  std::vector<GCPoint> ControlPoints() const;
  std::vector<double> Knots() const;
  std::vector<double> WW() const;  // the weights
  double StartParam() const;       // first knot
  double EndParam() const;         // knot at knotNum − 1
  GCPoint Start() const;           // first control point
  GCPoint End() const;             // control point at pointNum − 1

  // The pieces below turn about the vertical line through `center` (only its
  // x and y matter) in the positive sense. Their heights follow
  //   z(u) = z0 + pitch·u + (pitchStep / 2)·u²
  // where u is the turned angle / 2π from the start of the piece, z0 the
  // start's height and pitchStep the change of pitch per turn. endPitch and
  // endPoint receive the pitch and the point at the end of the piece, so that
  // the next piece can start there. Every result is a new curve owned by the
  // caller, or null when the piece cannot be built.

  // One whole turn as a rational quadratic curve of nine control points; the
  // start should lie at distance `radius` from the centre.
  static GCNurbCurve* CreateVariablePitchHelixAsNurbs1(GCPoint start, GCPoint center,
                                                       double radius, double pitch,
                                                       double pitchStep, double& endPitch,
                                                       GCPoint& endPoint);
  // Part of a turn (less than a half turn) by `angle` radians, positive for
  // the positive sense, as a rational quadratic curve of three control points.
  // Null when the angle leaves the start in place or is a half turn.
  static GCNurbCurve* CreateVariablePitchHelixAsNurbs2(GCPoint start, GCPoint center,
                                                       double angle, double pitch,
                                                       double pitchStep, double& endPitch,
                                                       GCPoint& endPoint);
  // Rational cubic transition from a point of an end loop to a point of the
  // helix; `angle` is how far the helix through helixPoint is continued to find
  // the direction in which the curve arrives there. Null when that piece
  // cannot be built or when the loop's tangents do not meet.
  static GCNurbCurve* CreateInterpolatedCurveNew(GCPoint loopPoint, GCPoint helixPoint,
                                                 GCCircle loop, GCPoint helixCenter,
                                                 double pitch, double angle, bool sideReference,
                                                 bool reverse);
  // Cubic Bézier from p0 to p1 leaving along t0 and arriving along t1. Null
  // when the two directions are parallel.
  static GCNurbCurve* CreateInterpolatedCurve(GCPoint p0, GCPoint p1, GCUnitVector t0,
                                              GCUnitVector t1);
};
