// Tolerance tests over points and vectors, shared by all the SolidWorks code
// of the model builder. Coordinates are compared as SolidWorks reports
// them and as the records hold them; nothing here scales them.
//
// Every comparison is strict: a difference equal to the tolerance counts as
// different.
#pragma once
#include <string>
#include <vector>

#include "modeler/featstore/KVXPoint.h"

// Coincidence of points (per coordinate), equality of distances and radii,
// and the zero-vector threshold of NormalizeVector.
inline constexpr double kPointTolerance = 1e-7;
// Direction tests on unit vectors, per component.
inline constexpr double kDirectionTolerance = 0.001;
// B-curve ends and parameters when model edges are matched to contours.
inline constexpr double kBCurveTolerance = 1e-6;

// abs(a - b) < tolerance.
bool NearlyEqual(double a, double b, double tolerance);

// All three coordinate differences below the tolerance. Takes any pair of
// three-double values indexed 0 to 2 (KVXPoint, KVXVector, double[3]).
template <class A, class B>
bool SamePoint(const A& a, const B& b, double tolerance) {
  return NearlyEqual(a[0], b[0], tolerance) && NearlyEqual(a[1], b[1], tolerance) &&
         NearlyEqual(a[2], b[2], tolerance);
}

// The distance in `distance`; always true.
bool PointDistance(const KVXPoint& a, const KVXPoint& b, double& distance);
// p and q lie at the same distance from the centre (kPointTolerance).
bool IsEquidistant(const KVXPoint& p, const KVXPoint& q, const KVXPoint& centre);
// The unit vector; the zero vector when every component is below
// kPointTolerance in magnitude.
KVXVector NormalizeVector(const KVXVector& v);
// The unit vectors of a and b agree in every component within the tolerance.
bool IsParallel(const KVXVector& a, const KVXVector& b, double tolerance);
// The unit vector of a and the negated unit vector of b agree in every
// component within the tolerance.
bool IsAntiParallel(const KVXVector& a, const KVXVector& b, double tolerance);
// Two of the points coincide, or a - b and b - c are parallel or opposite.
bool IsCollinear(KVXPoint a, KVXPoint b, KVXPoint c);
// a x b; refused (false, out untouched) when a and b are parallel or
// opposite. Callers must test the result.
bool CrossProduct(const KVXVector& a, const KVXVector& b, KVXVector& out);
// The first pair (p, q) of distinct points of the list, p taken in list
// order and then q, that lie at the same distance from the centre without
// lying on one line with it. False, outputs untouched, when there is none.
bool FindTwoPointsAroundCentre(const std::vector<KVXPoint>& points, const KVXPoint& centre, KVXPoint& p,
                               KVXPoint& q);
// Exact, case-sensitive search of a name in a list.
bool ContainsName(const std::string& name, const std::vector<std::string>& names);
