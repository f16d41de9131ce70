// The simulated SolidWorks's shell and wrap operations.
//
// Shell: the body of the selected faces is hollowed to the thickness, the
// selected faces left open (a thick solid of the kernel); with no face
// selected the only body becomes a closed hollow one.
//
// Wrap: the kernel has no wrap of a sketch onto a curved face. The nearest
// real geometry is made instead: the sketch's regions are projected along the
// sketch normal onto the selected face, and the part of the face they cover
// is thickened along the face's normal by the depth, outward and added
// (emboss) or inward and removed (deboss); a scribe splits the face along the
// projected curves. Where a projection meets the face more than once (both
// sides of a cylinder), the piece nearest the sketch on the side the
// projection points to (the normal, reversed when asked) is kept, else the
// nearest behind the sketch.
#include "platform/cad/sldworks/sldworks_operations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepFeat_SplitShape.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakeOffsetShape.hxx>
#include <BRepOffsetAPI_MakeThickSolid.hxx>
#include <BRepOffset_MakeOffset.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>

namespace platform::cad::sldworks::operations {

namespace {

constexpr double kTolerance = 1e-7;  // metres

struct FaceOfBody {
  std::shared_ptr<Body> body;
  TopoDS_Face face;
};

// The selected faces with that mark, or, when none has it, every selected
// face; each with its body.
std::vector<FaceOfBody> selectedFaces(PartModel& part, int32_t mark) {
  std::vector<FaceOfBody> out;
  for (int32_t wanted : {mark, -1}) {
    for (const auto& s : part.selectedWithMark(wanted))
      if (auto shape = PartModel::shapeOf(s.object.get()); shape && shape->second.ShapeType() == TopAbs_FACE)
        out.push_back({shape->first, TopoDS::Face(shape->second)});
    if (!out.empty()) break;
  }
  return out;
}

double volumeOf(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  return props.Mass();
}

// A body that an operation rebuilt whole (FeatureResult::Replace) starts
// with no history; it takes that of the body it came from, so that the
// feature table still finds it and its colour stays.
struct History {
  std::vector<std::weak_ptr<FeatureData>> features;
  std::vector<double> material;
};

void inherit(PartModel& part, const std::shared_ptr<FeatureData>& feature, const History& from) {
  if (!feature) return;
  for (const auto& b : part.bodies) {
    if (b->features.size() != 1 || b->features.front().lock() != feature) continue;
    b->features.insert(b->features.begin(), from.features.begin(), from.features.end());
    if (b->material.empty()) b->material = from.material;
  }
}

// ---- shell ----

std::optional<FeatureResult> shell(PartModel& part, double thickness, bool outward, History& history) {
  if (!(thickness > 0)) return std::nullopt;
  const std::vector<FaceOfBody> faces = selectedFaces(part, 1);
  std::shared_ptr<Body> body;
  if (!faces.empty()) {
    body = faces.front().body;
  } else if (part.bodies.size() == 1) {
    body = part.bodies.front();
  } else {
    return std::nullopt;  // no face says which body to hollow
  }
  history = {body->features, body->material};
  // The kernel offsets in millimetres (InMillimetres says why).
  const InMillimetres copy(body->shape);
  const double offset = (outward ? thickness : -thickness) * 1000;
  constexpr double kToleranceMm = kTolerance * 1000;
  TopoDS_Shape made;
  if (!faces.empty()) {
    // The faces of the first face's body are removed; others are ignored.
    TopTools_ListOfShape closing;
    for (const auto& f : faces)
      if (f.body == body) closing.Append(copy(f.face));
    BRepOffsetAPI_MakeThickSolid maker;
    maker.MakeThickSolidByJoin(copy.shape(), closing, offset, kToleranceMm, BRepOffset_Skin, false, false,
                               GeomAbs_Intersection);
    if (!maker.IsDone()) return std::nullopt;
    made = maker.Shape();
  } else {
    // Closed: the body less its offset inside (inward), or the offset
    // outside less the body (outward).
    BRepOffsetAPI_MakeOffsetShape maker;
    maker.PerformByJoin(copy.shape(), offset, kToleranceMm, BRepOffset_Skin, false, false, GeomAbs_Intersection);
    if (!maker.IsDone()) return std::nullopt;
    TopoDS_Shape other = maker.Shape();
    if (solidsOf(other).empty()) {
      BRepBuilderAPI_MakeSolid solid;
      for (TopExp_Explorer e(other, TopAbs_SHELL); e.More(); e.Next()) solid.Add(TopoDS::Shell(e.Current()));
      if (!solid.IsDone()) return std::nullopt;
      other = solid.Solid();
    }
    const TopoDS_Shape& from = outward ? other : copy.shape();
    const TopoDS_Shape& less = outward ? copy.shape() : other;
    BRepAlgoAPI_Cut cut(from, less);
    if (!cut.IsDone()) return std::nullopt;
    made = cut.Shape();
  }
  made = InMillimetres::toMetres(made);
  const auto solids = solidsOf(made);
  if (solids.empty()) return std::nullopt;
  // A shell that kept no material, or did not hollow, is refused.
  double after = 0;
  for (const auto& s : solids) after += volumeOf(s);
  const double before = body->volume();
  if (after <= 0 || std::abs(after - before) <= 1e-12 * std::max(1.0, before)) return std::nullopt;
  FeatureResult result;
  result.combine = FeatureResult::Replace;
  result.tool = solids.size() == 1 ? solids.front() : compoundOf(solids);
  result.scope = {body};
  return result;
}

// ---- wrap ----

// The face thickened along its normal by the offset (outward positive).
std::optional<TopoDS_Shape> thicken(const TopoDS_Face& face, double offset) {
  BRepOffset_MakeOffset maker;
  maker.Initialize(face, offset, kTolerance, BRepOffset_Skin, false, false, GeomAbs_Intersection, true);
  maker.MakeOffsetShape();
  if (!maker.IsDone()) return std::nullopt;
  return maker.Shape();
}

// The shape moved along the direction by the distance.
TopoDS_Shape moved(const TopoDS_Shape& shape, const gp_Dir& dir, double distance) {
  gp_Trsf move;
  move.SetTranslation(gp_Vec(dir) * distance);
  return BRepBuilderAPI_Transform(shape, move, true).Shape();
}

// How far a point lies along the direction from the origin.
double along(const gp_Pnt& origin, const gp_Dir& dir, const gp_Pnt& point) {
  return gp_Vec(origin, point).Dot(gp_Vec(dir));
}

struct WrapSetting {
  std::shared_ptr<FeatureData> sketch;
  FaceOfBody target;
  gp_Dir dir;         // the side the projection prefers
  gp_Pnt origin;      // a point of the sketch plane
  double back = 0;    // how far behind the sketch plane still counts as ahead
  double length = 0;  // how far the projection reaches either way
};

// The sketch's shape swept along the projection both ways.
std::optional<TopoDS_Shape> projection(const WrapSetting& w, const TopoDS_Shape& shape) {
  BRepPrimAPI_MakePrism prism(moved(shape, w.dir, -w.length), gp_Vec(w.dir) * (2 * w.length));
  if (!prism.IsDone()) return std::nullopt;
  return prism.Shape();
}

// Of the distances along the projection, those to keep: the ones ahead of
// the sketch (a little behind still counts), else those behind it; of them
// the nearest, and with them those closer to it than to the farthest.
std::vector<bool> nearestSide(const WrapSetting& w, const std::vector<double>& distances) {
  std::vector<bool> keep(distances.size(), false);
  bool anyAhead = false;
  for (double d : distances) anyAhead = anyAhead || d >= -w.back;
  std::optional<double> nearest, farthest;
  for (double d : distances) {
    if ((d >= -w.back) != anyAhead) continue;
    const double reach = std::abs(d);
    if (!nearest || reach < *nearest) nearest = reach;
    if (!farthest || reach > *farthest) farthest = reach;
  }
  if (!nearest) return keep;
  for (size_t i = 0; i < distances.size(); ++i)
    keep[i] = (distances[i] >= -w.back) == anyAhead &&
              (*farthest - *nearest < 1e-6 || std::abs(distances[i]) <= (*nearest + *farthest) / 2);
  return keep;
}

// The solid that the region's projection cuts out of the slab, the one
// nearest the sketch when it cuts more than one; nullopt when it misses.
std::optional<TopoDS_Shape> nearestPiece(const WrapSetting& w, const TopoDS_Shape& region, const TopoDS_Shape& slab) {
  auto prism = projection(w, region);
  if (!prism) return std::nullopt;
  BRepAlgoAPI_Common common(slab, *prism);
  if (!common.IsDone()) return std::nullopt;
  std::vector<TopoDS_Shape> pieces;
  std::vector<double> distances;
  for (const auto& s : solidsOf(common.Shape())) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(s, props);
    if (props.Mass() <= 1e-15) continue;
    pieces.push_back(s);
    distances.push_back(along(w.origin, w.dir, props.CentreOfMass()));
  }
  const std::vector<bool> keep = nearestSide(w, distances);
  std::optional<TopoDS_Shape> best;
  double bestReach = std::numeric_limits<double>::max();
  for (size_t i = 0; i < pieces.size(); ++i)
    if (keep[i] && std::abs(distances[i]) < bestReach) {
      bestReach = std::abs(distances[i]);
      best = pieces[i];
    }
  return best;
}

std::optional<FeatureResult> embossOrDeboss(const WrapSetting& w, double depth, bool emboss) {
  const auto regions = w.sketch->sketch->regions();
  if (regions.empty()) return std::nullopt;
  auto slab = thicken(w.target.face, emboss ? depth : -depth);
  if (!slab) return std::nullopt;
  std::vector<TopoDS_Shape> pieces;
  for (const auto& region : regions)
    if (auto piece = nearestPiece(w, region, *slab)) pieces.push_back(*piece);
  if (pieces.empty()) return std::nullopt;  // the sketch does not reach the face
  FeatureResult result;
  result.combine = emboss ? FeatureResult::Add : FeatureResult::Remove;
  result.merge = true;
  result.tool = pieces.size() == 1 ? pieces.front() : compoundOf(pieces);
  result.scope = {w.target.body};
  return result;
}

std::optional<FeatureResult> scribe(const WrapSetting& w) {
  const auto edges = w.sketch->sketch->edges();
  if (edges.empty()) return std::nullopt;
  // The curves swept along the projection, cut with the face.
  std::vector<TopoDS_Shape> sheets;
  for (const auto& e : edges)
    if (auto sheet = projection(w, e)) sheets.push_back(*sheet);
  BRepAlgoAPI_Section section(w.target.face, compoundOf(sheets), false);
  section.ComputePCurveOn1(true);
  section.Approximation(true);
  section.Build();
  if (!section.IsDone()) return std::nullopt;
  std::vector<TopoDS_Edge> cuts;
  std::vector<double> distances;
  for (TopExp_Explorer e(section.Shape(), TopAbs_EDGE); e.More(); e.Next()) {
    const TopoDS_Edge edge = TopoDS::Edge(e.Current());
    double first = 0, last = 0;
    Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
    if (curve.IsNull()) continue;
    cuts.push_back(edge);
    distances.push_back(along(w.origin, w.dir, curve->Value((first + last) / 2)));
  }
  if (cuts.empty()) return std::nullopt;
  const std::vector<bool> keep = nearestSide(w, distances);
  BRepFeat_SplitShape split(w.target.body->shape);
  for (size_t i = 0; i < cuts.size(); ++i)
    if (keep[i]) split.Add(cuts[i], w.target.face);
  split.Build();
  if (!split.IsDone()) return std::nullopt;
  const auto solids = solidsOf(split.Shape());
  if (solids.empty()) return std::nullopt;
  FeatureResult result;
  result.combine = FeatureResult::Replace;
  result.tool = solids.size() == 1 ? solids.front() : compoundOf(solids);
  result.scope = {w.target.body};
  return result;
}

}  // namespace

std::shared_ptr<FeatureData> InsertFeatureShell(PartModel& part, double thickness, VARIANT_BOOL outward) {
  const nlohmann::json arguments{{"thickness", thickness}, {"outward", outward != 0}};
  History history;
  auto made = part.runFeature("ModelDoc.InsertFeatureShell", arguments, "Shell", "Shell",
                              [&] { return shell(part, thickness, outward != 0, history); });
  inherit(part, made, history);
  return made;
}

std::shared_ptr<FeatureData> InsertWrapFeature(PartModel& part, int32_t type, double depth, VARIANT_BOOL reverse) {
  const nlohmann::json arguments{{"type", type}, {"depth", depth}, {"reverse", reverse != 0}};
  History history;
  auto made = part.runFeature(
      "FeatureManager.InsertWrapFeature", arguments, "Wrap", "Wrap", [&]() -> std::optional<FeatureResult> {
        if (type != kWrapEmboss && type != kWrapDeboss && type != kWrapScribe) return std::nullopt;
        if (type != kWrapScribe && !(depth > 0)) return std::nullopt;
        WrapSetting w;
        for (int32_t mark : {4, -1}) {
          for (const auto& s : part.selectedWithMark(mark))
            if (auto f = PartModel::featureOf(s.object.get()); f && f->sketch && !f->sketch->is3D) {
              w.sketch = f;
              break;
            }
          if (w.sketch) break;
        }
        const auto faces = selectedFaces(part, 1);
        if (!w.sketch || faces.empty()) return std::nullopt;
        w.target = faces.front();
        const Frame& frame = w.sketch->sketch->frame;
        w.dir = frame.normal();
        if (reverse) w.dir.Reverse();
        w.origin = frame.axes.Location();
        // What lies a little behind the sketch plane still counts as ahead,
        // so that a sketch drawn on the face itself covers what grows from it.
        w.back = 2 * std::abs(depth) + 1e-4;
        w.length = part.throughAllLength();
        history = {w.target.body->features, w.target.body->material};
        if (type == kWrapScribe) return scribe(w);
        return embossOrDeboss(w, depth, type == kWrapEmboss);
      });
  inherit(part, made, history);
  return made;
}

}  // namespace platform::cad::sldworks::operations
