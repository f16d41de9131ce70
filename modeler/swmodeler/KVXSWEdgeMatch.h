// Finding the model edges that correspond to the segments of a contour list,
// for the features built on edges of an existing body (fillets, chamfers,
// gears, springs). Each model edge is read back into the system's own curve
// classes and compared with the contour segments by fixed tolerances.
//
// The contour lists given to the matchers are consumed: a segment that finds
// its edge loses its key, and a contour left without keys leaves the list.
// Matched edges are appended to the caller's list, which the caller selects.
#pragma once
#include <vector>

#include "modeler/featstore/KVXContour.h"
#include "modeler/swmodeler/SldWorksApi.h"

using KVXEdgeList = std::vector<ComPtr<sw::IEdge>>;

// Reads each edge's curve and hands it to the matcher of its kind: lines,
// circles (as arcs), ellipses and B-splines. Edges of other kinds, and
// B-spline edges whose curve is not a B-spline or whose parameters cannot be
// read, are skipped.
void MatchEdgesToContours(const KVXEdgeList& edges, std::vector<KVXContour>& contours, KVXEdgeList& matched);

// The first line segment with the edge's ends, in either order.
void MatchLineEdge(const KVXLine& line, std::vector<KVXContour>& contours, const ComPtr<sw::IEdge>& edge,
                   KVXEdgeList& matched);
// The first arc with the edge's centre and radius that is, like the edge, a
// closed circle with a parallel or opposite normal, or that has its ends.
void MatchArcEdge(const KVXArc& arc, std::vector<KVXContour>& contours, const ComPtr<sw::IEdge>& edge,
                  KVXEdgeList& matched);
// The first ellipse with the edge's centre, a parallel or opposite normal and
// its ends.
void MatchEllipseEdge(const KVXEllipse& ellipse, std::vector<KVXContour>& contours, const ComPtr<sw::IEdge>& edge,
                      KVXEdgeList& matched);
// The first B-curve that is, like the edge, closed with its parameters and as
// many knots, or open with its ends (within 1e-6).
void MatchBCurveEdge(const KVXBCurve& curve, std::vector<KVXContour>& contours, const ComPtr<sw::IEdge>& edge,
                     KVXEdgeList& matched);

// The curve of a B-spline edge from the curve's parameter array: dimension,
// order, control-point count and periodicity packed in its first two
// doubles, then the knots and the control points. A periodic curve reads
// count + 1 knots into a list of count + 4 (the last three 0.0). False,
// curve untouched, when the array is shorter than its counts say or a count
// is negative.
bool ReadBCurveParams(const std::vector<double>& params, KVXBCurve& curve);

// Straight edges, and B-spline edges whose ends differ in z, that start or
// end at a listed point, in edge order: each takes the first such point out
// of the list and joins `found`. False when the body has no edges.
bool FindEdgesAtPoints(sw::IBody2* body, std::vector<KVXPoint>& points, KVXEdgeList& found);
// Selects (append, mark 1) the edges that FindEdgesAtPoints finds at each
// line's start, each arc's start and end and each B-curve's start.
void SelectEdgesAtContourPoints(sw::IBody2* body, const std::vector<KVXContour>& contours);
// Selects the vertices, faces and edges at the contours' end points in the
// connection's document and matches their edges to the contours; the
// selection is cleared afterwards. True when every segment found its edge
// (the list is then empty).
bool MatchContourEdgesAtPoints(std::vector<KVXContour>& contours, KVXEdgeList& matched);
// Matches by points, then, when segments are left, against every edge of the
// body; selects the matched edges (append, mark 1).
void SelectContourEdges(sw::IBody2* body, std::vector<KVXContour>& contours);
