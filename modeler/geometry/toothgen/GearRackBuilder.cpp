// Gear rack: a rectangle for the body and one trapezoidal tooth space with a
// circular-arc bottom, all in the XY plane.
#include "modeler/geometry/toothgen/GearRackBuilder.h"

#include <cmath>
#include <memory>

#include "modeler/geometry/toothgen/BuilderSupport.h"

using namespace toothgen;

extern "C" bool constructGearRack(const StructGearRackData* p, bool dir,
                                  std::vector<GCurve*>* toothSpace, GLine** path,
                                  std::vector<GCurve*>* body, GVector** rackVector) {
  if (p == nullptr || toothSpace == nullptr || path == nullptr || body == nullptr ||
      rackVector == nullptr || !isPositive(p->module) || !isAcuteDegrees(p->pressureAngle) ||
      !isPositive(p->rackLength) || !isPositive(p->faceWidth) || !isPositive(p->rackHeight)) {
    return false;
  }
  const double m = p->module;
  const double lr = p->rackLength;
  const double h = p->rackHeight;

  CurveList bodyLines;
  bodyLines.push_back(std::make_unique<GLine>(GPoint(0, 0, 0), GPoint(-lr, 0, 0)));
  bodyLines.push_back(std::make_unique<GLine>(GPoint(-lr, 0, 0), GPoint(-lr, -h, 0)));
  bodyLines.push_back(std::make_unique<GLine>(GPoint(-lr, -h, 0), GPoint(0, -h, 0)));
  bodyLines.push_back(std::make_unique<GLine>(GPoint(0, -h, 0), GPoint(0, 0, 0)));

  // The space is p/2 wide on the pitch line y = -m; the flanks slope by
  // tan(alpha) and run from the top y = 0 down to y = -2m.
  const double pitch = kPi * m;
  const double alpha = p->pressureAngle * kPi / 180.0;
  const double y0 = -(pitch / 4.0 / std::tan(alpha) + m);
  const double topWidth = 2.0 * std::fabs(std::tan(alpha) * y0);
  const GPoint tl(-topWidth / 2.0, 0, 0), tr(topWidth / 2.0, 0, 0);
  const GPoint bl = GPoint(-pitch / 4.0, -m, 0) * 2.0 - (tl - GPoint());
  const GPoint br = GPoint(pitch / 4.0, -m, 0) * 2.0 - (tr - GPoint());
  const GPoint r0(0, -(m + 1.25 * m), 0);

  CurveList space;
  space.push_back(std::make_unique<GArc>(bl, r0, br));
  space.push_back(std::make_unique<GLine>(br, tr));
  space.push_back(std::make_unique<GLine>(tr, tl));
  space.push_back(std::make_unique<GLine>(tl, bl));

  const auto* first = static_cast<const GLine*>(bodyLines[0].get());
  auto vec = std::make_unique<GVector>(first->direction * lr);
  auto line = std::make_unique<GLine>(GPoint(0, 0, 0), GPoint(0, 0, dir ? p->faceWidth : -p->faceWidth));

  if (!allFinite(space) || !allFinite(bodyLines) || !isFinite(*vec) || !isFinite(line.get())) {
    return false;
  }
  handOut(space, toothSpace);
  handOut(bodyLines, body);
  *rackVector = vec.release();
  *path = line.release();
  return true;
}
