// Internal to the simulated SolidWorks: not one of its public headers, for
// its own sources only.
//
// The COM views on a part's modelling state: features and their specific
// objects, sketch entities, bodies, faces, edges, vertices, their curves and
// surfaces, and the math utility's points, vectors and transforms. Views
// hold the part weakly: once its document is gone they answer E_FAIL.
#pragma once
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>

#include "platform/cad/sldworks/sldworks_part.h"

namespace platform::cad::sldworks {

// Wraps one feature record for COM callers. The record is held strongly and the part only weakly,
// so a live view keeps its record even after the part has been released.
class FeatureView : public SimObject<IFeature> {
 public:
  FeatureView(std::weak_ptr<PartModel> part, std::shared_ptr<FeatureData> data)
      : part_(std::move(part)), data_(std::move(data)) {}
  // Returns the strong pointer by reference, so a caller that only reads or compares it takes no
  // extra count. Copying it extends the record's life.
  const std::shared_ptr<FeatureData>& data() const { return data_; }

  HRESULT GetName(BSTR* name) override;
  HRESULT SetName(BSTR name) override;
  HRESULT GetTypeName2(BSTR* typeName) override;
  HRESULT GetSpecificFeature2(IDispatch** specific) override;
  HRESULT GetNextFeature(IFeature** next) override;
  HRESULT Select2(VARIANT_BOOL append, int32_t mark, VARIANT_BOOL* done) override;
  HRESULT SetMaterialPropertyValues(VARIANT values, int32_t option, VARIANT configurations) override;
  HRESULT GetMaterialPropertyValues(int32_t option, VARIANT configurations, VARIANT* values) override;
  HRESULT IsHidden(VARIANT_BOOL* hidden) override;
  HRESULT IsSuppressed(VARIANT_BOOL* suppressed) override;
  HRESULT SetSuppressed(VARIANT_BOOL suppressed, VARIANT_BOOL* done) override;

 private:
  std::weak_ptr<PartModel> part_;
  std::shared_ptr<FeatureData> data_;
};

// Splits ownership the same way as FeatureView: the view keeps the sketch entity alive but not the
// part.
class SketchEntityView : public SimObject<IEntity> {
 public:
  SketchEntityView(std::weak_ptr<PartModel> part, std::shared_ptr<SketchEntity> entity)
      : part_(std::move(part)), entity_(std::move(entity)) {}
  const std::shared_ptr<SketchEntity>& entity() const { return entity_; }
  // Both selection forms are overridden, one taking a numeric mark and one an ISelectData object,
  // so callers on either path reach this entity.
  HRESULT Select2(VARIANT_BOOL append, int32_t mark, VARIANT_BOOL* done) override;
  HRESULT Select4(VARIANT_BOOL append, ISelectData* data, VARIANT_BOOL* done) override;

 private:
  std::weak_ptr<PartModel> part_;
  std::shared_ptr<SketchEntity> entity_;
};

// A face, edge, vertex or body of one generation of a body.
class TopologyView {
 public:
  // The body is held strongly, so the generation the shape belongs to stays alive as long as the
  // view does. The shape handle itself is stored by value.
  TopologyView(std::weak_ptr<PartModel> part, std::shared_ptr<Body> body, TopoDS_Shape shape)
      : part_(std::move(part)), body_(std::move(body)), shape_(std::move(shape)) {}
  // Virtual, so a view deleted through a TopologyView pointer runs its derived destructor.
  virtual ~TopologyView() = default;
  const std::shared_ptr<Body>& body() const { return body_; }
  const TopoDS_Shape& shape() const { return shape_; }

 protected:
  // Locks the weak pointer on each call. The result is null once the part is gone, and callers
  // must check it before use.
  std::shared_ptr<PartModel> part() const { return part_.lock(); }
  // Used by the derived views' selection methods, which pass their own IDispatch, a selection type
  // code and a label string.
  HRESULT selectThis(IDispatch* self, int32_t type, VARIANT_BOOL append, int32_t mark, VARIANT_BOOL* done,
                     const char* what);
  std::weak_ptr<PartModel> part_;
  std::shared_ptr<Body> body_;
  TopoDS_Shape shape_;
};

// Combines the COM interfaces with the shared topology state through multiple inheritance. With
// the inherited constructor, a body view is built from part, body and shape like the other
// topology views.
class BodyView : public SimObject<IBody2, IEntity>, public TopologyView {
 public:
  using TopologyView::TopologyView;
  HRESULT GetName(BSTR* name) override;
  HRESULT GetFeatureCount(int32_t* count) override;
  HRESULT GetFeatures(VARIANT* features) override;
  HRESULT GetFaceCount(int32_t* count) override;
  HRESULT GetFaces(VARIANT* faces) override;
  HRESULT GetEdgeCount(int32_t* count) override;
  HRESULT GetEdges(VARIANT* edges) override;
  HRESULT GetVertexCount(int32_t* count) override;
  HRESULT GetVertices(VARIANT* vertices) override;
  // IBody2's Select2 takes an ISelectData object, while IEntity's Select2 below takes a numeric
  // mark. The two overloads differ only in that second parameter.
  HRESULT Select2(VARIANT_BOOL append, ISelectData* data, VARIANT_BOOL* done) override;
  HRESULT GetMaterialPropertyValues(int32_t option, VARIANT configurations, VARIANT* values) override;
  HRESULT SetMaterialPropertyValues(VARIANT values, int32_t option, VARIANT configurations) override;
  HRESULT GetVolume(double* volume) override;
  // IEntity
  HRESULT Select2(VARIANT_BOOL append, int32_t mark, VARIANT_BOOL* done) override;
  HRESULT Select4(VARIANT_BOOL append, ISelectData* data, VARIANT_BOOL* done) override;
};

// Answers IFace2 and IEntity from one object, so the same face can be queried for its geometry and
// also selected.
class FaceView : public SimObject<IFace2, IEntity>, public TopologyView {
 public:
  using TopologyView::TopologyView;
  HRESULT GetSurface(ISurface** surface) override;
  HRESULT GetBody(IBody2** body) override;
  HRESULT GetEdgeCount(int32_t* count) override;
  HRESULT GetEdges(VARIANT* edges) override;
  HRESULT GetClosestPointOn(double x, double y, double z, VARIANT* point) override;
  HRESULT GetNormal(VARIANT* normal) override;
  HRESULT GetArea(double* area) override;
  HRESULT Select2(VARIANT_BOOL append, int32_t mark, VARIANT_BOOL* done) override;
  HRESULT Select4(VARIANT_BOOL append, ISelectData* data, VARIANT_BOOL* done) override;
};

class EdgeView : public SimObject<IEdge, IEntity>, public TopologyView {
 public:
  using TopologyView::TopologyView;
  HRESULT GetCurve(ICurve** curve) override;
  HRESULT GetCurveParams2(VARIANT* params) override;
  HRESULT GetTwoAdjacentFaces2(IFace2** first, IFace2** second) override;
  HRESULT GetStartVertex(IVertex** vertex) override;
  HRESULT GetEndVertex(IVertex** vertex) override;
  HRESULT GetBody(IBody2** body) override;
  HRESULT Select2(VARIANT_BOOL append, int32_t mark, VARIANT_BOOL* done) override;
  HRESULT Select4(VARIANT_BOOL append, ISelectData* data, VARIANT_BOOL* done) override;

 private:
  // Private helper whose flag picks which end is wanted, so GetStartVertex and GetEndVertex can
  // share it.
  HRESULT vertexAt(bool start, IVertex** vertex);
};

class VertexView : public SimObject<IVertex, IEntity>, public TopologyView {
 public:
  using TopologyView::TopologyView;
  HRESULT GetPoint(VARIANT* point) override;
  HRESULT GetAdjacentFaceCount(int32_t* count) override;
  HRESULT GetAdjacentFaces(VARIANT* faces) override;
  HRESULT GetEdgeCount(int32_t* count) override;
  HRESULT GetEdges(VARIANT* edges) override;
  HRESULT Select2(VARIANT_BOOL append, int32_t mark, VARIANT_BOOL* done) override;
  HRESULT Select4(VARIANT_BOOL append, ISelectData* data, VARIANT_BOOL* done) override;
};

// An edge's curve: its 3D curve and the edge's parameter range.
class CurveView : public SimObject<ICurve> {
 public:
  // Handle is the geometry kernel's reference-counted pointer, so the view shares the curve rather
  // than copying it. No part pointer is held here.
  CurveView(Handle(Geom_Curve) curve, double first, double last) : curve_(curve), first_(first), last_(last) {}
  HRESULT Identity(int32_t* kind) override;
  HRESULT IsBcurve(VARIANT_BOOL* bcurve) override;
  HRESULT GetCircleParams(VARIANT* params) override;
  HRESULT GetEllipseParams(VARIANT* params) override;
  HRESULT GetLineParams(VARIANT* params) override;
  HRESULT GetBCurveParams(VARIANT_BOOL wantCubic, VARIANT_BOOL wantNonRational, VARIANT_BOOL wantPeriodic,
                          VARIANT* params) override;

 private:
  Handle(Geom_Curve) curve_;
  // Bounds within which the edge uses the curve. They can be narrower than the curve's own
  // parameter domain.
  double first_, last_;
};

class SurfaceView : public SimObject<ISurface> {
 public:
  // explicit keeps a bare surface handle from turning into a SurfaceView by implicit conversion.
  explicit SurfaceView(Handle(Geom_Surface) surface) : surface_(surface) {}
  HRESULT Identity(int32_t* kind) override;
  HRESULT IsPlane(VARIANT_BOOL* plane) override;
  HRESULT IsCylinder(VARIANT_BOOL* cylinder) override;
  HRESULT GetParams(VARIANT* params) override;

 private:
  // Shared through the reference-counted handle, like CurveView's curve.
  Handle(Geom_Surface) surface_;
};

// The curve kind of a 3D curve (kCurve...).
int32_t curveKind(const Handle(Geom_Curve)& curve);
// The 3D curve of an edge without trimming wrappers, with its range.
Handle(Geom_Curve) edgeCurve(const TopoDS_Edge& edge, double& first, double& last);

// The math utility and its objects.
platform::com::ComPtr<IDispatch> makeMathUtility(std::shared_ptr<Model::Impl> sim);
// A transform object of the math utility's form (16 doubles).
platform::com::ComPtr<IDispatch> makeTransform(const std::vector<double>& data);

}  // namespace platform::cad::sldworks
