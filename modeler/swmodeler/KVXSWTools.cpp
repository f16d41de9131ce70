/*
 * Turns contour records into SolidWorks geometry: sketches, reference planes, axes and helices.
 * DrawContourSketch gathers a contour's key points and reuses a recorded plane when no extra
 * points are given. Otherwise it makes a coordinate plane or a plane through three points and
 * records it on the connection. It then opens a sketch, where DrawContourCurves sends each keyed
 * curve to a Draw method that maps model points into plane coordinates with ModelToSketchPoint.
 * The plane and axis records held by KVXSWConnection are the shared state; RecordEntities fills
 * them from the part's own planes, and CreateAxis reuses them.
 */
#include "modeler/swmodeler/KVXSWTools.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "modeler/swmodeler/KVXContourCurves.h"
#include "modeler/swmodeler/KVXContourKeyPoints.h"
#include "modeler/swmodeler/KVXSWConnection.h"
#include "modeler/swmodeler/KVXSWSelection.h"
#include "modeler/swmodeler/KVXSWTolerance.h"
#include "modeler/swmodeler/KVXSWVariants.h"
#include "platform/com/hresult.h"

using platform::com::ComError;
using platform::com::IDispatch;
using platform::com::Variant;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

// Null means RandomInRange uses std::rand; SetRandomSource replaces it.
KVXSWTools::RandomSource g_randomSource = nullptr;

VARIANT_BOOL Flag(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// The status of a sketch-manager call: 0 when it handed back the entity.
int Status(const ComPtr<IDispatch>& made) { return made ? 0 : 1; }

// The transform of a reference plane's feature (model to plane).
ComPtr<sw::IMathTransform> PlaneTransform(IDispatch* plane) {
  // A null plane gives a null transform, and ModelToSketchPoint then leaves coordinates unmapped.
  if (plane == nullptr) return nullptr;
  ComPtr<IDispatch> object(plane);
  ComPtr<sw::IFeature> feature = object.as<sw::IFeature>();
  ComPtr<IDispatch> specific;
  if (feature) feature->GetSpecificFeature2(specific.put());
  // The feature's specific object is tried first; a dispatch that is not a feature is tried
  // directly as a reference plane.
  ComPtr<sw::IRefPlane> refPlane = specific ? specific.as<sw::IRefPlane>() : object.as<sw::IRefPlane>();
  ComPtr<sw::IMathTransform> transform;
  if (refPlane) refPlane->GetTransform(transform.put());
  return transform;
}

// Pieces of the connection that may be missing: null instead of an error.
template <class T>
ComPtr<T> Optional(ComPtr<T> (KVXSWConnection::*get)() const) {
  // A ComError from a connection getter becomes a null pointer. Drawing then goes on without a
  // transform, with points kept in model coordinates.
  try {
    return (KVXSWConnection::Instance().*get)();
  } catch (const ComError&) {
    return nullptr;
  }
}

KVXVector PlaneNormal(sw::IMathUtility* mathUtility, sw::IMathTransform* transform) {
  // The zero vector when the utility or the transform is missing.
  double normal[3] = {0.0, 0.0, 0.0};
  if (mathUtility != nullptr && transform != nullptr) GetTransformedNormal(mathUtility, transform, normal);
  return KVXVector(normal[0], normal[1], normal[2]);
}

// +1 when the curve's normal runs with the sketch normal, -1 against it, 0
// when it does neither.
int Direction(const KVXVector& curveNormal, const KVXVector& sketchNormal) {
  if (IsParallel(curveNormal, sketchNormal, kDirectionTolerance)) return 1;
  if (IsAntiParallel(curveNormal, sketchNormal, kDirectionTolerance)) return -1;
  return 0;
}

}  // namespace

KVXSWTools& KVXSWTools::Instance() {
  static KVXSWTools tools;
  return tools;
}

void KVXSWTools::SetRandomSource(RandomSource source) { g_randomSource = source; }

// Maps a draw into [low, high). For -5 and 5, draw 0 gives -5, draw 16384 gives 0 and draw 32767
// gives 4.9997, truncated to 4. The cast truncates toward zero, so draw 100 gives -4.97, which
// becomes -4.
int RandomInRange(int low, int high) {
  int drawn;
  if (g_randomSource != nullptr) {
    drawn = g_randomSource();
  } else {
    // Seeded from the clock once, on the first call that has no source.
    static const bool seeded = [] {
      std::srand(static_cast<unsigned>(std::time(nullptr)));
      return true;
    }();
    (void)seeded;
    // The formula takes draws of 0 to 32767, the range of the generator
    // the system was written for; this one's range is wider.
    drawn = std::rand() % 32768;
  }
  return static_cast<int>(drawn / 32768.0 * (high - low) + low);
}

bool GetCommonCoordinate(const std::vector<KVXPoint>& points, int axis, double& value) {
  // A bad axis or an empty list leaves value untouched.
  if (points.empty() || axis < 0 || axis > 2) return false;
  value = points.front()[axis];
  for (size_t i = 1; i < points.size(); ++i) {
    // Every point is compared with the first. For (2,0,0) and (2,5,1) on axis 0 the value is 2; a
    // mismatch resets value to 0 and gives false.
    if (!NearlyEqual(points[i][axis], value, kPointTolerance)) {
      value = 0.0;
      return false;
    }
  }
  return true;
}

// ---- sketches ----

int KVXSWTools::DrawContourSketch(const std::vector<KVXContour>& contours, const std::vector<KVXPoint>& extraPoints,
                                  ComPtr<IDispatch>& plane, KVXVector& normal) {
  // 1 for no contours, no key points or no document. Otherwise a plane-creation error code, or 0
  // once the sketch is closed, whatever the curve drawing reported.
  if (contours.empty()) return 1;
  std::vector<KVXPoint> points;
  CollectContoursKeyPoints(contours, points, false);
  if (points.empty()) return 1;
  KVXSWConnection& connection = KVXSWConnection::Instance();
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return 1;
  ComPtr<sw::IMathUtility> mathUtility = Optional(&KVXSWConnection::GetMathUtility);
  ComPtr<sw::IMathTransform> transform;

  // Recorded planes are looked up only when there are no extra points. A found plane is selected,
  // and that selection's result is not checked.
  if (extraPoints.empty()) {
    KVXSWPlaneRecord record;
    if (connection.FindPlaneRecord(points, &record) == 0) {
      plane = record.m_plane;
      normal = record.m_normal;
      transform = record.m_transform;
      if (ComPtr<sw::IFeature> feature = plane ? plane.as<sw::IFeature>() : nullptr) {
        VARIANT_BOOL done = VARIANT_FALSE;
        feature->Select2(VARIANT_FALSE, 0, &done);
      }
    }
  }
  if (!plane) {
    // Each extra point goes to the front in turn, so extras A, B end up as B, A ahead of the key
    // points, and they lead the plane-point choice below.
    for (const KVXPoint& extra : extraPoints) points.insert(points.begin(), extra);
    int made = -1;
    double common = 0.0;
    // The first axis on which all points agree gives a plane at that value. If every z is 3, the
    // plane passes through (0,0,3), (1,0,3) and (0,1,3); an x match stops the loop before y or z
    // are tried.
    for (int axis = 0; axis < 3 && made == -1; ++axis)
      if (GetCommonCoordinate(points, axis, common))
        made = CreateCoordinatePlane(axis == 0, axis == 1, axis == 2, common, plane);
    // When no axis is common, or making that plane failed, the plane is built through the points,
    // and its error code is returned.
    if (made != 0) {
      plane = nullptr;
      const int result = CreatePlaneThroughPoints(points, plane);
      if (result != 0) return result;
    }
    transform = PlaneTransform(plane.get());
    normal = PlaneNormal(mathUtility.get(), transform.get());
    // Recorded so that later sketches on the same points can reuse the plane.
    connection.AddPlaneRecord(KVXSWPlaneRecord{plane, normal, transform});
  }

  // The first InsertSketch opens a sketch and the second closes it; the curves drawn between them
  // go into it.
  document->InsertSketch(VARIANT_TRUE);
  DirectAddGuard guard(true, document.get());
  for (const KVXContour& contour : contours)
    DrawContourCurves(document.get(), contour, mathUtility.get(), transform.get(), normal);
  document->InsertSketch(VARIANT_TRUE);
  VARIANT_BOOL rebuilt = VARIANT_FALSE;
  document->EditRebuild(&rebuilt);
  // The guard stays on through the rebuild and is switched off only after it.
  guard.Disable();
  return 0;
}

int KVXSWTools::DrawContourSketches(sw::IModelDoc2* document, const std::vector<KVXContour>& contours,
                                    std::vector<ComPtr<sw::IFeature>>& features) {
  // 2 only for a null document; otherwise 0. Each contour gets its own sketch, and whatever
  // feature is last after each draw is collected.
  if (document == nullptr) return 2;
  KVXVector normal;
  for (const KVXContour& contour : contours) {
    ComPtr<IDispatch> plane;
    DrawContourSketch({contour}, {}, plane, normal);
    ComPtr<sw::IFeature> last;
    GetLastFeature(document, last);
    if (last) features.push_back(last);
  }
  return 0;
}

int KVXSWTools::DrawContourCurves(sw::IModelDoc2* document, const KVXContour& contour, sw::IMathUtility* mathUtility,
                                  sw::IMathTransform* transform, const KVXVector& normal) {
  if (document == nullptr) return 1;
  ComPtr<sw::ISketchManager> sketch;
  document->GetSketchManager(sketch.put());
  // Holds the status of the last arc, ellipse or b-curve drawn. Lines never change it, so a
  // contour of lines alone returns 1.
  int result = 1;
  for (const KVXContourKey& key : contour.m_keys) {
    switch (key.m_nKind) {
      case KVXContour::kLine:
        if (const KVXLine* line = ContourCurveAt(contour.m_lines, key.m_nIndex))
          DrawLine(sketch.get(), *line, mathUtility, transform);
        break;
      case KVXContour::kArc:
        if (const KVXArc* arc = ContourCurveAt(contour.m_arcs, key.m_nIndex))
          result = DrawArc(sketch.get(), *arc, mathUtility, transform, normal);
        break;
      case KVXContour::kEllipse:
        if (const KVXEllipse* ellipse = ContourCurveAt(contour.m_ellipses, key.m_nIndex))
          result = DrawEllipse(sketch.get(), *ellipse, mathUtility, transform, normal);
        break;
      case KVXContour::kBCurve:
        if (const KVXBCurve* curve = ContourCurveAt(contour.m_bcurves, key.m_nIndex))
          result = DrawBCurve(sketch.get(), *curve, mathUtility, transform);
        break;
      default:
        break;
    }
  }
  return result;
}

int KVXSWTools::ModelToSketchPoint(sw::IMathUtility* mathUtility, sw::IMathTransform* transform,
                                   const KVXPoint& point, double out[3]) {
  // The model coordinates are written first, so any early return leaves the point unmapped. The
  // result is always 0.
  out[0] = point.m_x;
  out[1] = point.m_y;
  out[2] = point.m_z;
  if (mathUtility == nullptr) return 0;
  Variant data;
  DoublesToVariant(out, 3, data);
  ComPtr<IDispatch> made, moved;
  mathUtility->CreatePoint(data, made.put());
  ComPtr<sw::IMathPoint> mathPoint = made ? made.as<sw::IMathPoint>() : nullptr;
  if (!mathPoint) return 0;
  mathPoint->MultiplyTransform(transform, moved.put());
  ComPtr<sw::IMathPoint> local = moved ? moved.as<sw::IMathPoint>() : nullptr;
  if (!local) return 0;
  Variant result;
  local->GetArrayData(result.put());
  VariantToDoubles(out, 3, result);
  return 0;
}

int KVXSWTools::DrawLine(sw::ISketchManager* sketch, const KVXLine& line, sw::IMathUtility* mathUtility,
                         sw::IMathTransform* transform) {
  if (sketch == nullptr) return 1;
  double s[3], e[3];
  ModelToSketchPoint(mathUtility, transform, line.m_ptStart, s);
  ModelToSketchPoint(mathUtility, transform, line.m_ptEnd, e);
  ComPtr<IDispatch> made;
  // Both ends are placed at z 0 in sketch space.
  sketch->CreateLine(s[0], s[1], 0.0, e[0], e[1], 0.0, made.put());
  // A line of no length is kept as a point where it starts.
  if (!made && SamePoint(line.m_ptStart, line.m_ptEnd, 1e-9)) CreateSketchPoint(sketch, KVXPoint(s[0], s[1], s[2]));
  return Status(made);
}

int KVXSWTools::DrawArc(sw::ISketchManager* sketch, const KVXArc& arc, sw::IMathUtility* mathUtility,
                        sw::IMathTransform* transform, const KVXVector& normal) {
  if (sketch == nullptr) return 1;
  double s[3], e[3], c[3];
  ModelToSketchPoint(mathUtility, transform, arc.m_ptStart, s);
  ModelToSketchPoint(mathUtility, transform, arc.m_ptEnd, e);
  ModelToSketchPoint(mathUtility, transform, arc.m_ptCenter, c);
  // Coinciding ends mean a full circle, drawn at the mapped centre with the stored radius.
  if (SamePoint(arc.m_ptStart, arc.m_ptEnd, kPointTolerance)) return CreateSketchCircle(sketch, c[0], c[1], arc.m_dRadius);
  // +1 when the arc's normal runs with the sketch normal, -1 when it runs against it. Any other
  // normal returns 1 without drawing.
  const int direction = Direction(arc.m_vecNormal, normal);
  if (direction == 0) return 1;
  ComPtr<IDispatch> made;
  sketch->CreateArc(c[0], c[1], 0.0, s[0], s[1], 0.0, e[0], e[1], 0.0, direction, made.put());
  return Status(made);
}

int KVXSWTools::DrawEllipse(sw::ISketchManager* sketch, const KVXEllipse& ellipse, sw::IMathUtility* mathUtility,
                            sw::IMathTransform* transform, const KVXVector& normal) {
  if (sketch == nullptr) return 1;
  double s[3], e[3], c[3], major[3], minor[3];
  ModelToSketchPoint(mathUtility, transform, ellipse.m_ptStart, s);
  ModelToSketchPoint(mathUtility, transform, ellipse.m_ptEnd, e);
  ModelToSketchPoint(mathUtility, transform, ellipse.m_ptCenter, c);
  ModelToSketchPoint(mathUtility, transform, ellipse.m_ptMajor, major);
  ModelToSketchPoint(mathUtility, transform, ellipse.m_ptMinor, minor);
  // A closed ellipse is drawn whole from its centre and its major and minor points; an open one
  // follows the arc's rule for direction.
  if (SamePoint(ellipse.m_ptStart, ellipse.m_ptEnd, kPointTolerance))
    return CreateSketchEllipse(sketch, c[0], c[1], major[0], major[1], minor[0], minor[1]);
  const int direction = Direction(ellipse.m_vecNormal, normal);
  if (direction == 0) return 1;
  ComPtr<IDispatch> made;
  sketch->CreateEllipticalArc(c[0], c[1], 0.0, major[0], major[1], 0.0, minor[0], minor[1], 0.0, s[0], s[1], 0.0,
                              e[0], e[1], 0.0, direction, made.put());
  return Status(made);
}

int KVXSWTools::DrawBCurve(sw::ISketchManager* sketch, const KVXBCurve& curve, sw::IMathUtility* mathUtility,
                           sw::IMathTransform* transform) {
  if (sketch == nullptr) return 1;
  // Only dimension 3 has its control points mapped into the sketch and flattened to z 0. The array
  // holds dimension, order, point count and periodic flag, then the knots, then the points. For
  // order 4 and five points that is 4 values, plus the knots, plus 15.
  const bool plain = curve.m_nDimension == 3;
  const size_t count = plain ? curve.m_ctrlPoints.size() : curve.m_ctrlPoints4.size();
  std::vector<double> values;
  values.reserve(curve.m_knots.size() + 3 * curve.m_ctrlPoints.size() + 4 * curve.m_ctrlPoints4.size() + 4);
  values.push_back(curve.m_nDimension);
  values.push_back(curve.m_nOrder);
  values.push_back(static_cast<double>(count));
  values.push_back(curve.m_nPeriodic);
  values.insert(values.end(), curve.m_knots.begin(), curve.m_knots.end());
  if (plain) {
    for (const KVXPoint& point : curve.m_ctrlPoints) {
      double local[3];
      ModelToSketchPoint(mathUtility, transform, point, local);
      values.insert(values.end(), {local[0], local[1], 0.0});
    }
  } else {
    // Weighted control points go in as stored.
    for (const KVXPoint4& point : curve.m_ctrlPoints4)
      values.insert(values.end(), {point.m_x, point.m_y, point.m_z, point.m_w});
  }
  Variant array;
  DoublesToVariant(values.data(), static_cast<int>(values.size()), array);
  ComPtr<IDispatch> made;
  sketch->CreateSplineByParameters(array, made.put());
  return Status(made);
}

int KVXSWTools::CreateSketchPoint(sw::ISketchManager* sketch, const KVXPoint& point) {
  if (sketch == nullptr) return 1;
  ComPtr<IDispatch> made;
  sketch->CreatePoint(point.m_x, point.m_y, point.m_z, made.put());
  return Status(made);
}

int KVXSWTools::CreateSketchCircle(sw::ISketchManager* sketch, double x, double y, double radius) {
  if (sketch == nullptr) return 1;
  ComPtr<IDispatch> made;
  sketch->CreateCircleByRadius(x, y, 0.0, radius, made.put());
  return Status(made);
}

int KVXSWTools::CreateSketchEllipse(sw::ISketchManager* sketch, double x, double y, double majorX, double majorY,
                                    double minorX, double minorY) {
  if (sketch == nullptr) return 1;
  ComPtr<IDispatch> made;
  sketch->CreateEllipse(x, y, 0.0, majorX, majorY, 0.0, minorX, minorY, 0.0, made.put());
  return Status(made);
}

// ---- planes ----

int KVXSWTools::CreatePlaneByPoints(const std::vector<KVXPoint>& points, ComPtr<IDispatch>& plane) {
  // Needs three points and uses only the first three, passing them to CreatePlaneFixed as third,
  // first, second. 5 for no document or a failed call.
  if (points.size() < 3) return 1;
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return 5;
  DirectAddGuard guard(true, document.get());
  Variant p[3];
  for (int i = 0; i < 3; ++i) {
    const double xyz[3] = {points[static_cast<size_t>(i)].m_x, points[static_cast<size_t>(i)].m_y,
                           points[static_cast<size_t>(i)].m_z};
    DoublesToVariant(xyz, 3, p[i]);
  }
  ComPtr<IDispatch> made;
  if (platform::com::failed(document->CreatePlaneFixed(p[2], p[0], p[1], VARIANT_TRUE, made.put())) || !made)
    return 5;
  plane = made;
  return 0;
}

int KVXSWTools::CreatePlaneThroughPoints(const std::vector<KVXPoint>& points, ComPtr<IDispatch>& plane) {
  if (points.size() < 2) return 1;
  // Keeps the first point, the next point that differs from it, and the next that is off their
  // line. From (0,0,0), (0,0,0), (1,0,0), (2,0,0), (0,1,0) it keeps (0,0,0), (1,0,0), (0,1,0).
  std::vector<KVXPoint> candidates{points.front()};
  for (size_t i = 1; i < points.size(); ++i) {
    const KVXPoint& p = points[i];
    if (candidates.size() == 1) {
      if (!(p == candidates[0])) candidates.push_back(p);
    } else if (!(p == candidates[0]) && !(p == candidates[1]) && !IsCollinear(candidates[0], candidates[1], p)) {
      candidates.push_back(p);
      break;
    }
  }
  // 1 when every point is the same.
  if (candidates.size() < 2) return 1;
  // When all points lie on one line, random points with coordinates from -5 to 4 are drawn until
  // one lies off that line.
  while (candidates.size() == 2) {
    KVXPoint random;
    random.m_z = RandomInRange(-5, 5);
    random.m_y = RandomInRange(-5, 5);
    random.m_x = RandomInRange(-5, 5);
    if (!IsCollinear(candidates[0], candidates[1], random)) candidates.push_back(random);
  }
  return CreatePlaneByPoints(candidates, plane);
}

int KVXSWTools::CreateCoordinatePlane(bool x, bool y, bool z, double d, ComPtr<IDispatch>& plane) {
  std::vector<KVXPoint> points;
  // x is tested before y and y before z. With no flag set the list is empty, and
  // CreatePlaneByPoints returns 1.
  if (x) points = {KVXPoint(d, 0, 0), KVXPoint(d, 0, -1), KVXPoint(d, 1, 0)};
  else if (y) points = {KVXPoint(0, d, 0), KVXPoint(1, d, 0), KVXPoint(0, d, 1)};
  else if (z) points = {KVXPoint(0, 0, d), KVXPoint(1, 0, d), KVXPoint(0, 1, d)};
  return CreatePlaneByPoints(points, plane);
}

int KVXSWTools::CreatePlaneByNormal(const KVXPlane& pointAndNormal, ComPtr<IDispatch>& plane) {
  const KVXVector& n = pointAndNormal.m_vecNormal;
  const double a = n.m_x, b = n.m_y, c = n.m_z;
  KVXVector u;
  // u is made perpendicular to n by zeroing a component. For n = (0,0,1) the first branch gives u
  // = (1,0,0), and the cross product v = (0,1,0).
  if (!(std::abs(b) > std::abs(a)) && !(std::abs(b) > std::abs(c))) {
    u = std::abs(a) > std::abs(c) ? KVXVector(-c, 0, a) : KVXVector(c, 0, -a);
  } else if (!(std::abs(a) > std::abs(b)) && !(std::abs(a) > std::abs(c))) {
    u = std::abs(b) > std::abs(c) ? KVXVector(0, -c, b) : KVXVector(0, c, -b);
  } else {
    u = std::abs(a) > std::abs(b) ? KVXVector(-b, a, 0) : KVXVector(b, -a, 0);
  }
  KVXVector v;
  // A zero normal gives a zero u; both normalise to zero and count as parallel, so 1 is returned.
  if (!CrossProduct(n, u, v)) return 1;
  const KVXPoint& p = pointAndNormal.m_ptOrigin;
  // The plane goes through the origin and two points 10 units along u and v.
  return CreatePlaneThroughPoints({p, p + u * 10.0, p + v * 10.0}, plane);
}

// ---- axes ----

int KVXSWTools::CreateAxis(sw::IModelDoc2* document, const KVXPoint& point, const KVXVector& direction,
                           ComPtr<IDispatch>& axis) {
  if (document == nullptr) return 1;
  KVXSWAxisRecord record;
  // An axis recorded for this point and direction is handed back without a new one being made.
  if (KVXSWConnection::Instance().FindAxisRecord(point, direction, &record) == 0) {
    axis = record.m_axis;
    return 0;
  }
  KVXVector step = direction;
  // A direction longer than 0.8 is cut to 0.0001, so (0,0,5) becomes (0,0,0.0001); a shorter one
  // is used as given.
  if (step.Length() > 0.8) step.Normalize().Scale(0.0001);
  const KVXPoint ends[2] = {point, point + step};
  return CreateAxisByPoints(document, ends, axis);
}

int KVXSWTools::CreateAxisByPoints(sw::IModelDoc2* document, const KVXPoint points[2], ComPtr<IDispatch>& axis) {
  if (document == nullptr) return 1;
  ComPtr<sw::ISelectionMgr> selection;
  document->GetSelectionManager(selection.put());
  ComPtr<sw::ISelectData> data;
  if (selection) selection->CreateSelectData(data.put());

  ComPtr<IDispatch> sketchPoints[2];
  {
    DirectAddGuard guard(true, document);
    // The two points go into a 3D sketch that is opened, filled, closed and hidden. Both are then
    // appended to the selection for InsertAxis.
    document->Insert3DSketch(VARIANT_TRUE);
    for (int i = 0; i < 2; ++i) document->CreatePoint(points[i].m_x, points[i].m_y, points[i].m_z, sketchPoints[i].put());
    document->Insert3DSketch(VARIANT_TRUE);
    HideLastFeature(0);
  }
  document->ClearSelection2(VARIANT_TRUE);
  for (const ComPtr<IDispatch>& point : sketchPoints) {
    ComPtr<sw::IEntity> entity = point ? point.as<sw::IEntity>() : nullptr;
    VARIANT_BOOL done = VARIANT_FALSE;
    if (entity) entity->Select4(VARIANT_TRUE, data.get(), &done);
  }
  VARIANT_BOOL made = VARIANT_FALSE;
  const bool inserted = platform::com::succeeded(document->InsertAxis(VARIANT_TRUE, &made)) && made != VARIANT_FALSE;
  if (!inserted) return 1;
  HideLastFeature(1);

  // Only an axis that was made is recorded for reuse: after a failed
  // insertion the last feature is the point sketch, not an axis.
  ComPtr<sw::IFeature> feature;
  GetLastFeature(document, feature);
  ComPtr<IDispatch> specific;
  if (feature) feature->GetSpecificFeature2(specific.put());
  ComPtr<sw::IRefAxis> refAxis = specific ? specific.as<sw::IRefAxis>() : nullptr;
  if (!refAxis) return 1;
  Variant params;
  refAxis->GetRefAxisParams(params.put());
  double ends[6];
  VariantToDoubles(ends, 6, params);
  // Recorded with the first end from GetRefAxisParams and the vector from it to the second end.
  axis = feature;
  const KVXPoint first(ends[0], ends[1], ends[2]);
  const KVXPoint second(ends[3], ends[4], ends[5]);
  KVXSWConnection::Instance().AddAxisRecord(KVXSWAxisRecord{axis, first, second - first});
  return 0;
}

int KVXSWTools::CreateAxisFromContours(sw::IModelDoc2* document, const std::vector<KVXContour>& contours,
                                       const KVXVector& direction, const KVXPoint& point, ComPtr<IDispatch>& axis) {
  // The first line collinear with the point and running along the direction becomes the axis. 4
  // when there is none.
  for (const KVXContour& contour : contours) {
    for (const KVXContourKey& key : contour.m_keys) {
      if (key.m_nKind != KVXContour::kLine) continue;
      const KVXLine* line = ContourCurveAt(contour.m_lines, key.m_nIndex);
      if (line == nullptr || !IsCollinear(line->m_ptStart, line->m_ptEnd, point)) continue;
      const KVXVector along = line->m_ptEnd - line->m_ptStart;
      if (IsParallel(along, direction, kDirectionTolerance)) {
        const KVXPoint ends[2] = {line->m_ptStart, line->m_ptEnd};
        // Returns 0 whatever CreateAxisByPoints reports.
        CreateAxisByPoints(document, ends, axis);
        return 0;
      }
      if (IsAntiParallel(along, direction, kDirectionTolerance)) {
        // An opposite line is taken end to start, so the axis runs along the direction.
        const KVXPoint ends[2] = {line->m_ptEnd, line->m_ptStart};
        CreateAxisByPoints(document, ends, axis);
        return 0;
      }
    }
  }
  return 4;
}

// ---- helices ----

int KVXSWTools::CreateHelix(sw::IModelDoc2* document, const KVXHelix& helix, bool variablePitch) {
  if (document == nullptr) return 1;
  document->ClearSelection2(VARIANT_TRUE);
  KVXContour base;
  base.AddArc(helix.m_arc);
  ComPtr<IDispatch> plane;
  KVXVector normal;
  // The base arc is sketched on its own plane; -1 when that fails.
  if (DrawContourSketch({base}, {}, plane, normal) != 0) return -1;
  HideLastFeature(0);

  bool clockwise = helix.m_bFlag1;
  bool reversed = helix.m_bFlag2;
  // When the sketch plane's normal opposes the arc's normal, both helix flags are flipped.
  if (IsAntiParallel(normal, helix.m_arc.m_vecNormal, kDirectionTolerance)) {
    clockwise = !clockwise;
    reversed = !reversed;
  }
  ComPtr<sw::IFeature> sketch;
  GetLastFeature(document, sketch);
  if (sketch) {
    VARIANT_BOOL done = VARIANT_FALSE;
    // Appended to the selection with mark 1.
    sketch->Select2(VARIANT_TRUE, 1, &done);
  }

  // The variable-pitch form is used only when asked for and the helix kind is 2. Otherwise the
  // constant-pitch call below is made.
  if (variablePitch && helix.m_nKind == 2) {
    ComPtr<sw::IFeatureManager> features;
    document->GetFeatureManager(features.put());
    if (!features) return 1;
    VARIANT_BOOL done = VARIANT_FALSE;
    features->StartVariablePitchHelix(Flag(reversed), Flag(clockwise), 2, helix.m_dStartAngle, &done);
    // Rows pair heights with pitches, up to the shorter list, each scaled by 0.001. Heights {10,
    // 20} and pitches {2} give the single row (0.01, 2r, 0.002).
    const size_t rows = std::min(helix.m_heights.size(), helix.m_pitches.size());
    for (size_t i = 0; i < rows; ++i)
      features->AddVariablePitchHelixRow(helix.m_heights[i] * 0.001, 2 * helix.m_arc.m_dRadius,
                                         helix.m_pitches[i] * 0.001, &done);
    ComPtr<sw::IFeature> made;
    features->EndVariablePitchHelix(made.put());
    return made ? 0 : 1;
  }
  const platform::com::HRESULT hr = document->InsertHelix(Flag(reversed), Flag(clockwise), VARIANT_FALSE, VARIANT_FALSE, 0,
                                           helix.m_dHeight, helix.m_dPitch, helix.m_dTurns, 0.0,
                                           helix.m_dStartAngle);
  // 0 on a successful call; the made feature is not checked.
  return platform::com::succeeded(hr) ? 0 : 1;
}

// ---- the part's own planes ----

bool KVXSWConnection::RecordEntities() {
  // Records every reference plane of the part with its transform and normal. Always true,
  // including when there is no document, no manager or no feature.
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return true;
  ComPtr<sw::IFeatureManager> manager;
  document->GetFeatureManager(manager.put());
  if (!manager) return true;
  int32_t count = 0;
  manager->GetFeatureCount(VARIANT_TRUE, &count);
  if (count <= 0) return true;
  Variant array;
  manager->GetFeatures(VARIANT_TRUE, array.put());
  if (array.isEmpty()) return true;
  std::vector<ComPtr<sw::IFeature>> features;
  DispatchArrayToInterfaces(array, features);
  // A null utility gives zero normals in the records.
  ComPtr<sw::IMathUtility> mathUtility = m_pMathUtility;
  for (const ComPtr<sw::IFeature>& feature : features) {
    if (!feature) continue;
    ComPtr<IDispatch> specific;
    feature->GetSpecificFeature2(specific.put());
    ComPtr<sw::IRefPlane> plane = specific ? specific.as<sw::IRefPlane>() : nullptr;
    if (!plane) continue;
    ComPtr<sw::IMathTransform> transform;
    plane->GetTransform(transform.put());
    if (!transform) continue;
    AddPlaneRecord(KVXSWPlaneRecord{feature, PlaneNormal(mathUtility.get(), transform.get()), transform});
  }
  return true;
}
