// Placing points, vectors and contours from local into model coordinates.
// The special models build their profiles in a local frame and place them
// with a PlacementMatrix. Stateless; ellipses are not placed.
#pragma once
#include <vector>

#include "modeler/featstore/KVXContour.h"

// A 4 x 4 matrix of doubles stored column by column: x axis, y axis, z axis
// (each with a fourth entry 0) and the origin (fourth entry 1). Placing a
// point p gives origin + p.x x axis + p.y y axis + p.z z axis. Made as the
// identity.
struct PlacementMatrix {
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Normalises the three axes and writes them as columns 0 to 2, the origin as
// column 3.
void MakeFrameMatrix(const KVXPoint& origin, KVXVector xAxis, KVXVector yAxis, KVXVector zAxis,
                     PlacementMatrix& matrix);
// A frame at p0 with its z axis along the normal and its y axis towards the
// middle of p1 and p2. False, matrix untouched, when the three points do not
// span a plane perpendicular to the normal.
bool MakePlacementMatrix(const KVXPoint& p0, const KVXPoint& p1, const KVXPoint& p2, const KVXVector& normal,
                         PlacementMatrix& matrix);

// False, point unchanged, without a matrix.
bool TransformPoint(KVXPoint& point, const PlacementMatrix* matrix);
// Carries the vector like a point: the origin is added to it too.
bool TransformVector(KVXVector& vector, const PlacementMatrix* matrix);
// x, y and z like a point; the weight stays. False without a matrix.
bool TransformPoint4(KVXPoint4& point, const PlacementMatrix* matrix);
bool TransformLine(KVXLine& line, const PlacementMatrix* matrix);
// A full circle stored with start and end at its centre first gets a start a
// radius away from the centre, chosen by the normal argument (along y for a
// normal on the x axis, along z for one on the y axis, along x for one on the
// z axis). Start, end, centre and the arc's normal (like a point) are then
// placed.
bool TransformArc(KVXArc& arc, const KVXVector& normal, const PlacementMatrix* matrix);
// Control points and weighted control points; the stored ends, parameters
// and knots stay.
bool TransformBCurve(KVXBCurve& curve, const PlacementMatrix* matrix);
// Lines, arcs (with the normal) and B-curves by key; ellipses keep their
// points.
bool TransformContour(KVXContour& contour, const KVXVector& normal, const PlacementMatrix* matrix);
bool TransformContours(std::vector<KVXContour>& contours, const KVXVector& normal, const PlacementMatrix* matrix);
