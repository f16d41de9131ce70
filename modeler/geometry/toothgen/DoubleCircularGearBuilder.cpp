// Helical gear with double circular-arc teeth: a convex addendum arc and a
// concave dedendum arc per flank, joined by a transition arc, with a root
// fillet on the space centre line and a closing arc outside the tip circle.
#include "modeler/geometry/toothgen/DoubleCircularGearBuilder.h"

#include <cmath>
#include <memory>

#include "modeler/geometry/toothgen/BuilderSupport.h"
#include "modeler/geometry/toothgen/GeomRoutines.h"

using namespace toothgen;

namespace {

// The circle on the space centre line o that touches the root circle (radius
// rf) from outside and the dedendum circle (centre kd, radius rho, its centre
// the angle u off o at the distance dd from the origin) from inside.
GCircle rootFillet(const GLine& o, const GCircle& dedendum, double rf, double dd, double u) {
  const double rho = dedendum.radius;
  const double cu = std::cos(u);
  if (o.distToPoint(dedendum.center) > kTolerance) {
    const double e = std::fabs((rho * rho - rf * rf - dd * dd + 2.0 * dd * rf * cu) /
                               (2.0 * rf + 2.0 * rho - 2.0 * dd * cu));
    return GCircle(kOrigin + o.direction * (rf + e), dedendum.axis, dedendum.refDir, e);
  }
  const double e = std::fabs((rf * rf - rho * rho - dd * dd + 2.0 * dd * rho * cu) /
                             (2.0 * rf + 2.0 * rho - 2.0 * dd * cu));
  return GCircle(dedendum.center + o.direction * (rho + e), dedendum.axis, dedendum.refDir, e);
}

}  // namespace

extern "C" bool constrcutDoubleCircularHelicalGear(const StructDoubleCircularGearData* p,
                                                   bool dir, std::vector<GCurve*>* toothSpace,
                                                   GHelix** path, GCircle** tipCircle,
                                                   GCircle** boreCircle) {
  if (p == nullptr || toothSpace == nullptr || path == nullptr || tipCircle == nullptr ||
      boreCircle == nullptr || !isPositive(p->module) || p->teeth < 3 ||
      !isAcuteDegrees(p->helixAngle) || !isPositive(p->faceWidth) ||
      !isNonNegative(p->boreDiameter) || !isFiniteValue(p->dedendumOffsetFactor) ||
      !isPositive(p->dedendumRadiusFactor) || !isFiniteValue(p->dedendumAngle)) {
    return false;
  }
  const double m = p->module;
  const double z = p->teeth;
  const double beta = p->helixAngle * kPi / 180.0;

  // 1. Circles and their points on +Y.
  const double d = m * z / std::cos(beta);
  const double ra = (d + 1.8 * m) / 2.0, rp = d / 2.0, rf = (d - 2.2 * m) / 2.0;
  const GCircle tip = gearCircle(ra);
  auto tipOut = std::make_unique<GCircle>(tip);
  auto boreOut = std::make_unique<GCircle>(gearCircle(p->boreDiameter / 2.0));
  if (!isFinite(tipOut.get()) || !isFinite(boreOut.get())) return false;
  const GPoint tip0(0, ra, 0), pitch0(0, rp, 0), root0(0, rf, 0);

  // Whatever fails from here on hands out the two circles only.
  auto failWithCircles = [&]() {
    *tipCircle = tipOut.release();
    *boreCircle = boreOut.release();
    return false;
  };

  // 2. Addendum arc centre K0 on the circle of radius c, where the tangent
  // from F = (0, c / cos(theta)) touches it (0.0326 is a length).
  const double c = (d + 0.0326) / 2.0;
  const double theta = 0.6289 * m / c;
  const GPoint f(0, c / std::cos(theta), 0);
  const double fy = c / std::cos(theta), ft = c * std::tan(theta);
  const double h = (c * c + fy * fy - ft * ft) / (2.0 * fy);
  const GPoint k0(-std::sqrt(c * c - h * h), h, 0);

  // 3. Auxiliary line from K0 through F turned by 6.5 degrees about K0.
  const GPoint l1 = f.rotateAtXY(k0, 0.11344640137963143);
  const GLine auxiliary(k0, l1);

  // 4. Addendum arc on the circle of radius 1.3 m about K0, from the
  // auxiliary line to the tip circle.
  const GCircle addendum(k0, kGearAxis, kRefDirection, 1.3 * m);
  GPoint pTip, q;
  if (!circlePointNear(addendum, tip, l1, pTip)) return failWithCircles();
  if (!linePointNear(auxiliary, addendum, l1, q)) return failWithCircles();
  auto addendumArc = std::make_unique<GArc>(k0, q, pTip, kGearAxis);

  // 5. Space centre line half a pitch clockwise of +Y.
  const GPoint tipH = tip0.rotateAtXY(kOrigin, -kPi / z);
  const GLine o(kOrigin, tipH);

  // 6. Dedendum arc centre: kL m along the circle of radius (d + 0.065) / 2
  // beyond the centre line (0.065 is a length).
  const double dd = (d + 0.065) / 2.0;
  const GCircle dedendumCentres = gearCircle(dd);
  GPoint ld;
  if (!linePointNear(o, dedendumCentres, tipH, ld)) return failWithCircles();
  const double u = p->dedendumOffsetFactor * m / dd;
  const GPoint kd = ld.rotateAtXY(kOrigin, -u);
  const GCircle dedendum(kd, kGearAxis, kRefDirection, p->dedendumRadiusFactor * m);

  // 7. Dedendum contact point in the direction alphaD from Kd.
  const GLine contactLine(kd, kOrigin.rotateAtXY(kd, -(kPi / 2.0 - p->dedendumAngle * kPi / 180.0)));
  const GPoint pitchH = pitch0.rotateAtXY(kOrigin, -kPi / z);
  GPoint l;
  if (!linePointNear(contactLine, dedendum, pitchH, l)) return failWithCircles();

  // 8. Transition arc: through Q and L, touching the addendum circle at Q.
  // Depending on the design values its centre lies on the tooth's or on the
  // space's side of the flank; the arc takes the circle's axis or its
  // reverse so that it always runs the short way from Q to L (with the
  // circle's axis alone a transition curving towards the tooth would run
  // round the whole circle).
  const GCircle transition = tangentCircleThrough(addendum, q, l);
  auto transitionArc = std::make_unique<GArc>(
      transition.center, q, l, shortWayNormal(transition.center, q, l, transition.axis));

  // 9. Root fillet on the centre line.
  const GCircle fillet = rootFillet(o, dedendum, rf, dd, u);

  // 10. Dedendum arc down to the fillet, fillet across the centre line.
  const GPoint rootH = root0.rotateAtXY(kOrigin, -kPi / z);
  GPoint q2;
  if (!circlePointNear(dedendum, fillet, rootH, q2)) return failWithCircles();
  auto dedendumArc =
      std::make_unique<GArc>(kd, l, q2, shortWayNormal(kd, l, q2, dedendum.axis));
  auto filletArc = std::make_unique<GArc>(fillet.center, q2, q2.Mirror(o), fillet.axis);

  // 11. Closing arc about the point of the tip circle on the centre line,
  // from the mirrored tip point round the outside to the tip point.
  const GPoint pm = pTip.Mirror(o);
  const GPoint mid = GArc(kOrigin, pm, pTip, kGearAxis).MidPoint();
  auto closing = std::make_unique<GArc>(mid, pm, pTip, kGearAxis);

  // 12. The outline, the second flank mirrored across the centre line.
  CurveList outline;
  std::unique_ptr<GArc> dedendumMirror(dedendumArc->Mirror(o));
  std::unique_ptr<GArc> transitionMirror(transitionArc->Mirror(o));
  std::unique_ptr<GArc> addendumMirror(addendumArc->Mirror(o));
  outline.push_back(std::move(addendumArc));
  outline.push_back(std::move(transitionArc));
  outline.push_back(std::move(dedendumArc));
  outline.push_back(std::move(filletArc));
  outline.push_back(std::move(dedendumMirror));
  outline.push_back(std::move(transitionMirror));
  outline.push_back(std::move(addendumMirror));
  outline.push_back(std::move(closing));

  // 13. Helical path over twice the face width from the centre line's
  // pitch point.
  const double w2 = 2.0 * p->faceWidth;
  auto helix = std::make_unique<GHelix>(kOrigin, GPoint(0, 0, dir ? w2 : -w2), pitchH, rp,
                                        kPi * d / std::tan(beta), beta, p->hand);
  if (!allFinite(outline) || !isFinite(helix.get())) return false;
  handOut(outline, toothSpace);
  *path = helix.release();
  *tipCircle = tipOut.release();
  *boreCircle = boreOut.release();
  return true;
}
