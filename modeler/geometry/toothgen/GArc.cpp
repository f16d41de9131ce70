/*
 * Circular arcs are held as centre, radius, unit axis and two end points, and the value
 * constructors work out the angle from the radii. Mirror, MidPoint and getCircle build new
 * geometry from these stored fields. The stored angle is unsigned, so MidPoint has to test which
 * turning sense reaches the halfway point. Mirror and getCircle return heap objects that the
 * caller deletes.
 */
#include "modeler/geometry/toothgen/GArc.h"

#include <algorithm>
#include <cmath>

#include "modeler/geometry/toothgen/GConstants.h"
#include "modeler/geometry/toothgen/GLine.h"
#include "modeler/geometry/toothgen/GMatrix.h"

using toothgen::kDegToRad;
using toothgen::kPi;
using toothgen::kTolerance;

GArc::GArc() : angle(0.0) {}

GArc::GArc(const GPoint& c, const GPoint& start, const GPoint& end, const GVector& normal)
    : startPoint(start), endPoint(end) {
  center = c;
  radius = start.distanceTo(c);
  axis = GUnitVector(normal);
  angle = CalculateAngle(c, start, end);
}

GArc::GArc(const GPoint& p1, const GPoint& p2, const GPoint& p3) : startPoint(p1), endPoint(p3) {
  // Circumcentre in the plane of the three points: on the bisector of p1p3,
  // moved along N x B until it is as far from p2 as from p1.
  const GVector a = p2 - p1, b = p3 - p1, c = p2 - p3;
  const GVector n = a.Cross(b);
  const GVector nb = n.Cross(b);
  // Collinear points make n and nb zero and the denominator 0, so the centre is not finite.
  // Otherwise c . nb equals a . nb, because nb is perpendicular to b.
  const double t = 0.5 * a.Dot(c) / c.Dot(nb);
  center = (p1 + p3) / 2.0 + nb * t;
  radius = p1.distanceTo(center);
  axis = GUnitVector(n);
  angle = CalculateAngle(center, p1, p3);
}

GArc::GArc(const GArc& other) = default;
GArc& GArc::operator=(const GArc& other) = default;
GArc::~GArc() = default;

GArc GArc::CreateThreePointArc(const GPoint& p1, const GPoint& p2, const GPoint& p3) const {
  const GCircle circle = GCircle::createCircle(p1, p2, p3);
  GArc arc(circle.center, p1, p3, circle.axis);
  return arc;
}

double GArc::CalculateAngle(const GPoint& c, const GPoint& a, const GPoint& b) const {
  const double r = a.distanceTo(c);
  // Rounding may push the cosine of a half turn just past -1; keep it in range.
  const double cosine = std::clamp((c - a).Dot(c - b) / (r * r), -1.0, 1.0);
  return std::acos(cosine) * 180.0 / kPi;
}

GArc* GArc::Mirror(const GLine& line) const {
  return new GArc(center.Mirror(line), endPoint.Mirror(line), startPoint.Mirror(line), axis);
}

// Turns the start by half the angle counter-clockwise and keeps that point if it is equally far
// from both ends, else turns the other way. For centre (0,0), start (0,1), end (1,0) and angle 90,
// the first try (-0.707, 0.707) is 0.77 from the start and 1.85 from the end, so (0.707, 0.707) is
// returned.
GPoint GArc::MidPoint() const {
  const GPoint q = startPoint.rotateAtXY(center, angle * kDegToRad * 0.5);
  if (std::fabs(startPoint.distanceTo(q) - endPoint.distanceTo(q)) < kTolerance) return q;
  return startPoint.rotateAtXY(center, -angle * 0.5 * kDegToRad);
}

GCircle* GArc::getCircle() const { return new GCircle(center, axis, refDir, radius); }

bool GArc::transform(const GMatrix& matrix) {
  center.transform(matrix);
  refDir.transform(matrix);
  axis.transform(matrix);
  startPoint.transform(matrix);
  endPoint.transform(matrix);
  return true;
}
