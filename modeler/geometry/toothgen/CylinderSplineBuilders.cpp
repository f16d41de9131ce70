// Straight involute splines on a cylinder. The flank is a circular arc
// through three points of the involute; the space centre line lies half a
// chord of pi m / 2 along the pitch circle from the flank's pitch point.
#include "modeler/geometry/toothgen/CylinderSplineBuilders.h"

#include <cmath>
#include <memory>

#include "modeler/geometry/toothgen/BuilderSupport.h"
#include "modeler/geometry/toothgen/GeomRoutines.h"
#include "modeler/geometry/toothgen/InvolutePoints.h"

using namespace toothgen;

namespace {

struct SplineCircles {
  double alpha = 0;
  GCircle pitch, major, minor;
  double phi = 0;  // central angle of the chord pi m / 2 on the pitch circle
};

SplineCircles splineCircles(double m, int z, double alphaDeg, double kMa, double kMi) {
  SplineCircles c;
  c.alpha = alphaDeg * kPi / 180.0;
  const double d = m * z;
  c.pitch = gearCircle(d / 2.0);
  c.major = gearCircle(m * (z + kMa) / 2.0);
  c.minor = gearCircle(m * (z - kMi) / 2.0);
  const double chord = kPi * m / 2.0;
  c.phi = std::acos(1.0 - chord * chord / (d * d / 2.0));
  return c;
}

// The flank arc: through the involute points of 30, 60 and 90 degrees for a
// 45-degree spline, otherwise of 0, 30 and 60 degrees.
GArc flankArc(double m, int z, double alpha) {
  const InvolutePoints inv = involutePoints(m * z * std::cos(alpha) / 2.0);
  if (std::fabs(alpha - 0.785398163397448279) < kTolerance) return GArc(inv.p30, inv.p60, inv.p90);
  return GArc(inv.p0, inv.p30, inv.p60);
}

GCircle grown(const GCircle& c, double by) { return withRadius(c, c.radius + by); }

std::unique_ptr<GLine> straightPath(double length, bool dir) {
  return std::make_unique<GLine>(kOrigin, GPoint(0, 0, dir ? length : -length));
}

bool validCommon(double m, int z, double alphaDeg, double length, double kMa, double kMi,
                 double kF) {
  return isPositive(m) && z >= 1 && isAcuteDegrees(alphaDeg) && isPositive(length) &&
         isFiniteValue(kMa) && isFiniteValue(kMi) && isPositive(kF) && isPositive(z - kMi);
}

}  // namespace

extern "C" bool constructStraightExterCylinderSpline(const StructExterCylSplineData* p,
                                                     bool dir, std::vector<GCurve*>* toothSpace,
                                                     GLine** path, GCircle** majorCircle) {
  if (p == nullptr || toothSpace == nullptr || path == nullptr || majorCircle == nullptr ||
      !validCommon(p->module, p->teeth, p->pressureAngle, p->length, p->majorDiameterFactor,
                   p->minorDiameterFactor, p->filletRadiusFactor)) {
    return false;
  }
  const double m = p->module;
  const SplineCircles c =
      splineCircles(m, p->teeth, p->pressureAngle, p->majorDiameterFactor, p->minorDiameterFactor);
  auto majorOut = std::make_unique<GCircle>(c.major);
  if (!isFinite(majorOut.get())) return false;
  auto fail = [&]() {
    *majorCircle = majorOut.release();
    return false;
  };
  const double rho = p->filletRadiusFactor * m;

  const GArc s = flankArc(m, p->teeth, c.alpha);
  GPoint pitchPoint;
  if (!circlePointNear(s, c.pitch, s.startPoint, pitchPoint)) return fail();
  const GPoint centre = pitchPoint.rotateAtXY(kOrigin, c.phi / 2.0);
  const GLine o(kOrigin, centre);
  const std::unique_ptr<GArc> sm(s.Mirror(o));

  // Ends of both flanks on the major and minor circles.
  GPoint eMaj, hMin, fMaj, gMin;
  if (!circlePointNear(s, c.major, centre, eMaj) || !circlePointNear(s, c.minor, centre, hMin) ||
      !circlePointNear(*sm, c.major, centre, fMaj) ||
      !circlePointNear(*sm, c.minor, centre, gMin)) {
    return fail();
  }
  // Fillets touching the minor circle and a flank from outside.
  GPoint kc, lc;
  if (!circlePointNear(grown(c.minor, rho), grown(s, rho), hMin, kc) ||
      !circlePointNear(grown(c.minor, rho), grown(*sm, rho), gMin, lc)) {
    return fail();
  }
  const GPoint jMin = kc - radial(kc) * rho;
  const GPoint i = kc - GUnitVector(kc - s.center) * rho;
  const GPoint hMin2 = lc - radial(lc) * rho;
  const GPoint g = lc - GUnitVector(lc - sm->center) * rho;

  CurveList outline;
  outline.push_back(std::make_unique<GArc>(kOrigin, eMaj, fMaj, c.major.axis));
  outline.push_back(std::make_unique<GArc>(sm->center, g, fMaj, kGearAxis));
  // A root too narrow for its fillets (a form's fillet factor at a larger
  // pressure angle than the form's) puts each fillet's foot on the minor
  // circle beyond the space's centre line, and an outline along the minor
  // circle between the feet would cross itself. The fillets then meet on
  // the centre line, with no minor arc between them.
  auto side = [&](const GPoint& q) { return centre.x * q.y - centre.y * q.x; };
  if (side(jMin) * side(hMin) <= 0.0) {
    GPoint meet;
    if (!circlePointNear(GCircle(kc, kGearAxis, kRefDirection, rho), GCircle(lc, kGearAxis, kRefDirection, rho),
                         jMin, meet)) {
      return fail();
    }
    outline.push_back(std::make_unique<GArc>(lc, g, meet, kGearAxis));
    outline.push_back(std::make_unique<GArc>(kc, meet, i, kGearAxis));
  } else {
    outline.push_back(std::make_unique<GArc>(lc, g, hMin2, kGearAxis));
    outline.push_back(std::make_unique<GArc>(kOrigin, jMin, hMin2, kGearAxis));
    outline.push_back(std::make_unique<GArc>(kc, jMin, i, kGearAxis));
  }
  outline.push_back(std::make_unique<GArc>(s.center, eMaj, i, kGearAxis));
  auto line = straightPath(p->length, dir);
  if (!allFinite(outline) || !isFinite(line.get())) return false;
  handOut(outline, toothSpace);
  *path = line.release();
  *majorCircle = majorOut.release();
  return true;
}

extern "C" bool constructStraightInterCylinderSpline(const StructInterCylSplineData* p,
                                                     bool dir, std::vector<GCurve*>* toothSpace,
                                                     GLine** path, GCircle** outerCircle,
                                                     GCircle** minorCircle) {
  if (p == nullptr || toothSpace == nullptr || path == nullptr || outerCircle == nullptr ||
      minorCircle == nullptr ||
      !validCommon(p->module, p->teeth, p->pressureAngle, p->length, p->majorDiameterFactor,
                   p->minorDiameterFactor, p->filletRadiusFactor) ||
      !isNonNegative(p->wallThickness)) {
    return false;
  }
  const double m = p->module;
  const SplineCircles c =
      splineCircles(m, p->teeth, p->pressureAngle, p->majorDiameterFactor, p->minorDiameterFactor);
  auto outerOut = std::make_unique<GCircle>(gearCircle(c.major.radius + p->wallThickness));
  auto minorOut = std::make_unique<GCircle>(c.minor);
  if (!isFinite(outerOut.get()) || !isFinite(minorOut.get())) return false;
  auto fail = [&]() {
    *outerCircle = outerOut.release();
    *minorCircle = minorOut.release();
    return false;
  };
  const double rho = p->filletRadiusFactor * m;

  // The hub's flank: the involute arc bent the other way between the same
  // end points.
  const GArc s = flankArc(m, p->teeth, c.alpha);
  const std::unique_ptr<GArc> v(s.Mirror(GLine(s.startPoint, s.endPoint)));
  const GPoint thirdPoint = s.endPoint;
  GPoint pitchPoint;
  if (!circlePointNear(*v, c.pitch, thirdPoint, pitchPoint)) return fail();
  const GPoint centre = pitchPoint.rotateAtXY(kOrigin, -c.phi / 2.0);
  const GLine o(kOrigin, centre);
  const std::unique_ptr<GArc> vm(v->Mirror(o));

  GPoint w, vMin, b, f;
  if (!circlePointNear(*v, c.major, centre, w) || !circlePointNear(*v, c.minor, centre, vMin) ||
      !circlePointNear(*vm, c.major, centre, b) || !circlePointNear(*vm, c.minor, centre, f)) {
    return fail();
  }
  auto minorArc = std::make_unique<GArc>(kOrigin, f, vMin, c.minor.axis);
  // Fillets touching the major circle from inside and a flank from outside.
  GPoint g, cf;
  if (!circlePointNear(grown(c.major, -rho), grown(*v, rho), w, g) ||
      !circlePointNear(grown(c.major, -rho), grown(*vm, rho), b, cf)) {
    return fail();
  }
  const GPoint e = cf + radial(cf) * rho;
  const GPoint dPoint = cf - GUnitVector(cf - vm->center) * rho;
  const GPoint w2 = g + radial(g) * rho;
  const GPoint b2 = g - GUnitVector(g - v->center) * rho;

  CurveList outline;
  outline.push_back(std::make_unique<GArc>(kOrigin, e, w2, c.major.axis));
  outline.push_back(std::make_unique<GArc>(g, w2, b2, kGearAxis));
  outline.push_back(std::make_unique<GArc>(v->center, b2, vMin, v->axis));
  outline.push_back(std::move(minorArc));
  outline.push_back(std::make_unique<GArc>(vm->center, f, dPoint, vm->axis));
  outline.push_back(std::make_unique<GArc>(cf, dPoint, e, kGearAxis));
  auto line = straightPath(p->length, dir);
  if (!allFinite(outline) || !isFinite(line.get())) return false;
  handOut(outline, toothSpace);
  *path = line.release();
  *outerCircle = outerOut.release();
  *minorCircle = minorOut.release();
  return true;
}
