/*
 * Stores an arc as its circle plus two endpoints; each tangent is the cross product of the
 * circle's normal with that endpoint's offset from the centre.
 */
#include "modeler/geometry/coilcurve/GCArc.h"

GCArc::GCArc() = default;
GCArc::GCArc(const GCCircle& circle_, const GCPoint& start_, const GCPoint& end_)
    : circle(circle_), start(start_), end(end_) {}
GCArc::GCArc(const GCArc& other) = default;
GCArc& GCArc::operator=(const GCArc& other) = default;
GCArc::~GCArc() = default;

GCCurve_Type GCArc::Type() const { return GCCurveArc; }
GCCircle GCArc::Circle() const { return circle; }
GCPoint GCArc::Start() const { return start; }
GCPoint GCArc::End() const { return end; }

// With dirZ (0, 0, 1), the centre at the origin and start (2, 0, 0), this gives (0, 2, 0).
GCVector GCArc::StartTangent() const { return circle.dirZ.Cross(start - circle.center); }
GCVector GCArc::EndTangent() const { return circle.dirZ.Cross(end - circle.center); }
