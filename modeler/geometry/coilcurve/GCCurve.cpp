/*
 * Base curve whose Type reports GCCurvePlain unless a derived curve overrides it.
 */
#include "modeler/geometry/coilcurve/GCCurve.h"

GCCurve::GCCurve() = default;
GCCurve::GCCurve(const GCCurve&) = default;
GCCurve& GCCurve::operator=(const GCCurve&) = default;
GCCurve::~GCCurve() = default;

GCCurve_Type GCCurve::Type() const { return GCCurvePlain; }
