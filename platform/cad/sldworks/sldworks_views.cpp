// The COM views on a part's features, bodies and topology, and the math
// utility.
#include "platform/cad/sldworks/sldworks_views.h"

#include <cmath>
#include <cstring>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <ElCLib.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierSurface.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include "platform/base/text.h"

namespace platform::cad::sldworks {

namespace pb = platform::base;
namespace pc = platform::com;
using pc::ComPtr;
using pc::E_FAIL;
using pc::E_INVALIDARG;
using pc::E_POINTER;
using pc::S_OK;

namespace {

// Hands out `object` as T.
template <class T>
HRESULT handOut(const ComPtr<IDispatch>& object, T** out) {
  // A null out pointer is the only error here. A null object is not an error: it leaves *out null
  // and returns S_OK, so callers can hand out "nothing" as a success.
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!object) return S_OK;
  // Any other result comes from QueryInterface for T::iid, which fills *out when it succeeds.
  return object->QueryInterface(T::iid, reinterpret_cast<void**>(out));
}

// The mark of a selection-data object; 0 without one.
int32_t markOf(ISelectData* data) {
  int32_t mark = 0;
  if (data) data->GetMark(&mark);
  return mark;
}

// Writes the point as a three-element double array of X, Y, Z. Every point and direction result in
// this file uses this layout.
void putXyz(VARIANT* out, const gp_XYZ& p) { putDoubles(out, {p.X(), p.Y(), p.Z()}); }

}  // namespace

// ---- arrays ----

void putDoubles(VARIANT* out, const std::vector<double>& values) {
  // A null target is ignored. Otherwise the old contents are cleared before the new array is
  // stored, so whatever the variant held before is released rather than overwritten.
  if (!out) return;
  pc::variantClear(out);
  out->vt = pc::VT_ARRAY | pc::VT_R8;
  out->parray = pc::makeDoubleArray(values);
}

void putObjects(VARIANT* out, const std::vector<ComPtr<IDispatch>>& objects) {
  if (!out) return;
  pc::variantClear(out);
  // The array is zero-based, with one slot per object, in the order given.
  pc::SAFEARRAY* array = pc::safeArrayCreate(pc::VT_DISPATCH, 0, static_cast<uint32_t>(objects.size()));
  for (size_t i = 0; i < objects.size(); ++i) {
    pc::safeArrayPutElement(array, static_cast<int32_t>(i), objects[i].get());  // the array holds its own reference
  }
  out->vt = pc::VT_ARRAY | pc::VT_DISPATCH;
  out->parray = array;
}

std::optional<std::vector<double>> readDoubles(const VARIANT& value) {
  const VARIANT* v = &value;
  while (v->vt == (pc::VT_BYREF | pc::VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  pc::SAFEARRAY* array = nullptr;
  // The array may be held directly or through a by-reference pointer. A by-reference variant whose
  // pointer is null counts as holding no array, and the result is nullopt.
  if (v->vt & pc::VT_ARRAY) array = (v->vt & pc::VT_BYREF) ? (v->pparray ? *v->pparray : nullptr) : v->parray;
  if (!array) return std::nullopt;
  pc::VARTYPE type = 0;
  pc::safeArrayGetVartype(array, &type);
  // An array of doubles is read in one go. The only other element type accepted is VARIANT, which
  // is converted element by element below; any other element type yields nullopt.
  if (type == pc::VT_R8) return pc::doubleArrayValues(array);
  if (type != pc::VT_VARIANT) return std::nullopt;
  // high starts at -1, so if the bound queries leave it unchanged the loop runs zero times and an
  // empty vector comes back.
  int32_t low = 0, high = -1;
  pc::safeArrayGetLBound(array, 1, &low);
  pc::safeArrayGetUBound(array, 1, &high);
  std::vector<double> out;
  for (int32_t i = low; i <= high; ++i) {
    pc::Variant element;
    // If any one element cannot be fetched, the whole array is rejected rather than leaving a gap.
    // This keeps positions in the result matching positions in the input.
    if (pc::failed(pc::safeArrayGetElement(array, i, element.put()))) return std::nullopt;
    out.push_back(element.toDouble(element.toInt(0)));
  }
  return out;
}

// ---- features ----

HRESULT FeatureView::GetName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = pc::allocString(pb::utf8ToWide(data_->name));
  return S_OK;
}

HRESULT FeatureView::SetName(BSTR name) {
  // The name is converted before runMember, so the log text and the lambda work with the same
  // UTF-8 string.
  const std::string wanted = pb::wideToUtf8(pc::stringView(name));
  return runMember(part_.lock(), logged("Feature.SetName", data_->name + " -> " + wanted), outs(),
                   [&](PartModel& part) -> HRESULT {
                     // An empty name is refused, and so is a name another feature already holds.
                     // Renaming a feature to its own current name passes, because byName then
                     // finds this same feature.
                     if (wanted.empty()) return E_INVALIDARG;
                     auto other = part.byName(wanted);
                     if (other && other != data_) return E_INVALIDARG;
                     // Bodies named after this feature follow the rename: renaming "Boss1" to
                     // "Base" also renames a body called "Boss1". This loop must run before
                     // data_->name changes, because it matches on the old name.
                     for (auto& body : part.bodies)
                       if (body->name == data_->name) body->name = wanted;
                     data_->name = wanted;
                     return S_OK;
                   });
}

HRESULT FeatureView::GetTypeName2(BSTR* typeName) {
  if (!typeName) return E_POINTER;
  *typeName = pc::allocString(pb::utf8ToWide(data_->typeName));
  return S_OK;
}

namespace {

// Exposes a reference plane feature through the plane interface, built from a copy of the plane's
// frame.
class RefPlaneView : public SimObject<IRefPlane> {
 public:
  explicit RefPlaneView(Frame frame) : frame_(std::move(frame)) {}
  HRESULT GetTransform(IMathTransform** transform) override {
    // The transform handed out maps model coordinates into the plane's local frame.
    return handOut(makeTransform(frame_.modelToLocal()), transform);
  }

 private:
  Frame frame_;
};

// Holds the two end points of a reference axis feature, copied when the view is made.
class RefAxisView : public SimObject<IRefAxis> {
 public:
  explicit RefAxisView(std::array<gp_Pnt, 2> ends) : ends_(ends) {}
  HRESULT GetRefAxisParams(VARIANT* params) override {
    if (!params) return E_POINTER;
    // Six doubles: the first end point's X, Y, Z, followed by the second end point's X, Y, Z.
    putDoubles(params, {ends_[0].X(), ends_[0].Y(), ends_[0].Z(), ends_[1].X(), ends_[1].Y(), ends_[1].Z()});
    return S_OK;
  }

 private:
  std::array<gp_Pnt, 2> ends_;
};

// Lists the part's solid bodies, reaching the part through a weak pointer on every call.
class BodyFolderView : public SimObject<IBodyFolder> {
 public:
  explicit BodyFolderView(std::weak_ptr<PartModel> part) : part_(std::move(part)) {}
  HRESULT GetBodyCount(int32_t* count) override {
    if (!count) return E_POINTER;
    // The count is read inside runMember from the locked part, so it reflects the bodies at call
    // time rather than when the folder view was made.
    return runMember(part_.lock(), {}, outs(count), [&](PartModel& part) -> HRESULT {
      *count = static_cast<int32_t>(part.bodies.size());
      return S_OK;
    });
  }
  HRESULT GetBodies(VARIANT* bodies) override {
    if (!bodies) return E_POINTER;
    return runMember(part_.lock(), {}, outs(bodies), [&](PartModel& part) -> HRESULT {
      std::vector<ComPtr<IDispatch>> objects;
      for (const auto& body : part.bodies) objects.push_back(part.bodyObject(body));
      // When the part has no bodies, nothing is written to bodies here.
      if (!objects.empty()) putObjects(bodies, objects);
      return S_OK;
    });
  }

 private:
  std::weak_ptr<PartModel> part_;
};

}  // namespace

HRESULT FeatureView::GetSpecificFeature2(IDispatch** specific) {
  if (!specific) return E_POINTER;
  *specific = nullptr;
  // Each call builds a fresh view object. Planes, axes and the solid-body folder get their
  // specific interfaces; every other feature, including other folders, gets itself back.
  switch (data_->kind) {
    case FeatureData::Plane:
      *specific = static_cast<IDispatch*>(pc::make<RefPlaneView>(*data_->plane).detach());
      return S_OK;
    case FeatureData::Axis:
      *specific = static_cast<IDispatch*>(pc::make<RefAxisView>(data_->axisEnds).detach());
      return S_OK;
    case FeatureData::Folder:
      if (data_->typeName == "SolidBodyFolder") {
        *specific = static_cast<IDispatch*>(pc::make<BodyFolderView>(part_).detach());
        return S_OK;
      }
      [[fallthrough]];
    default:
      *specific = static_cast<IFeature*>(this);
      AddRef();
      return S_OK;
  }
}

HRESULT FeatureView::GetNextFeature(IFeature** next) {
  if (!next) return E_POINTER;
  return runMember(part_.lock(), {}, outs(next), [&](PartModel& part) -> HRESULT {
    // Features are kept in tree order. The next feature is the one after the first slot holding
    // this feature's data, found by a linear scan.
    auto& list = part.features;
    for (size_t i = 0; i + 1 < list.size(); ++i)
      if (list[i] == data_) return handOut(part.featureObject(list[i + 1]), next);
    // For the last feature, or for one no longer in the list, nothing is handed out from here and
    // the call still succeeds.
    return S_OK;
  });
}

HRESULT FeatureView::Select2(VARIANT_BOOL append, int32_t mark, VARIANT_BOOL* done) {
  // The selection type follows the feature kind. Planes, axes and sketch features each have their
  // own type, and every other kind is selected as a body feature.
  const int32_t type = data_->kind == FeatureData::Plane          ? kSelDatumPlanes
                       : data_->kind == FeatureData::Axis         ? kSelDatumAxes
                       : data_->kind == FeatureData::SketchFeature ? kSelSketches
                                                                  : kSelBodyFeatures;
  const MemberCall call = loggedQuiet(
      "Feature.Select2", data_->name + ", " + (append ? "append" : "new") + ", mark " + std::to_string(mark));
  return runMember(part_.lock(), call, outs(done), [&](PartModel& part) -> HRESULT {
    // done is only ever set to true here, and only when the part accepts the selection. A refused
    // selection still returns S_OK.
    if (part.select(static_cast<IFeature*>(this), type, append != 0, mark, data_->name) && done)
      *done = pc::VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT FeatureView::SetMaterialPropertyValues(VARIANT values, int32_t option, VARIANT) {
  return runMember(part_.lock(), logged("Feature.SetMaterialPropertyValues", data_->name + ", " + std::to_string(option)),
                   outs(), [&](PartModel&) -> HRESULT {
                     // The values are checked before anything is stored, so a variant that cannot
                     // be read leaves the previous material unchanged.
                     auto read = readDoubles(values);
                     if (!read) return E_INVALIDARG;
                     // The new list replaces the stored one as a whole. option and the third
                     // argument play no part in it.
                     data_->material = *read;
                     return S_OK;
                   });
}

HRESULT FeatureView::GetMaterialPropertyValues(int32_t, VARIANT, VARIANT* values) {
  if (!values) return E_POINTER;
  pc::variantClear(values);
  // With no stored material the variant stays cleared, so the caller sees an empty value rather
  // than an empty array.
  if (!data_->material.empty()) putDoubles(values, data_->material);
  return S_OK;
}

HRESULT FeatureView::IsHidden(VARIANT_BOOL* hidden) {
  if (!hidden) return E_POINTER;
  *hidden = data_->hidden ? pc::VARIANT_TRUE : pc::VARIANT_FALSE;
  return S_OK;
}

HRESULT FeatureView::IsSuppressed(VARIANT_BOOL* suppressed) {
  if (!suppressed) return E_POINTER;
  *suppressed = data_->suppressed ? pc::VARIANT_TRUE : pc::VARIANT_FALSE;
  return S_OK;
}

HRESULT FeatureView::SetSuppressed(VARIANT_BOOL suppressed, VARIANT_BOOL* done) {
  const MemberCall call = loggedQuiet("Feature.SetSuppressed", data_->name + ", " + (suppressed ? "true" : "false"));
  return runMember(part_.lock(), call, outs(done), [&](PartModel&) -> HRESULT {
    // Only a feature without bodies of its own (sketches, reference geometry)
    // can be suppressed here: the bodies are not rebuilt from the tree.
    if (data_->kind == FeatureData::Solid) return S_OK;
    // Solid features return before this point, so for them neither the flag nor done changes, yet
    // the call still succeeds.
    data_->suppressed = suppressed != 0;
    if (done) *done = pc::VARIANT_TRUE;
    return S_OK;
  });
}

// ---- sketch entities ----

HRESULT SketchEntityView::Select2(VARIANT_BOOL append, int32_t mark, VARIANT_BOOL* done) {
  // Points and segments are selected under different selection types and logged under different
  // labels.
  const bool point = entity_->kind == SketchEntity::Point;
  const MemberCall call =
      loggedQuiet("SketchEntity.Select2", std::string(point ? "point" : "segment") + ", mark " + std::to_string(mark));
  return runMember(part_.lock(), call, outs(done), [&](PartModel& part) -> HRESULT {
    if (part.select(static_cast<IEntity*>(this), point ? kSelSketchPoints : kSelSketchSegments, append != 0, mark,
                    point ? "sketch point" : "sketch segment") &&
        done)
      *done = pc::VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT SketchEntityView::Select4(VARIANT_BOOL append, ISelectData* data, VARIANT_BOOL* done) {
  // The selection-data object only supplies the mark; with no object the mark is 0.
  return Select2(append, markOf(data), done);
}

// ---- topology ----

HRESULT TopologyView::selectThis(IDispatch* self, int32_t type, VARIANT_BOOL append, int32_t mark,
                                 VARIANT_BOOL* done, const char* what) {
  // what names the kind of entity, such as "Face". It is reused in the selection description,
  // which becomes, for example, "Face of Body1".
  const MemberCall call = loggedQuiet(std::string(what) + ".Select",
                                     std::string(append ? "append" : "new") + ", mark " + std::to_string(mark));
  return runMember(part(), call, outs(done), [&](PartModel& p) -> HRESULT {
    // A view of a body that a later feature replaced selects nothing.
    bool current = false;
    // The test compares shared pointers. A body counts as current only if this very object is
    // still in the part's list, not merely a body with the same name.
    for (const auto& b : p.bodies) current = current || b == body_;
    // A view of a stale body returns S_OK without setting done.
    if (!current) return S_OK;
    if (p.select(self, type, append != 0, mark, std::string(what) + " of " + body_->name) && done)
      *done = pc::VARIANT_TRUE;
    return S_OK;
  });
}

namespace {

template <class F>
HRESULT listOf(const std::shared_ptr<PartModel>& part, const std::shared_ptr<Body>& body,
               const TopTools_IndexedMapOfShape& map, const TopTools_ListOfShape* only, F make, VARIANT* out) {
  // out is checked before part, so a null target reports E_POINTER even when the part is gone.
  if (!out) return E_POINTER;
  if (!part) return E_FAIL;
  std::vector<ComPtr<IDispatch>> objects;
  if (only) {
    TopTools_IndexedMapOfShape seen;
    for (const auto& s : *only)
      if (seen.Add(s) == seen.Extent()) objects.push_back(make(part, body, map.FindIndex(s)));
  } else {
    // Without a filter list, every shape of the map is listed by its one-based index, in map
    // order.
    for (int i = 1; i <= map.Extent(); ++i) objects.push_back(make(part, body, i));
  }
  // An empty result clears the variant instead of storing an empty array.
  if (objects.empty()) {
    pc::variantClear(out);
    return S_OK;
  }
  putObjects(out, objects);
  return S_OK;
}

ComPtr<IDispatch> makeFace(const std::shared_ptr<PartModel>& p, const std::shared_ptr<Body>& b, int i) {
  return p->faceObject(b, i);
}
ComPtr<IDispatch> makeEdge(const std::shared_ptr<PartModel>& p, const std::shared_ptr<Body>& b, int i) {
  return p->edgeObject(b, i);
}
ComPtr<IDispatch> makeVertex(const std::shared_ptr<PartModel>& p, const std::shared_ptr<Body>& b, int i) {
  return p->vertexObject(b, i);
}

size_t distinctCount(const TopTools_ListOfShape& list) {
  TopTools_IndexedMapOfShape seen;
  // Adding a shape that is already in the indexed map does not grow it, so Extent counts distinct
  // shapes: the list A, B, A gives 2.
  for (const auto& s : list) seen.Add(s);
  return static_cast<size_t>(seen.Extent());
}

// The shapes that one of the body's adjacency maps gives a shape: how many,
// each once, and their list (of the body's shapes `all`, made by `make`).
int32_t adjacentCount(const TopTools_IndexedDataMapOfShapeListOfShape& adjacency, const TopoDS_Shape& shape) {
  // A shape with no entry in the adjacency map counts as having no neighbours.
  return adjacency.Contains(shape) ? static_cast<int32_t>(distinctCount(adjacency.FindFromKey(shape))) : 0;
}

template <class F>
HRESULT adjacentList(const std::shared_ptr<PartModel>& part, const std::shared_ptr<Body>& body,
                     const TopTools_IndexedMapOfShape& all,
                     const TopTools_IndexedDataMapOfShapeListOfShape& adjacency, const TopoDS_Shape& shape, F make,
                     VARIANT* out) {
  // A shape missing from the adjacency map yields a cleared variant and success, unless the target
  // pointer is null.
  if (!adjacency.Contains(shape)) {
    if (out) pc::variantClear(out);
    return out ? S_OK : E_POINTER;
  }
  return listOf(part, body, all, &adjacency.FindFromKey(shape), make, out);
}

}  // namespace

HRESULT BodyView::GetName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = pc::allocString(pb::utf8ToWide(body_->name));
  return S_OK;
}

HRESULT BodyView::GetFeatureCount(int32_t* count) {
  if (!count) return E_POINTER;
  int32_t n = 0;
  // Features are held weakly, so features that no longer exist are skipped rather than counted.
  for (const auto& f : body_->features) n += f.lock() ? 1 : 0;
  *count = n;
  return S_OK;
}

HRESULT BodyView::GetFeatures(VARIANT* features) {
  if (!features) return E_POINTER;
  return runMember(part(), {}, outs(features), [&](PartModel& p) -> HRESULT {
    std::vector<ComPtr<IDispatch>> objects;
    for (const auto& f : body_->features)
      if (auto data = f.lock()) objects.push_back(p.featureObject(data));
    // As for the body folder, nothing is written when no live feature remains.
    if (!objects.empty()) putObjects(features, objects);
    return S_OK;
  });
}

HRESULT BodyView::GetFaceCount(int32_t* count) {
  return runMember(outs(count), [&]() -> HRESULT {
    if (!count) return E_POINTER;
    *count = body_->faces().Extent();
    return S_OK;
  });
}
HRESULT BodyView::GetFaces(VARIANT* faces) {
  // Faces are listed by their index in the body's face map, the same index faceObject receives
  // elsewhere in this file.
  return runMember(outs(faces), [&]() -> HRESULT { return listOf(part(), body_, body_->faces(), nullptr, makeFace, faces); });
}
// The body's edges as the program lists them: its kernel closes periodic
// faces without seams, so a seam edge, where a face meets itself, is none.
static TopTools_ListOfShape edgesWithoutSeams(Body& body) {
  // The edge-to-face map is filled before it is read, because seam detection needs each edge's
  // faces.
  body.ensureAdjacency();
  TopTools_ListOfShape list;
  for (int i = 1; i <= body.edges.Extent(); ++i) {
    const TopoDS_Edge edge = TopoDS::Edge(body.edges(i));
    bool seam = false;
    if (const TopTools_ListOfShape* faces = body.edgeFaces.Seek(edge))
      for (const auto& face : *faces) seam = seam || BRep_Tool::IsClosed(edge, TopoDS::Face(face));
    if (!seam) list.Append(edge);
  }
  return list;
}

HRESULT BodyView::GetEdgeCount(int32_t* count) {
  return runMember(outs(count), [&]() -> HRESULT {
    if (!count) return E_POINTER;
    *count = edgesWithoutSeams(*body_).Extent();
    return S_OK;
  });
}
HRESULT BodyView::GetEdges(VARIANT* edges) {
  return runMember(outs(edges), [&]() -> HRESULT {
    const TopTools_ListOfShape list = edgesWithoutSeams(*body_);
    // The filtered list chooses which edges appear, while body_->edges supplies their indices.
    // Each edge therefore keeps the index it has in the body's full edge map.
    return listOf(part(), body_, body_->edges, &list, makeEdge, edges);
  });
}
HRESULT BodyView::GetVertexCount(int32_t* count) {
  return runMember(outs(count), [&]() -> HRESULT {
    if (!count) return E_POINTER;
    *count = body_->vertices().Extent();
    return S_OK;
  });
}
HRESULT BodyView::GetVertices(VARIANT* vertices) {
  return runMember(outs(vertices), [&]() -> HRESULT {
    return listOf(part(), body_, body_->vertices(), nullptr, makeVertex, vertices);
  });
}
HRESULT BodyView::Select2(VARIANT_BOOL append, ISelectData* data, VARIANT_BOOL* done) {
  // All three body selection overloads go through selectThis. They differ only in where the mark
  // comes from.
  return selectThis(static_cast<IBody2*>(this), kSelSolidBodies, append, markOf(data), done, "Body");
}
HRESULT BodyView::Select2(VARIANT_BOOL append, int32_t mark, VARIANT_BOOL* done) {
  return selectThis(static_cast<IBody2*>(this), kSelSolidBodies, append, mark, done, "Body");
}
HRESULT BodyView::Select4(VARIANT_BOOL append, ISelectData* data, VARIANT_BOOL* done) {
  return selectThis(static_cast<IBody2*>(this), kSelSolidBodies, append, markOf(data), done, "Body");
}

HRESULT BodyView::GetMaterialPropertyValues(int32_t, VARIANT, VARIANT* values) {
  if (!values) return E_POINTER;
  pc::variantClear(values);
  // As for features, no stored material leaves the variant cleared.
  if (!body_->material.empty()) putDoubles(values, body_->material);
  return S_OK;
}

HRESULT BodyView::SetMaterialPropertyValues(VARIANT values, int32_t option, VARIANT) {
  return runMember(part(), logged("Body.SetMaterialPropertyValues", body_->name + ", " + std::to_string(option)),
                   outs(), [&](PartModel&) -> HRESULT {
                     auto read = readDoubles(values);
                     if (!read) return E_INVALIDARG;
                     // Material set on a body is kept on the body alone; the features' own
                     // material lists are not touched.
                     body_->material = *read;
                     return S_OK;
                   });
}

HRESULT BodyView::GetVolume(double* volume) {
  return runMember(outs(volume), [&]() -> HRESULT {
    if (!volume) return E_POINTER;
    *volume = body_->volume();
    return S_OK;
  });
}

// ---- faces ----

HRESULT FaceView::GetSurface(ISurface** surface) {
  return runMember(outs(surface), [&]() -> HRESULT {
    if (!surface) return E_POINTER;
    *surface = nullptr;
    Handle(Geom_Surface) geometry = BRep_Tool::Surface(TopoDS::Face(shape_));
    // A face without an underlying surface hands out no surface and still succeeds.
    if (geometry.IsNull()) return S_OK;
    *surface = pc::make<SurfaceView>(geometry).detach();
    return S_OK;
  });
}

HRESULT FaceView::GetBody(IBody2** body) {
  auto p = part();
  if (!p) return E_FAIL;
  // The body object is looked up on the part from the body this face belongs to. If the part is
  // gone, the call fails with E_FAIL.
  return handOut(p->bodyObject(body_), body);
}

HRESULT FaceView::GetEdgeCount(int32_t* count) {
  return runMember(outs(count), [&]() -> HRESULT {
    if (!count) return E_POINTER;
    TopTools_IndexedMapOfShape edges;
    // MapShapes counts each distinct edge once, seam edges included.
    TopExp::MapShapes(shape_, TopAbs_EDGE, edges);
    *count = edges.Extent();
    return S_OK;
  });
}

HRESULT FaceView::GetEdges(VARIANT* edges) {
  return runMember(outs(edges), [&]() -> HRESULT {
    TopTools_ListOfShape list;
    for (TopExp_Explorer e(shape_, TopAbs_EDGE); e.More(); e.Next())
      if (!BRep_Tool::IsClosed(TopoDS::Edge(e.Current()), TopoDS::Face(shape_))) list.Append(e.Current());
    return listOf(part(), body_, body_->edges, &list, makeEdge, edges);
  });
}

HRESULT FaceView::GetClosestPointOn(double x, double y, double z, VARIANT* point) {
  return runMember(outs(point), [&]() -> HRESULT {
    if (!point) return E_POINTER;
    pc::variantClear(point);
    // The query point is wrapped in a vertex, so a shape-to-shape distance can find the nearest
    // point on the face.
    BRepExtrema_DistShapeShape distance(shape_, BRepBuilderAPI_MakeVertex(gp_Pnt(x, y, z)).Vertex());
    // If the distance cannot be computed, the variant stays cleared. When several points are
    // equally near, only the first solution is reported.
    if (!distance.IsDone() || distance.NbSolution() < 1) return S_OK;
    putXyz(point, distance.PointOnShape1(1).XYZ());
    return S_OK;
  });
}

HRESULT FaceView::GetNormal(VARIANT* normal) {
  return runMember(outs(normal), [&]() -> HRESULT {
    if (!normal) return E_POINTER;
    const TopoDS_Face& face = TopoDS::Face(shape_);
    BRepAdaptor_Surface surface(face);
    // The normal is taken at the middle of the face's parameter ranges. For example, a plane face
    // with u from 0 to 10 and v from 0 to 4 is sampled at (5, 2).
    const double u = (surface.FirstUParameter() + surface.LastUParameter()) / 2;
    const double v = (surface.FirstVParameter() + surface.LastVParameter()) / 2;
    BRepLProp_SLProps props(surface, u, v, 1, 1e-9);
    if (!props.IsNormalDefined()) {
      pc::variantClear(normal);
      return S_OK;
    }
    gp_Dir n = props.Normal();
    // The surface normal does not account for the face's orientation, so the normal of a reversed
    // face is flipped to point the way the face does.
    if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
    putXyz(normal, n.XYZ());
    return S_OK;
  });
}

HRESULT FaceView::GetArea(double* area) {
  return runMember(outs(area), [&]() -> HRESULT {
    if (!area) return E_POINTER;
    GProp_GProps props;
    // For surface properties, the mass is the face's area.
    BRepGProp::SurfaceProperties(shape_, props);
    *area = props.Mass();
    return S_OK;
  });
}

HRESULT FaceView::Select2(VARIANT_BOOL append, int32_t mark, VARIANT_BOOL* done) {
  return selectThis(static_cast<IFace2*>(this), kSelFaces, append, mark, done, "Face");
}
HRESULT FaceView::Select4(VARIANT_BOOL append, ISelectData* data, VARIANT_BOOL* done) {
  return selectThis(static_cast<IFace2*>(this), kSelFaces, append, markOf(data), done, "Face");
}

// ---- edges ----

Handle(Geom_Curve) edgeCurve(const TopoDS_Edge& edge, double& first, double& last) {
  Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
  // Trimmed wrappers are peeled off so that the type checks see the basis curve. The edge's own
  // first and last parameters still carry the trimming.
  while (!curve.IsNull() && curve->IsKind(STANDARD_TYPE(Geom_TrimmedCurve)))
    curve = Handle(Geom_TrimmedCurve)::DownCast(curve)->BasisCurve();
  // A B-spline edge along a circle is that circle, as the program keeps it.
  if (!curve.IsNull() && !curve->IsKind(STANDARD_TYPE(Geom_Circle)))
    if (const auto circle = circleOf(edge)) {
      // The end points are evaluated on the original curve with its own parameters, then located
      // on the circle to give the circle's parameters.
      const gp_Pnt a = curve->Value(first), b = curve->Value(last);
      Handle(Geom_Circle) exact = new Geom_Circle(*circle);
      first = ElCLib::Parameter(*circle, a);
      last = ElCLib::Parameter(*circle, b);
      // The range must run forward, so a wrapped or zero-length range gains a full turn. End
      // points at 5.5 and 0.5 become 5.5 to about 6.78, and a closed edge whose ends coincide gets
      // a range of exactly 2π.
      if (last <= first + Precision::PConfusion()) last += 2 * M_PI;
      return exact;
    }
  return curve;
}

int32_t curveKind(const Handle(Geom_Curve)& curve) {
  // A null curve has kind 0.
  if (curve.IsNull()) return 0;
  if (curve->IsKind(STANDARD_TYPE(Geom_Line))) return kCurveLine;
  if (curve->IsKind(STANDARD_TYPE(Geom_Circle))) return kCurveCircle;
  if (curve->IsKind(STANDARD_TYPE(Geom_Ellipse))) return kCurveEllipse;
  // Bezier curves are reported as B-splines. Anything not matched above, such as an offset curve,
  // falls back to kCurveSpline.
  if (curve->IsKind(STANDARD_TYPE(Geom_BSplineCurve)) || curve->IsKind(STANDARD_TYPE(Geom_BezierCurve)))
    return kCurveBSpline;
  return kCurveSpline;
}

HRESULT EdgeView::GetCurve(ICurve** curve) {
  return runMember(outs(curve), [&]() -> HRESULT {
    if (!curve) return E_POINTER;
    *curve = nullptr;
    double first = 0, last = 0;
    // edgeCurve may replace the curve with an exact circle and rewrite first and last, so the view
    // is made with those returned values.
    Handle(Geom_Curve) geometry = edgeCurve(TopoDS::Edge(shape_), first, last);
    if (geometry.IsNull()) return S_OK;
    *curve = pc::make<CurveView>(geometry, first, last).detach();
    return S_OK;
  });
}

HRESULT EdgeView::GetCurveParams2(VARIANT* params) {
  return runMember(outs(params), [&]() -> HRESULT {
    if (!params) return E_POINTER;
    double first = 0, last = 0;
    Handle(Geom_Curve) geometry = edgeCurve(TopoDS::Edge(shape_), first, last);
    if (geometry.IsNull()) {
      pc::variantClear(params);
      return S_OK;
    }
    const gp_Pnt a = geometry->Value(first), b = geometry->Value(last);
    // Eleven doubles: the start point, the end point, the start and end parameters, then three
    // zeros.
    putDoubles(params, {a.X(), a.Y(), a.Z(), b.X(), b.Y(), b.Z(), first, last, 0, 0, 0});
    return S_OK;
  });
}

HRESULT EdgeView::GetTwoAdjacentFaces2(IFace2** first, IFace2** second) {
  if (!first || !second) return E_POINTER;
  return runMember(part(), {}, outs(first, second), [&](PartModel& p) -> HRESULT {
    body_->ensureAdjacency();
    if (!body_->edgeFaces.Contains(shape_)) return S_OK;
    TopTools_IndexedMapOfShape faces;
    // Faces are collected in an indexed map, so a face reached twice, as through a seam, counts
    // once.
    for (const auto& f : body_->edgeFaces.FindFromKey(shape_)) faces.Add(f);
    // At most the first two distinct faces are handed out. An edge with a single face leaves
    // second without a face from here.
    if (faces.Extent() >= 1) handOut(p.faceObject(body_, body_->faces().FindIndex(faces(1))), first);
    if (faces.Extent() >= 2) handOut(p.faceObject(body_, body_->faces().FindIndex(faces(2))), second);
    return S_OK;
  });
}

HRESULT EdgeView::vertexAt(bool start, IVertex** vertex) {
  if (!vertex) return E_POINTER;
  return runMember(part(), {}, outs(vertex), [&](PartModel& p) -> HRESULT {
    // The vertex at the start or end of the curve's parameter range.
    TopoDS_Vertex a, b;
    // With cumulative orientation, the vertices come out in the edge's oriented order. Swapping
    // them back for a reversed edge restores the order of the curve's parameters, which the curve
    // and parameter results use.
    TopExp::Vertices(TopoDS::Edge(shape_), a, b, true);
    if (shape_.Orientation() == TopAbs_REVERSED) std::swap(a, b);
    const TopoDS_Vertex& v = start ? a : b;
    if (v.IsNull()) return S_OK;
    const int index = body_->vertices().FindIndex(v);
    // Index 0 means the vertex is not in the body's vertex map, so nothing is handed out.
    if (index == 0) return S_OK;
    return handOut(p.vertexObject(body_, index), vertex);
  });
}

HRESULT EdgeView::GetStartVertex(IVertex** vertex) { return vertexAt(true, vertex); }
HRESULT EdgeView::GetEndVertex(IVertex** vertex) { return vertexAt(false, vertex); }

HRESULT EdgeView::GetBody(IBody2** body) {
  auto p = part();
  if (!p) return E_FAIL;
  return handOut(p->bodyObject(body_), body);
}

HRESULT EdgeView::Select2(VARIANT_BOOL append, int32_t mark, VARIANT_BOOL* done) {
  return selectThis(static_cast<IEdge*>(this), kSelEdges, append, mark, done, "Edge");
}
HRESULT EdgeView::Select4(VARIANT_BOOL append, ISelectData* data, VARIANT_BOOL* done) {
  return selectThis(static_cast<IEdge*>(this), kSelEdges, append, markOf(data), done, "Edge");
}

// ---- vertices ----

HRESULT VertexView::GetPoint(VARIANT* point) {
  return runMember(outs(point), [&]() -> HRESULT {
    if (!point) return E_POINTER;
    // BRep_Tool::Pnt gives the vertex point with the vertex's location applied.
    putXyz(point, BRep_Tool::Pnt(TopoDS::Vertex(shape_)).XYZ());
    return S_OK;
  });
}

HRESULT VertexView::GetAdjacentFaceCount(int32_t* count) {
  return runMember(outs(count), [&]() -> HRESULT {
    if (!count) return E_POINTER;
    body_->ensureAdjacency();
    *count = adjacentCount(body_->vertexFaces, shape_);
    return S_OK;
  });
}

HRESULT VertexView::GetAdjacentFaces(VARIANT* faces) {
  return runMember(outs(faces), [&]() -> HRESULT {
    body_->ensureAdjacency();
    // Faces are listed by their index in the body's face map.
    return adjacentList(part(), body_, body_->faces(), body_->vertexFaces, shape_, makeFace, faces);
  });
}

HRESULT VertexView::GetEdgeCount(int32_t* count) {
  return runMember(outs(count), [&]() -> HRESULT {
    if (!count) return E_POINTER;
    body_->ensureAdjacency();
    *count = adjacentCount(body_->vertexEdges, shape_);
    return S_OK;
  });
}

HRESULT VertexView::GetEdges(VARIANT* edges) {
  return runMember(outs(edges), [&]() -> HRESULT {
    body_->ensureAdjacency();
    // The edges come from the vertex-to-edge adjacency without the seam filter the body's edge
    // list applies.
    return adjacentList(part(), body_, body_->edges, body_->vertexEdges, shape_, makeEdge, edges);
  });
}

HRESULT VertexView::Select2(VARIANT_BOOL append, int32_t mark, VARIANT_BOOL* done) {
  return selectThis(static_cast<IVertex*>(this), kSelVertices, append, mark, done, "Vertex");
}
HRESULT VertexView::Select4(VARIANT_BOOL append, ISelectData* data, VARIANT_BOOL* done) {
  return selectThis(static_cast<IVertex*>(this), kSelVertices, append, markOf(data), done, "Vertex");
}

// ---- curves ----

HRESULT CurveView::Identity(int32_t* kind) {
  return runMember(outs(kind), [&]() -> HRESULT {
    if (!kind) return E_POINTER;
    *kind = curveKind(curve_);
    return S_OK;
  });
}

HRESULT CurveView::IsBcurve(VARIANT_BOOL* bcurve) {
  return runMember(outs(bcurve), [&]() -> HRESULT {
    if (!bcurve) return E_POINTER;
    const int32_t kind = curveKind(curve_);
    *bcurve = kind == kCurveBSpline || kind == kCurveSpline ? pc::VARIANT_TRUE : pc::VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CurveView::GetCircleParams(VARIANT* params) {
  return runMember(outs(params), [&]() -> HRESULT {
    if (!params) return E_POINTER;
    pc::variantClear(params);
    auto circle = Handle(Geom_Circle)::DownCast(curve_);
    if (circle.IsNull()) return S_OK;
    const gp_Pnt c = circle->Location();
    const gp_Dir a = circle->Axis().Direction();
    // Seven doubles: the centre, the axis direction, then the radius.
    putDoubles(params, {c.X(), c.Y(), c.Z(), a.X(), a.Y(), a.Z(), circle->Radius()});
    return S_OK;
  });
}

HRESULT CurveView::GetEllipseParams(VARIANT* params) {
  return runMember(outs(params), [&]() -> HRESULT {
    if (!params) return E_POINTER;
    pc::variantClear(params);
    auto ellipse = Handle(Geom_Ellipse)::DownCast(curve_);
    if (ellipse.IsNull()) return S_OK;
    const gp_Pnt c = ellipse->Location();
    const gp_Dir x = ellipse->XAxis().Direction(), y = ellipse->YAxis().Direction();
    // Eleven doubles: the centre, the major radius and major axis direction, then the minor radius
    // and minor axis direction.
    putDoubles(params, {c.X(), c.Y(), c.Z(), ellipse->MajorRadius(), x.X(), x.Y(), x.Z(), ellipse->MinorRadius(), y.X(),
                        y.Y(), y.Z()});
    return S_OK;
  });
}

HRESULT CurveView::GetLineParams(VARIANT* params) {
  return runMember(outs(params), [&]() -> HRESULT {
    if (!params) return E_POINTER;
    pc::variantClear(params);
    auto line = Handle(Geom_Line)::DownCast(curve_);
    if (line.IsNull()) return S_OK;
    const gp_Pnt p = line->Position().Location();
    const gp_Dir d = line->Position().Direction();
    // Six doubles: a point on the line, then its direction.
    putDoubles(params, {p.X(), p.Y(), p.Z(), d.X(), d.Y(), d.Z()});
    return S_OK;
  });
}

HRESULT CurveView::GetBCurveParams(VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, VARIANT* params) {
  return runMember(outs(params), [&]() -> HRESULT {
    if (!params) return E_POINTER;
    pc::variantClear(params);
    const int32_t kind = curveKind(curve_);
    // Only the spline kinds are packed here; lines, circles and ellipses leave the variant
    // cleared.
    if (kind != kCurveBSpline && kind != kCurveSpline) return S_OK;
    Handle(Geom_BSplineCurve) spline = Handle(Geom_BSplineCurve)::DownCast(curve_);
    if (spline.IsNull()) {
      // A curve that is not yet a B-spline is first trimmed to the view's parameter range, because
      // the conversion needs a bounded curve.
      Handle(Geom_Curve) piece = new Geom_TrimmedCurve(curve_, first_, last_);
      spline = GeomConvert::CurveToBSplineCurve(piece);
    }
    if (spline.IsNull()) return S_OK;
    const bool periodic = spline->IsPeriodic();
    const bool rational = spline->IsRational();
    const int32_t count = spline->NbPoles();
    // The order is the degree plus one, so a cubic has order 4.
    const int32_t order = spline->Degree() + 1;
    int32_t header[4] = {rational ? 4 : 3, order, count, periodic ? 1 : 0};
    double packed[2];
    // The four 32-bit header values are copied bit for bit into the first two doubles. The first
    // double holds the dimension (4 when rational, 3 otherwise) and the order; the second holds
    // the pole count and the periodic flag.
    std::memcpy(packed, header, sizeof header);
    std::vector<double> out{packed[0], packed[1]};
    // Flat knots: count + order of them, or count + 1 for a periodic curve
    // (its knots over one period).
    const TColStd_Array1OfReal& flat = spline->KnotSequence();
    // For example, a non-periodic cubic with 4 poles has 8 knots, so with 3 doubles per pole the
    // result holds 2 + 8 + 12 = 22 doubles.
    const int32_t knotCount = periodic ? count + 1 : count + order;
    if (periodic) {
      // Periodic knots are expanded from the distinct knots and their multiplicities, stopping
      // once the required count is reached.
      for (int i = 1; i <= spline->NbKnots(); ++i)
        for (int m = 0; m < spline->Multiplicity(i) && static_cast<int32_t>(out.size()) < 2 + knotCount; ++m)
          out.push_back(spline->Knot(i));
    } else {
      for (int i = flat.Lower(); i <= flat.Upper() && static_cast<int32_t>(out.size()) < 2 + knotCount; ++i)
        out.push_back(flat(i));
    }
    while (static_cast<int32_t>(out.size()) < 2 + knotCount) out.push_back(out.back());
    for (int i = 1; i <= count; ++i) {
      const gp_Pnt p = spline->Pole(i);
      out.insert(out.end(), {p.X(), p.Y(), p.Z()});
      // A rational curve stores each pole as X, Y, Z followed by its weight.
      if (rational) out.push_back(spline->Weight(i));
    }
    putDoubles(params, out);
    return S_OK;
  });
}

// ---- surfaces ----

namespace {

Handle(Geom_Surface) basisOf(Handle(Geom_Surface) surface) {
  // Rectangular trimming is unwrapped, however deeply nested, so the type tests see the underlying
  // surface.
  while (!surface.IsNull() && surface->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface)))
    surface = Handle(Geom_RectangularTrimmedSurface)::DownCast(surface)->BasisSurface();
  return surface;
}

}  // namespace

HRESULT SurfaceView::Identity(int32_t* kind) {
  return runMember(outs(kind), [&]() -> HRESULT {
    if (!kind) return E_POINTER;
    // Bezier surfaces count as B-splines. Any kind not listed, such as an extrusion or a
    // revolution surface, is kSurfaceOther.
    Handle(Geom_Surface) s = basisOf(surface_);
    *kind = s->IsKind(STANDARD_TYPE(Geom_Plane))                ? kSurfacePlane
            : s->IsKind(STANDARD_TYPE(Geom_CylindricalSurface)) ? kSurfaceCylinder
            : s->IsKind(STANDARD_TYPE(Geom_ConicalSurface))     ? kSurfaceCone
            : s->IsKind(STANDARD_TYPE(Geom_SphericalSurface))   ? kSurfaceSphere
            : s->IsKind(STANDARD_TYPE(Geom_ToroidalSurface))    ? kSurfaceTorus
            : s->IsKind(STANDARD_TYPE(Geom_BSplineSurface)) || s->IsKind(STANDARD_TYPE(Geom_BezierSurface))
                ? kSurfaceBSpline
                : kSurfaceOther;
    return S_OK;
  });
}

HRESULT SurfaceView::IsPlane(VARIANT_BOOL* plane) {
  return runMember(outs(plane), [&]() -> HRESULT {
    if (!plane) return E_POINTER;
    *plane = basisOf(surface_)->IsKind(STANDARD_TYPE(Geom_Plane)) ? pc::VARIANT_TRUE : pc::VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT SurfaceView::IsCylinder(VARIANT_BOOL* cylinder) {
  return runMember(outs(cylinder), [&]() -> HRESULT {
    if (!cylinder) return E_POINTER;
    *cylinder =
        basisOf(surface_)->IsKind(STANDARD_TYPE(Geom_CylindricalSurface)) ? pc::VARIANT_TRUE : pc::VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT SurfaceView::GetParams(VARIANT* params) {
  return runMember(outs(params), [&]() -> HRESULT {
    if (!params) return E_POINTER;
    pc::variantClear(params);
    Handle(Geom_Surface) s = basisOf(surface_);
    // Every result starts with the axis origin and direction, six doubles.
    auto axisOf = [](const gp_Ax3& a) {
      const gp_Pnt o = a.Location();
      const gp_Dir d = a.Direction();
      return std::vector<double>{o.X(), o.Y(), o.Z(), d.X(), d.Y(), d.Z()};
    };
    if (auto plane = Handle(Geom_Plane)::DownCast(s); !plane.IsNull()) {
      putDoubles(params, axisOf(plane->Position()));
    } else if (auto cyl = Handle(Geom_CylindricalSurface)::DownCast(s); !cyl.IsNull()) {
      // A cylinder adds its radius, for 7 doubles.
      auto v = axisOf(cyl->Position());
      v.push_back(cyl->Radius());
      putDoubles(params, v);
    } else if (auto cone = Handle(Geom_ConicalSurface)::DownCast(s); !cone.IsNull()) {
      // A cone adds its reference radius and semi-angle, for 8 doubles.
      auto v = axisOf(cone->Position());
      v.push_back(cone->RefRadius());
      v.push_back(cone->SemiAngle());
      putDoubles(params, v);
    } else if (auto torus = Handle(Geom_ToroidalSurface)::DownCast(s); !torus.IsNull()) {
      // A torus adds its major and minor radius, for 8 doubles.
      auto v = axisOf(torus->Position());
      v.push_back(torus->MajorRadius());
      v.push_back(torus->MinorRadius());
      putDoubles(params, v);
    }
    // Any other surface, spheres included, leaves the variant cleared.
    return S_OK;
  });
}

// ---- math ----

namespace {

using Matrix = std::array<double, 16>;

// p' = scale * R p + t
gp_XYZ applyPoint(const Matrix& m, const gp_XYZ& p) {
  // Matrix layout: entries 0 to 8 hold the rotation row by row, 9 to 11 the translation, and 12
  // the scale. Entries 13 to 15 are never read.
  const double s = m[12];
  return gp_XYZ(s * (m[0] * p.X() + m[1] * p.Y() + m[2] * p.Z()) + m[9],
                s * (m[3] * p.X() + m[4] * p.Y() + m[5] * p.Z()) + m[10],
                s * (m[6] * p.X() + m[7] * p.Y() + m[8] * p.Z()) + m[11]);
}
// Directions get the rotation and scale but no translation.
gp_XYZ applyVector(const Matrix& m, const gp_XYZ& p) {
  const double s = m[12];
  return gp_XYZ(s * (m[0] * p.X() + m[1] * p.Y() + m[2] * p.Z()), s * (m[3] * p.X() + m[4] * p.Y() + m[5] * p.Z()),
                s * (m[6] * p.X() + m[7] * p.Y() + m[8] * p.Z()));
}

// Holds one transform in the 16-double layout. Inverse and Multiply build new transforms and leave
// this one unchanged.
class TransformView : public SimObject<IMathTransform> {
 public:
  explicit TransformView(const Matrix& m) : m_(m) {}
  const Matrix& matrix() const { return m_; }
  HRESULT GetArrayData(VARIANT* data) override {
    if (!data) return E_POINTER;
    // All 16 entries are written in storage order, the same layout CreateTransform accepts.
    putDoubles(data, std::vector<double>(m_.begin(), m_.end()));
    return S_OK;
  }
  HRESULT Inverse(IDispatch** inverse) override {
    if (!inverse) return E_POINTER;
    *inverse = nullptr;
    // A scale this close to zero cannot be undone, so the call fails.
    if (std::abs(m_[12]) < 1e-15) return E_FAIL;
    // Rotations are orthonormal: the inverse is the transpose, scaled back.
    Matrix r{};
    const double s = 1.0 / m_[12];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i * 3 + j] = m_[j * 3 + i];
    r[12] = s;
    // Example: scale 2, identity rotation and translation (4, 0, 0) invert to scale 0.5 and
    // translation (-2, 0, 0). The point x = 1 maps to 6 and back to 1.
    const gp_XYZ t = applyVector(r, gp_XYZ(m_[9], m_[10], m_[11]));
    r[9] = -t.X();
    r[10] = -t.Y();
    r[11] = -t.Z();
    *inverse = static_cast<IDispatch*>(pc::make<TransformView>(r).detach());
    return S_OK;
  }
  HRESULT Multiply(IMathTransform* then, IDispatch** product) override {
    if (!product) return E_POINTER;
    *product = nullptr;
    auto* other = dynamic_cast<TransformView*>(then);
    // Only transforms made by this file can be combined; any other implementation is rejected with
    // E_INVALIDARG.
    if (!other) return E_INVALIDARG;
    const Matrix& b = other->m_;
    // (b after a): p -> sb Rb (sa Ra p + ta) + tb
    Matrix r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double sum = 0;
        // The rotation product Rb times Ra applies this transform first and the other second.
        for (int k = 0; k < 3; ++k) sum += b[i * 3 + k] * m_[k * 3 + j];
        r[i * 3 + j] = sum;
      }
    r[12] = m_[12] * b[12];
    // The combined translation is this transform's translation carried through the other one: sb
    // Rb ta + tb.
    const gp_XYZ t = applyPoint(b, gp_XYZ(m_[9], m_[10], m_[11]));
    r[9] = t.X();
    r[10] = t.Y();
    r[11] = t.Z();
    *product = static_cast<IDispatch*>(pc::make<TransformView>(r).detach());
    return S_OK;
  }

 private:
  Matrix m_;
};

// A point that can be read out or mapped through a transform, yielding a new point each time.
class PointView : public SimObject<IMathPoint> {
 public:
  explicit PointView(gp_XYZ p) : p_(p) {}
  HRESULT GetArrayData(VARIANT* data) override {
    if (!data) return E_POINTER;
    putXyz(data, p_);
    return S_OK;
  }
  HRESULT MultiplyTransform(IMathTransform* transform, IDispatch** point) override {
    if (!point) return E_POINTER;
    *point = nullptr;
    auto* t = dynamic_cast<TransformView*>(transform);
    if (!t) return E_INVALIDARG;
    *point = static_cast<IDispatch*>(pc::make<PointView>(applyPoint(t->matrix(), p_)).detach());
    return S_OK;
  }

 private:
  gp_XYZ p_;
};

// A direction or offset that transforms without translation and reports its length.
class VectorView : public SimObject<IMathVector> {
 public:
  explicit VectorView(gp_XYZ v) : v_(v) {}
  HRESULT GetArrayData(VARIANT* data) override {
    if (!data) return E_POINTER;
    putXyz(data, v_);
    return S_OK;
  }
  HRESULT MultiplyTransform(IMathTransform* transform, IDispatch** vector) override {
    if (!vector) return E_POINTER;
    *vector = nullptr;
    auto* t = dynamic_cast<TransformView*>(transform);
    if (!t) return E_INVALIDARG;
    *vector = static_cast<IDispatch*>(pc::make<VectorView>(applyVector(t->matrix(), v_)).detach());
    return S_OK;
  }
  HRESULT GetLength(double* length) override {
    if (!length) return E_POINTER;
    *length = v_.Modulus();
    return S_OK;
  }

 private:
  gp_XYZ v_;
};

// Creates math points, vectors and transforms from variant arrays. Each call first passes through
// the model's enter.
class MathUtilityView : public SimObject<IMathUtility> {
 public:
  explicit MathUtilityView(std::shared_ptr<Model::Impl> sim) : sim_(std::move(sim)) {}
  HRESULT CreatePoint(VARIANT data, IDispatch** point) override {
    if (!point) return E_POINTER;
    *point = nullptr;
    // A nonzero result from enter is returned as it is, before the data is read.
    if (HRESULT hr = sim_->enter("MathUtility.CreatePoint"); hr) return hr;
    auto values = readDoubles(data);
    // Anything other than exactly three numbers yields success with no point.
    if (!values || values->size() != 3) return S_OK;
    *point = static_cast<IDispatch*>(pc::make<PointView>(gp_XYZ((*values)[0], (*values)[1], (*values)[2])).detach());
    return S_OK;
  }
  HRESULT CreateVector(VARIANT data, IDispatch** vector) override {
    if (!vector) return E_POINTER;
    *vector = nullptr;
    if (HRESULT hr = sim_->enter("MathUtility.CreateVector"); hr) return hr;
    auto values = readDoubles(data);
    // Anything other than exactly three numbers yields success with no vector.
    if (!values || values->size() != 3) return S_OK;
    *vector =
        static_cast<IDispatch*>(pc::make<VectorView>(gp_XYZ((*values)[0], (*values)[1], (*values)[2])).detach());
    return S_OK;
  }
  HRESULT CreateTransform(VARIANT data, IDispatch** transform) override {
    if (!transform) return E_POINTER;
    *transform = nullptr;
    if (HRESULT hr = sim_->enter("MathUtility.CreateTransform"); hr) return hr;
    auto values = readDoubles(data);
    // A transform needs exactly 16 numbers; any other count yields success with no transform.
    if (!values || values->size() != 16) return S_OK;
    *transform = makeTransform(*values).detach();
    return S_OK;
  }

 private:
  std::shared_ptr<Model::Impl> sim_;
};

}  // namespace

ComPtr<IDispatch> makeTransform(const std::vector<double>& data) {
  Matrix m{};
  // Missing entries stay zero, so data with fewer than 13 values gives scale zero, which Inverse
  // refuses. Values past the sixteenth are ignored.
  for (size_t i = 0; i < m.size() && i < data.size(); ++i) m[i] = data[i];
  auto view = pc::make<TransformView>(m);
  return ComPtr<IDispatch>(static_cast<IDispatch*>(view.get()));
}

ComPtr<IDispatch> makeMathUtility(std::shared_ptr<Model::Impl> sim) {
  // The utility keeps the shared model pointer so each create call can enter the model.
  auto view = pc::make<MathUtilityView>(std::move(sim));
  return ComPtr<IDispatch>(static_cast<IDispatch*>(view.get()));
}

}  // namespace platform::cad::sldworks
