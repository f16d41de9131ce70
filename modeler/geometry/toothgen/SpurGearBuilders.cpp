// Spur and helical gear tooth spaces: each flank is one circular arc through
// its points on the tip, pitch and root circles, with fillets of 0.25 module
// between the flank and the circle nearer the gear centre.
#include "modeler/geometry/toothgen/SpurGearBuilders.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "modeler/geometry/toothgen/BuilderSupport.h"
#include "modeler/geometry/toothgen/GeomRoutines.h"

using namespace toothgen;

namespace {

// Radii and angular half-widths of the tooth space of one gear form.
struct SpurShape {
  double rp = 0, ra = 0, rf = 0;  // pitch, tip, root radius
  double aT = 0, aP = 0, aR = 0;  // half-widths on the tip, pitch and root circle
};

struct SpacePoints {
  GPoint tip0, pitch0, root0;
  GPoint tipCw, pitchCw, rootCw;
  GPoint tipCcw, pitchCcw, rootCcw;
};

SpacePoints spacePoints(const SpurShape& s) {
  SpacePoints p;
  p.tip0 = GPoint(0.0, s.ra, 0.0);
  p.pitch0 = GPoint(0.0, s.rp, 0.0);
  p.root0 = GPoint(0.0, s.rf, 0.0);
  p.tipCw = p.tip0.rotateAtXY(kOrigin, -s.aT);
  p.pitchCw = p.pitch0.rotateAtXY(kOrigin, -s.aP);
  p.rootCw = p.root0.rotateAtXY(kOrigin, -s.aR);
  p.tipCcw = p.tip0.rotateAtXY(kOrigin, s.aT);
  p.pitchCcw = p.pitch0.rotateAtXY(kOrigin, s.aP);
  p.rootCcw = p.root0.rotateAtXY(kOrigin, s.aR);
  return p;
}

// The fillet of one side: a circle of radius rfil touching the flank's
// circle and the circle k from outside.
struct Fillet {
  GPoint centre;
  GPoint onFlank;   // contact with the flank
  GPoint onCircle;  // contact with k
  GVector normal;   // that of the side's flank arc
};

bool buildFillet(const GArc& flank, const GCircle& k, const GPoint& kPoint, double rfil,
                 Fillet& out) {
  const GCircle flankOffset(flank.center, flank.axis, flank.refDir, flank.radius + rfil);
  if (!circlePointNear(flankOffset, withRadius(k, k.radius + rfil), kPoint, out.centre)) {
    return false;
  }
  const GCircle fillet(out.centre, flank.axis, flank.refDir, rfil);
  std::vector<GPoint> onFlank, onCircle;
  if (!intersectCircles(fillet, onFlank, flank)) return false;
  if (!intersectCircles(fillet, onCircle, k)) return false;
  const GLine towardsK(out.centre, kPoint);
  nearestPointToLine(onFlank, out.onFlank, towardsK);
  nearestPointToLine(onCircle, out.onCircle, towardsK);
  out.normal = flank.axis;
  return true;
}

// A fillet arc about its centre from start to end. It takes the normal of
// its side's flank arc (plus or minus Z); both flank arcs turn the same way,
// so on one side that normal would send the fillet the long way round the
// circle: there it is reversed, and every fillet runs the short way.
std::unique_ptr<GArc> filletArc(const Fillet& f, const GPoint& start, const GPoint& end) {
  return std::make_unique<GArc>(f.centre, start, end,
                                shortWayNormal(f.centre, start, end, f.normal));
}

// The raw flank arcs, counter-clockwise side root to tip, clockwise side tip
// to root.
GArc ccwFlank(const SpacePoints& p) { return GArc(p.rootCcw, p.pitchCcw, p.tipCcw); }
GArc cwFlank(const SpacePoints& p) { return GArc(p.tipCw, p.pitchCw, p.rootCw); }

// The helical gear's transverse tooth space: its pitch circle of m z / cos(beta).
SpurShape helicalShape(const StructHelicalGearData& p) {
  const double m = p.module;
  const double z = p.teeth;
  const double d = m * z / std::cos(p.helixAngle * kPi / 180.0);
  SpurShape s;
  s.rp = d / 2.0;
  s.ra = (d + 2.0 * m) / 2.0;
  s.rf = (d - 2.5 * m) / 2.0;
  s.aT = kPi / (1.3 * z * 0.5) / 2.0;
  s.aP = kPi / z / 2.0;
  s.aR = kPi / (3.5 * z * 0.5) / 2.0;
  return s;
}

GPoint pathEnd(double rp, double faceWidth, bool dir) {
  return GPoint(0.0, rp, dir ? faceWidth : -faceWidth);
}

bool validSpur(const StructSpurGearData* p, const void* toothSpace, const void* path,
               const void* c1, const void* c2) {
  return p != nullptr && toothSpace != nullptr && path != nullptr && c1 != nullptr &&
         c2 != nullptr && isPositive(p->module) && p->teeth >= 3 && isPositive(p->faceWidth) &&
         isNonNegative(p->boreDiameter);
}

}  // namespace

extern "C" bool constructStraightExterSpurGear(const StructSpurGearData* p, bool dir,
                                               std::vector<GCurve*>* toothSpace, GLine** path,
                                               GCircle** tipCircle, GCircle** boreCircle) {
  if (!validSpur(p, toothSpace, path, tipCircle, boreCircle)) return false;
  const double m = p->module;
  const double z = p->teeth;
  SpurShape s;
  s.rp = m * z / 2.0;
  s.ra = m * (z + 2.0) / 2.0;
  s.rf = m * (z - 2.5) / 2.0;
  s.aT = kPi / (1.3 * z * 0.5) / 2.0;
  s.aP = kPi / z / 2.0;
  s.aR = kPi / (3.5 * z * 0.5) / 2.0;
  const double rfil = 0.25 * m;

  const GCircle root = gearCircle(s.rf);
  auto tip = std::make_unique<GCircle>(gearCircle(s.ra));
  auto bore = std::make_unique<GCircle>(gearCircle(p->boreDiameter / 2.0));
  auto line = std::make_unique<GLine>(GPoint(0.0, s.rp, 0.0), pathEnd(s.rp, p->faceWidth, dir));

  const SpacePoints pt = spacePoints(s);
  const GArc flankCcw = ccwFlank(pt);
  const GArc flankCw = cwFlank(pt);
  Fillet fCcw, fCw;
  const bool filleted = buildFillet(flankCcw, root, pt.rootCcw, rfil, fCcw) &&
                        buildFillet(flankCw, root, pt.rootCw, rfil, fCw);
  CurveList outline;
  if (filleted) {
    outline.push_back(std::make_unique<GArc>(pt.tipCw, pt.tip0, pt.tipCcw));
    outline.push_back(std::make_unique<GArc>(fCcw.onFlank, pt.pitchCcw, pt.tipCcw));
    outline.push_back(filletArc(fCcw, fCcw.onCircle, fCcw.onFlank));
    outline.push_back(std::make_unique<GArc>(fCw.onCircle, pt.root0, fCcw.onCircle));
    outline.push_back(filletArc(fCw, fCw.onCircle, fCw.onFlank));
    outline.push_back(std::make_unique<GArc>(pt.tipCw, pt.pitchCw, fCw.onFlank));
  }
  if (!allFinite(outline) || !isFinite(tip.get()) || !isFinite(bore.get()) ||
      !isFinite(line.get())) {
    return false;
  }
  handOut(outline, toothSpace);
  *path = line.release();
  *tipCircle = tip.release();
  *boreCircle = bore.release();
  return filleted;
}

extern "C" bool constructHelicalExterSpurGear(const StructHelicalGearData* p, bool dir,
                                              std::vector<GCurve*>* toothSpace, GHelix** path,
                                              GCircle** tipCircle, GCircle** boreCircle) {
  if (p == nullptr || toothSpace == nullptr || path == nullptr || tipCircle == nullptr ||
      boreCircle == nullptr || !isPositive(p->module) || p->teeth < 3 ||
      !isAcuteDegrees(p->helixAngle) || !isPositive(p->faceWidth) ||
      !isNonNegative(p->boreDiameter)) {
    return false;
  }
  const double m = p->module;
  const double beta = p->helixAngle * kPi / 180.0;
  const SpurShape s = helicalShape(*p);
  const double d = 2.0 * s.rp;
  const double rfil = 0.25 * m;

  const GCircle root = gearCircle(s.rf);
  auto tip = std::make_unique<GCircle>(gearCircle(s.ra));
  auto bore = std::make_unique<GCircle>(gearCircle(p->boreDiameter / 2.0));
  const double w2 = 2.0 * p->faceWidth;
  auto helix = std::make_unique<GHelix>(kOrigin, GPoint(0.0, 0.0, dir ? w2 : -w2),
                                        GPoint(0.0, s.rp, 0.0), s.rp, kPi * d / std::tan(beta),
                                        beta, p->hand);

  const SpacePoints pt = spacePoints(s);
  CurveList outline;
  outline.push_back(std::make_unique<GArc>(pt.tipCw, pt.tip0, pt.tipCcw));
  outline.push_back(std::make_unique<GArc>(ccwFlank(pt)));
  outline.push_back(std::make_unique<GArc>(pt.rootCw, pt.root0, pt.rootCcw));
  outline.push_back(std::make_unique<GArc>(cwFlank(pt)));

  // The fillets are not part of this outline, but a form that leaves no
  // room for them is not handed out.
  Fillet fCcw, fCw;
  const bool filleted = buildFillet(*static_cast<GArc*>(outline[1].get()), root, pt.rootCcw,
                                    rfil, fCcw) &&
                        buildFillet(*static_cast<GArc*>(outline[3].get()), root, pt.rootCw,
                                    rfil, fCw);
  if (!filleted) outline.clear();
  if (!allFinite(outline) || !isFinite(tip.get()) || !isFinite(bore.get()) ||
      !isFinite(helix.get())) {
    return false;
  }
  handOut(outline, toothSpace);
  *path = helix.release();
  *tipCircle = tip.release();
  *boreCircle = bore.release();
  return filleted;
}

extern "C" bool constructStraightInterSpurGear(const StructSpurGearData* p, bool dir,
                                               std::vector<GCurve*>* toothSpace, GLine** path,
                                               GCircle** rimCircle, GCircle** tipCircle) {
  if (!validSpur(p, toothSpace, path, rimCircle, tipCircle)) return false;
  const double m = p->module;
  const double z = p->teeth;
  SpurShape s;
  s.ra = m * (z - 2.0) / 2.0;  // inner
  s.rp = m * z / 2.0;
  s.rf = m * (z + 2.5) / 2.0;  // outer
  s.aT = kPi / (1.5 * z * 0.5) / 2.0;
  s.aP = kPi / z / 2.0;
  s.aR = kPi / (2.0 * z) / 2.0;
  const double rfil = 0.25 * m;

  const GCircle tipK = gearCircle(s.ra);
  auto rim = std::make_unique<GCircle>(gearCircle(p->boreDiameter / 2.0));
  auto tip = std::make_unique<GCircle>(gearCircle(s.ra));
  auto line = std::make_unique<GLine>(GPoint(0.0, s.rp, 0.0), pathEnd(s.rp, p->faceWidth, dir));

  const SpacePoints pt = spacePoints(s);
  const GArc flankCcw = ccwFlank(pt);
  const GArc flankCw = cwFlank(pt);
  Fillet fCcw, fCw;
  const bool filleted = buildFillet(flankCcw, tipK, pt.tipCcw, rfil, fCcw) &&
                        buildFillet(flankCw, tipK, pt.tipCw, rfil, fCw);
  CurveList outline;
  if (filleted) {
    outline.push_back(std::make_unique<GArc>(fCw.onCircle, pt.tip0, fCcw.onCircle));
    outline.push_back(filletArc(fCw, fCw.onFlank, fCw.onCircle));
    outline.push_back(std::make_unique<GArc>(fCw.onFlank, pt.pitchCw, pt.rootCw));
    outline.push_back(std::make_unique<GArc>(pt.rootCcw, pt.root0, pt.rootCw));
    outline.push_back(std::make_unique<GArc>(pt.rootCcw, pt.pitchCcw, fCcw.onFlank));
    outline.push_back(filletArc(fCcw, fCcw.onFlank, fCcw.onCircle));
  }
  if (!allFinite(outline) || !isFinite(rim.get()) || !isFinite(tip.get()) ||
      !isFinite(line.get())) {
    return false;
  }
  handOut(outline, toothSpace);
  *path = line.release();
  *rimCircle = rim.release();
  *tipCircle = tip.release();
  return filleted;
}

extern "C" bool helicalRootLeft(const StructHelicalGearData* p, double filletRadius, double* left) {
  if (p == nullptr || left == nullptr || !isPositive(p->module) || p->teeth < 3 ||
      !isAcuteDegrees(p->helixAngle) || !isNonNegative(filletRadius)) {
    return false;
  }
  const SpurShape s = helicalShape(*p);
  const double rf = s.rf;
  const double beta = p->helixAngle * kPi / 180.0;
  // The helix's rise per radian at the pitch radius.
  const double rise = s.rp / std::tan(beta);
  if (!(rf > 0.0) || !std::isfinite(rise)) return false;

  // The counter-clockwise side's flank from its root corner to the tip; the
  // outline is symmetric about the space's centre line (+Y), so the other
  // side's fillet leaves as much root.
  const SpacePoints pt = spacePoints(s);
  const GArc flank = ccwFlank(pt);
  const double ox = flank.center.x, oy = flank.center.y, rho = flank.radius;
  // The space must lie outside the flank's circle.
  if (!(std::hypot(ox, rf - oy) > rho)) return false;
  const double from = std::atan2(pt.rootCcw.y - oy, pt.rootCcw.x - ox);
  double sweep = std::atan2(pt.tipCcw.y - oy, pt.tipCcw.x - ox) - from;
  if (sweep > kPi) sweep -= 2.0 * kPi;
  if (sweep < -kPi) sweep += 2.0 * kPi;
  const double corner = s.aR;  // the root corner's angle from the centre line

  // The distance from a point of the transverse plane to the swept flank:
  // the nearest of its points turned by t about the axis and risen by
  // rise t, found on a grid and refined.
  auto distance = [&](double px, double py) {
    auto at = [&](double u, double t) {
      const double a = from + sweep * std::clamp(u, 0.0, 1.0);
      const double x = ox + rho * std::cos(a), y = oy + rho * std::sin(a);
      const double c = std::cos(t), sn = std::sin(t);
      return std::hypot(std::hypot(c * x - sn * y - px, sn * x + c * y - py), rise * t);
    };
    double best = at(0, 0), bu = 0, bt = 0;
    for (int i = 0; i <= 30; ++i)
      for (int j = -20; j <= 20; ++j)
        if (const double d = at(i / 30.0, j * 0.01); d < best) best = d, bu = i / 30.0, bt = j * 0.01;
    for (double du = 1 / 30.0, dt = 0.01; du > 1e-9; du /= 1.6, dt /= 1.6)
      for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
          if (const double d = at(bu + i * du, bt + j * dt); d < best)
            best = d, bu = std::clamp(bu + i * du, 0.0, 1.0), bt += j * dt;
    return best;
  };
  // The angle from the centre line at which the ball touches the root and
  // the flank: nearer the centre line the larger the ball.
  double near = 0.0, far = corner;
  for (int i = 0; i < 40; ++i) {
    const double a = (near + far) / 2.0;
    const double px = -(rf + filletRadius) * std::sin(a), py = (rf + filletRadius) * std::cos(a);
    (distance(px, py) > filletRadius ? near : far) = a;
  }
  // Both sides' fillets, measured square to the root's helix.
  *left = 2.0 * near * rf * std::cos(std::atan(rf / rise));
  return true;
}
