/*
 * Support for the spline and gear builders: finiteness checks that look inside each concrete curve
 * type, circles about the gear centre, picks of one intersection point near a reference, transfer
 * of built curves to caller lists, and the arc-direction choice. Builders check the results with
 * allFinite and hand them out with handOut only after every curve has been built.
 */
#include "modeler/geometry/toothgen/BuilderSupport.h"

#include "modeler/geometry/toothgen/GeomRoutines.h"

namespace toothgen {

bool isFinite(const GPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool isFinite(const GVector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// An arc with finite own fields falls through to the later casts, so whichever of those types it
// also is gets checked too; a curve of none of these types counts as finite.
bool isFinite(const GCurve* curve) {
  if (curve == nullptr) return true;
  if (const auto* arc = dynamic_cast<const GArc*>(curve)) {
    if (!isFinite(arc->startPoint) || !isFinite(arc->endPoint) || !std::isfinite(arc->angle)) {
      return false;
    }
  }
  if (const auto* circle = dynamic_cast<const GCircle*>(curve)) {
    return isFinite(circle->center) && std::isfinite(circle->radius) && isFinite(circle->axis) &&
           isFinite(circle->refDir);
  }
  if (const auto* line = dynamic_cast<const GLine*>(curve)) {
    return isFinite(line->startPoint) && isFinite(line->endPoint) && isFinite(line->direction);
  }
  if (const auto* helix = dynamic_cast<const GHelix*>(curve)) {
    return isFinite(helix->axisStart) && isFinite(helix->axisEnd) &&
           isFinite(helix->startPoint) && std::isfinite(helix->radius) &&
           std::isfinite(helix->pitch) && std::isfinite(helix->helixAngle);
  }
  return true;
}

bool allFinite(const CurveList& curves) {
  for (const auto& c : curves) {
    if (!isFinite(c.get())) return false;
  }
  return true;
}

GCircle gearCircle(double radius) { return GCircle(kOrigin, kGearAxis, kRefDirection, radius); }

GCircle withRadius(const GCircle& circle, double radius) {
  GCircle c(circle);
  c.radius = radius;
  return c;
}

// out is written only when the circles meet, so on false it keeps whatever the caller had.
bool circlePointNear(const GCircle& a, const GCircle& b, const GPoint& ref, GPoint& out) {
  std::vector<GPoint> pts;
  if (!intersectCircles(a, pts, b)) return false;
  out = nearerTo(pts, ref);
  return true;
}

bool linePointNear(const GLine& line, const GCircle& circle, const GPoint& ref, GPoint& out) {
  std::vector<GPoint> pts;
  if (!intersectLineCircle(line, pts, circle)) return false;
  out = nearerTo(pts, ref);
  return true;
}

void handOut(CurveList& curves, std::vector<GCurve*>* target) {
  // Room first: a failed allocation then leaves every curve with its owner
  // instead of losing the one being released.
  target->reserve(target->size() + curves.size());
  for (auto& c : curves) target->push_back(c.release());
  curves.clear();
}

// The sign of the cross product of the two radii gives the turn direction: centre (0,0,0), start
// (1,0,0), end (0,1,0) gives (0,0,1), so normal (0,0,-1) has dot -1 and comes back reversed as
// (0,0,1).
GVector shortWayNormal(const GPoint& centre, const GPoint& start, const GPoint& end,
                       const GVector& normal) {
  const GVector turn = (start - centre).Cross(end - centre);
  return turn.Dot(normal) < 0.0 ? normal * -1.0 : normal;
}

GUnitVector radial(const GPoint& p) { return GUnitVector(p - kOrigin); }

}  // namespace toothgen
