/*
 * A plain value type for a circle: the constructors copy the four members, the accessors return
 * them, and Type reports GCCurveCircle so callers can tell it apart from other GCCurve kinds.
 */
#include "modeler/geometry/coilcurve/GCCircle.h"

// The default leaves dirX parallel to dirZ, so both must be assigned before the circle has a
// meaningful reference direction.
GCCircle::GCCircle() : dirX(1.0, 0.0, 0.0), dirZ(1.0, 0.0, 0.0), radius(0.0) {}
GCCircle::GCCircle(const GCPoint& center_, const GCUnitVector& dirX_, const GCUnitVector& dirZ_,
                   const double& radius_)
    : center(center_), dirX(dirX_), dirZ(dirZ_), radius(radius_) {}
GCCircle::GCCircle(const GCCircle& other) = default;
GCCircle& GCCircle::operator=(const GCCircle& other) = default;
GCCircle::~GCCircle() = default;

GCCurve_Type GCCircle::Type() const { return GCCurveCircle; }
GCPoint GCCircle::Center() const { return center; }
GCUnitVector GCCircle::DirX() const { return dirX; }
GCUnitVector GCCircle::DirZ() const { return dirZ; }
double GCCircle::Radius() const { return radius; }
