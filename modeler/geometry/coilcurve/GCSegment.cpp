/*
 * A straight curve piece that holds its two end points by value. Type reports GCCurveSegment, so
 * callers holding a GCCurve can tell it apart.
 */
#include "modeler/geometry/coilcurve/GCSegment.h"

GCSegment::GCSegment() = default;
GCSegment::GCSegment(const GCPoint& start_, const GCPoint& end_) : start(start_), end(end_) {}
GCSegment::GCSegment(const GCSegment& other) = default;
GCSegment& GCSegment::operator=(const GCSegment& other) = default;
GCSegment::~GCSegment() = default;

GCCurve_Type GCSegment::Type() const { return GCCurveSegment; }
GCPoint GCSegment::Start() const { return start; }
GCPoint GCSegment::End() const { return end; }
