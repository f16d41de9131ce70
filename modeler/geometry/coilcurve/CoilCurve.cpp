/*
 * Implements the cylindrical helix. The full constructor derives the turn count and the end point
 * from height and pitch, and the accessors return the stored members. The start and end tangents
 * come from one shared helper that works in horizontal coordinates. StartAngle reads only dirX, so
 * it measures the start direction about the fixed Z axis whatever dirZ holds.
 */
#include "modeler/geometry/coilcurve/CoilCurve.h"

#include <algorithm>
#include <cmath>

#include "modeler/geometry/coilcurve/CoilMath.h"

using namespace coilcurve_detail;

CoilCurve::CoilCurve()
    : dirX(1.0, 0.0, 0.0), dirZ(1.0, 0.0, 0.0), radius(0.0), pitch(0.0), turns(0.0) {}

CoilCurve::CoilCurve(GCPoint start_, GCPoint center_, GCUnitVector axis, double pitch_,
                     double radius_, double height)
    : center(center_),
      dirX(start_ - center_),
      dirZ(axis),
      radius(radius_),
      start(start_),
      pitch(pitch_),
      turns(pitch_ == 0.0 ? 0.0 : height / pitch_) {
  // Only the incomplete last turn moves the end round the axis; the fraction
  // is cut towards zero, so a negative height turns the other way.
  const double theta = kTwoPi * turns - kTwoPi * std::trunc(turns);
  // For height 25 and pitch 10, turns is 2.5 and theta is π, so the end sits half a turn round
  // from the start.
  end = turnedAboutZ(start, center, theta);
  end.z = start.z + height;
}

CoilCurve::CoilCurve(const CoilCurve& other) = default;
CoilCurve& CoilCurve::operator=(const CoilCurve& other) = default;
CoilCurve::~CoilCurve() = default;

GCCurve_Type CoilCurve::Type() const { return GCCurveHelix; }
GCPoint CoilCurve::Center() const { return center; }
GCUnitVector CoilCurve::DirX() const { return dirX; }
GCUnitVector CoilCurve::DirZ() const { return dirZ; }
double CoilCurve::Radius() const { return radius; }
GCPoint CoilCurve::Start() const { return start; }
GCPoint CoilCurve::End() const { return end; }
double CoilCurve::Pitch() const { return pitch; }
double CoilCurve::Turns() const { return turns; }

double CoilCurve::StartAngle() const {
  // Rounding can push the cosine a hair past ±1, where acos has no value.
  const double cosine = std::clamp(GCXAxis.Dot(dirX), -1.0, 1.0);
  const double alpha = std::acos(cosine);
  // For dirX (0, −1, 0), acos gives π/2 and the cross product points down, so the result is 2π −
  // π/2 = 3π/2.
  if (GCXAxis.Cross(dirX).Dot(GCZAxis) >= 0.0) return alpha;
  return kTwoPi - alpha;
}

namespace {

GCVector tangentAt(const GCPoint& point, const GCPoint& center, const GCUnitVector& axis,
                   double pitch) {
  const GCVector radial = point - GCPoint(center.x, center.y, point.z);
  GCVector t = axis.Cross(radial);
  // The cross product's own z component is overwritten by the pitch.
  t.z = pitch;
  return t;
}

}  // namespace

GCVector CoilCurve::StartTangent() const { return tangentAt(start, center, dirZ, pitch); }
GCVector CoilCurve::EndTangent() const { return tangentAt(end, center, dirZ, pitch); }
