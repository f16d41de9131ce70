// Helpers shared by the gear and spline builders (internal to the library).
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "modeler/geometry/toothgen/GArc.h"
#include "modeler/geometry/toothgen/GCircle.h"
#include "modeler/geometry/toothgen/GConstants.h"
#include "modeler/geometry/toothgen/GCurve.h"
#include "modeler/geometry/toothgen/GHelix.h"
#include "modeler/geometry/toothgen/GLine.h"

namespace toothgen {

using CurveList = std::vector<std::unique_ptr<GCurve>>;

inline bool isFiniteValue(double v) { return std::isfinite(v); }
inline bool isPositive(double v) { return std::isfinite(v) && v > 0.0; }
inline bool isNonNegative(double v) { return std::isfinite(v) && v >= 0.0; }
// An angle in degrees strictly between 0 and 90.
inline bool isAcuteDegrees(double deg) { return std::isfinite(deg) && deg > 0.0 && deg < 90.0; }

bool isFinite(const GPoint& p);
bool isFinite(const GVector& v);
// Every field of the curve is finite (a null curve counts as finite).
bool isFinite(const GCurve* curve);
bool allFinite(const CurveList& curves);

// A circle about the gear centre in the XY plane, axis Z, refDir Y.
GCircle gearCircle(double radius);
// The same circle with another radius (offset circles of the fillets).
GCircle withRadius(const GCircle& circle, double radius);

// Of the two intersection points of two circles, the one nearer to ref
// (the later one on equal distances). False when the circles do not meet.
bool circlePointNear(const GCircle& a, const GCircle& b, const GPoint& ref, GPoint& out);
// The same for a line and a circle.
bool linePointNear(const GLine& line, const GCircle& circle, const GPoint& ref, GPoint& out);

// Hands the curves to the caller's list (ownership passes).
void handOut(CurveList& curves, std::vector<GCurve*>* target);

// The normal, or its reverse, whichever makes the arc about centre from
// start to end run the short way (counter-clockwise about the normal).
GVector shortWayNormal(const GPoint& centre, const GPoint& start, const GPoint& end,
                       const GVector& normal);

// Unit vector from the origin to p.
GUnitVector radial(const GPoint& p);

}  // namespace toothgen
