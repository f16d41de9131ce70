// The modelling of a part document: the part model on the geometry kernel,
// the document's modelling members, its extension, its sketch, feature and
// selection managers.
#include "platform/cad/sldworks/sldworks_part.h"
#include "platform/cad/sldworks/sldworks_operations.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

#include <BOPAlgo_Builder.hxx>
#include <BRepAlgoAPI_BooleanOperation.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepLib.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <BSplCLib.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GC_MakeArcOfEllipse.hxx>
#include <GC_MakeSegment.hxx>
#include <GProp_GProps.hxx>
#include <Geom2d_BezierCurve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Plane.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <STEPControl_Writer.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Circ.hxx>
#include <gp_Elips.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/cad/sldworks/sldworks_views.h"

namespace platform::cad::sldworks {

namespace pb = platform::base;
namespace pc = platform::com;
using json = nlohmann::json;
using pc::ComPtr;
using pc::E_FAIL;
using pc::E_INVALIDARG;
using pc::E_NOTIMPL;
using pc::E_POINTER;
using pc::S_OK;

namespace {

std::string u8(std::wstring_view text) { return pb::wideToUtf8(text); }

template <class T>
HRESULT handOutAs(IDispatch* object, T** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!object) return S_OK;
  HRESULT hr = object->QueryInterface(T::iid, reinterpret_cast<void**>(out));
  object->Release();
  return hr;
}

}  // namespace

// ---- frames ----

Frame Frame::ofPlane(const gp_Pnt& pointOnPlane, const gp_Dir& normal) {
  // Origin: the foot of the model origin on the plane.
  const gp_XYZ n = normal.XYZ();
  const gp_Pnt origin(n * pointOnPlane.XYZ().Dot(n));
  const gp_XYZ z(0, 0, 1);
  gp_XYZ xAxis(1, 0, 0);
  if (n.Dot(z) < -1 + 1e-12) {
    xAxis = gp_XYZ(1, 0, 0);  // a half turn about x: (1, -1, -1)
  } else if (n.Dot(z) < 1 - 1e-12) {
    // R = 2 a a^T - I with a the bisector of z and n; its x axis is R e_x.
    gp_XYZ a = n + z;
    a.Normalize();
    xAxis = a * (2 * a.X()) - gp_XYZ(1, 0, 0);
  }
  return Frame{gp_Ax3(origin, normal, gp_Dir(xAxis))};
}

gp_Pnt Frame::toModel(double x, double y, double z) const {
  return gp_Pnt(axes.Location().XYZ() + axes.XDirection().XYZ() * x + axes.YDirection().XYZ() * y +
                axes.Direction().XYZ() * z);
}

gp_Pnt Frame::toLocal(const gp_Pnt& model) const {
  const gp_XYZ d = model.XYZ() - axes.Location().XYZ();
  return gp_Pnt(d.Dot(axes.XDirection().XYZ()), d.Dot(axes.YDirection().XYZ()), d.Dot(axes.Direction().XYZ()));
}

std::vector<double> Frame::modelToLocal() const {
  const gp_XYZ x = axes.XDirection().XYZ(), y = axes.YDirection().XYZ(), z = axes.Direction().XYZ();
  const gp_XYZ o = axes.Location().XYZ();
  return {x.X(), x.Y(), x.Z(), y.X(), y.Y(), y.Z(), z.X(), z.Y(), z.Z(), -o.Dot(x), -o.Dot(y), -o.Dot(z), 1, 0, 0, 0};
}

// ---- sketches ----

std::vector<TopoDS_Edge> Sketch::edges() const {
  std::vector<TopoDS_Edge> out;
  for (const auto& e : entities)
    if (e->kind == SketchEntity::Segment) out.push_back(e->edge);
  return out;
}

std::vector<gp_Pnt> Sketch::points() const {
  std::vector<gp_Pnt> out;
  for (const auto& e : entities)
    if (e->kind == SketchEntity::Point) out.push_back(e->point);
  return out;
}

std::vector<TopoDS_Shape> Sketch::regions() const {
  // Joins the segments into closed wires; the largest wire that holds a
  // point of another makes that one a hole, the others are faces of their own.
  const std::vector<TopoDS_Edge> segments = edges();
  if (segments.empty()) return {};
  const gp_Pln plane(frame.axes);
  {
    // Segments drawn in order around one loop make one face at once.
    BRepBuilderAPI_MakeWire ordered;
    bool connected = true;
    for (const auto& e : segments) {
      ordered.Add(e);
      if (!ordered.IsDone()) {
        connected = false;
        break;
      }
    }
    if (connected && BRep_Tool::IsClosed(ordered.Wire())) {
      BRepBuilderAPI_MakeFace make(plane, ordered.Wire(), true);
      if (make.IsDone()) return {make.Face()};
    }
  }
  Handle(TopTools_HSequenceOfShape) edgesIn = new TopTools_HSequenceOfShape;
  for (const auto& e : segments) edgesIn->Append(e);
  Handle(TopTools_HSequenceOfShape) wires;
  ShapeAnalysis_FreeBounds::ConnectEdgesToWires(edgesIn, 1e-7, false, wires);
  struct Loop {
    TopoDS_Wire wire;
    TopoDS_Face face;
    double area = 0;
  };
  std::vector<Loop> loops;
  for (int i = 1; i <= wires->Length(); ++i) {
    TopoDS_Wire wire = TopoDS::Wire(wires->Value(i));
    if (!BRep_Tool::IsClosed(wire)) continue;
    BRepBuilderAPI_MakeFace make(plane, wire, true);
    if (!make.IsDone()) continue;
    // The face bounds a finite area: its outer wire runs the right way.
    TopoDS_Face face = make.Face();
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props);
    TopExp_Explorer oriented(face, TopAbs_WIRE);
    loops.push_back({TopoDS::Wire(oriented.Current()), face, std::abs(props.Mass())});
  }
  std::sort(loops.begin(), loops.end(), [](const Loop& a, const Loop& b) { return a.area > b.area; });
  struct Region {
    size_t outer;
    std::vector<size_t> holes;
  };
  std::vector<Region> regions;
  for (size_t i = 0; i < loops.size(); ++i) {
    // A point of this loop, tested against the bigger outer loops.
    TopExp_Explorer vertex(loops[i].wire, TopAbs_VERTEX);
    const gp_Pnt probe = BRep_Tool::Pnt(TopoDS::Vertex(vertex.Current()));
    bool hole = false;
    for (auto& region : regions) {
      BRepClass_FaceClassifier inside(loops[region.outer].face, probe, 1e-7);
      if (inside.State() == TopAbs_IN) {
        region.holes.push_back(i);
        hole = true;
        break;
      }
    }
    if (!hole) regions.push_back({i, {}});
  }
  std::vector<TopoDS_Shape> out;
  for (const auto& region : regions) {
    if (region.holes.empty()) {
      out.push_back(loops[region.outer].face);
      continue;
    }
    BRepBuilderAPI_MakeFace make(TopoDS::Face(loops[region.outer].face));
    for (size_t h : region.holes) {
      TopoDS_Wire inner = loops[h].wire;
      inner.Reverse();
      make.Add(inner);
    }
    if (make.IsDone()) out.push_back(make.Face());
  }
  return out;
}

// ---- bodies ----

void Body::index() {
  edges.Clear();
  TopExp::MapShapes(shape, TopAbs_EDGE, edges);
  faces_.Clear();
  vertices_.Clear();
  facesMade_ = verticesMade_ = adjacencyMade_ = false;
}

const TopTools_IndexedMapOfShape& Body::faces() {
  if (!facesMade_) {
    facesMade_ = true;
    TopExp::MapShapes(shape, TopAbs_FACE, faces_);
  }
  return faces_;
}

const TopTools_IndexedMapOfShape& Body::vertices() {
  if (!verticesMade_) {
    verticesMade_ = true;
    TopExp::MapShapes(shape, TopAbs_VERTEX, vertices_);
  }
  return vertices_;
}

void Body::ensureAdjacency() {
  if (adjacencyMade_) return;
  adjacencyMade_ = true;
  edgeFaces.Clear();
  vertexFaces.Clear();
  vertexEdges.Clear();
  TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
  TopExp::MapShapesAndAncestors(shape, TopAbs_VERTEX, TopAbs_FACE, vertexFaces);
  TopExp::MapShapesAndAncestors(shape, TopAbs_VERTEX, TopAbs_EDGE, vertexEdges);
}

double Body::volume() const {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  return props.Mass();
}

// ---- the part ----

PartModel::PartModel(std::shared_ptr<Model::Impl> sim) : sim_(std::move(sim)) {
  // The tree of a new part from the default template.
  add(FeatureData::Folder, "Solid Bodies", "SolidBodyFolder");
  add(FeatureData::Folder, "Surface Bodies", "SurfaceBodyFolder");
  add(FeatureData::Folder, "Material", "MaterialFolder");
  const gp_Pnt o(0, 0, 0);
  add(FeatureData::Plane, "Front Plane", "RefPlane")->plane = Frame::ofPlane(o, gp_Dir(0, 0, 1));
  add(FeatureData::Plane, "Top Plane", "RefPlane")->plane = Frame::ofPlane(o, gp_Dir(0, 1, 0));
  add(FeatureData::Plane, "Right Plane", "RefPlane")->plane = Frame::ofPlane(o, gp_Dir(1, 0, 0));
  add(FeatureData::Origin, "Origin", "OriginProfileFeature");
  lastAdded = nullptr;
}

HRESULT PartModel::enter(const std::string& member, const std::string& arguments) {
  return sim_->enter(member, arguments);
}

std::string PartModel::nextName(const std::string& baseName) {
  for (;;) {
    const std::string name = baseName + std::to_string(++counters_[baseName]);
    if (!byName(name)) return name;
  }
}

std::shared_ptr<FeatureData> PartModel::add(FeatureData::Kind kind, const std::string& baseName,
                                            const std::string& typeName) {
  auto feature = std::make_shared<FeatureData>();
  feature->kind = kind;
  feature->typeName = typeName;
  // Fixed names (the template's features) have no number.
  const bool fixed = kind == FeatureData::Folder || kind == FeatureData::Origin ||
                     (kind == FeatureData::Plane && baseName.find(' ') != std::string::npos);
  feature->name = fixed ? baseName : nextName(baseName);
  features.push_back(feature);
  lastAdded = feature;
  return feature;
}

std::shared_ptr<FeatureData> PartModel::byName(const std::string& name) const {
  for (const auto& f : features)
    if (f->name == name) return f;
  return nullptr;
}

std::vector<std::shared_ptr<Body>> PartModel::bodiesWithMark(int32_t mark) const {
  std::vector<std::shared_ptr<Body>> out;
  for (const auto& s : selectedWithMark(mark))
    if (auto shape = shapeOf(s.object.get()); shape && shape->second.ShapeType() == TopAbs_SOLID)
      out.push_back(shape->first);
  return out;
}

double PartModel::throughAllLength() const {
  Bnd_Box box;
  for (const auto& b : bodies) BRepBndLib::Add(b->shape, box);
  for (const auto& f : features)
    if (f->sketch)
      for (const auto& e : f->sketch->edges()) BRepBndLib::Add(e, box);
  if (box.IsVoid()) return 1.0;
  const double diagonal = std::sqrt(box.SquareExtent());
  const gp_Pnt far = box.CornerMax();
  return 2 * (diagonal + far.XYZ().Modulus()) + 1.0;
}

const char* flag(VARIANT_BOOL value) { return value ? "true" : "false"; }
constexpr double kPickDistance = 1e-6;  // metres: how close a point picks an entity

std::string xyz(double x, double y, double z) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.9g, %.9g, %.9g)", x, y, z);
  return text;
}

// The solids of a shape, each its own body.
std::vector<TopoDS_Shape> solidsOf(const TopoDS_Shape& shape) {
  std::vector<TopoDS_Shape> out;
  for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) out.push_back(e.Current());
  return out;
}

TopoDS_Shape compoundOf(const std::vector<TopoDS_Shape>& shapes) {
  TopoDS_Compound compound;
  BRep_Builder builder;
  builder.MakeCompound(compound);
  for (const auto& s : shapes) builder.Add(compound, s);
  return compound;
}

namespace {

// Whether a boolean operation left every face of the shape as it was.
bool unchanged(BRepAlgoAPI_BooleanOperation& operation, const TopoDS_Shape& shape) {
  for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next()) {
    if (operation.IsDeleted(f.Current())) return false;
    const TopTools_ListOfShape& modified = operation.Modified(f.Current());
    if (!modified.IsEmpty() && !(modified.Extent() == 1 && modified.First().IsSame(f.Current()))) return false;
  }
  return true;
}

bool sharesFace(const TopoDS_Shape& a, const TopoDS_Shape& b) {
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(b, TopAbs_FACE, faces);
  for (TopExp_Explorer f(a, TopAbs_FACE); f.More(); f.Next())
    if (faces.Contains(f.Current())) return true;
  return false;
}

}  // namespace

std::shared_ptr<FeatureData> PartModel::runFeature(const std::string& member, const json& arguments,
                                                   const std::string& baseName, const std::string& typeName,
                                                   const std::function<std::optional<FeatureResult>()>& operation) {
  // A rebuild runs the operation again without a call to log or fail.
  const bool replay = replaying_ != nullptr;
  if (!replay && sim_->enter(member, arguments.dump())) return nullptr;
  std::vector<SelectionInput> inputs = replay ? std::vector<SelectionInput>() : inputsOf(selection);
  std::optional<FeatureResult> result;
  try {
    result = operation();
  } catch (const Standard_Failure&) {
    result.reset();  // the kernel refused the geometry: no feature
  }
  if (!result) return nullptr;
  const std::vector<std::shared_ptr<Body>> scope = result->scope.empty() ? bodies : result->scope;
  std::vector<std::shared_ptr<Body>> kept;
  for (const auto& b : bodies)
    if (std::find(scope.begin(), scope.end(), b) == scope.end()) kept.push_back(b);

  struct Made {
    TopoDS_Shape solid;
    std::vector<std::weak_ptr<FeatureData>> features;
    std::vector<double> material;
    bool fromTool = false;
  };
  std::vector<Made> made;
  try {
    switch (result->combine) {
      case FeatureResult::Keep:
        kept = bodies;
        break;
      case FeatureResult::NewBodies:
        kept = bodies;
        for (const auto& s : solidsOf(result->tool)) made.push_back({s, {}, {}, true});
        break;
      case FeatureResult::Replace: {
        const auto solids = solidsOf(result->tool);
        for (size_t i = 0; i < solids.size(); ++i) {
          // A solid with a source body keeps its history and colour.
          const std::shared_ptr<Body> source = i < result->sources.size() ? result->sources[i] : nullptr;
          if (source)
            made.push_back({solids[i], source->features, source->material, false});
          else
            made.push_back({solids[i], {}, {}, true});
        }
        break;
      }
      case FeatureResult::Add: {
        if (!result->merge || scope.empty()) {
          kept = bodies;
          for (const auto& s : solidsOf(result->tool)) made.push_back({s, {}, {}, true});
          break;
        }
        TopTools_ListOfShape arguments1, tools;
        for (const auto& b : scope) arguments1.Append(b->shape);
        tools.Append(result->tool);
        BRepAlgoAPI_Fuse fuse;
        fuse.SetArguments(arguments1);
        fuse.SetTools(tools);
        fuse.Build();
        if (!fuse.IsDone()) return nullptr;
        // A body that the tool did not touch stays as it was.
        std::vector<std::shared_ptr<Body>> untouched;
        for (const auto& b : scope)
          if (unchanged(fuse, b->shape)) {
            untouched.push_back(b);
            kept.push_back(b);
          }
        for (const auto& s : solidsOf(fuse.Shape())) {
          if (std::any_of(untouched.begin(), untouched.end(),
                          [&](const std::shared_ptr<Body>& b) { return sharesFace(s, b->shape); }))
            continue;
          Made m{s, {}, {}, true};
          // The bodies that went into this solid give it their history.
          for (const auto& b : scope) {
            bool in = false;
            for (TopExp_Explorer f(b->shape, TopAbs_FACE); f.More() && !in; f.Next()) {
              for (const auto& modified : fuse.Modified(f.Current()))
                for (TopExp_Explorer g(s, TopAbs_FACE); g.More() && !in; g.Next()) in = g.Current().IsSame(modified);
              for (TopExp_Explorer g(s, TopAbs_FACE); g.More() && !in; g.Next()) in = g.Current().IsSame(f.Current());
            }
            if (in) {
              m.features.insert(m.features.end(), b->features.begin(), b->features.end());
              if (m.material.empty()) m.material = b->material;
              m.fromTool = false;
            }
          }
          made.push_back(std::move(m));
        }
        break;
      }
      case FeatureResult::Remove: {
        double before = 0, after = 0;
        for (const auto& b : scope) {
          BRepAlgoAPI_Cut cut(b->shape, result->tool);
          if (!cut.IsDone()) return nullptr;
          if (unchanged(cut, b->shape)) {
            kept.push_back(b);  // the cut did not reach this body
            continue;
          }
          const auto pieces = solidsOf(cut.Shape());
          before += b->volume();
          for (const auto& s : pieces) {
            made.push_back({s, b->features, b->material, false});
            GProp_GProps props;
            BRepGProp::VolumeProperties(s, props);
            after += props.Mass();
          }
        }
        // A cut that meets no material is refused, as the program does.
        if (before - after <= 1e-12 * std::max(1.0, before)) return nullptr;
        break;
      }
    }
  } catch (const Standard_Failure&) {
    return nullptr;
  }
  std::shared_ptr<FeatureData> feature = replaying_;
  if (!feature) {
    feature = add(result->kind, baseName, typeName);
    feature->inputs = std::move(inputs);
  }
  feature->arguments = arguments;
  feature->curves = result->curves;
  feature->tool = result->tool;
  feature->combine = result->combine;
  feature->merge = result->merge;
  ++generation_;
  // Bodies keep their order; new and changed ones follow.
  std::vector<std::shared_ptr<Body>> next;
  for (const auto& b : bodies)
    if (std::find(kept.begin(), kept.end(), b) != kept.end()) next.push_back(b);
  for (auto& m : made) {
    auto body = std::make_shared<Body>();
    body->shape = m.solid;
    body->features = m.features;
    body->features.push_back(feature);
    body->material = m.material;
    body->name = feature->name;
    body->generation = generation_;
    body->index();
    next.push_back(body);
  }
  if (result->combine != FeatureResult::Keep) {
    bodies = std::move(next);
    // A selection of replaced bodies' topology is gone with them.
    std::erase_if(selection, [&](const Selected& s) {
      auto shape = shapeOf(s.object.get());
      if (!shape) return false;
      return std::find(bodies.begin(), bodies.end(), shape->first) == bodies.end();
    });
  }
  return feature;
}

// ---- dimensions and rebuild ----

double FeatureData::dimension(const std::string& wanted, double fallback) const {
  for (const auto& [name, value] : dimensions)
    if (name == wanted) return value;
  return fallback;
}

const double* PartModel::dimension(const std::string& fullName) const {
  const size_t at = fullName.find('@');
  if (at == std::string::npos) return nullptr;
  const auto feature = byName(fullName.substr(at + 1));
  if (!feature) return nullptr;
  for (const auto& [name, value] : feature->dimensions)
    if (name == fullName.substr(0, at)) return &value;
  return nullptr;
}

bool PartModel::setDimension(const std::string& fullName, double value) {
  auto* held = const_cast<double*>(dimension(fullName));
  if (!held) return false;
  if (*held != value) {
    *held = value;
    needsRebuild_ = true;
  }
  return true;
}

std::vector<SelectionInput> PartModel::inputsOf(const std::vector<Selected>& entries) const {
  std::vector<SelectionInput> inputs;
  for (const auto& s : entries) {
    SelectionInput input{s};
    if (auto shape = shapeOf(s.object.get())) {
      input.entry.object = nullptr;  // the body's views are not kept alive
      const auto body = std::find(bodies.begin(), bodies.end(), shape->first);
      input.shapeType = shape->second.ShapeType();
      if (body == bodies.end()) {
        input.body = -2;
      } else {
        input.body = static_cast<int>(body - bodies.begin());
        Body& b = **body;
        switch (input.shapeType) {
          case TopAbs_FACE: input.index = b.faces().FindIndex(shape->second); break;
          case TopAbs_EDGE: input.index = b.edges.FindIndex(shape->second); break;
          case TopAbs_VERTEX: input.index = b.vertices().FindIndex(shape->second); break;
          default: input.index = 0; break;
        }
      }
    }
    inputs.push_back(std::move(input));
  }
  return inputs;
}

std::optional<std::vector<Selected>> PartModel::selectionOf(const std::vector<SelectionInput>& inputs) {
  std::vector<Selected> out;
  for (const auto& input : inputs) {
    if (input.body == -1) {
      out.push_back(input.entry);
      continue;
    }
    // Topology that was gone before selected nothing then and does not now.
    if (input.body == -2) continue;
    if (static_cast<size_t>(input.body) >= bodies.size()) return std::nullopt;
    const auto& body = bodies[static_cast<size_t>(input.body)];
    IDispatch* view = nullptr;
    switch (input.shapeType) {
      case TopAbs_FACE: view = faceObject(body, input.index); break;
      case TopAbs_EDGE: view = edgeObject(body, input.index); break;
      case TopAbs_VERTEX: view = vertexObject(body, input.index); break;
      default: view = bodyObject(body); break;
    }
    if (!view) return std::nullopt;  // the rebuilt body has fewer entities
    Selected entry = input.entry;
    entry.object.attach(view);
    out.push_back(std::move(entry));
  }
  return out;
}

bool PartModel::rebuild() {
  if (!needsRebuild_) return true;
  const std::vector<std::shared_ptr<FeatureData>> tree = features;
  const auto last = lastAdded;
  bodies.clear();
  ++generation_;
  bool done = true;
  for (size_t i = 0; i < tree.size() && done; ++i) {
    const auto& feature = tree[i];
    if (feature->kind != FeatureData::Solid && feature->kind != FeatureData::Curve) continue;
    // The operation sees the tree as it stood when the feature was made.
    features.assign(tree.begin(), tree.begin() + static_cast<std::ptrdiff_t>(i));
    auto selected = selectionOf(feature->inputs);
    if (!feature->redo || !selected) {
      done = false;
      break;
    }
    selection = std::move(*selected);
    replaying_ = feature;
    const auto made = feature->redo(*this, *feature);
    replaying_.reset();
    done = made == feature;
  }
  features = tree;
  lastAdded = last;
  // The selection's topology belonged to the bodies before.
  selection.clear();
  needsRebuild_ = !done;
  return done;
}

// ---- helices ----

namespace {

// One stretch of a helix: from height z0 to z1 along the axis, its pitch
// changing linearly with the turned angle from p0 to p1.
struct HelixSection {
  double z0, z1, p0, p1;
};

// The circle of the selected 2D sketch that a helix winds about, with the
// sketch's frame.
std::optional<std::pair<gp_Circ, Frame>> selectedHelixBase(const PartModel& part) {
  for (auto it = part.selection.rbegin(); it != part.selection.rend(); ++it) {
    auto feature = PartModel::featureOf(it->object.get());
    if (!feature || !feature->sketch || feature->sketch->is3D) continue;
    for (const auto& edge : feature->sketch->edges()) {
      double first = 0, last = 0;
      Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
      while (!curve.IsNull() && curve->IsKind(STANDARD_TYPE(Geom_TrimmedCurve)))
        curve = Handle(Geom_TrimmedCurve)::DownCast(curve)->BasisCurve();
      Handle(Geom_Circle) circle = Handle(Geom_Circle)::DownCast(curve);
      if (!circle.IsNull()) return std::make_pair(circle->Circ(), feature->sketch->frame);
    }
  }
  return std::nullopt;
}

// The helix as edges on the cylinder of the base circle: a straight line of
// the cylinder's (angle, height) plane where the pitch is constant, a
// parabola where it changes. It starts at the start angle, measured from the
// sketch's x axis about its normal; it turns counter-clockwise about the
// normal unless clockwise, and rises along the normal unless reversed.
std::vector<TopoDS_Edge> helixEdges(const gp_Circ& base, const Frame& frame, bool reversed, bool clockwise,
                                    double startAngle, const std::vector<HelixSection>& sections) {
  const gp_Dir normal = frame.normal();
  gp_Dir xAxis = frame.axes.XDirection();
  xAxis.Rotate(gp_Ax1(base.Location(), normal), startAngle);
  Handle(Geom_CylindricalSurface) cylinder =
      new Geom_CylindricalSurface(gp_Ax3(base.Location(), normal, xAxis), base.Radius());
  const double su = clockwise ? -1.0 : 1.0, sv = reversed ? -1.0 : 1.0;
  std::vector<TopoDS_Edge> edges;
  double angle = 0;
  for (const auto& section : sections) {
    const double rise = section.z1 - section.z0;
    const double turned = 2 * M_PI * 2 * rise / (section.p0 + section.p1);
    const gp_Pnt2d from(su * angle, sv * section.z0), to(su * (angle + turned), sv * section.z1);
    TopoDS_Edge edge;
    if (section.p0 == section.p1) {
      Handle(Geom2d_Line) line = new Geom2d_Line(from, gp_Dir2d(to.XY() - from.XY()));
      edge = BRepBuilderAPI_MakeEdge(line, cylinder, 0.0, from.Distance(to)).Edge();
    } else {
      TColgp_Array1OfPnt2d poles(1, 3);
      poles(1) = from;
      poles(2) = gp_Pnt2d(su * (angle + turned / 2), sv * (section.z0 + section.p0 / (2 * M_PI) * turned / 2));
      poles(3) = to;
      Handle(Geom2d_BezierCurve) parabola = new Geom2d_BezierCurve(poles);
      edge = BRepBuilderAPI_MakeEdge(parabola, cylinder, 0.0, 1.0).Edge();
    }
    // The 3D curve is an approximation of the curve on the cylinder: close
    // enough that points on it coincide with the exact helix.
    BRepLib::BuildCurves3d(edge, 1e-8, GeomAbs_C2, 14, 400);
    edges.push_back(edge);
    angle += turned;
  }
  return edges;
}

bool validSections(const std::vector<HelixSection>& sections) {
  if (sections.empty()) return false;
  for (const auto& s : sections)
    if (!(s.z1 > s.z0) || !(s.p0 > 0) || !(s.p1 > 0)) return false;
  return true;
}

// Makes the helix feature on the selected sketch's circle; null when there
// is none or the sections cannot wind.
std::shared_ptr<FeatureData> makeHelix(PartModel& part, const std::string& member, const json& arguments, bool reversed,
                                       bool clockwise, double startAngle, const std::vector<HelixSection>& sections) {
  return part.runFeature(member, arguments, "Helix", "Helix", [&]() -> std::optional<FeatureResult> {
    auto base = selectedHelixBase(part);
    if (!base || !validSections(sections)) return std::nullopt;
    FeatureResult result;
    result.combine = FeatureResult::Keep;
    result.kind = FeatureData::Curve;
    result.curves = helixEdges(base->first, base->second, reversed, clockwise, startAngle, sections);
    return result;
  });
}

}  // namespace

// ---- sketches ----

std::optional<Frame> PartModel::selectedPlane() const {
  for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
    if (auto feature = featureOf(it->object.get()); feature && feature->plane) return *feature->plane;
    if (auto shape = shapeOf(it->object.get()); shape && shape->second.ShapeType() == TopAbs_FACE) {
      const TopoDS_Face face = TopoDS::Face(shape->second);
      Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face));
      if (plane.IsNull()) continue;
      gp_Dir normal = plane->Position().Direction();
      if (face.Orientation() == TopAbs_REVERSED) normal.Reverse();
      return Frame::ofPlane(plane->Location(), normal);
    }
    if (auto circle = selectedCircle(*it)) return Frame::ofPlane(circle->Location(), circle->Axis().Direction());
  }
  return std::nullopt;
}

std::optional<gp_Circ> PartModel::selectedCircle(const Selected& entry) {
  auto shape = shapeOf(entry.object.get());
  if (!shape || shape->second.ShapeType() != TopAbs_EDGE) return std::nullopt;
  BRepAdaptor_Curve curve(TopoDS::Edge(shape->second));
  if (curve.GetType() != GeomAbs_Circle) return std::nullopt;
  return curve.Circle();
}

HRESULT PartModel::toggleSketch(bool is3D) {
  if (openSketch) {
    // Closing: the sketch becomes a feature.
    auto sketch = std::move(openSketch);
    auto feature = is3D || sketch->is3D ? add(FeatureData::SketchFeature, "3DSketch", "3DProfileFeature")
                                        : add(FeatureData::SketchFeature, "Sketch", "ProfileFeature");
    feature->sketch = sketch;
    clearSelection();
    return S_OK;
  }
  auto sketch = std::make_shared<Sketch>();
  sketch->is3D = is3D;
  if (!is3D) {
    auto plane = selectedPlane();
    if (!plane) return E_FAIL;
    sketch->frame = *plane;
  } else {
    sketch->frame = Frame::ofPlane(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1));
  }
  // A sketch opened on a circular edge (the last selection) keeps that edge
  // selected, to be converted into the sketch.
  std::vector<Selected> kept;
  if (!is3D && !selection.empty() && selectedCircle(selection.back())) kept.push_back(selection.back());
  openSketch = sketch;
  clearSelection();
  selection = std::move(kept);
  return S_OK;
}

IDispatch* PartModel::addEntity(SketchEntity entity) {
  auto shared = std::make_shared<SketchEntity>(std::move(entity));
  openSketch->entities.push_back(shared);
  auto view = pc::make<SketchEntityView>(weak_from_this(), shared);
  return static_cast<IDispatch*>(view.detach());
}

// ---- selection ----

bool PartModel::select(IDispatch* object, int32_t type, bool append, int32_t mark, std::string description) {
  if (!object) return false;
  if (!append) selection.clear();
  // Selecting an entity again keeps one entry with the new mark.
  for (auto& s : selection) {
    bool same = s.object.get() == object;
    if (!same) {
      auto a = shapeOf(s.object.get()), b = shapeOf(object);
      if (a && b) same = a->first == b->first && a->second.IsSame(b->second);
      auto fa = featureOf(s.object.get()), fb = featureOf(object);
      if (fa && fb) same = fa == fb;
      auto sa = sketchEntityOf(s.object.get()), sb = sketchEntityOf(object);
      if (sa && sb) same = sa == sb;
    }
    if (same) {
      s.mark = mark;
      return true;
    }
  }
  selection.push_back({ComPtr<IDispatch>(object), type, mark, std::move(description)});
  return true;
}

std::vector<Selected> PartModel::selectedWithMark(int32_t mark) const {
  std::vector<Selected> out;
  for (const auto& s : selection)
    if (mark == -1 || s.mark == mark) out.push_back(s);
  return out;
}

// ---- views ----

IDispatch* PartModel::featureObject(const std::shared_ptr<FeatureData>& feature) {
  return static_cast<IDispatch*>(pc::make<FeatureView>(weak_from_this(), feature).detach());
}

IDispatch* PartModel::bodyObject(const std::shared_ptr<Body>& body) {
  auto view = pc::make<BodyView>(weak_from_this(), body, body->shape);
  return static_cast<IBody2*>(view.detach());
}

IDispatch* PartModel::faceObject(const std::shared_ptr<Body>& body, int index) {
  if (index < 1 || index > body->faces().Extent()) return nullptr;
  return static_cast<IFace2*>(pc::make<FaceView>(weak_from_this(), body, body->faces()(index)).detach());
}

IDispatch* PartModel::edgeObject(const std::shared_ptr<Body>& body, int index) {
  if (index < 1 || index > body->edges.Extent()) return nullptr;
  return static_cast<IEdge*>(pc::make<EdgeView>(weak_from_this(), body, body->edges(index)).detach());
}

IDispatch* PartModel::vertexObject(const std::shared_ptr<Body>& body, int index) {
  if (index < 1 || index > body->vertices().Extent()) return nullptr;
  return static_cast<IVertex*>(pc::make<VertexView>(weak_from_this(), body, body->vertices()(index)).detach());
}

std::shared_ptr<FeatureData> PartModel::featureOf(IDispatch* object) {
  auto* view = dynamic_cast<FeatureView*>(object);
  return view ? view->data() : nullptr;
}

std::shared_ptr<SketchEntity> PartModel::sketchEntityOf(IDispatch* object) {
  auto* view = dynamic_cast<SketchEntityView*>(object);
  return view ? view->entity() : nullptr;
}

std::optional<std::pair<std::shared_ptr<Body>, TopoDS_Shape>> PartModel::shapeOf(IDispatch* object) {
  auto* view = dynamic_cast<TopologyView*>(object);
  if (!view) return std::nullopt;
  return std::make_pair(view->body(), view->shape());
}

// ---- state ----

double PartModel::totalVolume(gp_Pnt* centre, double* area) const {
  GProp_GProps volume, surface;
  // The kernel's property functions start afresh on each call: each body's
  // properties are added to the whole.
  for (const auto& b : bodies) {
    GProp_GProps one;
    BRepGProp::VolumeProperties(b->shape, one);
    volume.Add(one);
    if (area) {
      GProp_GProps skin;
      BRepGProp::SurfaceProperties(b->shape, skin);
      surface.Add(skin);
    }
  }
  if (centre) *centre = bodies.empty() ? gp_Pnt() : volume.CentreOfMass();
  if (area) *area = surface.Mass();
  return volume.Mass();
}

json PartModel::toJson() const {
  json tree = json::array(), solids = json::array(), selected = json::array();
  for (const auto& f : features) {
    json entry{{"name", f->name}, {"type", f->typeName}, {"hidden", f->hidden}, {"suppressed", f->suppressed}};
    if (f->sketch) {
      entry["segments"] = f->sketch->edges().size();
      entry["points"] = f->sketch->points().size();
    }
    if (!f->arguments.is_null()) entry["arguments"] = f->arguments;
    if (!f->dimensions.empty()) {
      json dimensions = json::object();
      for (const auto& [name, value] : f->dimensions) dimensions[name] = value;
      entry["dimensions"] = dimensions;
    }
    if (!f->material.empty()) entry["material"] = f->material;
    if (!f->curves.empty()) {
      // Each curve with points along it, evenly in its parameter, so that
      // its shape can be measured.
      json curves = json::array();
      for (const auto& edge : f->curves) {
        BRepAdaptor_Curve curve(edge);
        json samples = json::array();
        constexpr int kSamples = 256;
        for (int i = 0; i <= kSamples; ++i) {
          const gp_Pnt p = curve.Value(curve.FirstParameter() +
                                       (curve.LastParameter() - curve.FirstParameter()) * i / kSamples);
          samples.push_back({p.X(), p.Y(), p.Z()});
        }
        GProp_GProps props;
        BRepGProp::LinearProperties(edge, props);
        curves.push_back({{"length", props.Mass()}, {"samples", samples}});
      }
      entry["curves"] = curves;
    }
    tree.push_back(entry);
  }
  for (const auto& b : bodies) {
    json names = json::array();
    for (const auto& f : b->features)
      if (auto data = f.lock()) names.push_back(data->name);
    solids.push_back({{"name", b->name},
                      {"volume", b->volume()},
                      {"faces", b->faces().Extent()},
                      {"edges", b->edges.Extent()},
                      {"vertices", b->vertices().Extent()},
                      {"features", names},
                      {"material", b->material}});
  }
  for (const auto& s : selection) selected.push_back({{"type", s.type}, {"mark", s.mark}, {"what", s.description}});
  return {{"features", tree},
          {"lastFeature", lastAdded ? lastAdded->name : ""},
          {"bodies", solids},
          {"volume", totalVolume()},
          {"selection", selected},
          {"sketchOpen", static_cast<bool>(openSketch)}};
}

namespace {

// The kernel's exchange module prints its statistics unless told not to;
// its first set-up keeps a few allocations for the life of the process.
void quietExchange() {
  static const bool done = [] {
    for (auto& printer : Message::DefaultMessenger()->Printers()) printer->SetTraceLevel(Message_Fail);
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler disabler;
#endif
    // A first transfer sets up the writer's lasting tables.
    STEPControl_Writer warmUp;
    warmUp.Transfer(BRepPrimAPI_MakeBox(1, 1, 1).Shape(), STEPControl_AsIs);
    return true;
  }();
  (void)done;
}

}  // namespace

bool PartModel::writeStep(const std::string& hostPath) const {
  if (bodies.empty()) return false;
  quietExchange();
  STEPControl_Writer writer;
  // The bodies are in metres: the file is written in millimetres, scaled,
  // so that other programs read the part at its size.
  Interface_Static::SetCVal("xstep.cascade.unit", "M");
  Interface_Static::SetCVal("write.step.unit", "MM");
  std::vector<TopoDS_Shape> shapes;
  for (const auto& b : bodies) shapes.push_back(b->shape);
  if (writer.Transfer(compoundOf(shapes), STEPControl_AsIs) != IFSelect_RetDone) return false;
  // Written beside the target and renamed over it.
  const std::string temporary = hostPath + ".part";
  if (writer.Write(temporary.c_str()) != IFSelect_RetDone) return false;
  return std::rename(temporary.c_str(), hostPath.c_str()) == 0;
}

bool PartModel::writeSat(const std::string& hostPath) const {
  // Our own text form: a header line, then per body its name, volume and
  // its boundary in the kernel's text form.
  std::ostringstream out;
  out << "kvx-sat 1\n" << bodies.size() << " bodies\n";
  for (const auto& b : bodies) {
    out << "body " << b->name << "\nvolume " << b->volume() << "\n";
    BRepTools::Write(b->shape, out);
    out << "\nend body\n";
  }
  const std::string temporary = hostPath + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!(file << out.str())) return false;
  }
  return std::rename(temporary.c_str(), hostPath.c_str()) == 0;
}

// ---- the managers ----

namespace {

using Part = std::shared_ptr<PartModel>;

class SelectDataView : public SimObject<ISelectData> {
 public:
  HRESULT GetMark(int32_t* mark) override {
    if (!mark) return E_POINTER;
    *mark = mark_;
    return S_OK;
  }
  HRESULT SetMark(int32_t mark) override {
    mark_ = mark;
    return S_OK;
  }

 private:
  int32_t mark_ = 0;
};

class SelectionManagerView : public SimObject<ISelectionMgr> {
 public:
  explicit SelectionManagerView(std::weak_ptr<PartModel> part) : part_(std::move(part)) {}

  HRESULT GetSelectedObjectCount2(int32_t mark, int32_t* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    if (HRESULT hr = part->enter("SelectionMgr.GetSelectedObjectCount2", std::to_string(mark)); hr) return hr;
    *count = static_cast<int32_t>(part->selectedWithMark(mark).size());
    return S_OK;
  }
  HRESULT GetSelectedObject6(int32_t index, int32_t mark, IDispatch** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    if (HRESULT hr = part->enter("SelectionMgr.GetSelectedObject6", std::to_string(index) + ", " + std::to_string(mark));
        hr)
      return hr;
    const auto list = part->selectedWithMark(mark);
    if (index < 1 || static_cast<size_t>(index) > list.size()) return S_OK;
    *object = list[static_cast<size_t>(index) - 1].object.get();
    (*object)->AddRef();
    return S_OK;
  }
  HRESULT GetSelectedObjectType3(int32_t index, int32_t mark, int32_t* type) override {
    if (!type) return E_POINTER;
    *type = kSelNothing;
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    const auto list = part->selectedWithMark(mark);
    if (index >= 1 && static_cast<size_t>(index) <= list.size()) *type = list[static_cast<size_t>(index) - 1].type;
    return S_OK;
  }
  HRESULT GetSelectedObjectMark(int32_t index, int32_t* mark) override {
    if (!mark) return E_POINTER;
    *mark = 0;
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    if (index >= 1 && static_cast<size_t>(index) <= part->selection.size())
      *mark = part->selection[static_cast<size_t>(index) - 1].mark;
    return S_OK;
  }
  HRESULT SetSelectedObjectMark(int32_t index, int32_t mark, int32_t action, VARIANT_BOOL* done) override {
    if (done) *done = pc::VARIANT_FALSE;
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    if (part->enter("SelectionMgr.SetSelectedObjectMark",
                    std::to_string(index) + ", " + std::to_string(mark) + ", " + std::to_string(action)))
      return S_OK;
    if (index < 1 || static_cast<size_t>(index) > part->selection.size()) return S_OK;
    int32_t& target = part->selection[static_cast<size_t>(index) - 1].mark;
    if (action == 0) target = mark;
    else if (action == 1) target |= mark;
    else if (action == 2) target &= ~mark;
    else return S_OK;
    if (done) *done = pc::VARIANT_TRUE;
    return S_OK;
  }
  HRESULT CreateSelectData(ISelectData** data) override {
    if (!data) return E_POINTER;
    *data = pc::make<SelectDataView>().detach();
    return S_OK;
  }

 private:
  std::weak_ptr<PartModel> part_;
};

// ---- sketch entities from sketch coordinates ----

class SketchManagerView : public SimObject<ISketchManager> {
 public:
  explicit SketchManagerView(std::weak_ptr<PartModel> part) : part_(std::move(part)) {}

  HRESULT SetAddToDB(VARIANT_BOOL on) override {
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    if (HRESULT hr = part->enter("SketchManager.AddToDB", flag(on)); hr) return hr;
    part->sketchAddToDB = on != 0;
    return S_OK;
  }
  HRESULT InsertSketch(VARIANT_BOOL rebuild) override {
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    if (HRESULT hr = part->enter("SketchManager.InsertSketch", flag(rebuild)); hr) return hr;
    return part->toggleSketch(false);
  }
  HRESULT CreateLine(double x1, double y1, double z1, double x2, double y2, double z2, IDispatch** segment) override {
    return make("SketchManager.CreateLine", xyz(x1, y1, z1) + " - " + xyz(x2, y2, z2), segment,
                [&](const Sketch& s) -> TopoDS_Edge {
                  const gp_Pnt a = at(s, x1, y1, z1), b = at(s, x2, y2, z2);
                  if (a.Distance(b) < 1e-9) return {};
                  return BRepBuilderAPI_MakeEdge(GC_MakeSegment(a, b).Value()).Edge();
                });
  }
  HRESULT CreateArc(double xc, double yc, double zc, double xs, double ys, double zs, double xe, double ye, double ze,
                    int32_t direction, IDispatch** segment) override {
    return make("SketchManager.CreateArc",
                xyz(xc, yc, zc) + ", " + xyz(xs, ys, zs) + " - " + xyz(xe, ye, ze) + ", " + std::to_string(direction),
                segment, [&](const Sketch& s) -> TopoDS_Edge {
                  const gp_Pnt c = at(s, xc, yc, zc), a = at(s, xs, ys, zs), b = at(s, xe, ye, ze);
                  const double r = c.Distance(a);
                  if (r < 1e-9 || (direction != 1 && direction != -1)) return {};
                  gp_Dir normal = s.frame.normal();
                  if (direction < 0) normal.Reverse();
                  const gp_Circ circle(gp_Ax2(c, normal, gp_Dir(gp_Vec(c, a))), r);
                  return BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(circle, a, b, true).Value()).Edge();
                });
  }
  HRESULT CreateCircleByRadius(double xc, double yc, double zc, double radius, IDispatch** segment) override {
    return make("SketchManager.CreateCircleByRadius", xyz(xc, yc, zc) + ", " + std::to_string(radius), segment,
                [&](const Sketch& s) -> TopoDS_Edge {
                  if (!(radius > 1e-9)) return {};
                  const gp_Circ circle(gp_Ax2(at(s, xc, yc, zc), s.frame.normal(), s.frame.axes.XDirection()), radius);
                  return BRepBuilderAPI_MakeEdge(new Geom_Circle(circle)).Edge();
                });
  }
  HRESULT CreateEllipse(double xc, double yc, double zc, double xMajor, double yMajor, double zMajor, double xMinor,
                        double yMinor, double zMinor, IDispatch** segment) override {
    return make("SketchManager.CreateEllipse", xyz(xc, yc, zc), segment, [&](const Sketch& s) -> TopoDS_Edge {
      auto e = ellipse(s, at(s, xc, yc, zc), at(s, xMajor, yMajor, zMajor), at(s, xMinor, yMinor, zMinor), 1);
      if (!e) return {};
      return BRepBuilderAPI_MakeEdge(new Geom_Ellipse(*e)).Edge();
    });
  }
  HRESULT CreateEllipticalArc(double xc, double yc, double zc, double xMajor, double yMajor, double zMajor,
                              double xMinor, double yMinor, double zMinor, double xs, double ys, double zs, double xe,
                              double ye, double ze, int32_t direction, IDispatch** segment) override {
    return make("SketchManager.CreateEllipticalArc",
                xyz(xc, yc, zc) + ", " + xyz(xs, ys, zs) + " - " + xyz(xe, ye, ze) + ", " + std::to_string(direction),
                segment, [&](const Sketch& s) -> TopoDS_Edge {
                  if (direction != 1 && direction != -1) return {};
                  auto e = ellipse(s, at(s, xc, yc, zc), at(s, xMajor, yMajor, zMajor), at(s, xMinor, yMinor, zMinor),
                                   direction);
                  if (!e) return {};
                  return BRepBuilderAPI_MakeEdge(
                             GC_MakeArcOfEllipse(*e, at(s, xs, ys, zs), at(s, xe, ye, ze), true).Value())
                      .Edge();
                });
  }
  HRESULT CreateSplineByParameters(VARIANT parameters, IDispatch** segment) override {
    auto values = readDoubles(parameters);
    return make("SketchManager.CreateSplineByParameters",
                std::to_string(values ? values->size() : 0) + " values", segment,
                [&](const Sketch& s) -> TopoDS_Edge {
                  if (!values || values->size() < 4) return {};
                  const auto& v = *values;
                  // The header's numbers are checked before they become
                  // integers: a huge or broken value makes no spline.
                  for (size_t i = 0; i < 4; ++i)
                    if (!(v[i] >= 0 && v[i] <= 100000)) return {};
                  const int dimension = static_cast<int>(v[0]), order = static_cast<int>(v[1]);
                  const int count = static_cast<int>(v[2]);
                  const bool periodic = static_cast<int>(v[3]) == 1;
                  if ((dimension != 3 && dimension != 4) || order < 2 || count < order) return {};
                  const size_t knotCount = static_cast<size_t>(periodic ? count + 1 : count + order);
                  const size_t stride = static_cast<size_t>(dimension);
                  if (v.size() < 4 + knotCount + stride * static_cast<size_t>(count)) return {};
                  TColStd_Array1OfReal flat(1, static_cast<int>(knotCount));
                  for (size_t i = 0; i < knotCount; ++i) flat(static_cast<int>(i) + 1) = v[4 + i];
                  for (int i = 2; i <= flat.Upper(); ++i)
                    if (flat(i) < flat(i - 1)) return {};
                  const int distinct = BSplCLib::KnotsLength(flat, periodic);
                  TColStd_Array1OfReal knots(1, distinct);
                  TColStd_Array1OfInteger mults(1, distinct);
                  BSplCLib::Knots(flat, knots, mults, periodic);
                  TColgp_Array1OfPnt poles(1, count);
                  TColStd_Array1OfReal weights(1, count);
                  const size_t base = 4 + knotCount;
                  for (int i = 0; i < count; ++i) {
                    const size_t at0 = base + stride * static_cast<size_t>(i);
                    poles(i + 1) = at(s, v[at0], v[at0 + 1], v[at0 + 2]);
                    weights(i + 1) = dimension == 4 ? v[at0 + 3] : 1.0;
                    if (!(weights(i + 1) > 0)) return {};
                  }
                  Handle(Geom_BSplineCurve) curve =
                      dimension == 4 ? new Geom_BSplineCurve(poles, weights, knots, mults, order - 1, periodic)
                                     : new Geom_BSplineCurve(poles, knots, mults, order - 1, periodic);
                  return BRepBuilderAPI_MakeEdge(curve).Edge();
                });
  }
  HRESULT CreatePoint(double x, double y, double z, IDispatch** point) override {
    if (!point) return E_POINTER;
    *point = nullptr;
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    if (part->enter("SketchManager.CreatePoint", xyz(x, y, z))) return S_OK;
    if (!part->openSketch) return S_OK;
    SketchEntity entity;
    entity.kind = SketchEntity::Point;
    entity.point = at(*part->openSketch, x, y, z);
    *point = part->addEntity(entity);
    return S_OK;
  }
  HRESULT SketchUseEdge(VARIANT_BOOL chain, VARIANT_BOOL* done) override {
    if (done) *done = pc::VARIANT_FALSE;
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    if (part->enter("SketchManager.SketchUseEdge", flag(chain))) return S_OK;
    if (!part->openSketch) return S_OK;
    bool any = false;
    for (const auto& s : part->selection)
      if (auto shape = PartModel::shapeOf(s.object.get()); shape && shape->second.ShapeType() == TopAbs_EDGE) {
        SketchEntity entity;
        entity.edge = TopoDS::Edge(shape->second);
        IDispatch* view = part->addEntity(entity);
        view->Release();
        any = true;
      }
    if (any && done) *done = pc::VARIANT_TRUE;
    return S_OK;
  }

 private:
  // A sketch point in model coordinates.
  static gp_Pnt at(const Sketch& s, double x, double y, double z) {
    return s.is3D ? gp_Pnt(x, y, z) : s.frame.toModel(x, y, 0);
  }
  static std::optional<gp_Elips> ellipse(const Sketch& s, const gp_Pnt& c, const gp_Pnt& major, const gp_Pnt& minor,
                                         int direction) {
    double a = c.Distance(major), b = c.Distance(minor);
    if (a < 1e-9 || b < 1e-9) return std::nullopt;
    gp_Dir normal = s.frame.normal();
    if (direction < 0) normal.Reverse();
    gp_Dir xDir(gp_Vec(c, major));
    if (b > a) {  // the kernel wants the major radius first
      std::swap(a, b);
      xDir = gp_Dir(gp_Vec(c, minor));
    }
    return gp_Elips(gp_Ax2(c, normal, xDir), a, b);
  }
  template <class Make>
  HRESULT make(const char* member, const std::string& text, IDispatch** segment, Make makeEdge) {
    if (!segment) return E_POINTER;
    *segment = nullptr;
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    if (part->enter(member, text)) return S_OK;
    if (!part->openSketch) return S_OK;
    TopoDS_Edge edge;
    try {
      edge = makeEdge(*part->openSketch);
    } catch (const Standard_Failure&) {
      edge.Nullify();
    }
    if (edge.IsNull()) return S_OK;
    SketchEntity entity;
    entity.edge = edge;
    *segment = part->addEntity(entity);
    return S_OK;
  }

  std::weak_ptr<PartModel> part_;
};

// ---- the feature manager ----

}  // namespace

// The profile of a feature: the selected sketch with mark 0 (or any mark
// when none has 0), else the sketch made last.
std::shared_ptr<FeatureData> profileSketch(PartModel& part) {
  for (int32_t mark : {0, -1})
    for (const auto& s : part.selectedWithMark(mark))
      if (auto f = PartModel::featureOf(s.object.get()); f && f->sketch && !f->sketch->is3D) return f;
  return nullptr;
}

// The point that a selected vertex or sketch point with that mark gives.
std::optional<gp_Pnt> selectedPoint(PartModel& part, int32_t mark) {
  for (const auto& s : part.selectedWithMark(mark)) {
    if (auto e = PartModel::sketchEntityOf(s.object.get()); e && e->kind == SketchEntity::Point) return e->point;
    if (auto shape = PartModel::shapeOf(s.object.get()); shape && shape->second.ShapeType() == TopAbs_VERTEX)
      return BRep_Tool::Pnt(TopoDS::Vertex(shape->second));
  }
  return std::nullopt;
}

std::optional<TopoDS_Shape> selectedFace(PartModel& part, int32_t mark) {
  for (const auto& s : part.selectedWithMark(mark))
    if (auto shape = PartModel::shapeOf(s.object.get()); shape && shape->second.ShapeType() == TopAbs_FACE)
      return shape->second;
  return std::nullopt;
}

namespace {

struct Direction {
  int32_t end = kEndBlind;
  double depth = 0;
  int32_t mark = 1;
};

// How far the profile goes along `dir` for one direction; nullopt when the
// end condition cannot be met.
std::optional<double> reach(PartModel& part, const Direction& d, const gp_Pnt& start, const gp_Dir& dir) {
  switch (d.end) {
    case kEndBlind:
    case kEndMidPlane:
      return d.depth;
    case kEndThroughAll:
    case kEndUpToNext:
      return part.throughAllLength();
    case kEndUpToVertex: {
      auto p = selectedPoint(part, d.mark);
      if (!p) return std::nullopt;
      return gp_Vec(start, *p).Dot(gp_Vec(dir));
    }
    case kEndUpToSurface:
    case kEndOffsetFromSurface: {
      auto face = selectedFace(part, d.mark);
      if (!face) return std::nullopt;
      // The face is reached where the line from the profile's point along
      // the direction meets it.
      IntCurvesFace_ShapeIntersector hit;
      hit.Load(*face, 1e-7);
      hit.Perform(gp_Lin(start, dir), -part.throughAllLength(), part.throughAllLength());
      if (!hit.IsDone() || hit.NbPnt() < 1) return std::nullopt;
      double best = hit.WParameter(1);
      for (int i = 2; i <= hit.NbPnt(); ++i)
        if (std::abs(hit.WParameter(i)) < std::abs(best)) best = hit.WParameter(i);
      return best;
    }
    default:
      return d.depth;
  }
}

// Up to next: how far the profile goes along `dir` (from `shift` along it)
// until the next face of the bodies blocks all of it: the farthest of the
// first faces met by lines from points across each region (its centre and
// its vertices drawn a little toward the centre). nullopt when no face is
// met.
std::optional<double> upToNext(PartModel& part, const std::vector<TopoDS_Shape>& regions, double shift,
                               const gp_Dir& dir) {
  constexpr double kAhead = 1e-6;  // a face met closer than this is the one the profile starts on
  const double far = part.throughAllLength();
  std::optional<double> reached;
  for (const auto& region : regions) {
    GProp_GProps props;
    BRepGProp::SurfaceProperties(region, props);
    const gp_Pnt centre = props.CentreOfMass();
    std::vector<gp_Pnt> samples{centre};
    TopTools_IndexedMapOfShape vertices;
    TopExp::MapShapes(region, TopAbs_VERTEX, vertices);
    for (int i = 1; i <= vertices.Extent(); ++i) {
      const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(vertices(i)));
      samples.push_back(p.Translated(gp_Vec(p, centre) * 0.01));
    }
    for (const auto& sample : samples) {
      const gp_Lin line(sample.Translated(gp_Vec(dir) * shift), dir);
      std::optional<double> first;
      for (const auto& b : part.bodies) {
        IntCurvesFace_ShapeIntersector hit;
        hit.Load(b->shape, 1e-7);
        hit.Perform(line, kAhead, far);
        if (!hit.IsDone()) continue;
        for (int i = 1; i <= hit.NbPnt(); ++i)
          if (!first || hit.WParameter(i) < *first) first = hit.WParameter(i);
      }
      if (first && (!reached || *first > *reached)) reached = first;
    }
  }
  return reached;
}

struct ExtrudeCall {
  bool singleEnded, flip, reverse;
  Direction one, two;
  bool merge, useScope, autoSelect;
  int32_t startCondition = kStartSketchPlane;
  double startOffset = 0;
  bool cut = false;
};

// The prism of the profile for an extrusion or a cut.
std::optional<FeatureResult> extrude(PartModel& part, const ExtrudeCall& call) {
  auto sketch = profileSketch(part);
  // With no sketch selected the extrusion takes the 2D sketch made last.
  for (auto f = part.features.rbegin(); !sketch && f != part.features.rend(); ++f)
    if ((*f)->sketch && !(*f)->sketch->is3D) sketch = *f;
  if (!sketch) return std::nullopt;
  const auto regions = sketch->sketch->regions();
  if (regions.empty()) return std::nullopt;
  const Frame& frame = sketch->sketch->frame;
  gp_Dir dir = frame.normal();
  // A boss goes along the normal unless reversed; a cut goes against it.
  if (call.reverse != call.cut) dir.Reverse();
  const gp_Pnt origin = frame.axes.Location();
  double shift = 0;  // where the profile starts along dir
  if (call.startCondition == kStartVertex) {
    auto p = selectedPoint(part, 64);
    if (!p) return std::nullopt;
    shift = gp_Vec(origin, *p).Dot(gp_Vec(dir));
  } else if (call.startCondition == kStartOffset) {
    shift = call.startOffset;
  }
  const gp_Pnt start = origin.Translated(gp_Vec(dir) * shift);
  auto first = reach(part, call.one, start, dir);
  if (!first) return std::nullopt;
  if (call.one.end == kEndUpToNext) first = upToNext(part, regions, shift, dir);
  if (!first) return std::nullopt;
  double forward = *first, backward = 0;
  if (call.one.end == kEndMidPlane) {
    forward = *first / 2;
    backward = *first / 2;
  } else if (!call.singleEnded) {
    auto second = reach(part, call.two, start, dir.Reversed());
    if (!second) return std::nullopt;
    backward = call.two.end == kEndMidPlane ? *second / 2 : *second;
  }
  if (forward + backward <= 1e-9) return std::nullopt;
  std::vector<TopoDS_Shape> prisms;
  for (const auto& region : regions) {
    TopoDS_Shape placed = region;
    if (std::abs(shift - backward) > 0) {
      gp_Trsf move;
      move.SetTranslation(gp_Vec(dir) * (shift - backward));
      placed = BRepBuilderAPI_Transform(region, move, true).Shape();
    }
    BRepPrimAPI_MakePrism prism(placed, gp_Vec(dir) * (forward + backward));
    if (!prism.IsDone()) return std::nullopt;
    prisms.push_back(prism.Shape());
  }
  FeatureResult result;
  result.tool = prisms.size() == 1 ? prisms.front() : compoundOf(prisms);
  if (call.cut) {
    result.combine = FeatureResult::Remove;
    if (call.flip) {
      // Flipped: the cut keeps what lies inside the profile's prism.
      result.combine = FeatureResult::Replace;
      std::vector<TopoDS_Shape> kept;
      for (const auto& b : part.bodies) {
        BRepAlgoAPI_Common common(b->shape, result.tool);
        if (!common.IsDone()) return std::nullopt;
        for (const auto& s : solidsOf(common.Shape())) kept.push_back(s);
      }
      result.tool = compoundOf(kept);
    }
  } else {
    result.combine = FeatureResult::Add;
    result.merge = call.merge;
  }
  if (call.useScope && !call.autoSelect) result.scope = part.bodiesWithMark(8);
  if (call.cut && part.bodies.empty()) return std::nullopt;
  return result;
}

json extrudeJson(const ExtrudeCall& c) {
  return {{"singleEnded", c.singleEnded}, {"flip", c.flip},       {"reverse", c.reverse},
          {"end1", c.one.end},            {"end2", c.two.end},    {"depth1", c.one.depth},
          {"depth2", c.two.depth},        {"merge", c.merge},     {"useFeatureScope", c.useScope},
          {"autoSelect", c.autoSelect},   {"start", c.startCondition}};
}

class FeatureManagerView : public SimObject<IFeatureManager> {
 public:
  explicit FeatureManagerView(std::weak_ptr<PartModel> part) : part_(std::move(part)) {}

  HRESULT GetFeatureCount(VARIANT_BOOL topOnly, int32_t* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    if (HRESULT hr = part->enter("FeatureManager.GetFeatureCount", flag(topOnly)); hr) return hr;
    *count = static_cast<int32_t>(part->features.size());
    return S_OK;
  }
  HRESULT GetFeatures(VARIANT_BOOL topOnly, VARIANT* features) override {
    if (!features) return E_POINTER;
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    if (HRESULT hr = part->enter("FeatureManager.GetFeatures", flag(topOnly)); hr) return hr;
    std::vector<IDispatch*> objects;
    for (const auto& f : part->features) objects.push_back(part->featureObject(f));
    putObjects(features, objects);
    return S_OK;
  }

  HRESULT FeatureExtrusion(VARIANT_BOOL singleEnded, VARIANT_BOOL flip, VARIANT_BOOL reverse, int32_t end1,
                           int32_t end2, double depth1, double depth2, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL,
                           VARIANT_BOOL, double, double, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL,
                           VARIANT_BOOL merge, VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect,
                           int32_t startCondition, double startOffset, VARIANT_BOOL, IFeature** feature) override {
    ExtrudeCall call{singleEnded != 0, flip != 0, reverse != 0, {end1, depth1, 1}, {end2, depth2, 2},
                     merge != 0,       useFeatureScope != 0, autoSelect != 0, startCondition, startOffset, false};
    return extrusion("FeatureManager.FeatureExtrusion", "Boss-Extrude", "Extrusion", call, feature);
  }
  HRESULT FeatureCut(VARIANT_BOOL singleEnded, VARIANT_BOOL flip, VARIANT_BOOL reverse, int32_t end1, int32_t end2,
                     double depth1, double depth2, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, double,
                     double, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL,
                     VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect, IFeature** feature) override {
    ExtrudeCall call{singleEnded != 0, flip != 0, reverse != 0, {end1, depth1, 1}, {end2, depth2, 2},
                     false,            useFeatureScope != 0, autoSelect != 0, kStartSketchPlane, 0.0, true};
    return extrusion("FeatureManager.FeatureCut", "Cut-Extrude", "Cut", call, feature);
  }
  HRESULT FeatureCutWithStart(VARIANT_BOOL singleEnded, VARIANT_BOOL flip, VARIANT_BOOL reverse, int32_t end1,
                              int32_t end2, double depth1, double depth2, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL,
                              VARIANT_BOOL, double, double, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL,
                              VARIANT_BOOL, VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect, VARIANT_BOOL,
                              VARIANT_BOOL, VARIANT_BOOL, int32_t startCondition, double startOffset, VARIANT_BOOL,
                              IFeature** feature) override {
    ExtrudeCall call{singleEnded != 0, flip != 0, reverse != 0, {end1, depth1, 1}, {end2, depth2, 2},
                     false,            useFeatureScope != 0, autoSelect != 0, startCondition, startOffset, true};
    return extrusion("FeatureManager.FeatureCutWithStart", "Cut-Extrude", "Cut", call, feature);
  }

  // The operations that live in their own files (sldworks_operations.h).
  HRESULT FeatureRevolve(double angle1, VARIANT_BOOL reverse, double angle2, int32_t revolveType, int32_t options, VARIANT_BOOL merge, VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect, IFeature** feature) override {
    // The first direction's angle is its dimension D1, in degrees.
    return modelledWith(feature, {{"D1", angle1 * 180 / M_PI}}, [=](PartModel& part, const FeatureData* made) {
      const double angle = made ? made->dimension("D1", 0) * M_PI / 180 : angle1;
      return operations::FeatureRevolve(part, angle, reverse, angle2, revolveType, options, merge, useFeatureScope, autoSelect);
    });
  }
  HRESULT FeatureRevolveCut(double angle1, VARIANT_BOOL reverse, double angle2, int32_t revolveType, int32_t options, VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect, IFeature** feature) override {
    return modelledWith(feature, {{"D1", angle1 * 180 / M_PI}}, [=](PartModel& part, const FeatureData* made) {
      const double angle = made ? made->dimension("D1", 0) * M_PI / 180 : angle1;
      return operations::FeatureRevolveCut(part, angle, reverse, angle2, revolveType, options, useFeatureScope, autoSelect);
    });
  }
  HRESULT InsertProtrusionSwept(VARIANT_BOOL propagate, VARIANT_BOOL alignment, int32_t twistControl, VARIANT_BOOL keepTangency, VARIANT_BOOL forceNonRational, int32_t startMatching, int32_t endMatching, VARIANT_BOOL thin, double thickness1, double thickness2, int32_t thinType, int32_t pathAlign, VARIANT_BOOL merge, VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect, double twistAngle, VARIANT_BOOL mergeSmoothFaces, IFeature** feature) override {
    return modelled(feature, [=](PartModel& part) {
      return operations::InsertProtrusionSwept(part, propagate, alignment, twistControl, keepTangency, forceNonRational, startMatching, endMatching, thin, thickness1, thickness2, thinType, pathAlign, merge, useFeatureScope, autoSelect, twistAngle, mergeSmoothFaces);
    });
  }
  HRESULT InsertCutSwept(VARIANT_BOOL propagate, VARIANT_BOOL alignment, int32_t twistControl, VARIANT_BOOL keepTangency, VARIANT_BOOL forceNonRational, int32_t startMatching, int32_t endMatching, VARIANT_BOOL thin, double thickness1, double thickness2, int32_t thinType, int32_t pathAlign, VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect, double twistAngle, VARIANT_BOOL mergeSmoothFaces, IFeature** feature) override {
    return modelled(feature, [=](PartModel& part) {
      return operations::InsertCutSwept(part, propagate, alignment, twistControl, keepTangency, forceNonRational, startMatching, endMatching, thin, thickness1, thickness2, thinType, pathAlign, useFeatureScope, autoSelect, twistAngle, mergeSmoothFaces);
    });
  }
  HRESULT InsertProtrusionBlend(VARIANT_BOOL closed, VARIANT_BOOL keepTangency, VARIANT_BOOL forceNonRational, double toleranceFactor, int32_t startMatching, int32_t endMatching, double startTangentLength, double endTangentLength, VARIANT_BOOL startTangentDirection, VARIANT_BOOL endTangentDirection, VARIANT_BOOL thin, double thickness1, double thickness2, int32_t thinType, VARIANT_BOOL merge, VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect, IFeature** feature) override {
    return modelled(feature, [=](PartModel& part) {
      return operations::InsertProtrusionBlend(part, closed, keepTangency, forceNonRational, toleranceFactor, startMatching, endMatching, startTangentLength, endTangentLength, startTangentDirection, endTangentDirection, thin, thickness1, thickness2, thinType, merge, useFeatureScope, autoSelect);
    });
  }
  HRESULT InsertCutBlend(VARIANT_BOOL closed, VARIANT_BOOL keepTangency, VARIANT_BOOL forceNonRational, double toleranceFactor, int32_t startMatching, int32_t endMatching, VARIANT_BOOL thin, double thickness1, double thickness2, int32_t thinType, VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect, IFeature** feature) override {
    return modelled(feature, [=](PartModel& part) {
      return operations::InsertCutBlend(part, closed, keepTangency, forceNonRational, toleranceFactor, startMatching, endMatching, thin, thickness1, thickness2, thinType, useFeatureScope, autoSelect);
    });
  }
  HRESULT FeatureFillet(int32_t options, double radius, int32_t filletType, int32_t overflowType, VARIANT radii, VARIANT setbackDistances, VARIANT pointRadii, IFeature** feature) override {
    // The radius is its dimension D1, in millimetres; the arrays are kept
    // as copies of their own.
    return modelledWith(feature, {{"D1", radius * 1000}},
                        [=, radii = pc::Variant(radii), setbacks = pc::Variant(setbackDistances),
                         points = pc::Variant(pointRadii)](PartModel& part, const FeatureData* made) {
      const double r = made ? made->dimension("D1", 0) / 1000 : radius;
      return operations::FeatureFillet(part, options, r, filletType, overflowType, radii, setbacks, points);
    });
  }
  HRESULT InsertFeatureChamfer(int32_t options, int32_t chamferType, double width, double angle, double otherDistance, double vertexDistance1, double vertexDistance2, double vertexDistance3, IFeature** feature) override {
    return modelled(feature, [=](PartModel& part) {
      return operations::InsertFeatureChamfer(part, options, chamferType, width, angle, otherDistance, vertexDistance1, vertexDistance2, vertexDistance3);
    });
  }
  HRESULT InsertWrapFeature(int32_t type, double depth, VARIANT_BOOL reverse, IFeature** feature) override {
    return modelled(feature, [=](PartModel& part) {
      return operations::InsertWrapFeature(part, type, depth, reverse);
    });
  }
  HRESULT FeatureCircularPattern(int32_t count, double spacing, VARIANT_BOOL flip, BSTR directionName, VARIANT_BOOL geometryPattern, IFeature** feature) override {
    return modelled(feature, [=, direction = std::wstring(pc::stringView(directionName))](PartModel& part) {
      const pc::Bstr name(direction);
      return operations::FeatureCircularPattern(part, count, spacing, flip, name.get(), geometryPattern);
    });
  }
  HRESULT FeatureLinearPattern(int32_t count1, double spacing1, int32_t count2, double spacing2, VARIANT_BOOL flip1, VARIANT_BOOL flip2, BSTR directionName1, BSTR directionName2, VARIANT_BOOL geometryPattern, IFeature** feature) override {
    return modelled(feature, [=, direction1 = std::wstring(pc::stringView(directionName1)),
                              direction2 = std::wstring(pc::stringView(directionName2))](PartModel& part) {
      const pc::Bstr name1(direction1), name2(direction2);
      return operations::FeatureLinearPattern(part, count1, spacing1, count2, spacing2, flip1, flip2, name1.get(), name2.get(), geometryPattern);
    });
  }
  HRESULT InsertMirrorFeature(VARIANT_BOOL bodies, VARIANT_BOOL geometryPattern, VARIANT_BOOL merge, VARIANT_BOOL knit, IFeature** feature) override {
    return modelled(feature, [=](PartModel& part) {
      return operations::InsertMirrorFeature(part, bodies, geometryPattern, merge, knit);
    });
  }
  HRESULT InsertMoveCopyBody(double tx, double ty, double tz, double translationDistance, double px, double py, double pz, double angleX, double angleY, double angleZ, VARIANT_BOOL copy, int32_t copies, IFeature** feature) override {
    return modelled(feature, [=](PartModel& part) {
      return operations::InsertMoveCopyBody(part, tx, ty, tz, translationDistance, px, py, pz, angleX, angleY, angleZ, copy, copies);
    });
  }
  HRESULT StartVariablePitchHelix(VARIANT_BOOL reversed, VARIANT_BOOL clockwise, int32_t definition,
                                  double startAngle, VARIANT_BOOL* done) override {
    if (done) *done = pc::VARIANT_FALSE;
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    if (part->enter("FeatureManager.StartVariablePitchHelix", std::string(flag(reversed)) + ", " + flag(clockwise) +
                                                                  ", " + std::to_string(definition) + ", " +
                                                                  std::to_string(startAngle)))
      return S_OK;
    part->pendingHelix = PartModel::PendingHelix{reversed != 0, clockwise != 0, definition, startAngle, {}};
    if (done) *done = pc::VARIANT_TRUE;
    return S_OK;
  }
  HRESULT AddVariablePitchHelixRow(double height, double diameter, double pitch, VARIANT_BOOL* done) override {
    if (done) *done = pc::VARIANT_FALSE;
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    if (part->enter("FeatureManager.AddVariablePitchHelixRow", xyz(height, diameter, pitch))) return S_OK;
    if (!part->pendingHelix) return S_OK;
    part->pendingHelix->rows.push_back({height, diameter, pitch});
    if (done) *done = pc::VARIANT_TRUE;
    return S_OK;
  }
  HRESULT EndVariablePitchHelix(IFeature** feature) override {
    if (!feature) return E_POINTER;
    *feature = nullptr;
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    auto pending = std::exchange(part->pendingHelix, std::nullopt);
    if (!pending) {
      part->enter("FeatureManager.EndVariablePitchHelix");
      return S_OK;
    }
    // Each pair of rows is a stretch of the helix.
    std::vector<HelixSection> sections;
    json rows = json::array();
    for (size_t i = 0; i < pending->rows.size(); ++i) {
      const auto& row = pending->rows[i];
      rows.push_back({row[0], row[1], row[2]});
      if (i + 1 < pending->rows.size())
        sections.push_back({row[0], pending->rows[i + 1][0], row[2], pending->rows[i + 1][2]});
    }
    const json arguments{{"reversed", pending->reversed}, {"clockwise", pending->clockwise},
                         {"definition", pending->definition}, {"startAngle", pending->startAngle}, {"rows", rows}};
    auto made = makeHelix(*part, "FeatureManager.EndVariablePitchHelix", arguments, pending->reversed,
                          pending->clockwise, pending->startAngle, sections);
    if (!made) return S_OK;
    made->redo = [arguments, reversed = pending->reversed, clockwise = pending->clockwise,
                  startAngle = pending->startAngle, sections](PartModel& p, const FeatureData&) {
      return makeHelix(p, "FeatureManager.EndVariablePitchHelix", arguments, reversed, clockwise, startAngle, sections);
    };
    return handOutAs(part->featureObject(made), feature);
  }

 private:
  HRESULT extrusion(const char* member, const char* baseName, const char* typeName, const ExtrudeCall& call,
                    IFeature** feature) {
    if (!feature) return E_POINTER;
    *feature = nullptr;
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    auto made = part->runFeature(member, extrudeJson(call), baseName, typeName,
                                 [&] { return extrude(*part, call); });
    if (!made) return S_OK;
    // A blind or mid-plane direction has its depth as a dimension: D1 the
    // first direction's, D2 the second's.
    const auto hasDepth = [](const Direction& d) { return d.end == kEndBlind || d.end == kEndMidPlane; };
    if (hasDepth(call.one)) made->dimensions.emplace_back("D1", call.one.depth * 1000);
    if (!call.singleEnded && hasDepth(call.two)) made->dimensions.emplace_back("D2", call.two.depth * 1000);
    made->redo = [member = std::string(member), baseName = std::string(baseName), typeName = std::string(typeName),
                  call](PartModel& p, const FeatureData& f) {
      ExtrudeCall again = call;
      again.one.depth = f.dimension("D1", call.one.depth * 1000) / 1000;
      again.two.depth = f.dimension("D2", call.two.depth * 1000) / 1000;
      return p.runFeature(member, extrudeJson(again), baseName, typeName, [&] { return extrude(p, again); });
    };
    return handOutAs(part->featureObject(made), feature);
  }
  // Runs an operation of its own file; the feature made keeps it to be made
  // again by a rebuild, long after the call: the operation must hold its
  // arguments by value ([=], texts and arrays copied), never by reference.
  template <class Operation>
  HRESULT modelled(IFeature** feature, Operation operation) {
    return modelledWith(feature, {}, [operation](PartModel& part, const FeatureData*) { return operation(part); });
  }
  // The same for an operation with dimensions: it reads them from the
  // feature made before (null on the first run) with its arguments' values
  // as fallbacks.
  template <class Operation>
  HRESULT modelledWith(IFeature** feature, std::vector<std::pair<std::string, double>> dimensions,
                       Operation operation) {
    if (!feature) return E_POINTER;
    *feature = nullptr;
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    auto made = operation(*part, nullptr);
    if (!made) return S_OK;
    made->dimensions = std::move(dimensions);
    made->redo = [operation](PartModel& p, const FeatureData& f) { return operation(p, &f); };
    return handOutAs(part->featureObject(made), feature);
  }

  std::weak_ptr<PartModel> part_;
};

// ---- the extension ----

class ExtensionView : public SimObject<IModelDocExtension> {
 public:
  explicit ExtensionView(std::weak_ptr<PartModel> part) : part_(std::move(part)) {}

  HRESULT SelectByID2(BSTR name, BSTR type, double x, double y, double z, VARIANT_BOOL append, int32_t mark,
                      IDispatch*, int32_t option, VARIANT_BOOL* done) override {
    if (done) *done = pc::VARIANT_FALSE;
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    const std::string wanted = u8(pc::stringView(name)), kind = u8(pc::stringView(type));
    if (part->enter("Extension.SelectByID2", "\"" + wanted + "\", " + kind + ", " + xyz(x, y, z) + ", " +
                                                 flag(append) + ", " + std::to_string(mark) + ", " +
                                                 std::to_string(option)))
      return S_OK;
    IDispatch* found = nullptr;
    int32_t selType = kSelNothing;
    std::string description;
    const bool byName = wanted.find_first_not_of(' ') != std::string::npos;
    if (byName) {
      if (auto feature = part->byName(wanted)) {
        found = part->featureObject(feature);
        selType = kind == "PLANE" ? kSelDatumPlanes : kind == "AXIS" ? kSelDatumAxes
                  : kind == "SKETCH" ? kSelSketches : kSelBodyFeatures;
        description = feature->name;
      }
    } else {
      found = pick(*part, kind, gp_Pnt(x, y, z), selType, description);
    }
    if (!found) return S_OK;
    const bool selected = part->select(found, selType, append != 0, mark, description);
    found->Release();
    if (selected && done) *done = pc::VARIANT_TRUE;
    return S_OK;
  }

  HRESULT GetLastFeatureAdded(IFeature** feature) override {
    if (!feature) return E_POINTER;
    *feature = nullptr;
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    if (HRESULT hr = part->enter("Extension.GetLastFeatureAdded"); hr) return hr;
    if (!part->lastAdded) return S_OK;
    return handOutAs(part->featureObject(part->lastAdded), feature);
  }

  HRESULT SetUserPreferenceToggle(int32_t preference, int32_t option, VARIANT_BOOL value,
                                  VARIANT_BOOL* done) override {
    if (done) *done = pc::VARIANT_FALSE;
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    if (part->enter("Extension.SetUserPreferenceToggle",
                    std::to_string(preference) + ", " + std::to_string(option) + ", " + flag(value)))
      return S_OK;
    part->toggles[preference] = value != 0;
    if (done) *done = pc::VARIANT_TRUE;
    return S_OK;
  }

  HRESULT GetMassProperties(int32_t accuracy, int32_t* status, VARIANT* values) override {
    if (status) *status = 0;
    if (!values) return E_POINTER;
    pc::variantClear(values);
    auto part = part_.lock();
    if (!part) return E_FAIL;
    std::lock_guard guard(part->sim().lock());
    if (HRESULT hr = part->enter("Extension.GetMassProperties", std::to_string(accuracy)); hr) return hr;
    if (part->bodies.empty()) {
      if (status) *status = 2;
      return S_OK;
    }
    gp_Pnt centre;
    double area = 0;
    const double volume = part->totalVolume(&centre, &area);
    putDoubles(values, {centre.X(), centre.Y(), centre.Z(), volume, area, volume * 1000.0});
    return S_OK;
  }

 private:
  // The entity of that kind nearest to the point, within the pick distance.
  static IDispatch* pick(PartModel& part, const std::string& kind, const gp_Pnt& point, int32_t& selType,
                         std::string& description) {
    const TopAbs_ShapeEnum wanted = kind == "VERTEX" ? TopAbs_VERTEX
                                    : kind == "EDGE" ? TopAbs_EDGE
                                    : kind == "FACE" ? TopAbs_FACE
                                                     : TopAbs_SHAPE;
    if (wanted == TopAbs_SHAPE) {
      if (kind == "SOLIDBODY")
        for (const auto& b : part.bodies) {
          BRepExtrema_DistShapeShape d(b->shape, BRepBuilderAPI_MakeVertex(point).Vertex());
          if (d.IsDone() && d.Value() < kPickDistance) {
            selType = kSelSolidBodies;
            description = "body " + b->name;
            return part.bodyObject(b);
          }
        }
      return nullptr;
    }
    double best = kPickDistance;
    std::shared_ptr<Body> bestBody;
    int bestIndex = 0;
    const TopoDS_Vertex probe = BRepBuilderAPI_MakeVertex(point).Vertex();
    for (const auto& b : part.bodies) {
      const TopTools_IndexedMapOfShape& map =
          wanted == TopAbs_VERTEX ? b->vertices() : wanted == TopAbs_EDGE ? b->edges : b->faces();
      for (int i = 1; i <= map.Extent(); ++i) {
        double distance = 0;
        if (wanted == TopAbs_VERTEX) {
          distance = BRep_Tool::Pnt(TopoDS::Vertex(map(i))).Distance(point);
        } else {
          Bnd_Box box;
          BRepBndLib::Add(map(i), box);
          box.Enlarge(best);
          if (box.IsOut(point)) continue;
          BRepExtrema_DistShapeShape d(map(i), probe);
          if (!d.IsDone()) continue;
          distance = d.Value();
        }
        if (distance < best) {
          best = distance;
          bestBody = b;
          bestIndex = i;
        }
      }
    }
    if (!bestBody) return nullptr;
    description = kind + " of " + bestBody->name;
    if (wanted == TopAbs_VERTEX) {
      selType = kSelVertices;
      return part.vertexObject(bestBody, bestIndex);
    }
    if (wanted == TopAbs_EDGE) {
      selType = kSelEdges;
      return part.edgeObject(bestBody, bestIndex);
    }
    selType = kSelFaces;
    return part.faceObject(bestBody, bestIndex);
  }

  std::weak_ptr<PartModel> part_;
};

}  // namespace

// ---- the document's modelling members ----

#define KVX_PART_OR_FAIL()                       \
  auto part = part_;                             \
  if (!part) return E_NOTIMPL;                   \
  std::lock_guard partGuard(part->sim().lock())

HRESULT DocumentImpl::GetExtension(IModelDocExtension** extension) {
  if (!extension) return E_POINTER;
  *extension = nullptr;
  KVX_PART_OR_FAIL();
  if (HRESULT hr = part->enter("ModelDoc.Extension"); hr) return hr;
  *extension = pc::make<ExtensionView>(part).detach();
  return S_OK;
}

HRESULT DocumentImpl::GetSketchManager(ISketchManager** manager) {
  if (!manager) return E_POINTER;
  *manager = nullptr;
  KVX_PART_OR_FAIL();
  if (HRESULT hr = part->enter("ModelDoc.SketchManager"); hr) return hr;
  *manager = pc::make<SketchManagerView>(part).detach();
  return S_OK;
}

HRESULT DocumentImpl::GetFeatureManager(IFeatureManager** manager) {
  if (!manager) return E_POINTER;
  *manager = nullptr;
  KVX_PART_OR_FAIL();
  if (HRESULT hr = part->enter("ModelDoc.FeatureManager"); hr) return hr;
  *manager = pc::make<FeatureManagerView>(part).detach();
  return S_OK;
}

HRESULT DocumentImpl::GetSelectionManager(ISelectionMgr** manager) {
  if (!manager) return E_POINTER;
  *manager = nullptr;
  KVX_PART_OR_FAIL();
  if (HRESULT hr = part->enter("ModelDoc.SelectionManager"); hr) return hr;
  *manager = pc::make<SelectionManagerView>(part).detach();
  return S_OK;
}

HRESULT DocumentImpl::FirstFeature(IFeature** feature) {
  if (!feature) return E_POINTER;
  *feature = nullptr;
  KVX_PART_OR_FAIL();
  if (HRESULT hr = part->enter("ModelDoc.FirstFeature"); hr) return hr;
  if (part->features.empty()) return S_OK;
  return handOutAs(part->featureObject(part->features.front()), feature);
}

HRESULT DocumentImpl::ClearSelection2(VARIANT_BOOL all) {
  KVX_PART_OR_FAIL();
  if (HRESULT hr = part->enter("ModelDoc.ClearSelection2", flag(all)); hr) return hr;
  part->clearSelection();
  return S_OK;
}

HRESULT DocumentImpl::ClearSelection() {
  KVX_PART_OR_FAIL();
  if (HRESULT hr = part->enter("ModelDoc.ClearSelection"); hr) return hr;
  part->clearSelection();
  return S_OK;
}

HRESULT DocumentImpl::SetAddToDB(VARIANT_BOOL on) {
  KVX_PART_OR_FAIL();
  if (HRESULT hr = part->enter("ModelDoc.AddToDB", flag(on)); hr) return hr;
  part->addToDB = on != 0;
  return S_OK;
}

HRESULT DocumentImpl::InsertSketch(VARIANT_BOOL rebuild) {
  KVX_PART_OR_FAIL();
  if (HRESULT hr = part->enter("ModelDoc.InsertSketch", flag(rebuild)); hr) return hr;
  if (part->openSketch && part->openSketch->is3D) return E_FAIL;
  return part->toggleSketch(false);
}

HRESULT DocumentImpl::Insert3DSketch(VARIANT_BOOL rebuild) {
  KVX_PART_OR_FAIL();
  if (HRESULT hr = part->enter("ModelDoc.Insert3DSketch", flag(rebuild)); hr) return hr;
  if (part->openSketch && !part->openSketch->is3D) return E_FAIL;
  return part->toggleSketch(true);
}

HRESULT DocumentImpl::CreatePoint(double x, double y, double z, IDispatch** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  KVX_PART_OR_FAIL();
  if (part->enter("ModelDoc.CreatePoint", xyz(x, y, z))) return S_OK;
  if (!part->openSketch) return S_OK;
  SketchEntity entity;
  entity.kind = SketchEntity::Point;
  gp_Pnt p(x, y, z);
  if (!part->openSketch->is3D) {
    const gp_Pnt local = part->openSketch->frame.toLocal(p);
    p = part->openSketch->frame.toModel(local.X(), local.Y(), 0);
  }
  entity.point = p;
  *point = part->addEntity(entity);
  return S_OK;
}

HRESULT DocumentImpl::EditRebuild(VARIANT_BOOL* done) {
  if (done) *done = pc::VARIANT_FALSE;
  KVX_PART_OR_FAIL();
  if (HRESULT hr = part->enter("ModelDoc.EditRebuild"); hr) return hr;
  if (done) *done = part->rebuild() ? pc::VARIANT_TRUE : pc::VARIANT_FALSE;
  return S_OK;
}

HRESULT DocumentImpl::ViewZoomToFit() {
  KVX_PART_OR_FAIL();
  return part->enter("ModelDoc.ViewZoomToFit");
}

HRESULT DocumentImpl::CreatePlaneFixed(pc::VARIANT point1, pc::VARIANT point2, pc::VARIANT point3,
                                       VARIANT_BOOL useGlobal, IDispatch** plane) {
  if (plane) *plane = nullptr;
  KVX_PART_OR_FAIL();
  auto a = readDoubles(point1), b = readDoubles(point2), c = readDoubles(point3);
  std::string text;
  for (const auto* p : {&a, &b, &c})
    text += (*p && (*p)->size() == 3 ? xyz((**p)[0], (**p)[1], (**p)[2]) : std::string("?")) + ", ";
  if (HRESULT hr = part->enter("ModelDoc.CreatePlaneFixed", text + flag(useGlobal)); hr) return hr;
  if (!a || !b || !c || a->size() != 3 || b->size() != 3 || c->size() != 3) return E_INVALIDARG;
  const gp_Pnt p1((*a)[0], (*a)[1], (*a)[2]), p2((*b)[0], (*b)[1], (*b)[2]), p3((*c)[0], (*c)[1], (*c)[2]);
  const gp_Vec normal = gp_Vec(p1, p2).Crossed(gp_Vec(p1, p3));
  if (normal.Magnitude() < 1e-12) return E_FAIL;
  auto feature = part->add(FeatureData::Plane, "Plane", "RefPlane");
  feature->plane = Frame::ofPlane(p1, gp_Dir(normal));
  // The new plane is left selected alone, ready for a sketch.
  IDispatch* view = part->featureObject(feature);
  part->select(view, kSelDatumPlanes, false, 0, feature->name);
  if (plane) {
    *plane = view;
  } else {
    view->Release();
  }
  return S_OK;
}

HRESULT DocumentImpl::BlankSketch() {
  KVX_PART_OR_FAIL();
  if (HRESULT hr = part->enter("ModelDoc.BlankSketch"); hr) return hr;
  for (const auto& s : part->selection)
    if (auto f = PartModel::featureOf(s.object.get()); f && f->kind == FeatureData::SketchFeature) f->hidden = true;
  return S_OK;
}

HRESULT DocumentImpl::BlankRefGeom() {
  KVX_PART_OR_FAIL();
  if (HRESULT hr = part->enter("ModelDoc.BlankRefGeom"); hr) return hr;
  for (const auto& s : part->selection)
    if (auto f = PartModel::featureOf(s.object.get());
        f && (f->kind == FeatureData::Plane || f->kind == FeatureData::Axis))
      f->hidden = true;
  return S_OK;
}

HRESULT DocumentImpl::InsertAxis(VARIANT_BOOL rebuild, VARIANT_BOOL* made) {
  if (made) *made = pc::VARIANT_FALSE;
  KVX_PART_OR_FAIL();
  if (part->enter("ModelDoc.InsertAxis", flag(rebuild))) return S_OK;
  std::vector<gp_Pnt> points;
  std::optional<std::array<gp_Pnt, 2>> ends;
  for (const auto& s : part->selection) {
    if (auto e = PartModel::sketchEntityOf(s.object.get()); e && e->kind == SketchEntity::Point)
      points.push_back(e->point);
    if (auto shape = PartModel::shapeOf(s.object.get())) {
      if (shape->second.ShapeType() == TopAbs_VERTEX) points.push_back(BRep_Tool::Pnt(TopoDS::Vertex(shape->second)));
      if (shape->second.ShapeType() == TopAbs_EDGE && !ends) {
        double f = 0, l = 0;
        Handle(Geom_Curve) curve = edgeCurve(TopoDS::Edge(shape->second), f, l);
        if (curveKind(curve) == kCurveLine) ends = std::array<gp_Pnt, 2>{curve->Value(f), curve->Value(l)};
      }
    }
  }
  if (!ends && points.size() >= 2 && points[0].Distance(points[1]) > 1e-12)
    ends = std::array<gp_Pnt, 2>{points[0], points[1]};
  if (!ends) return S_OK;
  auto feature = part->add(FeatureData::Axis, "Axis", "RefAxis");
  feature->axisEnds = *ends;
  if (made) *made = pc::VARIANT_TRUE;
  return S_OK;
}

HRESULT DocumentImpl::InsertHelix(VARIANT_BOOL reversed, VARIANT_BOOL clockwise, VARIANT_BOOL tapered,
                                  VARIANT_BOOL outward, int32_t definition, double height, double pitch,
                                  double revolutions, double taperAngle, double startAngle) {
  KVX_PART_OR_FAIL();
  // Two of height, pitch and revolutions define the helix: pitch and
  // revolutions (0), height and revolutions (1), height and pitch (2).
  if (definition == 0) height = pitch * revolutions;
  if (definition == 1 && revolutions != 0) pitch = height / revolutions;
  const json arguments{{"reversed", reversed != 0}, {"clockwise", clockwise != 0}, {"tapered", tapered != 0},
                       {"outward", outward != 0},   {"definition", definition},  {"height", height},
                       {"pitch", pitch},            {"revolutions", revolutions}, {"taperAngle", taperAngle},
                       {"startAngle", startAngle}};
  auto made = makeHelix(*part, "ModelDoc.InsertHelix", arguments, reversed != 0, clockwise != 0, startAngle,
                        {HelixSection{0.0, height, pitch, pitch}});
  if (!made) return E_FAIL;
  // Height (D1) and pitch (D2) in millimetres and revolutions (D3); the two
  // that define the helix drive it, the third follows from them.
  made->dimensions = {{"D1", height * 1000}, {"D2", pitch * 1000}, {"D3", revolutions}};
  made->redo = [arguments, definition](PartModel& p, const FeatureData& f) -> std::shared_ptr<FeatureData> {
    double h = f.dimension("D1", 0) / 1000, pitch = f.dimension("D2", 0) / 1000, turns = f.dimension("D3", 0);
    if (definition == 0) h = pitch * turns;
    if (definition == 1 && turns != 0) pitch = h / turns;
    if (definition == 2 && pitch != 0) turns = h / pitch;
    json again = arguments;
    again["height"] = h;
    again["pitch"] = pitch;
    again["revolutions"] = turns;
    auto remade = makeHelix(p, "ModelDoc.InsertHelix", again, arguments.value("reversed", false),
                            arguments.value("clockwise", false), arguments.value("startAngle", 0.0),
                            {HelixSection{0.0, h, pitch, pitch}});
    if (remade) remade->dimensions = {{"D1", h * 1000}, {"D2", pitch * 1000}, {"D3", turns}};
    return remade;
  };
  return S_OK;
}

HRESULT DocumentImpl::InsertCompositeCurve(VARIANT_BOOL* made) {
  if (made) *made = pc::VARIANT_FALSE;
  KVX_PART_OR_FAIL();
  auto composite = operations::InsertCompositeCurve(*part);
  if (composite) composite->redo = [](PartModel& p, const FeatureData&) { return operations::InsertCompositeCurve(p); };
  const bool joined = composite != nullptr;
  if (made) *made = joined ? pc::VARIANT_TRUE : pc::VARIANT_FALSE;
  return S_OK;
}

HRESULT DocumentImpl::InsertFeatureShell(double thickness, VARIANT_BOOL outward) {
  KVX_PART_OR_FAIL();
  // The thickness is the shell's dimension D1, in millimetres.
  if (auto shell = operations::InsertFeatureShell(*part, thickness, outward)) {
    shell->dimensions = {{"D1", thickness * 1000}};
    shell->redo = [outward](PartModel& p, const FeatureData& f) {
      return operations::InsertFeatureShell(p, f.dimension("D1", 0) / 1000, outward);
    };
  }
  return S_OK;
}

HRESULT DocumentImpl::SelectByRay(pc::VARIANT ray, int32_t entityType, VARIANT_BOOL* selected) {
  if (selected) *selected = pc::VARIANT_FALSE;
  KVX_PART_OR_FAIL();
  auto values = readDoubles(ray);
  std::string text = std::to_string(entityType);
  if (values && values->size() >= 6)
    text = xyz((*values)[0], (*values)[1], (*values)[2]) + " along " + xyz((*values)[3], (*values)[4], (*values)[5]) +
           ", " + text;
  if (part->enter("ModelDoc.SelectByRay", text)) return S_OK;
  if (!values || values->size() < 6 || entityType != kSelFaces) return S_OK;
  const gp_Vec direction((*values)[3], (*values)[4], (*values)[5]);
  if (direction.Magnitude() < 1e-12) return S_OK;
  const gp_Lin line(gp_Pnt((*values)[0], (*values)[1], (*values)[2]), gp_Dir(direction));
  // The first face the ray meets ahead of its point.
  double best = 0;
  std::shared_ptr<Body> bestBody;
  int bestIndex = 0;
  const double far = part->throughAllLength();
  for (const auto& b : part->bodies) {
    IntCurvesFace_ShapeIntersector hit;
    hit.Load(b->shape, 1e-7);
    hit.Perform(line, -1e-7, far);
    if (!hit.IsDone()) continue;
    for (int i = 1; i <= hit.NbPnt(); ++i) {
      if (bestBody && hit.WParameter(i) >= best) continue;
      const int index = b->faces().FindIndex(hit.Face(i));
      if (index == 0) continue;
      best = hit.WParameter(i);
      bestBody = b;
      bestIndex = index;
    }
  }
  if (!bestBody) return S_OK;
  IDispatch* face = part->faceObject(bestBody, bestIndex);
  part->select(face, kSelFaces, true, 0, "face of " + bestBody->name);
  face->Release();
  if (selected) *selected = pc::VARIANT_TRUE;
  return S_OK;
}

HRESULT DocumentImpl::FeatureByName(BSTR name, IDispatch** feature) {
  if (!feature) return E_POINTER;
  *feature = nullptr;
  KVX_PART_OR_FAIL();
  const std::string wanted = u8(pc::stringView(name));
  if (HRESULT hr = part->enter("PartDoc.FeatureByName", wanted); hr) return hr;
  if (auto found = part->byName(wanted)) *feature = part->featureObject(found);
  return S_OK;
}

HRESULT DocumentImpl::GetBodies(pc::VARIANT* bodies) {
  if (!bodies) return E_POINTER;
  pc::variantClear(bodies);
  KVX_PART_OR_FAIL();
  if (HRESULT hr = part->enter("PartDoc.GetBodies"); hr) return hr;
  std::vector<IDispatch*> objects;
  for (const auto& body : part->bodies) objects.push_back(part->bodyObject(body));
  if (!objects.empty()) putObjects(bodies, objects);
  return S_OK;
}

#undef KVX_PART_OR_FAIL

void DocumentImpl::makePart() {
  if (type_ == kDocPart && !part_) part_ = std::make_shared<PartModel>(sim_);
}

json DocumentImpl::partJson() const { return part_ ? part_->toJson() : json(); }

bool DocumentImpl::exportPart(const std::wstring& path, bool* handled) const {
  *handled = false;
  if (!part_) return false;
  const size_t dot = path.rfind(L'.');
  const std::wstring extension = dot == std::wstring::npos ? L"" : path.substr(dot);
  const std::string host = pb::toHostPath(path);
  if (pb::compareNoCase(extension, L".step") == 0 || pb::compareNoCase(extension, L".stp") == 0) {
    *handled = true;
    return !host.empty() && part_->writeStep(host);
  }
  if (pb::compareNoCase(extension, L".sat") == 0) {
    *handled = true;
    return !host.empty() && part_->writeSat(host);
  }
  return false;
}

}  // namespace platform::cad::sldworks
