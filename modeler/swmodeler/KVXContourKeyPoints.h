// Key points of contours: the points that pick a sketch plane, select model
// entities and find faces. Stateless; coordinates are taken as stored.
#pragma once
#include <vector>

#include "modeler/featstore/KVXContour.h"

// Appends the key points of one contour, walking its keys in order: a line's
// start and end; an arc's start and end and, unless endsOnly, its quarter
// point (when ArcQuarterPoint gives one) and centre; an ellipse's start and
// end and, unless endsOnly, its centre, major-axis and minor-axis points; a
// B-curve's start and end. Keys of other kinds are skipped.
void CollectContourKeyPoints(const KVXContour& contour, std::vector<KVXPoint>& points, bool endsOnly);
// Collects every contour in list order into the one list, then removes the
// duplicates.
void CollectContoursKeyPoints(const std::vector<KVXContour>& contours, std::vector<KVXPoint>& points,
                              bool endsOnly);
// Keeps the first point of every set of points equal within 1e-7 and removes
// the later ones; the kept points stay in their order.
void RemoveDuplicatePoints(std::vector<KVXPoint>& points);
// A third point for an arc whose start, end and centre lie on one line (a
// half circle, a full circle, coincident points), so that the three key
// points leave its plane open: the centre plus the radius along
// (start - centre) x normal. False for any other arc, or when that product
// is refused.
bool ArcQuarterPoint(const KVXArc& arc, KVXPoint& point);
