/*
 * A plain GCurve is of kind CURVE; copy construction and assignment carry over only the source's
 * kind code.
 */
#include "modeler/geometry/toothgen/GCurve.h"

GCurve::GCurve() : curveType(CURVE) {}
GCurve::GCurve(const GCurve& other) : curveType(other.curveType) {}

GCurve& GCurve::operator=(const GCurve& other) {
  curveType = other.curveType;
  return *this;
}

GCurve::~GCurve() = default;
