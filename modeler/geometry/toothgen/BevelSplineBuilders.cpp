// Straight involute splines on a cone (taper 1:15 on the diameter). The
// flank is the circular arc through the involute points of 30, 60 and 90
// degrees of roll, as for the cylindrical splines.
#include "modeler/geometry/toothgen/BevelSplineBuilders.h"

#include <cmath>
#include <memory>

#include "modeler/geometry/toothgen/BuilderSupport.h"
#include "modeler/geometry/toothgen/GeomRoutines.h"
#include "modeler/geometry/toothgen/InvolutePoints.h"

using namespace toothgen;

namespace {

// The cone: circle 1 at z = 0, circle 2 at z = +-L with a radius L/30
// larger, and the line between their points on +Y.
struct Cone {
  CurveList circles;
  std::unique_ptr<GLine> line;
};

Cone cone(double r1, double length, bool dir) {
  const double z = dir ? length : -length;
  const double r2 = r1 + length / 15.0 / 2.0;
  Cone c;
  c.circles.push_back(std::make_unique<GCircle>(gearCircle(r1)));
  c.circles.push_back(std::make_unique<GCircle>(GPoint(0, 0, z), kGearAxis, kRefDirection, r2));
  c.line = std::make_unique<GLine>(GPoint(0, r1, 0), GPoint(0, r2, z));
  return c;
}

double chordAngle(double m, double d) {
  const double chord = kPi * m / 2.0;
  return std::acos(1.0 - chord * chord / (d * d / 2.0));
}

GCircle grown(const GCircle& c, double by) { return withRadius(c, c.radius + by); }

// End of the path: (0, 0, +-L) shifted by L/30 along (-cos(psi), sin(psi), 0).
GPoint pathEnd(double length, bool dir, double psi) {
  const double shift = length / 30.0;
  return GPoint(-shift * std::cos(psi), shift * std::sin(psi), dir ? length : -length);
}

}  // namespace

extern "C" bool constructStraightExterBevelSpline(const StructExterBevelSplineData* p, bool dir,
                                                  std::vector<GCurve*>* toothSpace, GLine** path,
                                                  std::vector<GCurve*>* coneCircles,
                                                  GLine** coneLine) {
  if (p == nullptr || toothSpace == nullptr || path == nullptr || coneCircles == nullptr ||
      coneLine == nullptr || !isPositive(p->module) || p->teeth < 2 ||
      !isAcuteDegrees(p->pressureAngle) || !isPositive(p->length)) {
    return false;
  }
  const double m = p->module;
  const int z = p->teeth;
  const double alpha = p->pressureAngle * kPi / 180.0;
  const double d = m * z;
  const GCircle pitch = gearCircle(d / 2.0);
  const GCircle major = gearCircle(m * (z + 0.8) / 2.0);
  const GCircle minor = gearCircle(m * (z - 1.2) / 2.0);
  Cone cn = cone(major.radius, p->length, dir);
  if (!allFinite(cn.circles) || !isFinite(cn.line.get())) return false;
  auto fail = [&]() {
    handOut(cn.circles, coneCircles);
    *coneLine = cn.line.release();
    return false;
  };
  const double rho = 0.25 * m;

  const InvolutePoints inv = involutePoints(d * std::cos(alpha) / 2.0);
  const GArc a(inv.p30, inv.p60, inv.p90);
  GPoint pitchPoint, hMin;
  if (!circlePointNear(a, pitch, inv.p30, pitchPoint) ||
      !circlePointNear(a, minor, inv.p30, hMin)) {
    return fail();
  }
  const GPoint s = pitchPoint.rotateAtXY(kOrigin, chordAngle(m, d) / 2.0);
  const GLine o(kOrigin, s);
  const std::unique_ptr<GArc> am(a.Mirror(o));
  const GPoint p90m = inv.p90.Mirror(o);
  GPoint amBottom;
  if (!circlePointNear(*am, minor, inv.p30, amBottom)) return fail();

  GPoint r, mc;
  if (!circlePointNear(grown(minor, rho), grown(*am, rho), s, r) ||
      !circlePointNear(grown(minor, rho), grown(a, rho), s, mc)) {
    return fail();
  }
  const GPoint k = r - radial(r) * rho;
  const GPoint h = r - GUnitVector(r - am->center) * rho;
  const GPoint j = mc - radial(mc) * rho;
  const GPoint i = mc - GUnitVector(mc - a.center) * rho;

  CurveList outline;
  outline.push_back(std::make_unique<GLine>(inv.p90, p90m));
  outline.push_back(std::make_unique<GArc>(am->center, h, p90m, kGearAxis));
  outline.push_back(std::make_unique<GArc>(r, h, k, kGearAxis));
  outline.push_back(std::make_unique<GArc>(kOrigin, j, k, kGearAxis));
  outline.push_back(std::make_unique<GArc>(mc, j, i, kGearAxis));
  outline.push_back(std::make_unique<GArc>(a.center, inv.p90, i, kGearAxis));

  const double psi = std::asin(std::fabs(s.y) / (d / 2.0));
  auto line = std::make_unique<GLine>(kOrigin, pathEnd(p->length, dir, psi));
  if (!allFinite(outline) || !isFinite(line.get())) return false;
  handOut(cn.circles, coneCircles);
  *coneLine = cn.line.release();
  handOut(outline, toothSpace);
  *path = line.release();
  return true;
}

extern "C" bool constructStraightInterBevelSpline(const StructInterBevelSplineData* p, bool dir,
                                                  std::vector<GCurve*>* toothSpace, GLine** path,
                                                  GCircle** outerCircle,
                                                  std::vector<GCurve*>* coneCircles,
                                                  GLine** coneLine) {
  if (p == nullptr || toothSpace == nullptr || path == nullptr || outerCircle == nullptr ||
      coneCircles == nullptr || coneLine == nullptr || !isPositive(p->module) || p->teeth < 1 ||
      !isAcuteDegrees(p->pressureAngle) || !isPositive(p->length) ||
      !isNonNegative(p->wallThickness) || !isPositive(p->coneDiameter)) {
    return false;
  }
  const double m = p->module;
  const int z = p->teeth;
  const double alpha = p->pressureAngle * kPi / 180.0;
  const double d = m * z;
  const GCircle pitch = gearCircle(d / 2.0);
  const GCircle major = gearCircle(m * (z + 1.2) / 2.0);
  auto outer = std::make_unique<GCircle>(gearCircle(major.radius + p->wallThickness));
  Cone cn = cone(p->coneDiameter / 2.0, p->length, dir);
  if (!isFinite(outer.get()) || !allFinite(cn.circles) || !isFinite(cn.line.get())) return false;
  auto fail = [&]() {
    *outerCircle = outer.release();
    handOut(cn.circles, coneCircles);
    *coneLine = cn.line.release();
    return false;
  };
  const double rho = 0.25 * m;

  // The hub's flank: the involute arc bent the other way between P30 and P90.
  const InvolutePoints inv = involutePoints(d * std::cos(alpha) / 2.0);
  const GArc a(inv.p30, inv.p60, inv.p90);
  const std::unique_ptr<GArc> v(a.Mirror(GLine(inv.p30, inv.p90)));
  GPoint j, pitchPoint;
  if (!circlePointNear(*v, major, inv.p90, j) || !circlePointNear(*v, pitch, inv.p90, pitchPoint)) {
    return fail();
  }
  const GPoint s = pitchPoint.rotateAtXY(kOrigin, -chordAngle(m, d) / 2.0);
  const GLine o(kOrigin, s);
  const std::unique_ptr<GArc> vm(v->Mirror(o));
  const GPoint p30m = inv.p30.Mirror(o);
  const GPoint jm = j.Mirror(o);
  const GVector majorNormal = GArc(jm, s, j).axis;
  auto line = std::make_unique<GLine>(kOrigin, pathEnd(p->length, dir, 0.5235987755982988));

  CurveList outline;
  // The bent flanks close in towards the major circle. When a flank reaches
  // the symmetry line inside the major circle, the two flanks cross there
  // and an outline through the major circle would cross itself: the space
  // is pointed, closed where the flanks meet, with no root arc or fillets.
  auto side = [&](const GPoint& q) { return s.x * q.y - s.y * q.x; };
  if (side(j) * side(inv.p30) <= 0.0) {
    GPoint tip;
    if (!linePointNear(o, *v, j, tip)) return fail();
    outline.push_back(std::make_unique<GArc>(vm->center, p30m, tip, vm->axis));
    outline.push_back(std::make_unique<GLine>(p30m, inv.p30));
    outline.push_back(std::make_unique<GArc>(v->center, tip, inv.p30, v->axis));
  } else {
    GPoint hf, iF;
    if (!circlePointNear(grown(major, -rho), grown(*v, rho), j, hf) ||
        !circlePointNear(grown(major, -rho), grown(*vm, rho), jm, iF)) {
      return fail();
    }
    const GPoint k = hf + radial(hf) * rho;
    const GPoint l2 = hf - GUnitVector(hf - v->center) * rho;
    const GPoint j2 = iF + radial(iF) * rho;
    const GPoint jv = iF - GUnitVector(iF - vm->center) * rho;

    if (side(k) * side(l2) > 0.0) {
      outline.push_back(std::make_unique<GArc>(kOrigin, k, j2, majorNormal));
      outline.push_back(std::make_unique<GArc>(iF, jv, j2, kGearAxis));
      outline.push_back(std::make_unique<GArc>(vm->center, p30m, jv, vm->axis));
      outline.push_back(std::make_unique<GLine>(p30m, inv.p30));
      outline.push_back(std::make_unique<GArc>(v->center, l2, inv.p30, v->axis));
      outline.push_back(std::make_unique<GArc>(hf, k, l2, kGearAxis));
    } else {
      // The fillets touch the major circle across the symmetry line from
      // their flanks: they meet on that line before they reach it, and an
      // arc of the major circle between them would run the long way round.
      // The space ends in the two fillets, up to where they meet.
      GPoint meet;
      if (!linePointNear(o, GCircle(hf, kGearAxis, GUnitVector(k - hf), rho), k, meet)) return fail();
      outline.push_back(std::make_unique<GArc>(iF, jv, meet, kGearAxis));
      outline.push_back(std::make_unique<GArc>(vm->center, p30m, jv, vm->axis));
      outline.push_back(std::make_unique<GLine>(p30m, inv.p30));
      outline.push_back(std::make_unique<GArc>(v->center, l2, inv.p30, v->axis));
      outline.push_back(std::make_unique<GArc>(hf, meet, l2, kGearAxis));
    }
  }
  if (!allFinite(outline) || !isFinite(line.get())) return false;
  *outerCircle = outer.release();
  handOut(cn.circles, coneCircles);
  *coneLine = cn.line.release();
  handOut(outline, toothSpace);
  *path = line.release();
  return true;
}
