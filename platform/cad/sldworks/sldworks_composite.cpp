// The simulated SolidWorks's composite curve: the selected curves (helices,
// composite curves, sketches and sketch segments) joined end to end into one
// curve feature, as the sweeps take their path from.
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Wire.hxx>
#include <TopoDS.hxx>

#include "platform/cad/sldworks/sldworks_operations.h"

namespace platform::cad::sldworks::operations {

namespace {

// The curves a selected object stands for, in its own order.
std::vector<TopoDS_Edge> curvesOf(const Selected& entry) {
  if (auto feature = PartModel::featureOf(entry.object.get())) {
    if (feature->kind == FeatureData::Curve) return feature->curves;
    if (feature->kind == FeatureData::SketchFeature && feature->sketch) return feature->sketch->edges();
    return {};
  }
  if (auto entity = PartModel::sketchEntityOf(entry.object.get()))
    if (entity->kind == SketchEntity::Segment) return {entity->edge};
  return {};
}

// The pieces as one chain, in whatever order they were selected: joined
// where their ends meet, else where they lie within 1e-7 of each other;
// nullopt when they make no chain or more than one.
std::optional<TopoDS_Wire> joined(const std::vector<TopoDS_Edge>& pieces) {
  TopTools_ListOfShape edges;
  for (const TopoDS_Edge& edge : pieces) edges.Append(edge);
  BRepBuilderAPI_MakeWire wire;
  wire.Add(edges);
  if (wire.IsDone()) return wire.Wire();
  Handle(TopTools_HSequenceOfShape) in = new TopTools_HSequenceOfShape;
  for (const TopoDS_Edge& edge : pieces) in->Append(edge);
  Handle(TopTools_HSequenceOfShape) wires;
  ShapeAnalysis_FreeBounds::ConnectEdgesToWires(in, 1e-7, false, wires);
  if (wires.IsNull() || wires->Length() != 1) return std::nullopt;
  return TopoDS::Wire(wires->Value(1));
}

}  // namespace

std::shared_ptr<FeatureData> InsertCompositeCurve(PartModel& part) {
  std::vector<TopoDS_Edge> pieces;
  for (const Selected& entry : part.selection)
    for (const TopoDS_Edge& edge : curvesOf(entry)) pieces.push_back(edge);
  const nlohmann::json arguments{{"curves", pieces.size()}};
  return part.runFeature("ModelDoc.InsertCompositeCurve", arguments, "CompCurve", "CompositeCurve",
                         [&]() -> std::optional<FeatureResult> {
                           if (pieces.empty()) return std::nullopt;
                           auto wire = joined(pieces);
                           if (!wire) return std::nullopt;
                           FeatureResult result;
                           result.combine = FeatureResult::Keep;
                           result.kind = FeatureData::Curve;
                           for (BRepTools_WireExplorer walk(*wire); walk.More(); walk.Next())
                             result.curves.push_back(walk.Current());
                           if (result.curves.size() != pieces.size()) return std::nullopt;
                           return result;
                         });
}

}  // namespace platform::cad::sldworks::operations
