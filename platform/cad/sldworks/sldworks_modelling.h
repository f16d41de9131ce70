// The modelling interfaces of the simulated SolidWorks, which models for
// real on the geometry kernel: a part's extension, sketch, feature and
// selection managers, features, reference planes and axes, bodies with their
// faces, edges and vertices, their surfaces and curves, and the math utility
// with points, vectors and transforms.
//
// Conventions:
// - Booleans are VARIANT_BOOL (-1 true, 0 false); lengths are metres, angles
//   radians.
// - Arrays travel as a VARIANT holding a one-dimensional SAFEARRAY (lower
//   bound 0) of doubles (VT_ARRAY | VT_R8) or of dispatch pointers
//   (VT_ARRAY | VT_DISPATCH); an empty result is an empty VARIANT.
// - An operation that makes a feature hands back the new feature, or null
//   (with S_OK) when the geometry cannot be made; a selection answers its
//   success in a VARIANT_BOOL. A scripted failure (Model::failCall with the
//   logged member name, e.g. "FeatureManager.FeatureExtrusion",
//   "Extension.SelectByID2") answers the same way: no feature, false. Other
//   members answer a scripted failure with its HRESULT.
// - An exception of the kernel inside a member (Model::failKernel scripts
//   one) never leaves it: the member answers E_FAIL, its out values false,
//   empty or null.
// - Sketch coordinates are those of the sketch's plane: the plane's
//   transform (IRefPlane::GetTransform) carries model coordinates into them.
#pragma once
#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace platform::cad::sldworks {

using platform::com::BSTR;
using platform::com::guid;
using platform::com::HRESULT;
using platform::com::IDispatch;
using platform::com::IID;
using platform::com::VARIANT;
using platform::com::VARIANT_BOOL;

// ---- values ----

// Text user preferences (ISldWorks::GetUserPreferenceText).
inline constexpr int32_t kPrefDefaultPartTemplate = 8;
// The document toggle that lets patterns and features reach into the
// bodies' geometry (IModelDocExtension::SetUserPreferenceToggle).
inline constexpr int32_t kPrefToggleGeometryPattern = 7;

// End conditions of extrusions and cuts.
inline constexpr int32_t kEndBlind = 0;
inline constexpr int32_t kEndThroughAll = 1;
inline constexpr int32_t kEndUpToNext = 2;
inline constexpr int32_t kEndUpToVertex = 3;
inline constexpr int32_t kEndUpToSurface = 4;
inline constexpr int32_t kEndOffsetFromSurface = 5;
inline constexpr int32_t kEndMidPlane = 6;
// Start conditions.
inline constexpr int32_t kStartSketchPlane = 0;
inline constexpr int32_t kStartSurface = 1;
inline constexpr int32_t kStartVertex = 2;
inline constexpr int32_t kStartOffset = 3;

// Body operations of IFeatureManager::InsertCombineFeature.
inline constexpr int32_t kCombineSubtract = 15902;

// Curve kinds (ICurve::Identity).
inline constexpr int32_t kCurveLine = 3001;
inline constexpr int32_t kCurveCircle = 3002;
inline constexpr int32_t kCurveEllipse = 3003;
inline constexpr int32_t kCurveIntersection = 3004;
inline constexpr int32_t kCurveBSpline = 3005;
inline constexpr int32_t kCurveSpline = 3006;  // other curve kinds, read as B-splines

// Surface kinds (ISurface::Identity).
inline constexpr int32_t kSurfacePlane = 4001;
inline constexpr int32_t kSurfaceCylinder = 4002;
inline constexpr int32_t kSurfaceCone = 4003;
inline constexpr int32_t kSurfaceSphere = 4004;
inline constexpr int32_t kSurfaceTorus = 4005;
inline constexpr int32_t kSurfaceBSpline = 4006;
inline constexpr int32_t kSurfaceOther = 4009;  // revolved, extruded, offset surfaces

// Selection types (ISelectionMgr::GetSelectedObjectType; SelectByRay).
inline constexpr int32_t kSelNothing = 0;
inline constexpr int32_t kSelEdges = 1;
inline constexpr int32_t kSelFaces = 2;
inline constexpr int32_t kSelVertices = 3;
inline constexpr int32_t kSelDatumPlanes = 4;
inline constexpr int32_t kSelDatumAxes = 5;
inline constexpr int32_t kSelSketches = 9;
inline constexpr int32_t kSelSketchSegments = 10;
inline constexpr int32_t kSelSketchPoints = 11;
inline constexpr int32_t kSelBodyFeatures = 22;
inline constexpr int32_t kSelSolidBodies = 76;

struct IFeature;
struct IBody2;
struct IFace2;
struct IEdge;
struct IVertex;
struct ICurve;
struct ISurface;
struct ISelectData;
struct IMathPoint;
struct IMathVector;
struct IMathTransform;

// ---- the part document ----

// Answered by part documents besides IModelDoc2.
struct IPartDoc : IDispatch {
  static constexpr IID iid = guid("83A33D32-27C5-11CE-BFD4-00400513BB57");
  // The feature of that name (exact comparison); null when none.
  virtual HRESULT FeatureByName(BSTR name, IDispatch** feature) = 0;
  // The part's solid bodies as an array of IBody2 dispatch pointers.
  virtual HRESULT GetBodies(VARIANT* bodies) = 0;

 protected:
  ~IPartDoc() = default;
};

struct IModelDocExtension : IDispatch {
  static constexpr IID iid = guid("0A9B1C66-52D3-4E8B-9D0F-5B1E7A6C2F01");
  // Selects the entity of `type` ("VERTEX", "EDGE", "FACE", "PLANE", "AXIS",
  // "SKETCH", "BODYFEATURE", "SOLIDBODY", ...) at the model point (x, y, z):
  // by name when `name` is not blank (features, planes, sketches), else the
  // nearest entity of the type within a small distance of the point. *done
  // false when nothing is found; the selection is then unchanged.
  virtual HRESULT SelectByID2(BSTR name, BSTR type, double x, double y, double z, VARIANT_BOOL append,
                              int32_t mark, IDispatch* callout, int32_t option, VARIANT_BOOL* done) = 0;
  // The feature added to the tree last; null when none.
  virtual HRESULT GetLastFeatureAdded(IFeature** feature) = 0;
  // A document toggle; *done true when the preference is known.
  virtual HRESULT SetUserPreferenceToggle(int32_t preference, int32_t option, VARIANT_BOOL value,
                                          VARIANT_BOOL* done) = 0;
  // Mass properties of the part's solid bodies: an array of doubles, centre
  // x, y, z, volume, surface area, mass (density 1000 kg/m3); *status 0, or
  // 2 when the part has no solid body (then an empty VARIANT).
  virtual HRESULT GetMassProperties(int32_t accuracy, int32_t* status, VARIANT* values) = 0;

 protected:
  ~IModelDocExtension() = default;
};

// ---- selection ----

struct ISelectData : IDispatch {
  static constexpr IID iid = guid("0A9B1C66-52D3-4E8B-9D0F-5B1E7A6C2F02");
  virtual HRESULT GetMark(int32_t* mark) = 0;
  virtual HRESULT SetMark(int32_t mark) = 0;

 protected:
  ~ISelectData() = default;
};

struct ISelectionMgr : IDispatch {
  static constexpr IID iid = guid("0A9B1C66-52D3-4E8B-9D0F-5B1E7A6C2F03");
  // The number of selected objects with that mark (-1: any mark).
  virtual HRESULT GetSelectedObjectCount2(int32_t mark, int32_t* count) = 0;
  // The index-th (from 1) selected object with that mark (-1: any mark);
  // null outside the range.
  virtual HRESULT GetSelectedObject6(int32_t index, int32_t mark, IDispatch** object) = 0;
  // Its selection type (kSel...); kSelNothing outside the range.
  virtual HRESULT GetSelectedObjectType3(int32_t index, int32_t mark, int32_t* type) = 0;
  // The mark of the index-th (from 1, any mark) selected object.
  virtual HRESULT GetSelectedObjectMark(int32_t index, int32_t* mark) = 0;
  // Sets (action 0), adds (1) or removes (2) mark bits of the index-th
  // (from 1, any mark) selected object; *done false outside the range.
  virtual HRESULT SetSelectedObjectMark(int32_t index, int32_t mark, int32_t action, VARIANT_BOOL* done) = 0;
  // A new selection-data object (mark 0).
  virtual HRESULT CreateSelectData(ISelectData** data) = 0;

 protected:
  ~ISelectionMgr() = default;
};

// Selecting a model entity: a face, an edge, a vertex or a body.
struct IEntity : IDispatch {
  static constexpr IID iid = guid("83A33D65-27C5-11CE-BFD4-00400513BB57");
  virtual HRESULT Select2(VARIANT_BOOL append, int32_t mark, VARIANT_BOOL* done) = 0;
  // The mark of the selection data (0 without one).
  virtual HRESULT Select4(VARIANT_BOOL append, ISelectData* data, VARIANT_BOOL* done) = 0;

 protected:
  ~IEntity() = default;
};

// ---- sketches ----

// Sketch entities are made in sketch coordinates (the plane's), z ignored in
// a 2D sketch; in a 3D sketch the coordinates are model coordinates. Each
// answers the new sketch segment or point (a dispatch object that answers
// IEntity, to be selected), null when the entity is degenerate or no sketch
// is open.
struct ISketchManager : IDispatch {
  static constexpr IID iid = guid("0A9B1C66-52D3-4E8B-9D0F-5B1E7A6C2F04");
  // The sketch manager's direct-add switch (kept and logged, see SetAddToDB).
  virtual HRESULT SetAddToDB(VARIANT_BOOL on) = 0;
  // Opens a sketch on the selected plane or planar face, or closes the open
  // one (as IModelDoc2::InsertSketch).
  virtual HRESULT InsertSketch(VARIANT_BOOL rebuild) = 0;
  virtual HRESULT CreateLine(double x1, double y1, double z1, double x2, double y2, double z2,
                             IDispatch** segment) = 0;
  // An arc about the centre from start to end; direction +1 counter-
  // clockwise, -1 clockwise about the sketch normal.
  virtual HRESULT CreateArc(double xc, double yc, double zc, double xs, double ys, double zs, double xe, double ye,
                            double ze, int32_t direction, IDispatch** segment) = 0;
  virtual HRESULT CreateCircleByRadius(double xc, double yc, double zc, double radius, IDispatch** segment) = 0;
  // A full ellipse from its centre and the ends of its major and minor axes.
  virtual HRESULT CreateEllipse(double xc, double yc, double zc, double xMajor, double yMajor, double zMajor,
                                double xMinor, double yMinor, double zMinor, IDispatch** segment) = 0;
  // An elliptical arc; direction as for arcs.
  virtual HRESULT CreateEllipticalArc(double xc, double yc, double zc, double xMajor, double yMajor, double zMajor,
                                      double xMinor, double yMinor, double zMinor, double xs, double ys, double zs,
                                      double xe, double ye, double ze, int32_t direction, IDispatch** segment) = 0;
  // A B-spline from one array of doubles: dimension (3 plain, 4 rational),
  // order, control-point count, periodicity (1 periodic); the knots (count +
  // order, or count + 1 for a periodic curve); the control points (x, y, z
  // each, or x, y, z, w each), all in sketch coordinates.
  virtual HRESULT CreateSplineByParameters(VARIANT parameters, IDispatch** segment) = 0;
  virtual HRESULT CreatePoint(double x, double y, double z, IDispatch** point) = 0;
  // Converts the selected model edges into the open sketch; *done false when
  // none is selected or no sketch is open.
  virtual HRESULT SketchUseEdge(VARIANT_BOOL chain, VARIANT_BOOL* done) = 0;

 protected:
  ~ISketchManager() = default;
};

// ---- features ----

struct IFeature : IDispatch {
  static constexpr IID iid = guid("83A33D38-27C5-11CE-BFD4-00400513BB57");
  virtual HRESULT GetName(BSTR* name) = 0;
  // Renames; E_INVALIDARG for a name another feature already has or "".
  virtual HRESULT SetName(BSTR name) = 0;
  // "ProfileFeature", "3DProfileFeature", "RefPlane", "RefAxis", "Extrusion",
  // "Cut", "SolidBodyFolder", "OriginProfileFeature", ...
  virtual HRESULT GetTypeName2(BSTR* typeName) = 0;
  // The object behind the feature: IRefPlane, IRefAxis or IBodyFolder;
  // the feature itself for the others.
  virtual HRESULT GetSpecificFeature2(IDispatch** specific) = 0;
  // The next feature of the tree; null after the last.
  virtual HRESULT GetNextFeature(IFeature** next) = 0;
  virtual HRESULT Select2(VARIANT_BOOL append, int32_t mark, VARIANT_BOOL* done) = 0;
  // The feature's colour values: red, green, blue (0 to 1), ambient,
  // diffuse, specular, shininess, transparency, emission. `option` 1: this
  // configuration; `configurations` an array of names (empty: the active).
  virtual HRESULT SetMaterialPropertyValues(VARIANT values, int32_t option, VARIANT configurations) = 0;
  virtual HRESULT GetMaterialPropertyValues(int32_t option, VARIANT configurations, VARIANT* values) = 0;
  virtual HRESULT IsHidden(VARIANT_BOOL* hidden) = 0;
  virtual HRESULT IsSuppressed(VARIANT_BOOL* suppressed) = 0;
  // Suppresses (true) or unsuppresses the feature; its bodies follow.
  virtual HRESULT SetSuppressed(VARIANT_BOOL suppressed, VARIANT_BOOL* done) = 0;

 protected:
  ~IFeature() = default;
};

struct IRefPlane : IDispatch {
  static constexpr IID iid = guid("0A9B1C66-52D3-4E8B-9D0F-5B1E7A6C2F05");
  // The transform that carries model coordinates into the plane's own: the
  // plane is local z = 0, its normal the local z axis.
  virtual HRESULT GetTransform(IMathTransform** transform) = 0;

 protected:
  ~IRefPlane() = default;
};

struct IRefAxis : IDispatch {
  static constexpr IID iid = guid("0A9B1C66-52D3-4E8B-9D0F-5B1E7A6C2F06");
  // Six doubles: the axis' first and second end points.
  virtual HRESULT GetRefAxisParams(VARIANT* params) = 0;

 protected:
  ~IRefAxis() = default;
};

struct IBodyFolder : IDispatch {
  static constexpr IID iid = guid("BCB39259-F2AA-47FD-8099-065B095095AD");
  virtual HRESULT GetBodyCount(int32_t* count) = 0;
  // An array of IBody2 dispatch pointers.
  virtual HRESULT GetBodies(VARIANT* bodies) = 0;

 protected:
  ~IBodyFolder() = default;
};

// The feature manager: the feature tree and the feature operations. Each
// operation works on the current selection (marks as given with each) and
// hands back the new feature, null when none could be made. Operations not
// modelled yet hand back null too and log the call.
struct IFeatureManager : IDispatch {
  static constexpr IID iid = guid("0A9B1C66-52D3-4E8B-9D0F-5B1E7A6C2F07");
  virtual HRESULT GetFeatureCount(VARIANT_BOOL topOnly, int32_t* count) = 0;
  // An array of IFeature dispatch pointers in tree order.
  virtual HRESULT GetFeatures(VARIANT_BOOL topOnly, VARIANT* features) = 0;

  // An extruded boss of the selected sketch (mark 0; with no sketch selected,
  // the 2D sketch made last). End conditions kEnd...;
  // up to a vertex and up to a surface take the selected vertex / sketch
  // point / face with mark 1 (direction 1) and 2 (direction 2); start
  // condition kStartVertex takes mark 64. `reverse` extrudes against the
  // sketch normal. Bodies with mark 8 limit the merge (feature scope).
  virtual HRESULT FeatureExtrusion(VARIANT_BOOL singleEnded, VARIANT_BOOL flip, VARIANT_BOOL reverse,
                                   int32_t end1, int32_t end2, double depth1, double depth2, VARIANT_BOOL draft1,
                                   VARIANT_BOOL draft2, VARIANT_BOOL draftOutward1, VARIANT_BOOL draftOutward2,
                                   double draftAngle1, double draftAngle2, VARIANT_BOOL offsetReverse1,
                                   VARIANT_BOOL offsetReverse2, VARIANT_BOOL translateSurface1,
                                   VARIANT_BOOL translateSurface2, VARIANT_BOOL merge, VARIANT_BOOL useFeatureScope,
                                   VARIANT_BOOL autoSelect, int32_t startCondition, double startOffset,
                                   VARIANT_BOOL flipStartOffset, IFeature** feature) = 0;
  // An extruded cut (20 arguments): as the boss; `flip` cuts the outside.
  virtual HRESULT FeatureCut(VARIANT_BOOL singleEnded, VARIANT_BOOL flip, VARIANT_BOOL reverse, int32_t end1,
                             int32_t end2, double depth1, double depth2, VARIANT_BOOL draft1, VARIANT_BOOL draft2,
                             VARIANT_BOOL draftOutward1, VARIANT_BOOL draftOutward2, double draftAngle1,
                             double draftAngle2, VARIANT_BOOL offsetReverse1, VARIANT_BOOL offsetReverse2,
                             VARIANT_BOOL translateSurface1, VARIANT_BOOL translateSurface2, VARIANT_BOOL normalCut,
                             VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect, IFeature** feature) = 0;
  // The cut with assembly scope and a start condition (26 arguments).
  virtual HRESULT FeatureCutWithStart(
      VARIANT_BOOL singleEnded, VARIANT_BOOL flip, VARIANT_BOOL reverse, int32_t end1, int32_t end2, double depth1,
      double depth2, VARIANT_BOOL draft1, VARIANT_BOOL draft2, VARIANT_BOOL draftOutward1,
      VARIANT_BOOL draftOutward2, double draftAngle1, double draftAngle2, VARIANT_BOOL offsetReverse1,
      VARIANT_BOOL offsetReverse2, VARIANT_BOOL translateSurface1, VARIANT_BOOL translateSurface2,
      VARIANT_BOOL normalCut, VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect,
      VARIANT_BOOL assemblyFeatureScope, VARIANT_BOOL autoSelectComponents, VARIANT_BOOL propagateToParts,
      int32_t startCondition, double startOffset, VARIANT_BOOL flipStartOffset, IFeature** feature) = 0;

  // Revolved boss and cut of the sketch (mark 0, else any) about the last
  // selected reference axis or straight edge (any mark). Revolve type 0
  // turns by angle1, 1 by angle1 split about the sketch, 2 by angle1 one
  // way and angle2 the other; `reverse` turns the other way. Bodies with
  // mark 1 limit the merge or cut (feature scope).
  virtual HRESULT FeatureRevolve(double angle1, VARIANT_BOOL reverse, double angle2, int32_t revolveType,
                                 int32_t options, VARIANT_BOOL merge, VARIANT_BOOL useFeatureScope,
                                 VARIANT_BOOL autoSelect, IFeature** feature) = 0;
  virtual HRESULT FeatureRevolveCut(double angle1, VARIANT_BOOL reverse, double angle2, int32_t revolveType,
                                    int32_t options, VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect,
                                    IFeature** feature) = 0;
  // Swept boss (17 arguments) and cut (16): profile mark 1, path mark 4.
  virtual HRESULT InsertProtrusionSwept(VARIANT_BOOL propagate, VARIANT_BOOL alignment, int32_t twistControl,
                                        VARIANT_BOOL keepTangency, VARIANT_BOOL forceNonRational,
                                        int32_t startMatching, int32_t endMatching, VARIANT_BOOL thin,
                                        double thickness1, double thickness2, int32_t thinType, int32_t pathAlign,
                                        VARIANT_BOOL merge, VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect,
                                        double twistAngle, VARIANT_BOOL mergeSmoothFaces, IFeature** feature) = 0;
  virtual HRESULT InsertCutSwept(VARIANT_BOOL propagate, VARIANT_BOOL alignment, int32_t twistControl,
                                 VARIANT_BOOL keepTangency, VARIANT_BOOL forceNonRational, int32_t startMatching,
                                 int32_t endMatching, VARIANT_BOOL thin, double thickness1, double thickness2,
                                 int32_t thinType, int32_t pathAlign, VARIANT_BOOL useFeatureScope,
                                 VARIANT_BOOL autoSelect, double twistAngle, VARIANT_BOOL mergeSmoothFaces,
                                 IFeature** feature) = 0;
  // Lofted boss (17 arguments) and cut (12) through the selected profiles.
  virtual HRESULT InsertProtrusionBlend(VARIANT_BOOL closed, VARIANT_BOOL keepTangency,
                                        VARIANT_BOOL forceNonRational, double toleranceFactor,
                                        int32_t startMatching, int32_t endMatching, double startTangentLength,
                                        double endTangentLength, VARIANT_BOOL startTangentDirection,
                                        VARIANT_BOOL endTangentDirection, VARIANT_BOOL thin, double thickness1,
                                        double thickness2, int32_t thinType, VARIANT_BOOL merge,
                                        VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect,
                                        IFeature** feature) = 0;
  virtual HRESULT InsertCutBlend(VARIANT_BOOL closed, VARIANT_BOOL keepTangency, VARIANT_BOOL forceNonRational,
                                 double toleranceFactor, int32_t startMatching, int32_t endMatching,
                                 VARIANT_BOOL thin, double thickness1, double thickness2, int32_t thinType,
                                 VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect, IFeature** feature) = 0;
  // A constant-radius fillet on the selected edges (mark 1 or any).
  virtual HRESULT FeatureFillet(int32_t options, double radius, int32_t filletType, int32_t overflowType,
                                VARIANT radii, VARIANT setbackDistances, VARIANT pointRadii,
                                IFeature** feature) = 0;
  // A chamfer on the selected edges.
  virtual HRESULT InsertFeatureChamfer(int32_t options, int32_t chamferType, double width, double angle,
                                       double otherDistance, double vertexDistance1, double vertexDistance2,
                                       double vertexDistance3, IFeature** feature) = 0;
  // Patterns of the selected features or bodies (mark 4 or 256) about the
  // selected axis (mark 1) / along the selected directions (marks 1, 2).
  virtual HRESULT FeatureCircularPattern(int32_t count, double spacing, VARIANT_BOOL flip, BSTR directionName,
                                         VARIANT_BOOL geometryPattern, IFeature** feature) = 0;
  virtual HRESULT FeatureLinearPattern(int32_t count1, double spacing1, int32_t count2, double spacing2,
                                       VARIANT_BOOL flip1, VARIANT_BOOL flip2, BSTR directionName1,
                                       BSTR directionName2, VARIANT_BOOL geometryPattern, IFeature** feature) = 0;
  // A mirror of the selected features or bodies about the selected plane.
  virtual HRESULT InsertMirrorFeature(VARIANT_BOOL bodies, VARIANT_BOOL geometryPattern, VARIANT_BOOL merge,
                                      VARIANT_BOOL knit, IFeature** feature) = 0;
  // Moves or copies the selected bodies (mark 1): translation, then rotation
  // about the point (or the selected axis, mark 2) by the three angles.
  virtual HRESULT InsertMoveCopyBody(double tx, double ty, double tz, double translationDistance, double px,
                                     double py, double pz, double angleX, double angleY, double angleZ,
                                     VARIANT_BOOL copy, int32_t copies, IFeature** feature) = 0;
  // Combines the selected bodies: the main body (mark 1) and the tool bodies
  // (mark 2); kCombineSubtract cuts the tools from the main body and the
  // tools are used up. The body arguments must be null and empty (bodies
  // handed over in them are not modelled: no feature); other operation
  // types are not modelled either.
  virtual HRESULT InsertCombineFeature(int32_t operationType, IDispatch* mainBody, VARIANT toolBodies,
                                       IFeature** feature) = 0;
  // Wraps the selected sketch (mark 4) onto the selected face (mark 1).
  virtual HRESULT InsertWrapFeature(int32_t type, double depth, VARIANT_BOOL reverse, IFeature** feature) = 0;
  // A variable-pitch helix on the selected sketch's circle: start, rows,
  // finish; the finish hands back the feature (null with fewer than two
  // rows, heights that do not rise or a pitch that is not positive). A row
  // is a height along the axis (from the sketch plane), a diameter (kept,
  // the base circle's is used) and the pitch there; between two rows the
  // pitch changes linearly with the turned angle. Start angle, clockwise and
  // reversed as for IModelDoc2::InsertHelix.
  virtual HRESULT StartVariablePitchHelix(VARIANT_BOOL reversed, VARIANT_BOOL clockwise, int32_t definition,
                                          double startAngle, VARIANT_BOOL* done) = 0;
  virtual HRESULT AddVariablePitchHelixRow(double height, double diameter, double pitch, VARIANT_BOOL* done) = 0;
  virtual HRESULT EndVariablePitchHelix(IFeature** feature) = 0;

 protected:
  ~IFeatureManager() = default;
};

// ---- bodies and topology ----

struct IBody2 : IDispatch {
  static constexpr IID iid = guid("3A075BFD-9962-4431-8321-7AF4903C55AD");
  // The name of the feature that made or last changed the body.
  virtual HRESULT GetName(BSTR* name) = 0;
  // The features that made the body, in tree order.
  virtual HRESULT GetFeatureCount(int32_t* count) = 0;
  virtual HRESULT GetFeatures(VARIANT* features) = 0;
  virtual HRESULT GetFaceCount(int32_t* count) = 0;
  virtual HRESULT GetFaces(VARIANT* faces) = 0;
  virtual HRESULT GetEdgeCount(int32_t* count) = 0;
  virtual HRESULT GetEdges(VARIANT* edges) = 0;
  virtual HRESULT GetVertexCount(int32_t* count) = 0;
  virtual HRESULT GetVertices(VARIANT* vertices) = 0;
  // Selects the body with the selection data's mark.
  virtual HRESULT Select2(VARIANT_BOOL append, ISelectData* data, VARIANT_BOOL* done) = 0;
  // Colour values as for features; a body without its own answers an empty
  // VARIANT.
  virtual HRESULT GetMaterialPropertyValues(int32_t option, VARIANT configurations, VARIANT* values) = 0;
  virtual HRESULT SetMaterialPropertyValues(VARIANT values, int32_t option, VARIANT configurations) = 0;
  // Volume (m3) and centre of the body alone.
  virtual HRESULT GetVolume(double* volume) = 0;

 protected:
  ~IBody2() = default;
};

struct IFace2 : IDispatch {
  static constexpr IID iid = guid("4A8BA4D8-DA25-4B75-8E2D-4922B74D81ED");
  virtual HRESULT GetSurface(ISurface** surface) = 0;
  virtual HRESULT GetBody(IBody2** body) = 0;
  virtual HRESULT GetEdgeCount(int32_t* count) = 0;
  virtual HRESULT GetEdges(VARIANT* edges) = 0;
  // The point of the face (inside its bounds) closest to (x, y, z): an
  // array of three doubles; empty when none can be found.
  virtual HRESULT GetClosestPointOn(double x, double y, double z, VARIANT* point) = 0;
  // The outward normal at the face's middle: three doubles.
  virtual HRESULT GetNormal(VARIANT* normal) = 0;
  virtual HRESULT GetArea(double* area) = 0;

 protected:
  ~IFace2() = default;
};

struct ISurface : IDispatch {
  static constexpr IID iid = guid("0A9B1C66-52D3-4E8B-9D0F-5B1E7A6C2F08");
  // kSurfacePlane, kSurfaceCylinder, ...
  virtual HRESULT Identity(int32_t* kind) = 0;
  virtual HRESULT IsPlane(VARIANT_BOOL* plane) = 0;
  virtual HRESULT IsCylinder(VARIANT_BOOL* cylinder) = 0;
  // Plane: point (3), normal (3). Cylinder: origin (3), axis (3), radius.
  // Cone: origin (3), axis (3), radius, half angle. Torus: centre (3), axis
  // (3), major radius, minor radius. Empty for the other kinds.
  virtual HRESULT GetParams(VARIANT* params) = 0;

 protected:
  ~ISurface() = default;
};

struct IEdge : IDispatch {
  static constexpr IID iid = guid("83A33D42-27C5-11CE-BFD4-00400513BB57");
  virtual HRESULT GetCurve(ICurve** curve) = 0;
  // Eleven doubles: start (3), end (3), start parameter, end parameter, then
  // 0, 0, 0 (reserved).
  virtual HRESULT GetCurveParams2(VARIANT* params) = 0;
  // The faces on either side; the second is null for a seam-free open edge.
  virtual HRESULT GetTwoAdjacentFaces2(IFace2** first, IFace2** second) = 0;
  // A closed edge (a full circle) has one vertex, its start and its end.
  virtual HRESULT GetStartVertex(IVertex** vertex) = 0;
  virtual HRESULT GetEndVertex(IVertex** vertex) = 0;
  virtual HRESULT GetBody(IBody2** body) = 0;

 protected:
  ~IEdge() = default;
};

struct ICurve : IDispatch {
  static constexpr IID iid = guid("83A33D44-27C5-11CE-BFD4-00400513BB57");
  // kCurveLine, kCurveCircle, kCurveEllipse, kCurveBSpline, kCurveSpline.
  virtual HRESULT Identity(int32_t* kind) = 0;
  virtual HRESULT IsBcurve(VARIANT_BOOL* bcurve) = 0;
  // Seven doubles: centre (3), axis (3), radius. Empty for other kinds.
  virtual HRESULT GetCircleParams(VARIANT* params) = 0;
  // Eleven doubles: centre (3), major radius, major axis (3), minor radius,
  // minor axis (3). Empty for other kinds.
  virtual HRESULT GetEllipseParams(VARIANT* params) = 0;
  // Line: root point (3), direction (3). Empty for other kinds.
  virtual HRESULT GetLineParams(VARIANT* params) = 0;
  // The curve as a B-spline: two doubles whose bytes hold four 32-bit
  // integers (dimension 3 or 4, order, control-point count, periodicity 0 or
  // 1); then the knots (count + 1 for a periodic curve, count + order
  // otherwise, each repeated as its multiplicity says); then the control
  // points, three doubles each (dimension 3) or x, y, z, weight (4).
  virtual HRESULT GetBCurveParams(VARIANT_BOOL wantCubic, VARIANT_BOOL wantNonRational, VARIANT_BOOL wantPeriodic,
                                  VARIANT* params) = 0;

 protected:
  ~ICurve() = default;
};

struct IVertex : IDispatch {
  static constexpr IID iid = guid("83A33D63-27C5-11CE-BFD4-00400513BB57");
  // Three doubles.
  virtual HRESULT GetPoint(VARIANT* point) = 0;
  virtual HRESULT GetAdjacentFaceCount(int32_t* count) = 0;
  virtual HRESULT GetAdjacentFaces(VARIANT* faces) = 0;
  virtual HRESULT GetEdgeCount(int32_t* count) = 0;
  virtual HRESULT GetEdges(VARIANT* edges) = 0;

 protected:
  ~IVertex() = default;
};

// ---- math ----

// Transforms are 16 doubles: the 3x3 rotation row by row (a point p becomes
// R p + t), the translation t (3), the scale (1, applied before the
// translation) and three unused zeros.
struct IMathUtility : IDispatch {
  static constexpr IID iid = guid("F7D97F80-162E-11D4-AEAB-00C04FA0AC51");
  // From an array of three doubles; null for any other array.
  virtual HRESULT CreatePoint(VARIANT data, IDispatch** point) = 0;
  virtual HRESULT CreateVector(VARIANT data, IDispatch** vector) = 0;
  // From an array of 16 doubles; null for any other array.
  virtual HRESULT CreateTransform(VARIANT data, IDispatch** transform) = 0;

 protected:
  ~IMathUtility() = default;
};

struct IMathPoint : IDispatch {
  static constexpr IID iid = guid("0A9B1C66-52D3-4E8B-9D0F-5B1E7A6C2F09");
  virtual HRESULT GetArrayData(VARIANT* data) = 0;
  // A new point: the transform applied to this one.
  virtual HRESULT MultiplyTransform(IMathTransform* transform, IDispatch** point) = 0;

 protected:
  ~IMathPoint() = default;
};

struct IMathVector : IDispatch {
  static constexpr IID iid = guid("F7D97F86-162E-11D4-AEAB-00C04FA0AC51");
  virtual HRESULT GetArrayData(VARIANT* data) = 0;
  // A new vector: the transform's rotation and scale applied (no translation).
  virtual HRESULT MultiplyTransform(IMathTransform* transform, IDispatch** vector) = 0;
  virtual HRESULT GetLength(double* length) = 0;

 protected:
  ~IMathVector() = default;
};

struct IMathTransform : IDispatch {
  static constexpr IID iid = guid("0A9B1C66-52D3-4E8B-9D0F-5B1E7A6C2F0A");
  virtual HRESULT GetArrayData(VARIANT* data) = 0;
  virtual HRESULT Inverse(IDispatch** inverse) = 0;
  // A new transform: this one followed by `then`.
  virtual HRESULT Multiply(IMathTransform* then, IDispatch** product) = 0;

 protected:
  ~IMathTransform() = default;
};

}  // namespace platform::cad::sldworks
