/*
 * A segment or ray with a stored unit direction. Projection and distance use only the start and
 * the direction, while length and midPoint use endPoint, which the ray constructor leaves at the
 * origin.
 */
#include "modeler/geometry/toothgen/GLine.h"

GLine::GLine() { curveType = LINE; }

// Equal ends give a zero direction, and projectTo then returns the start for every point.
GLine::GLine(GPoint start, GPoint end)
    : startPoint(start), endPoint(end), direction(GUnitVector(end - start)) {
  curveType = LINE;
}

GLine::GLine(GPoint start, GVector dir) : startPoint(start), direction(GUnitVector(dir)) {
  curveType = LINE;
}

GLine::GLine(const GLine& other) = default;
GLine& GLine::operator=(const GLine& other) = default;
GLine::~GLine() = default;

GUnitVector GLine::getDirection() const { return direction; }

GPoint GLine::projectTo(const GPoint& p) const {
  // With start (0,0,0), direction (1,0,0) and p (3,4,0): t = 3, the foot is (3,0,0) and the
  // distance is 4.
  const double t = direction.Dot(p - startPoint);
  return startPoint + direction * t;
}

double GLine::distToPoint(const GPoint& p) const { return p.distanceTo(projectTo(p)); }

double GLine::length() const { return startPoint.distanceTo(endPoint); }

GPoint GLine::midPoint() const { return (startPoint + endPoint) / 2.0; }
