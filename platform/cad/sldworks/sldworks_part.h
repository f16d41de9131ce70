// Internal to the simulated SolidWorks: not one of its public headers, for
// its own sources only.
//
// Inside the simulated SolidWorks: the modelling state of a part document on
// the geometry kernel. PartModel keeps the feature tree (reference planes,
// origin, sketches, reference geometry, solid features), the solid bodies as
// kernel solids, the open sketch and the selection; the COM objects (the
// managers and extension beside sldworks_part.cpp, the views of
// sldworks_views.h) are thin views on it.
//
// Feature operations plug in through PartModel::runFeature: an operation
// reads the selection and its arguments, makes a tool shape and says how it
// combines with the bodies; runFeature logs the call, answers a scripted
// failure with no feature, adds the feature to the tree and replaces the
// bodies. The feature keeps the selection it was made from, so that a
// rebuild after a dimension changed can run its operation again
// (PartModel::rebuild).
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include <Standard_Failure.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Shape.hxx>
#include <nlohmann/json.hpp>

#include "platform/cad/sldworks/sldworks_state.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"

namespace platform::cad::sldworks {

// Modelling objects answer no late binding (callers go through the vtables).
template <class... Is>
using SimObject = NoLateBinding<platform::com::Object<Is...>>;

// ---- arrays in VARIANTs ----
void putDoubles(VARIANT* out, const std::vector<double>& values);
void putObjects(VARIANT* out, const std::vector<platform::com::ComPtr<IDispatch>>& objects);
// The doubles of an array of doubles or of VARIANTs (also by reference);
// nullopt for anything else.
std::optional<std::vector<double>> readDoubles(const VARIANT& value);

// A plane frame: origin and axes; the plane is local z = 0.
struct Frame {
  gp_Ax3 axes;
  // The frame of the plane through `origin` with that normal, its x and y
  // axes a half turn of the model axes about the bisector of z and the
  // normal (so that the model-to-plane rotation is its own transpose).
  static Frame ofPlane(const gp_Pnt& pointOnPlane, const gp_Dir& normal);
  gp_Pnt toModel(double x, double y, double z = 0) const;
  gp_Pnt toLocal(const gp_Pnt& model) const;
  gp_Dir normal() const { return axes.Direction(); }
  // 16 doubles: the model-to-plane transform in the math utility's form.
  std::vector<double> modelToLocal() const;
};

struct FeatureData;
struct Body;
class PartModel;

// A sketch point or segment; kept in its sketch.
struct SketchEntity {
  enum Kind { Point, Segment } kind = Segment;
  gp_Pnt point;       // Point
  TopoDS_Edge edge;   // Segment, model coordinates
};

struct Sketch {
  bool is3D = false;
  Frame frame;  // 2D sketches
  std::vector<std::shared_ptr<SketchEntity>> entities;
  // The closed regions of a 2D sketch as planar faces (model coordinates);
  // empty when its segments close no region.
  std::vector<TopoDS_Shape> regions() const;
  std::vector<TopoDS_Edge> edges() const;
  std::vector<gp_Pnt> points() const;
};

// An entry of the selection.
struct Selected {
  platform::com::ComPtr<IDispatch> object;
  int32_t type = 0;
  int32_t mark = 0;
  std::string description;
};

// An entry of the selection as a feature operation found it, kept so that a
// rebuild can select it again: features and sketch entities as they are,
// topology by its body's place among the part's bodies and its index in that
// body's map of its kind (so that it finds the rebuilt body's entity).
struct SelectionInput {
  Selected entry;      // topology: without its object
  int body = -1;       // topology only; -2: a body the part no longer held
  TopAbs_ShapeEnum shapeType = TopAbs_SHAPE;
  int index = 0;       // 1-based; 0 for the body itself
};

// One feature of the tree.
struct FeatureData {
  std::string name, typeName;
  bool hidden = false, suppressed = false;
  enum Kind { Folder, Plane, Axis, Origin, SketchFeature, Solid, Curve } kind = Solid;
  std::optional<Frame> plane;                // Plane
  std::array<gp_Pnt, 2> axisEnds;            // Axis
  std::shared_ptr<Sketch> sketch;            // SketchFeature
  std::vector<TopoDS_Edge> curves;           // Curve (helix, composite)
  std::vector<double> material;              // colour values, empty: none
  nlohmann::json arguments;                  // Solid: the call's arguments
  // Solid: the tool the operation made and how it met the bodies (a
  // FeatureResult::Combine, -1 for none, and its merge flag), so that a
  // pattern or a mirror can repeat the feature.
  TopoDS_Shape tool;
  int combine = -1;
  bool merge = true;
  // Solid and curve features: what a rebuild needs to make the feature
  // again. The selection it was made from, the operation run again on the
  // part as the tree stood before it (null: the feature cannot be made
  // again), and its dimensions ("D1", ...) in the document's units
  // (millimetres, degrees), which the operation reads when it runs again.
  std::vector<SelectionInput> inputs;
  std::function<std::shared_ptr<FeatureData>(PartModel&, const FeatureData&)> redo;
  std::vector<std::pair<std::string, double>> dimensions;
  // The dimension's value; `fallback` when the feature has none of that name.
  double dimension(const std::string& name, double fallback) const;
};

// The circle an edge runs along: its own circle, or the circle that a
// B-spline edge (a swept profile's far end) traces within the kernel's
// precision, as the real program's kernel keeps such an edge a circle. A
// B-spline that turns through less than 0.01 rad (a helix edge of a small
// helix angle) is no circle.
std::optional<gp_Circ> circleOf(const TopoDS_Edge& edge);

// A solid body with its topology, indexed once.
struct Body {
  TopoDS_Shape shape;
  std::string name;
  std::vector<std::weak_ptr<FeatureData>> features;
  std::vector<double> material;
  TopTools_IndexedMapOfShape edges;
  TopTools_IndexedDataMapOfShapeListOfShape edgeFaces, vertexFaces, vertexEdges;
  uint64_t generation = 0;
  // Indexes the edges; the faces, vertices and adjacency maps are made on
  // the first question that needs them.
  void index();
  void ensureAdjacency();
  const TopTools_IndexedMapOfShape& faces();
  const TopTools_IndexedMapOfShape& vertices();

 private:
  TopTools_IndexedMapOfShape faces_, vertices_;
  bool facesMade_ = false, verticesMade_ = false, adjacencyMade_ = false;

 public:
  double volume() const;
};


// How a feature operation's tool combines with the bodies.
struct FeatureResult {
  enum Combine { NewBodies, Add, Remove, Keep, Replace } combine = Add;
  TopoDS_Shape tool;  // solids to add or remove; Replace: the new bodies
  bool merge = true;
  // The bodies it works on (empty: all).
  std::vector<std::shared_ptr<Body>> scope;
  FeatureData::Kind kind = FeatureData::Solid;
  std::vector<TopoDS_Edge> curves;  // Curve features
  // Replace: the body each solid of the tool was made from, in the tool's
  // order (null or missing: none); such a solid keeps that body's features
  // and colour.
  std::vector<std::shared_ptr<Body>> sources;
};

class PartModel : public std::enable_shared_from_this<PartModel> {
 public:
  explicit PartModel(std::shared_ptr<Model::Impl> sim);

  Model::Impl& sim() { return *sim_; }
  // Logs the call; its scripted failure's HRESULT, S_OK when it goes on. A
  // failure scripted as the kernel's (Model::failKernel) throws the kernel's
  // exception instead, as the kernel failing inside the member would: only
  // runMember calls it (directly or through runFeature), and its guard
  // answers E_FAIL.
  HRESULT enter(const std::string& member, const std::string& arguments = {});

  // ---- tree ----
  std::vector<std::shared_ptr<FeatureData>> features;
  std::shared_ptr<FeatureData> lastAdded;
  std::shared_ptr<FeatureData> add(FeatureData::Kind kind, const std::string& baseName, const std::string& typeName);
  std::shared_ptr<FeatureData> byName(const std::string& name) const;
  std::string nextName(const std::string& baseName);

  // ---- bodies ----
  std::vector<std::shared_ptr<Body>> bodies;
  std::vector<std::shared_ptr<Body>> bodiesWithMark(int32_t mark) const;
  // Runs a feature operation (see the header comment): null when the call
  // failed by script or the operation made nothing.
  std::shared_ptr<FeatureData> runFeature(const std::string& member, const nlohmann::json& arguments,
                                          const std::string& baseName, const std::string& typeName,
                                          const std::function<std::optional<FeatureResult>()>& operation);
  // A distance longer than the part: what "through all" reaches.
  double throughAllLength() const;

  // ---- sketches ----
  std::shared_ptr<Sketch> openSketch;
  bool addToDB = false, sketchAddToDB = false;
  std::map<int32_t, bool> toggles;
  HRESULT toggleSketch(bool is3D);
  // The sketch entity in the open sketch, made from model geometry.
  platform::com::ComPtr<IDispatch> addEntity(SketchEntity entity);

  // ---- helices ----
  // A variable-pitch helix between its start and its finish.
  struct PendingHelix {
    bool reversed = false, clockwise = false;
    int32_t definition = 0;
    double startAngle = 0;
    std::vector<std::array<double, 3>> rows;  // height, diameter, pitch
  };
  std::optional<PendingHelix> pendingHelix;

  // ---- selection ----
  std::vector<Selected> selection;
  void clearSelection() { selection.clear(); }
  bool select(IDispatch* object, int32_t type, bool append, int32_t mark, std::string description);
  std::vector<Selected> selectedWithMark(int32_t mark) const;  // -1: all

  // ---- views handed to callers ----
  platform::com::ComPtr<IDispatch> featureObject(const std::shared_ptr<FeatureData>& feature);
  platform::com::ComPtr<IDispatch> bodyObject(const std::shared_ptr<Body>& body);
  platform::com::ComPtr<IDispatch> faceObject(const std::shared_ptr<Body>& body, int index);  // 1-based map index
  platform::com::ComPtr<IDispatch> edgeObject(const std::shared_ptr<Body>& body, int index);
  platform::com::ComPtr<IDispatch> vertexObject(const std::shared_ptr<Body>& body, int index);
  // The feature behind a feature view, the sketch point behind a sketch
  // entity view, the shape behind a topology view.
  static std::shared_ptr<FeatureData> featureOf(IDispatch* object);
  static std::shared_ptr<SketchEntity> sketchEntityOf(IDispatch* object);
  static std::optional<std::pair<std::shared_ptr<Body>, TopoDS_Shape>> shapeOf(IDispatch* object);

  // A frame for a new sketch from the selection (last plane, planar face or
  // circular edge).
  std::optional<Frame> selectedPlane() const;
  // The circle of a selected circular edge.
  static std::optional<gp_Circ> selectedCircle(const Selected& entry);

  // ---- dimensions and rebuild ----
  // A feature's dimension by its full name ("D1@Boss-Extrude1"); null when
  // no feature has a dimension of that name.
  const double* dimension(const std::string& fullName) const;
  // Sets a feature's dimension; the next rebuild makes the part again.
  // False when there is no such dimension.
  bool setDimension(const std::string& fullName, double value);
  // After a dimension changed: replays the solid and curve features in tree
  // order on the kernel, each from its kept selection and its dimensions.
  // False when a feature could not be made again (the bodies are then those
  // made before it, and the next rebuild tries again); true at once when
  // nothing changed.
  bool rebuild();
  bool needsRebuild() const { return needsRebuild_; }

  nlohmann::json toJson() const;
  double totalVolume(gp_Pnt* centre = nullptr, double* area = nullptr) const;
  // Writes the bodies as a STEP file / our SAT stand-in; false on failure.
  bool writeStep(const std::string& hostPath) const;
  bool writeSat(const std::string& hostPath) const;

 private:
  std::vector<SelectionInput> inputsOf(const std::vector<Selected>& entries) const;
  std::optional<std::vector<Selected>> selectionOf(const std::vector<SelectionInput>& inputs);

  std::shared_ptr<Model::Impl> sim_;
  std::map<std::string, int> counters_;
  uint64_t generation_ = 0;
  bool needsRebuild_ = false;
  // The feature a rebuild is making again: runFeature updates it in place.
  std::shared_ptr<FeatureData> replaying_;
};

// ---- the member runner ----
//
// Every member of a part's objects (the document's modelling members, its
// managers and extension, the views on its features, sketch entities,
// bodies and topology, the curves and surfaces read off them) runs its body
// through runMember, which does in one place what each member would do by
// hand:
//   - its out values cleared before the body runs (false, 0, empty, null);
//   - the part: a view whose document is gone answers E_FAIL;
//   - the session lock, held for the whole call;
//   - the call logged by PartModel::enter and a scripted failure answered:
//     with its error, or, for members the program answers so, as a call
//     that did nothing (S_OK, the out values left false or empty);
//   - the kernel guard: a kernel exception (a curve it cannot make,
//     geometry it refuses) never leaves a call of the program, which
//     answers E_FAIL instead;
//   - on any failure the out values cleared again, an object already handed
//     out released.
// A member whose out pointer is required answers E_POINTER before it runs.

// The call a member logs.
struct MemberCall {
  std::string name;       // "ModelDoc.EditRebuild"; empty: the body logs its own call (feature operations)
  std::string arguments;  // as logged
  bool quiet = false;     // a scripted failure answers S_OK
};
inline MemberCall logged(std::string name, std::string arguments = {}) {
  return {std::move(name), std::move(arguments), false};
}
inline MemberCall loggedQuiet(std::string name, std::string arguments = {}) {
  return {std::move(name), std::move(arguments), true};
}

namespace member_out {
inline void start(VARIANT_BOOL* p) { if (p) *p = platform::com::VARIANT_FALSE; }
inline void start(VARIANT* p) { if (p) platform::com::variantClear(p); }
inline void start(int32_t* p) { if (p) *p = 0; }
inline void start(double* p) { if (p) *p = 0; }
template <class I>
void start(I** p) {
  if (p) *p = nullptr;
}
template <class T>
void fail(T* p) {
  start(p);
}
template <class I>
void fail(I** p) {
  if (p && *p) (*p)->Release();
  start(p);
}
}  // namespace member_out

// A member's out values (null pointers for the optional ones not asked).
template <class... Ts>
struct MemberOuts {
  std::tuple<Ts*...> pointers;
  void start() const {
    std::apply([](auto*... p) { (member_out::start(p), ...); }, pointers);
  }
  void fail() const {
    std::apply([](auto*... p) { (member_out::fail(p), ...); }, pointers);
  }
};
template <class... Ts>
MemberOuts<Ts...> outs(Ts*... pointers) {
  return {std::tuple<Ts*...>(pointers...)};
}

// The guard and the out values alone: members that read only their own
// geometry (a curve, a surface, a face's shape) and take no lock.
template <class... Ts, class Work>
HRESULT runMember(const MemberOuts<Ts...>& out, Work&& work) {
  out.start();
  HRESULT hr = platform::com::S_OK;
  try {
    hr = work();
  } catch (const Standard_Failure&) {
    hr = platform::com::E_FAIL;
  }
  if (platform::com::failed(hr)) out.fail();
  return hr;
}

// A member on the part: the body gets the part, locked, after its call is
// logged.
template <class... Ts, class Work>
HRESULT runMember(const std::shared_ptr<PartModel>& part, const MemberCall& call, const MemberOuts<Ts...>& out,
                  Work&& work) {
  return runMember(out, [&]() -> HRESULT {
    if (!part) return platform::com::E_FAIL;
    std::lock_guard guard(part->sim().lock());
    if (!call.name.empty())
      if (HRESULT hr = part->enter(call.name, call.arguments); hr) return call.quiet ? platform::com::S_OK : hr;
    return work(*part);
  });
}

}  // namespace platform::cad::sldworks
