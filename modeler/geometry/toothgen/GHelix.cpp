/*
 * A plain record of a sweep helix whose constructor stores each value as given; the queries derive
 * height, axis vector and turn count from the axis points and the pitch.
 */
#include "modeler/geometry/toothgen/GHelix.h"

GHelix::GHelix() : radius(0.0), pitch(0.0), helixAngle(0.0), hand(true) { curveType = HELIX; }

GHelix::GHelix(const GPoint& as, const GPoint& ae, const GPoint& start, double r, double p,
               double angle, bool h)
    : axisStart(as), axisEnd(ae), startPoint(start), radius(r), pitch(p), helixAngle(angle),
      hand(h) {
  curveType = HELIX;
}

GHelix::GHelix(const GHelix& other) = default;
GHelix& GHelix::operator=(const GHelix& other) = default;
GHelix::~GHelix() = default;

GVector GHelix::GetHelixAxis() const { return axisStart - axisEnd; }
double GHelix::GetHelixHeight() const { return axisStart.distanceTo(axisEnd); }
// An axis of length 20 with pitch 5 gives 4 turns; a zero pitch gives an infinite or NaN count.
double GHelix::GetHelixRevolution() const { return axisStart.distanceTo(axisEnd) / pitch; }
