// The part model on the geometry kernel: frames, sketch regions, bodies, the
// feature tree and how a feature operation's result combines with the
// bodies, dimensions and rebuild, the views handed out, and the part's state
// and its export. The part's interfaces live beside it: the selection
// (sldworks_selection.cpp), the sketch (sldworks_sketch.cpp), extrusions and
// the feature manager (sldworks_feature_manager.cpp), helices
// (sldworks_helix.cpp), the extension (sldworks_extension.cpp) and the
// document's modelling members (sldworks_part_document.cpp).
#include "platform/cad/sldworks/sldworks_part.h"
#include "platform/cad/sldworks/sldworks_operations.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <utility>

#include <BOPAlgo_Alerts.hxx>
#include <BRepAlgoAPI_BooleanOperation.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <Message_ProgressIndicator.hxx>
#include <GC_MakeCircle.hxx>
#include <Precision.hxx>
#include <Geom_Circle.hxx>
#include <STEPControl_Writer.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pln.hxx>

#include "platform/base/clock.h"

// Whether the leak checker runs in this build (each compiler says so its own way).
#if defined(__SANITIZE_ADDRESS__)
#define KVX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVX_LEAK_CHECKED 1
#endif
#endif
#if defined(KVX_LEAK_CHECKED)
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
  json error;
  const HRESULT hr = sim_->enter(member, arguments, &error);
  if (hr && error == Model::Impl::kKernelFailure) throw Standard_Failure("scripted kernel failure");
  return hr;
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

std::string xyz(double x, double y, double z) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.9g, %.9g, %.9g)", x, y, z);
  return text;
}

std::optional<gp_Circ> circleOf(const TopoDS_Edge& edge) {
  // The least turn of a circular arc. A helix edge of a small helix angle
  // (a few degrees) keeps within the kernel's precision of a circle of a
  // radius many times its length, or of its chord; it turns through far
  // less than this and is read as the curve it is.
  constexpr double kLeastTurn = 0.01;  // radians
  try {
    BRepAdaptor_Curve curve(edge);
    if (curve.GetType() == GeomAbs_Circle) return curve.Circle();
    if (curve.GetType() != GeomAbs_BSplineCurve && curve.GetType() != GeomAbs_BezierCurve) return std::nullopt;
    const double first = curve.FirstParameter(), last = curve.LastParameter();
    GC_MakeCircle make(curve.Value(first), curve.Value(first + (last - first) / 3),
                       curve.Value(first + 2 * (last - first) / 3));
    if (!make.IsDone()) return std::nullopt;
    const gp_Circ circle = make.Value()->Circ();
    const double tolerance = std::max(Precision::Confusion(), BRep_Tool::Tolerance(edge));
    constexpr int kSamples = 32;
    double turn = 0;
    gp_Vec previous;
    for (int i = 0; i <= kSamples; ++i) {
      const gp_Pnt p = curve.Value(first + (last - first) * i / kSamples);
      const gp_Vec from(circle.Location(), p);
      const double off = from.Dot(gp_Vec(circle.Axis().Direction()));
      const double across = std::sqrt(std::max(0.0, from.SquareMagnitude() - off * off));
      if (std::abs(off) > tolerance || std::abs(across - circle.Radius()) > tolerance) return std::nullopt;
      if (i > 0) turn += previous.Angle(from);
      previous = from;
    }
    if (turn < kLeastTurn) return std::nullopt;
    return circle;
  } catch (const Standard_Failure&) {
    // Points the kernel makes no circle of (nearly in a line): no circle.
    return std::nullopt;
  }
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

gp_Trsf scaling(double factor) {
  gp_Trsf trsf;
  trsf.SetScale(gp_Pnt(0, 0, 0), factor);
  return trsf;
}

}  // namespace

InMillimetres::InMillimetres(const TopoDS_Shape& metres)
    : scale_(std::make_shared<BRepBuilderAPI_Transform>(metres, scaling(1000), true)), copy_(scale_->Shape()) {}

TopoDS_Shape InMillimetres::operator()(const TopoDS_Shape& part) const { return scale_->ModifiedShape(part); }

TopoDS_Shape InMillimetres::toMetres(const TopoDS_Shape& millimetres) {
  return BRepBuilderAPI_Transform(millimetres, scaling(1e-3), true).Shape();
}

namespace {
// The kernel's progress during one feature operation: it asks to stop once
// the deadline of the thread that called the operation has passed. The
// kernel may ask from its own threads, so the deadline is taken at the start.
class DeadlineProgress : public Message_ProgressIndicator {
 public:
  explicit DeadlineProgress(std::chrono::steady_clock::time_point deadline) : deadline_(deadline) {}
  Standard_Boolean UserBreak() override { return std::chrono::steady_clock::now() >= deadline_; }
  void Show(const Message_ProgressScope&, const Standard_Boolean) override {}

 private:
  std::chrono::steady_clock::time_point deadline_;
};

thread_local DeadlineProgress* t_progress = nullptr;

// The progress of the feature operation running on this thread, for its
// lifetime; stopped() when the thread's deadline has already passed.
class FeatureProgress {
 public:
  FeatureProgress() : previous_(t_progress) {
    if (const auto deadline = platform::base::workDeadline()) {
      progress_ = new DeadlineProgress(*deadline);
      t_progress = progress_.get();
    }
  }
  ~FeatureProgress() { t_progress = previous_; }
  FeatureProgress(const FeatureProgress&) = delete;
  FeatureProgress& operator=(const FeatureProgress&) = delete;
  bool stopped() { return !progress_.IsNull() && progress_->UserBreak(); }

 private:
  Handle(DeadlineProgress) progress_;
  DeadlineProgress* previous_;
};

// Whether a boolean operation left every face of the shape as it was.
bool unchanged(BRepAlgoAPI_BooleanOperation& operation, const TopoDS_Shape& shape) {
  for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next()) {
    if (operation.IsDeleted(f.Current())) return false;
    const TopTools_ListOfShape& modified = operation.Modified(f.Current());
    if (!modified.IsEmpty() && !(modified.Extent() == 1 && modified.First().IsSame(f.Current()))) return false;
  }
  return true;
}

// Whether a cut left material standing inside its tool. The kernel misses
// where a tool's face grazes a body's face for a long way (the plane of a
// spring's ground end along the first turn of thin wire) and leaves that
// end uncut, or cut into pieces that stay. Each face of the result that
// lies in a tool solid's box is sampled on a grid over its domain, and the
// samples inside the box are classified against that solid: a face of a
// right cut lies outside the tool or on it. A sample counts as inside when
// it lies deeper than the kernel's approximated section edges may lie off
// their faces (10 um). Only tool solids bounded by planes are classified
// (an extruded cut of straight lines, as the ground ends are): the kernel's
// classifier takes points far outside some swept tooth spaces for inside.
bool leftInsideTool(const TopoDS_Shape& result, const TopoDS_Shape& tool) {
  struct ToolSolid {
    TopoDS_Shape solid;
    Bnd_Box box;
    std::unique_ptr<BRepClass3d_SolidClassifier> classifier;
  };
  std::vector<ToolSolid> solids;
  for (const auto& s : solidsOf(tool)) {
    bool planar = true;
    for (TopExp_Explorer f(s, TopAbs_FACE); f.More() && planar; f.Next())
      planar = BRepAdaptor_Surface(TopoDS::Face(f.Current())).GetType() == GeomAbs_Plane;
    if (!planar) continue;
    ToolSolid t{s, {}, nullptr};
    BRepBndLib::Add(s, t.box);
    solids.push_back(std::move(t));
  }
  if (solids.empty()) return false;
  constexpr int kSamples = 6;       // per direction of a face's domain
  constexpr double kInside = 1e-5;  // m
  for (TopExp_Explorer f(result, TopAbs_FACE); f.More(); f.Next()) {
    const TopoDS_Face face = TopoDS::Face(f.Current());
    Bnd_Box faceBox;
    BRepBndLib::Add(face, faceBox);
    if (std::all_of(solids.begin(), solids.end(), [&](const ToolSolid& t) { return t.box.IsOut(faceBox); }))
      continue;
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    const BRepAdaptor_Surface surface(face);
    BRepTopAdaptor_FClass2d domain(face, Precision::PConfusion());
    for (int i = 0; i < kSamples; ++i) {
      for (int j = 0; j < kSamples; ++j) {
        const gp_Pnt2d uv(u0 + (u1 - u0) * (i + 0.5) / kSamples, v0 + (v1 - v0) * (j + 0.5) / kSamples);
        if (domain.Perform(uv) != TopAbs_IN) continue;
        const gp_Pnt point = surface.Value(uv.X(), uv.Y());
        for (ToolSolid& t : solids) {
          if (t.box.IsOut(point)) continue;
          if (!t.classifier) t.classifier = std::make_unique<BRepClass3d_SolidClassifier>(t.solid);
          t.classifier->Perform(point, kInside);
          if (t.classifier->State() == TopAbs_IN) return true;
        }
      }
    }
  }
  return false;
}

bool sharesFace(const TopoDS_Shape& a, const TopoDS_Shape& b) {
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(b, TopAbs_FACE, faces);
  for (TopExp_Explorer f(a, TopAbs_FACE); f.More(); f.Next())
    if (faces.Contains(f.Current())) return true;
  return false;
}

// A solid that a feature makes: the history and colour it takes over.
struct Made {
  TopoDS_Shape solid;
  std::vector<std::weak_ptr<FeatureData>> features;
  std::vector<double> material;
  bool fromTool = false;
};

using Bodies = std::vector<std::shared_ptr<Body>>;

// How a feature's result meets the bodies, one function a way of combining:
// each adds the bodies that stay as they were to `kept` (which holds those
// outside the scope at first) and the solids made to `made`; false when the
// kernel refuses, and the feature makes nothing.
using Combiner = bool (*)(const FeatureResult& result, const Bodies& bodies, const Bodies& scope, Bodies& kept,
                          std::vector<Made>& made);

bool keepBodies(const FeatureResult&, const Bodies& bodies, const Bodies&, Bodies& kept, std::vector<Made>&) {
  kept = bodies;
  return true;
}

bool addNewBodies(const FeatureResult& result, const Bodies& bodies, const Bodies&, Bodies& kept,
                  std::vector<Made>& made) {
  kept = bodies;
  for (const auto& s : solidsOf(result.tool)) made.push_back({s, {}, {}, true});
  return true;
}

bool replaceBodies(const FeatureResult& result, const Bodies&, const Bodies&, Bodies&, std::vector<Made>& made) {
  const auto solids = solidsOf(result.tool);
  for (size_t i = 0; i < solids.size(); ++i) {
    // A solid with a source body keeps its history and colour.
    const std::shared_ptr<Body> source = i < result.sources.size() ? result.sources[i] : nullptr;
    if (source)
      made.push_back({solids[i], source->features, source->material, false});
    else
      made.push_back({solids[i], {}, {}, true});
  }
  return true;
}

bool fuseWithBodies(const FeatureResult& result, const Bodies& bodies, const Bodies& scope, Bodies& kept,
                    std::vector<Made>& made) {
  if (!result.merge || scope.empty()) return addNewBodies(result, bodies, scope, kept, made);
  std::vector<TopoDS_Shape> arguments;
  for (const auto& b : scope) arguments.push_back(b->shape);
  BRepAlgoAPI_Fuse fuse;
  buildBoolean(fuse, arguments, result.tool);
  if (!fuse.IsDone()) return false;
  // A body that the tool did not touch stays as it was.
  Bodies untouched;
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
  return true;
}

// The solids of a tool joined into one. A pattern's instances may overlap
// one another (the conical hub's leaning tooth spaces do, inside its bore):
// as one argument of a boolean they interfere with themselves, which the
// kernel reports and then cuts wrongly or not at all.
std::optional<TopoDS_Shape> joined(const TopoDS_Shape& tool) {
  const auto solids = solidsOf(tool);
  if (solids.size() < 2) return std::nullopt;
  TopTools_ListOfShape first, rest;
  first.Append(solids.front());
  for (size_t i = 1; i < solids.size(); ++i) rest.Append(solids[i]);
  BRepAlgoAPI_Fuse fuse;
  fuse.SetArguments(first);
  fuse.SetTools(rest);
  fuse.Build(kernelProgress());
  if (!fuse.IsDone()) return std::nullopt;
  return fuse.Shape();
}

bool cutFromBodies(const FeatureResult& result, const Bodies&, const Bodies& scope, Bodies& kept,
                   std::vector<Made>& made) {
  double before = 0, after = 0;
  TopoDS_Shape tool = result.tool;
  for (const auto& b : scope) {
    auto cut = std::make_unique<BRepAlgoAPI_Cut>();
    buildBoolean(*cut, {b->shape}, tool);
    if (cut->HasWarning(STANDARD_TYPE(BOPAlgo_AlertAcquiredSelfIntersection))) {
      // Solids of the tool overlap: cut with them joined, here and for the
      // bodies after.
      const auto one = joined(tool);
      if (!one) return false;
      tool = *one;
      cut = std::make_unique<BRepAlgoAPI_Cut>();
      buildBoolean(*cut, {b->shape}, tool);
    }
    if (!cut->IsDone()) return false;
    // A cut that leaves material standing inside its tool failed.
    if (leftInsideTool(cut->Shape(), tool)) return false;
    if (unchanged(*cut, b->shape)) {
      kept.push_back(b);  // the cut did not reach this body
      continue;
    }
    const auto pieces = solidsOf(cut->Shape());
    before += b->volume();
    for (const auto& s : pieces) {
      made.push_back({s, b->features, b->material, false});
      GProp_GProps props;
      BRepGProp::VolumeProperties(s, props);
      after += props.Mass();
    }
  }
  // A cut that meets no material is refused, as the program does.
  if (before - after <= 1e-12 * std::max(1.0, before)) return false;
  return true;
}

// The combiners in the order of FeatureResult::Combine.
constexpr Combiner kCombiners[] = {addNewBodies, fuseWithBodies, cutFromBodies, keepBodies, replaceBodies};
static_assert(FeatureResult::NewBodies == 0 && FeatureResult::Add == 1 && FeatureResult::Remove == 2 &&
              FeatureResult::Keep == 3 && FeatureResult::Replace == 4 && std::size(kCombiners) == 5);

}  // namespace

Message_ProgressRange kernelProgress() {
  return t_progress != nullptr ? t_progress->Start() : Message_ProgressRange();
}

namespace {

// Whether the tool's solids' axis-aligned boxes overlap one another: their
// volumes, summed, exceed the volume of the box of them all.
bool solidBoxesOverlap(const TopoDS_Shape& tool) {
  const auto volume = [](const Bnd_Box& box) {
    if (box.IsVoid()) return 0.0;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    return (x1 - x0) * (y1 - y0) * (z1 - z0);
  };
  Bnd_Box all;
  double summed = 0;
  for (TopExp_Explorer e(tool, TopAbs_SOLID); e.More(); e.Next()) {
    Bnd_Box one;
    BRepBndLib::Add(e.Current(), one);
    summed += volume(one);
    all.Add(one);
  }
  return summed > volume(all);
}

}  // namespace

void buildBoolean(BRepAlgoAPI_BooleanOperation& boolean, const std::vector<TopoDS_Shape>& shapes,
                  const TopoDS_Shape& tool) {
  TopTools_ListOfShape arguments, tools;
  for (const auto& s : shapes) arguments.Append(s);
  tools.Append(tool);
  boolean.SetArguments(arguments);
  boolean.SetTools(tools);
  // Oriented boxes where the tool's solids' axis-aligned boxes overlap one
  // another (see the declaration for what was measured).
  boolean.SetUseOBB(solidBoxesOverlap(tool));
  boolean.Build(kernelProgress());
}

std::shared_ptr<FeatureData> PartModel::runFeature(const std::string& member, const json& arguments,
                                                   const std::string& baseName, const std::string& typeName,
                                                   const std::function<std::optional<FeatureResult>()>& operation) {
  // A rebuild runs the operation again without a call to log or fail.
  const bool replay = replaying_ != nullptr;
  if (!replay && enter(member, arguments.dump())) return nullptr;
  // Work past the caller's deadline makes no feature: the kernel's long
  // calls stop as soon as it passes, and no call starts after it.
  FeatureProgress progress;
  if (progress.stopped()) return nullptr;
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

  std::vector<Made> made;
  try {
    if (!kCombiners[result->combine](*result, bodies, scope, kept, made)) return nullptr;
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
    ComPtr<IDispatch> view;
    switch (input.shapeType) {
      case TopAbs_FACE: view = faceObject(body, input.index); break;
      case TopAbs_EDGE: view = edgeObject(body, input.index); break;
      case TopAbs_VERTEX: view = vertexObject(body, input.index); break;
      default: view = bodyObject(body); break;
    }
    if (!view) return std::nullopt;  // the rebuilt body has fewer entities
    Selected entry = input.entry;
    entry.object = std::move(view);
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

// ---- views ----

ComPtr<IDispatch> PartModel::featureObject(const std::shared_ptr<FeatureData>& feature) {
  return pc::make<FeatureView>(weak_from_this(), feature);
}

ComPtr<IDispatch> PartModel::bodyObject(const std::shared_ptr<Body>& body) {
  auto view = pc::make<BodyView>(weak_from_this(), body, body->shape);
  return ComPtr<IDispatch>(static_cast<IBody2*>(view.get()));
}

ComPtr<IDispatch> PartModel::faceObject(const std::shared_ptr<Body>& body, int index) {
  if (index < 1 || index > body->faces().Extent()) return nullptr;
  auto view = pc::make<FaceView>(weak_from_this(), body, body->faces()(index));
  return ComPtr<IDispatch>(static_cast<IFace2*>(view.get()));
}

ComPtr<IDispatch> PartModel::edgeObject(const std::shared_ptr<Body>& body, int index) {
  if (index < 1 || index > body->edges.Extent()) return nullptr;
  auto view = pc::make<EdgeView>(weak_from_this(), body, body->edges(index));
  return ComPtr<IDispatch>(static_cast<IEdge*>(view.get()));
}

ComPtr<IDispatch> PartModel::vertexObject(const std::shared_ptr<Body>& body, int index) {
  if (index < 1 || index > body->vertices().Extent()) return nullptr;
  auto view = pc::make<VertexView>(weak_from_this(), body, body->vertices()(index));
  return ComPtr<IDispatch>(static_cast<IVertex*>(view.get()));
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
#if defined(KVX_LEAK_CHECKED)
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

}  // namespace platform::cad::sldworks
