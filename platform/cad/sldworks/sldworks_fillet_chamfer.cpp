// The simulated SolidWorks's fillet and chamfer operations: the selected
// edges (mark 1, else any mark) rounded or bevelled on their bodies, each
// changed body keeping its features and colour.
#include <algorithm>
#include <cmath>

#include <BRepCheck_Analyzer.hxx>
#include <BRepFilletAPI_MakeChamfer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>

#include "platform/cad/sldworks/sldworks_operations.h"

namespace platform::cad::sldworks::operations {

namespace {

using json = nlohmann::json;

// Chamfer types: angle and distance, two distances, distances from a vertex.
constexpr int32_t kChamferAngleDistance = 1;
constexpr int32_t kChamferDistanceDistance = 2;

// The selected edges grouped by their body, in body order.
std::vector<std::pair<std::shared_ptr<Body>, std::vector<TopoDS_Edge>>> selectedEdges(PartModel& part) {
  std::vector<std::pair<std::shared_ptr<Body>, std::vector<TopoDS_Edge>>> out;
  for (int32_t mark : {1, -1}) {
    for (const auto& s : part.selectedWithMark(mark)) {
      auto shape = PartModel::shapeOf(s.object.get());
      if (!shape || shape->second.ShapeType() != TopAbs_EDGE) continue;
      auto group = std::find_if(out.begin(), out.end(), [&](const auto& g) { return g.first == shape->first; });
      if (group == out.end()) {
        out.emplace_back(shape->first, std::vector<TopoDS_Edge>{});
        group = out.end() - 1;
      }
      const TopoDS_Edge edge = TopoDS::Edge(shape->second);
      if (std::none_of(group->second.begin(), group->second.end(), [&](const TopoDS_Edge& e) { return e.IsSame(edge); }))
        group->second.push_back(edge);
    }
    if (!out.empty()) break;
  }
  std::sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
    return std::find(part.bodies.begin(), part.bodies.end(), a.first) <
           std::find(part.bodies.begin(), part.bodies.end(), b.first);
  });
  return out;
}

// Each body with selected edges replaced by what `change` makes of it; the
// changed bodies keep their history. nullopt when nothing is selected or a
// body cannot be changed.
template <class Change>
std::optional<FeatureResult> changeEdges(PartModel& part, Change change) {
  const auto groups = selectedEdges(part);
  if (groups.empty()) return std::nullopt;
  FeatureResult result;
  result.combine = FeatureResult::Replace;
  std::vector<TopoDS_Shape> solids;
  for (const auto& [body, edges] : groups) {
    std::optional<TopoDS_Shape> changed = change(*body, edges);
    if (!changed || !BRepCheck_Analyzer(*changed).IsValid()) return std::nullopt;
    const auto pieces = solidsOf(*changed);
    if (pieces.empty()) return std::nullopt;
    for (const auto& s : pieces) {
      solids.push_back(s);
      result.sources.push_back(body);
    }
    result.scope.push_back(body);
  }
  result.tool = compoundOf(solids);
  return result;
}

// The shape with the edges rounded at once; nullopt when the kernel cannot.
std::optional<TopoDS_Shape> roundAtOnce(const TopoDS_Shape& shape, const std::vector<TopoDS_Edge>& edges,
                                        double radius) {
  BRepFilletAPI_MakeFillet fillet(shape);
  for (const auto& e : edges) fillet.Add(radius, e);
  fillet.Build(kernelProgress());
  if (!fillet.IsDone() || !BRepCheck_Analyzer(fillet.Shape()).IsValid()) return std::nullopt;
  return fillet.Shape();
}

// The edges in groups that meet on a face (the two root edges of a tooth
// space share its root face), in the order of their first edges.
std::vector<std::vector<TopoDS_Edge>> edgesByFace(const TopoDS_Shape& shape, const std::vector<TopoDS_Edge>& edges) {
  TopTools_IndexedDataMapOfShapeListOfShape faces;
  TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, faces);
  auto share = [&](const TopoDS_Edge& a, const TopoDS_Edge& b) {
    if (!faces.Contains(a) || !faces.Contains(b)) return false;
    for (const auto& fa : faces.FindFromKey(a))
      for (const auto& fb : faces.FindFromKey(b))
        if (fa.IsSame(fb)) return true;
    return false;
  };
  std::vector<std::vector<TopoDS_Edge>> groups;
  for (const auto& e : edges) {
    auto group = std::find_if(groups.begin(), groups.end(), [&](const std::vector<TopoDS_Edge>& g) {
      return std::any_of(g.begin(), g.end(), [&](const TopoDS_Edge& other) { return share(e, other); });
    });
    if (group == groups.end())
      groups.push_back({e});
    else
      group->push_back(e);
  }
  return groups;
}

// The shape with the edges rounded. The kernel rounds many edges of a
// patterned part (the root edges of every tooth space of a helical gear)
// at once less surely than a few: where it cannot, the edges that meet on a
// face are rounded together, one group after the other, as one fillet all
// the same.
std::optional<TopoDS_Shape> roundEdges(const TopoDS_Shape& shape, const std::vector<TopoDS_Edge>& edges,
                                       double radius) {
  if (edges.empty()) return std::nullopt;
  if (auto rounded = roundAtOnce(shape, edges, radius)) return rounded;
  const auto groups = edgesByFace(shape, edges);
  if (groups.size() < 2) return std::nullopt;
  // A group the kernel cannot round yet may round once the others are.
  TopoDS_Shape current = shape;
  std::vector<std::vector<TopoDS_Edge>> pending = groups;
  while (!pending.empty()) {
    std::vector<std::vector<TopoDS_Edge>> left;
    for (const auto& group : pending) {
      // The group's edges as the shape rounded so far holds them: rounding
      // elsewhere leaves them as they were.
      TopTools_IndexedMapOfShape now;
      TopExp::MapShapes(current, TopAbs_EDGE, now);
      if (!std::all_of(group.begin(), group.end(), [&](const TopoDS_Edge& e) { return now.Contains(e); }))
        return std::nullopt;
      if (auto rounded = roundAtOnce(current, group, radius))
        current = *rounded;
      else
        left.push_back(group);
    }
    if (left.size() == pending.size()) return std::nullopt;
    pending = std::move(left);
  }
  return current;
}

// The shape (metres) with the edges rounded, the kernel working on a copy
// in millimetres (InMillimetres says why).
std::optional<TopoDS_Shape> roundInMillimetres(const TopoDS_Shape& shape, const std::vector<TopoDS_Edge>& edges,
                                               double radius) {
  const InMillimetres copy(shape);
  std::vector<TopoDS_Edge> scaled;
  for (const auto& e : edges) scaled.push_back(TopoDS::Edge(copy(e)));
  const auto rounded = roundEdges(copy.shape(), scaled, radius * 1000);
  if (!rounded) return std::nullopt;
  return InMillimetres::toMetres(*rounded);
}

}  // namespace

std::shared_ptr<FeatureData> FeatureFillet(PartModel& part, int32_t options, double radius, int32_t filletType,
                                           int32_t overflowType, const VARIANT&, const VARIANT&, const VARIANT&) {
  const json arguments{{"options", options},
                       {"radius", radius},
                       {"filletType", filletType},
                       {"overflowType", overflowType}};
  return part.runFeature("FeatureManager.FeatureFillet", arguments, "Fillet", "Fillet",
                         [&]() -> std::optional<FeatureResult> {
                           if (!(radius > 0) || !std::isfinite(radius)) return std::nullopt;
                           return changeEdges(part, [&](Body& body, const std::vector<TopoDS_Edge>& edges)
                                                  -> std::optional<TopoDS_Shape> {
                             return roundInMillimetres(body.shape, edges, radius);
                           });
                         });
}

std::shared_ptr<FeatureData> InsertFeatureChamfer(PartModel& part, int32_t options, int32_t chamferType,
                                                  double width, double angle, double otherDistance,
                                                  double vertexDistance1, double vertexDistance2,
                                                  double vertexDistance3) {
  const json arguments{{"options", options},
                       {"chamferType", chamferType},
                       {"width", width},
                       {"angle", angle},
                       {"otherDistance", otherDistance},
                       {"vertexDistances", {vertexDistance1, vertexDistance2, vertexDistance3}}};
  return part.runFeature(
      "FeatureManager.InsertFeatureChamfer", arguments, "Chamfer", "Chamfer", [&]() -> std::optional<FeatureResult> {
        const bool angled = chamferType == kChamferAngleDistance;
        // Distances from a vertex are not modelled.
        if (!angled && chamferType != kChamferDistanceDistance) return std::nullopt;
        if (!(width > 0) || !std::isfinite(width)) return std::nullopt;
        if (angled ? !(angle > 0 && angle < M_PI / 2) : !(otherDistance > 0 && std::isfinite(otherDistance)))
          return std::nullopt;
        return changeEdges(part, [&](Body& body, const std::vector<TopoDS_Edge>& edges) -> std::optional<TopoDS_Shape> {
          body.ensureAdjacency();
          BRepFilletAPI_MakeChamfer chamfer(body.shape);
          for (const auto& e : edges) {
            // The first face along the edge is the one the first distance
            // (or the angle) is measured on.
            if (!body.edgeFaces.Contains(e)) return std::nullopt;
            const TopTools_ListOfShape& faces = body.edgeFaces.FindFromKey(e);
            if (faces.IsEmpty()) return std::nullopt;
            const TopoDS_Face face = TopoDS::Face(faces.First());
            if (angled)
              chamfer.AddDA(width, angle, e, face);
            else if (std::abs(width - otherDistance) <= 1e-12)
              chamfer.Add(width, e);
            else
              chamfer.Add(width, otherDistance, e, face);
          }
          chamfer.Build(kernelProgress());
          if (!chamfer.IsDone()) return std::nullopt;
          return chamfer.Shape();
        });
      });
}

}  // namespace platform::cad::sldworks::operations
