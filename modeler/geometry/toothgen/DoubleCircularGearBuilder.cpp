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
// `touches` tells whether there is one: off the centre line the dedendum
// circle must reach past the root circle there (rho above the distance from
// kd to the root point on o); short of it the circle returned touches
// neither as asked.
GCircle rootFillet(const GLine& o, const GCircle& dedendum, double rf, double dd, double u, bool& touches) {
  const double rho = dedendum.radius;
  const double cu = std::cos(u);
  if (o.distToPoint(dedendum.center) > kTolerance) {
    // Both positive exactly where the root point lies inside the dedendum
    // circle.
    const double numerator = rho * rho - rf * rf - dd * dd + 2.0 * dd * rf * cu;
    const double denominator = 2.0 * rf + 2.0 * rho - 2.0 * dd * cu;
    touches = numerator > 0.0 && denominator > 0.0;
    const double e = std::fabs(numerator / denominator);
    return GCircle(kOrigin + o.direction * (rf + e), dedendum.axis, dedendum.refDir, e);
  }
  touches = true;
  const double e = std::fabs((rf * rf - rho * rho - dd * dd + 2.0 * dd * rho * cu) /
                             (2.0 * rf + 2.0 * rho - 2.0 * dd * cu));
  return GCircle(dedendum.center + o.direction * (rho + e), dedendum.axis, dedendum.refDir, e);
}

bool usable(const StructDoubleCircularGearData* p) {
  return p != nullptr && isPositive(p->module) && p->teeth >= 3 && isAcuteDegrees(p->helixAngle) &&
         isPositive(p->faceWidth) && isNonNegative(p->boreDiameter) && isFiniteValue(p->dedendumOffsetFactor) &&
         isPositive(p->dedendumRadiusFactor) && isFiniteValue(p->dedendumAngle);
}

// The counter-clockwise turn about the gear axis from a to b seen from c,
// in (-pi, pi].
double turnAbout(const GPoint& c, const GPoint& a, const GPoint& b) {
  const double ax = a.x - c.x, ay = a.y - c.y, bx = b.x - c.x, by = b.y - c.y;
  return std::atan2(ax * by - ay * bx, ax * bx + ay * by);
}

// The root of the tooth space: the space centre line, the dedendum circle
// and its contact point, the root fillet and the point where it touches the
// dedendum circle (steps 5, 6, 7, 9 and 10 of the construction).
struct SpaceRoot {
  double rf = 0;
  GPoint rootH;  // the root circle's point on the centre line
  GLine o;
  GCircle dedendum;
  GPoint l;
  GCircle fillet;
  bool filletTouches = false;
  GPoint q2;
};

bool buildRoot(const StructDoubleCircularGearData& p, SpaceRoot& r) {
  const double m = p.module;
  const double z = p.teeth;
  const double d = m * z / std::cos(p.helixAngle * kPi / 180.0);
  r.rf = (d - 2.2 * m) / 2.0;
  const GPoint tip0(0, (d + 1.8 * m) / 2.0, 0), pitch0(0, d / 2.0, 0), root0(0, r.rf, 0);

  // 5. Space centre line half a pitch clockwise of +Y.
  const GPoint tipH = tip0.rotateAtXY(kOrigin, -kPi / z);
  r.o = GLine(kOrigin, tipH);
  r.rootH = root0.rotateAtXY(kOrigin, -kPi / z);

  // 6. Dedendum arc centre: kL m along the circle of radius (d + 0.065) / 2
  // beyond the centre line (0.065 is a length).
  const double dd = (d + 0.065) / 2.0;
  const GCircle dedendumCentres = gearCircle(dd);
  GPoint ld;
  if (!linePointNear(r.o, dedendumCentres, tipH, ld)) return false;
  const double u = p.dedendumOffsetFactor * m / dd;
  const GPoint kd = ld.rotateAtXY(kOrigin, -u);
  r.dedendum = GCircle(kd, kGearAxis, kRefDirection, p.dedendumRadiusFactor * m);

  // 7. Dedendum contact point in the direction alphaD from Kd.
  const GLine contactLine(kd, kOrigin.rotateAtXY(kd, -(kPi / 2.0 - p.dedendumAngle * kPi / 180.0)));
  const GPoint pitchH = pitch0.rotateAtXY(kOrigin, -kPi / z);
  if (!linePointNear(contactLine, r.dedendum, pitchH, r.l)) return false;

  // 9. Root fillet on the centre line, and 10. where it touches the
  // dedendum circle.
  r.fillet = rootFillet(r.o, r.dedendum, r.rf, dd, u, r.filletTouches);
  return circlePointNear(r.dedendum, r.fillet, r.rootH, r.q2);
}

}  // namespace

extern "C" bool doubleCircularRoot(const StructDoubleCircularGearData* p, DoubleCircularRoot* root) {
  if (!usable(p) || root == nullptr) return false;
  SpaceRoot r;
  if (!buildRoot(*p, r)) return false;
  const GPoint& kd = r.dedendum.center;
  root->reach = std::hypot(kd.x - r.rootH.x, kd.y - r.rootH.y);
  if (!r.filletTouches) {
    root->dedendumArc = root->filletArc = std::nan("");
    return std::isfinite(root->reach);
  }
  // Seen from its centre the dedendum arc turns counter-clockwise from the
  // contact point down to the fillet; the fillet counter-clockwise across
  // the centre line.
  root->dedendumArc = turnAbout(kd, r.l, r.q2) * r.dedendum.radius;
  double across = turnAbout(r.fillet.center, r.q2, r.q2.Mirror(r.o));
  if (across < 0) across += 2.0 * kPi;
  root->filletArc = across * r.fillet.radius;
  return std::isfinite(root->reach) && std::isfinite(root->dedendumArc) && std::isfinite(root->filletArc);
}

extern "C" bool constrcutDoubleCircularHelicalGear(const StructDoubleCircularGearData* p,
                                                   bool dir, std::vector<GCurve*>* toothSpace,
                                                   GHelix** path, GCircle** tipCircle,
                                                   GCircle** boreCircle) {
  if (!usable(p) || toothSpace == nullptr || path == nullptr || tipCircle == nullptr || boreCircle == nullptr)
    return false;
  const double m = p->module;
  const double z = p->teeth;
  const double beta = p->helixAngle * kPi / 180.0;

  // 1. Circles and their points on +Y.
  const double d = m * z / std::cos(beta);
  const double ra = (d + 1.8 * m) / 2.0, rp = d / 2.0;
  const GCircle tip = gearCircle(ra);
  auto tipOut = std::make_unique<GCircle>(tip);
  auto boreOut = std::make_unique<GCircle>(gearCircle(p->boreDiameter / 2.0));
  if (!isFinite(tipOut.get()) || !isFinite(boreOut.get())) return false;
  const GPoint pitch0(0, rp, 0);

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

  // 5.-7., 9., 10.: the space centre line, the dedendum arc's circle and
  // contact point, the root fillet and the point where the two touch. A
  // fillet that touches no dedendum circle, or touches it at or above the
  // contact point (the dedendum arc would run back up past the contact
  // point and the outline cross itself), leaves no tooth space.
  SpaceRoot root;
  if (!buildRoot(*p, root) || !root.filletTouches) return failWithCircles();
  if (!(turnAbout(root.dedendum.center, root.l, root.q2) > 0.0)) return failWithCircles();
  const GLine& o = root.o;
  const GPoint& kd = root.dedendum.center;
  const GPoint& l = root.l;
  const GPoint& q2 = root.q2;
  const GPoint pitchH = pitch0.rotateAtXY(kOrigin, -kPi / z);

  // 8. Transition arc: through Q and L, touching the addendum circle at Q.
  // Depending on the design values its centre lies on the tooth's or on the
  // space's side of the flank; the arc takes the circle's axis or its
  // reverse so that it always runs the short way from Q to L (with the
  // circle's axis alone a transition curving towards the tooth would run
  // round the whole circle).
  const GCircle transition = tangentCircleThrough(addendum, q, l);
  auto transitionArc = std::make_unique<GArc>(
      transition.center, q, l, shortWayNormal(transition.center, q, l, transition.axis));

  // 10. Dedendum arc down to the fillet, fillet across the centre line.
  const GCircle& dedendum = root.dedendum;
  const GCircle& fillet = root.fillet;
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
