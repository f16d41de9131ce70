// Bevel gears: the blank's half-section from the pitch cone, and one tooth
// space drawn in a local plane about the back-cone centre and moved to the
// large end of the teeth.
#include "modeler/geometry/toothgen/BevelGearBuilders.h"

#include <cmath>
#include <memory>

#include "modeler/geometry/toothgen/BuilderSupport.h"
#include "modeler/geometry/toothgen/GeomRoutines.h"

using namespace toothgen;

namespace {

// Pitch cone of the gear and the corners of the blank's half-section.
struct BevelBlank {
  double delta = 0;  // pitch-cone angle
  double d = 0;      // pitch diameter
  double r = 0;      // cone distance
  GVector u;         // generatrix direction
  GVector w;         // back-cone direction towards the axis
  GPoint k;          // outer pitch point
  GPoint t1, t2, t3, x1, x2, p4, p5;
};

bool buildBlank(double m, int z1, int z2, double b, double bore, BevelBlank& bb, CurveList& lines) {
  bb.delta = kPi / 2.0 - std::atan(static_cast<double>(z2) / static_cast<double>(z1));
  bb.d = m * z1;
  bb.r = (bb.d / 2.0) / std::sin(bb.delta);
  bb.u = GVector(0, std::sin(bb.delta), -std::cos(bb.delta));
  bb.w = GVector(0, -std::cos(bb.delta), -std::sin(bb.delta));
  bb.k = kOrigin + bb.u * bb.r;
  bb.t1 = bb.k + bb.w * (2.5 * m);  // root side, large end
  bb.t2 = bb.k - bb.w * m;          // tip side, large end
  bb.t3 = bb.k - bb.u * b;          // pitch point, small end
  const GLine innerEnd(bb.t3, bb.w);
  if (!intersectLines(GLine(kOrigin, bb.t1), innerEnd, bb.x1)) return false;
  if (!intersectLines(GLine(kOrigin, bb.t2), innerEnd, bb.x2)) return false;
  const GLine boreLine(GPoint(0, bore / 2.0, 0), GVector(0, 0, 1));
  bb.p4 = boreLine.projectTo(bb.x1);
  bb.p5 = boreLine.projectTo(bb.t1);
  lines.push_back(std::make_unique<GLine>(bb.t1, bb.t2));
  lines.push_back(std::make_unique<GLine>(bb.t2, bb.x2));
  lines.push_back(std::make_unique<GLine>(bb.x2, bb.x1));
  lines.push_back(std::make_unique<GLine>(bb.x1, bb.p4));
  lines.push_back(std::make_unique<GLine>(bb.p4, bb.p5));
  lines.push_back(std::make_unique<GLine>(bb.p5, bb.t1));
  return true;
}

void transformAll(CurveList& arcs, const GMatrix& m) {
  for (auto& c : arcs) static_cast<GArc*>(c.get())->transform(m);
}

GPoint midpoint(const GPoint& a, const GPoint& b) { return (a + b) / 2.0; }

// The blank lines and the axis that both bevel builders hand out, on success
// and also when the tooth space cannot be made.
struct BlankOutput {
  BevelBlank bb;
  CurveList lines;
  std::unique_ptr<GUnitVector> axis;

  // Hands the blank and the axis to the caller; returns `result`.
  bool handTo(std::vector<GCurve*>* blank, GVector** axisOut, bool result) {
    handOut(lines, blank);
    *axisOut = axis.release();
    return result;
  }
};

// Builds the blank of either bevel gear; false (nothing to hand out) when its
// cone lines do not meet or are not finite.
template <class Data>
bool startBevel(const Data& p, BlankOutput& out) {
  if (!buildBlank(p.module, p.teeth, p.matingTeeth, p.faceWidth, p.boreDiameter, out.bb,
                  out.lines)) {
    return false;
  }
  out.axis = std::make_unique<GUnitVector>(0, 0, 1);
  return allFinite(out.lines);
}

}  // namespace

extern "C" bool constrcutStraightBevelGear(const StructBevelGearData* p,
                                           std::vector<GCurve*>* blank, GVector** axis,
                                           std::vector<GCurve*>* toothSpace, GPoint** apex) {
  if (p == nullptr || blank == nullptr || axis == nullptr || toothSpace == nullptr ||
      apex == nullptr || !isPositive(p->module) || p->teeth < 1 || p->matingTeeth < 1 ||
      !isPositive(p->faceWidth) || !isNonNegative(p->boreDiameter)) {
    return false;
  }
  const double m = p->module;
  BlankOutput out;
  if (!startBevel(*p, out)) return false;
  const BevelBlank& bb = out.bb;

  // Tooth space drawn in the XZ plane about the back-cone centre C0; the
  // local +Z is the radial direction, the pitch point the local origin.
  const double d = bb.d;
  const GPoint c0(0, 0, -d / 2.0);
  const GPoint tip0(0, 0, m), pitch0(0, 0, 0), root0(0, 0, -1.25 * m);
  const double psi = kPi / p->teeth;
  const GPoint rr = root0.rotateAtXZ(c0, psi / 3.0);
  const GPoint pr = pitch0.rotateAtXZ(c0, 4.0 * psi / 9.0);
  const GPoint tr = tip0.rotateAtXZ(c0, 2.0 * psi / 3.0);
  const GPoint th = tip0.rotateAtXZ(c0, psi);
  const GCircle flank = GCircle::createCircleXZ(rr, pr, tr);
  GPoint y1;
  if (!linePointNear(GLine(c0, th), flank, th, y1)) return out.handTo(blank, axis, false);
  const GLine centreLine(c0, tip0);
  const GPoint y1m = y1.Mirror(centreLine), trm = tr.Mirror(centreLine),
               rrm = rr.Mirror(centreLine);

  CurveList arcs;
  auto a = std::make_unique<GArc>(rr, tr, y1);
  const GVector aAxis = a->axis;
  arcs.push_back(std::move(a));
  arcs.push_back(std::make_unique<GArc>(midpoint(y1, y1m), y1m, y1, aAxis));  // D
  arcs.push_back(std::make_unique<GArc>(y1m, trm, rrm));                      // B
  arcs.push_back(std::make_unique<GArc>(rrm, root0, rr));                     // C

  // Placement: X stays, Y goes along the generatrix, Z outwards along the
  // back cone, the local origin onto the outer pitch point K.
  GMatrix rotation, shift, place;
  basisRotation(bb.u, rotation, GVector(1, 0, 0));
  translation(shift, bb.k - kOrigin);
  multiply(place, shift, rotation);
  transformAll(arcs, place);
  if (!allFinite(arcs)) return out.handTo(blank, axis, false);

  out.handTo(blank, axis, true);
  handOut(arcs, toothSpace);
  *apex = new GPoint(0, 0, 0);
  return true;
}

extern "C" bool constructHelicalBevelGearWithAxesAtRightAngles(
    const StructHelicalBevelGearData* p, std::vector<GCurve*>* blank, GVector** axis,
    std::vector<GCurve*>* toothSpace, GPoint** apex, GCurve** toothTrace) {
  if (p == nullptr || blank == nullptr || axis == nullptr || toothSpace == nullptr ||
      apex == nullptr || toothTrace == nullptr || !isPositive(p->module) || p->teeth < 1 ||
      p->matingTeeth < 1 || !isPositive(p->faceWidth) || !isNonNegative(p->boreDiameter) ||
      !isAcuteDegrees(p->helixAngle)) {
    return false;
  }
  const double m = p->module;
  BlankOutput out;
  if (!startBevel(*p, out)) return false;
  const BevelBlank& bb = out.bb;
  const double d = bb.d;
  const double beta = p->helixAngle * kPi / 180.0;
  const double rho = 0.65 * bb.r * std::sin(beta);

  // 1. Trace point S1 on the circle of radius rho about the apex in the
  // plane of X and the tip-cone generatrix Vt, where the trace line to
  // Q0 = 0.65 R Vt touches that circle.
  const double turn = kPi / 2.0 - beta;
  const GPoint s0 = GPoint(0, 0, -rho).rotateAtXZ(kOrigin, p->hand ? turn : -turn);
  const GUnitVector vt(bb.t2 - kOrigin);
  const GUnitVector n1(GVector(1, 0, 0).Cross(vt));
  GMatrix toTipCone;
  basisRotation(n1, toTipCone, GVector(1, 0, 0));
  GPoint s1 = s0;
  s1.transform(toTipCone);
  s1 = GPoint(s1);  // snapped like every constructed point
  const GPoint q0 = kOrigin + vt * (0.65 * bb.r);

  // 2. Trace line and the normal of the trace plane.
  const GLine lh(s1, q0);
  const GLine l2(s1, kOrigin);
  const GUnitVector n(p->hand ? lh.direction.Cross(l2.direction)
                              : l2.direction.Cross(lh.direction));

  // 3./4. The trace projected onto the planes of the tip circles at both
  // ends must meet them; its point on the large-end circle fixes the
  // placement of the tooth space.
  const GCircle cb(GPoint(0, 0, bb.t2.z), GVector(0, 0, 1), GVector(1, 0, 0), bb.t2.y);
  const GCircle cs(GPoint(0, 0, bb.x2.z), GVector(0, 0, 1), GVector(1, 0, 0), bb.x2.y);
  const GPlane planeB = planeFromNormal(cb.center, GVector(0, 0, 1));
  const GPlane planeS = planeFromNormal(cs.center, GVector(0, 0, 1));
  std::unique_ptr<GLine> lb(projectLineToPlane(lh, planeB, n));
  std::unique_ptr<GLine> ls(projectLineToPlane(lh, planeS, n));
  std::vector<GPoint> onB, onS;
  if (!intersectLineCircle(*lb, onB, cb) || !intersectLineCircle(*ls, onS, cs)) {
    return out.handTo(blank, axis, false);
  }
  GPoint pb;
  nearestPointToLine(onB, pb, lh);

  // 5./6. Tooth space drawn in the XY plane about the back-cone centre C0.
  const GPoint c0(0, -d / 2.0, 0);
  const GPoint tip0(0, m, 0), pitch0(0, 0, 0), root0(0, -1.25 * m, 0);
  const double psi = kPi / p->teeth;
  const GPoint rr = root0.rotateAtXY(c0, psi / 3.5);
  const GPoint pr = pitch0.rotateAtXY(c0, (psi / 3.5) * 4.0 / 3.0);
  const GPoint tr = tip0.rotateAtXY(c0, 0.71 * psi * 7.0 / 10.0);
  const GPoint th = tip0.rotateAtXY(c0, 0.71 * psi);
  const GCircle flank = GCircle::createCircle(rr, pr, tr);
  GPoint y1;
  if (!linePointNear(GLine(c0, th), flank, th, y1)) return out.handTo(blank, axis, false);
  const GLine centreLine(c0, tip0);
  const GPoint y1m = y1.Mirror(centreLine), trm = tr.Mirror(centreLine),
               rrm = rr.Mirror(centreLine);

  // 7. Arcs A, D, B, C.
  CurveList arcs;
  auto a = std::make_unique<GArc>(y1, tr, rr);
  const GVector aAxis = a->axis;
  arcs.push_back(std::move(a));
  arcs.push_back(std::make_unique<GArc>(midpoint(y1, y1m), y1, y1m, aAxis));
  arcs.push_back(std::make_unique<GArc>(rrm, trm, y1m));
  arcs.push_back(std::make_unique<GArc>(rr, root0, rrm));

  // 8. Placement: the back-cone centre taken to the large end, projected
  // onto the plane through PB square to the line from PB to the apex; the
  // local radial direction then points at PB.
  const GVector xAxis(1, 0, 0), yAxis(0, 1, 0), zAxis(0, 0, 1);
  GMatrix toLargeEnd;
  frameTransform(toLargeEnd, kOrigin, xAxis, yAxis, zAxis, bb.k, xAxis, bb.w * -1.0, bb.u * -1.0);
  GPoint c0Moved = c0;
  c0Moved.transform(toLargeEnd);
  const GUnitVector e3(kOrigin - pb);
  const GPlane square = planeFromNormal(pb, e3);
  const GPoint c0p = projectToPlane(square, c0Moved);
  const GUnitVector e2(pb - c0p);
  const GUnitVector e1(e2.Cross(e3));
  GMatrix place;
  frameTransform(place, kOrigin, xAxis, yAxis, zAxis, c0p + e2 * (d / 2.0), e1, e2, e3);
  transformAll(arcs, place);
  GPoint pitchPlaced = pitch0, rootPlaced = root0;
  pitchPlaced.transform(place);
  rootPlaced.transform(place);

  // 10. Tooth trace from the placed root point to S1, bowed in the plane of
  // S1, the root point and the pitch point.
  const GLine toRoot(s1, rootPlaced), toPitch(s1, pitchPlaced);
  const GUnitVector nt(toRoot.direction.Cross(toPitch.direction));
  const GUnitVector g(nt.Cross(toRoot.direction));
  const GPoint middle = midpoint(s1, rootPlaced) + g * (0.008 * p->teeth);
  auto trace = std::make_unique<GArc>(rootPlaced, middle, s1);
  if (!allFinite(arcs) || !isFinite(trace.get()) || !isFinite(s1)) return out.handTo(blank, axis, false);

  out.handTo(blank, axis, true);
  handOut(arcs, toothSpace);
  *apex = new GPoint(s1);
  *toothTrace = trace.release();
  return true;
}
