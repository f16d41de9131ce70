// The stateless tool object through which every SolidWorks feature of the
// model builder draws its profiles and makes its reference geometry:
// - contours drawn as sketches on planes that it finds among the planes
//   already made (the connection's plane records) or creates, axis-aligned
//   where it can;
// - reference axes (recorded in the connection for reuse), planes through a
//   point with a normal, and helices of constant or variable pitch.
//
// Everything works on the connection's document; lengths are metres and
// angles radians, except a helix's variable-pitch rows, which are
// millimetres. 0 is success unless said otherwise.
#pragma once
#include <vector>

#include "modeler/featstore/KVXContour.h"
#include "modeler/featstore/KVXHelix.h"
#include "modeler/swmodeler/SldWorksApi.h"

class KVXSWTools {
 public:
  // The one tool object, made on first use.
  static KVXSWTools& Instance();

  // ---- sketches ----

  // Draws the contours into one sketch. The plane: a recorded plane that
  // holds every key point (only when there are no extra points), else a new
  // plane parallel to a coordinate plane when the points share a
  // coordinate, else a plane through the points (the extra points first).
  // `plane` receives the plane's feature and `normal` its unit normal.
  // 0 drawn (whatever the curve calls gave); 1 nothing to draw or too few
  // distinct points; 5 SolidWorks refused the plane.
  int DrawContourSketch(const std::vector<KVXContour>& contours, const std::vector<KVXPoint>& extraPoints,
                        ComPtr<platform::com::IDispatch>& plane, KVXVector& normal);
  // One sketch per contour; each sketch feature made is appended. 2 without
  // a document, else 0.
  int DrawContourSketches(sw::IModelDoc2* document, const std::vector<KVXContour>& contours,
                          std::vector<ComPtr<sw::IFeature>>& features);
  // The contour's curves into the open sketch, carried into its plane by the
  // transform. The status of the last arc, ellipse or B-curve drawn; 1 when
  // there is none or no document.
  int DrawContourCurves(sw::IModelDoc2* document, const KVXContour& contour, sw::IMathUtility* mathUtility,
                        sw::IMathTransform* transform, const KVXVector& normal);
  // Each gives 0 when SolidWorks made the entity, 1 when not (also without a
  // sketch manager, and for an arc or elliptical arc whose normal is neither
  // parallel nor opposite to the sketch normal).
  int DrawLine(sw::ISketchManager* sketch, const KVXLine& line, sw::IMathUtility* mathUtility,
               sw::IMathTransform* transform);
  int DrawArc(sw::ISketchManager* sketch, const KVXArc& arc, sw::IMathUtility* mathUtility,
              sw::IMathTransform* transform, const KVXVector& normal);
  int DrawEllipse(sw::ISketchManager* sketch, const KVXEllipse& ellipse, sw::IMathUtility* mathUtility,
                  sw::IMathTransform* transform, const KVXVector& normal);
  int DrawBCurve(sw::ISketchManager* sketch, const KVXBCurve& curve, sw::IMathUtility* mathUtility,
                 sw::IMathTransform* transform);
  int CreateSketchPoint(sw::ISketchManager* sketch, const KVXPoint& point);
  int CreateSketchCircle(sw::ISketchManager* sketch, double x, double y, double radius);
  int CreateSketchEllipse(sw::ISketchManager* sketch, double x, double y, double majorX, double majorY,
                          double minorX, double minorY);
  // The point carried into the plane by the transform. 0.
  int ModelToSketchPoint(sw::IMathUtility* mathUtility, sw::IMathTransform* transform, const KVXPoint& point,
                         double out[3]);

  // ---- planes ----

  // A fixed plane through the first three points. 0 made; 1 fewer than
  // three points; 5 SolidWorks refused.
  int CreatePlaneByPoints(const std::vector<KVXPoint>& points, ComPtr<platform::com::IDispatch>& plane);
  // A plane through the first point, the next distinct point and the next
  // point off their line; with only two distinct points a random third
  // point (whole coordinates) completes it. 1 fewer than two distinct
  // points; else as CreatePlaneByPoints.
  int CreatePlaneThroughPoints(const std::vector<KVXPoint>& points, ComPtr<platform::com::IDispatch>& plane);
  // The plane x = d, y = d or z = d (the first flag set).
  int CreateCoordinatePlane(bool x, bool y, bool z, double d, ComPtr<platform::com::IDispatch>& plane);
  // The plane through the point with that normal. 1 for a zero normal; else
  // as CreatePlaneThroughPoints.
  int CreatePlaneByNormal(const KVXPlane& pointAndNormal, ComPtr<platform::com::IDispatch>& plane);

  // ---- axes ----

  // A recorded axis through the point along the direction, or a new one. 0
  // made or found; 1 no document or not made.
  int CreateAxis(sw::IModelDoc2* document, const KVXPoint& point, const KVXVector& direction,
                 ComPtr<platform::com::IDispatch>& axis);
  // A reference axis through two points (hidden sketch points of a hidden
  // 3D sketch); the axis is recorded when it was made. 0 made; 1 not.
  int CreateAxisByPoints(sw::IModelDoc2* document, const KVXPoint points[2], ComPtr<platform::com::IDispatch>& axis);
  // An axis along the first contour line that lies on the axis line, in the
  // line's direction. 0 when such a line was found; 4 when none.
  int CreateAxisFromContours(sw::IModelDoc2* document, const std::vector<KVXContour>& contours,
                             const KVXVector& direction, const KVXPoint& point,
                             ComPtr<platform::com::IDispatch>& axis);

  // ---- helices ----

  // A helix on the helix's base circle (drawn as a hidden sketch): of
  // constant pitch, or of variable pitch from its rows when `variablePitch`
  // is set and its pitch kind is 2. 1 no document; -1 base circle not
  // drawn; else 0 when SolidWorks made the helix, 1 when not.
  int CreateHelix(sw::IModelDoc2* document, const KVXHelix& helix, bool variablePitch);

  // The source of the random third points of CreatePlaneThroughPoints: a
  // function with rand()'s contract. Null restores rand(), seeded with the
  // time on its first use.
  using RandomSource = int (*)();
  static void SetRandomSource(RandomSource source);

 private:
  KVXSWTools() = default;
};

// True when every point has the first point's coordinate on that axis (0 x,
// 1 y, 2 z, within 1e-7), which `value` receives; false, value 0, when not
// (also for an empty list or another axis).
bool GetCommonCoordinate(const std::vector<KVXPoint>& points, int axis, double& value);
// rand() / 32768.0 x (high - low) + low, truncated toward zero.
int RandomInRange(int low, int high);
