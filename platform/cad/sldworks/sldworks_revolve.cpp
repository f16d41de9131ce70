// The simulated SolidWorks's revolve operations: the selected sketch's
// closed regions turned about the selected axis (a reference axis or a
// straight edge, any mark), added to the bodies or cut from them.
#include <cmath>
#include <numbers>

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>

#include "platform/cad/sldworks/sldworks_modelling.h"
#include "platform/cad/sldworks/sldworks_operations.h"

namespace platform::cad::sldworks::operations {

namespace {

using json = nlohmann::json;
constexpr double kFullTurn = 2 * std::numbers::pi;

// The axis of the selection: the last selected reference axis or straight
// edge, whatever its mark.
std::optional<gp_Ax1> selectedAxis(PartModel& part) {
  const auto selected = part.selectedWithMark(-1);
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    if (auto feature = PartModel::featureOf(it->object.get()); feature && feature->kind == FeatureData::Axis) {
      const gp_Vec along(feature->axisEnds[0], feature->axisEnds[1]);
      if (along.Magnitude() <= 1e-12) continue;
      return gp_Ax1(feature->axisEnds[0], gp_Dir(along));
    }
    if (auto shape = PartModel::shapeOf(it->object.get()); shape && shape->second.ShapeType() == TopAbs_EDGE) {
      const TopoDS_Edge edge = TopoDS::Edge(shape->second);
      if (BRepAdaptor_Curve(edge).GetType() != GeomAbs_Line) continue;
      TopoDS_Vertex first, last;
      TopExp::Vertices(edge, first, last, true);
      const gp_Pnt a = BRep_Tool::Pnt(first), b = BRep_Tool::Pnt(last);
      if (a.Distance(b) <= 1e-12) continue;
      return gp_Ax1(a, gp_Dir(gp_Vec(a, b)));
    }
  }
  return std::nullopt;
}

// Whether the region lies on one side of the axis (touching it is allowed):
// a profile across the axis would turn through itself.
bool onOneSide(const TopoDS_Shape& region, const gp_Ax1& axis, const gp_Dir& normal) {
  const gp_Vec across = gp_Vec(axis.Direction()).Crossed(gp_Vec(normal));
  bool below = false, above = false;
  for (TopExp_Explorer e(region, TopAbs_EDGE); e.More(); e.Next()) {
    BRepAdaptor_Curve curve(TopoDS::Edge(e.Current()));
    constexpr int kSamples = 16;
    for (int i = 0; i <= kSamples; ++i) {
      const double t = curve.FirstParameter() + (curve.LastParameter() - curve.FirstParameter()) * i / kSamples;
      const double side = gp_Vec(axis.Location(), curve.Value(t)).Dot(across);
      below |= side < -1e-9;
      above |= side > 1e-9;
    }
  }
  return !(below && above);
}

struct RevolveCall {
  double angle1, angle2;
  bool reverse;
  int32_t revolveType;  // 0 one direction, 1 mid plane, 2 two directions
  bool merge, useScope, autoSelect, cut;
};

// The solid of the profile turned about the axis; nullopt when the
// selection or the angles give none, or the kernel makes no valid solid
// (a profile that crosses the axis).
std::optional<FeatureResult> revolve(PartModel& part, const RevolveCall& call) {
  auto sketch = profileSketch(part);
  if (!sketch) return std::nullopt;
  const auto regions = sketch->sketch->regions();
  if (regions.empty()) return std::nullopt;
  auto axis = selectedAxis(part);
  if (!axis) return std::nullopt;
  if (call.reverse) axis->Reverse();
  // Where the turn starts (measured back from the sketch) and how far it goes.
  double back = 0, total = call.angle1;
  if (call.revolveType == 1) {
    back = call.angle1 / 2;
  } else if (call.revolveType == 2) {
    back = call.angle2;
    total = call.angle1 + call.angle2;
  }
  if (!(total > 1e-9) || !std::isfinite(total)) return std::nullopt;
  const bool full = total >= kFullTurn - 1e-9;
  std::vector<TopoDS_Shape> solids;
  for (const auto& region : regions) {
    if (!onOneSide(region, *axis, sketch->sketch->frame.normal())) return std::nullopt;
    TopoDS_Shape placed = region;
    if (!full && back != 0) {
      gp_Trsf turn;
      turn.SetRotation(*axis, -back);
      placed = BRepBuilderAPI_Transform(region, turn, true).Shape();
    }
    BRepPrimAPI_MakeRevol made = full ? BRepPrimAPI_MakeRevol(placed, *axis) : BRepPrimAPI_MakeRevol(placed, *axis, total);
    if (!made.IsDone()) return std::nullopt;
    if (!BRepCheck_Analyzer(made.Shape()).IsValid()) return std::nullopt;
    for (const auto& s : solidsOf(made.Shape())) solids.push_back(s);
  }
  if (solids.empty()) return std::nullopt;
  FeatureResult result;
  result.tool = solids.size() == 1 ? solids.front() : compoundOf(solids);
  if (call.cut) {
    if (part.bodies.empty()) return std::nullopt;
    result.combine = FeatureResult::Remove;
  } else {
    result.combine = FeatureResult::Add;
    result.merge = call.merge;
  }
  if (call.useScope && !call.autoSelect) result.scope = part.bodiesWithMark(1);
  return result;
}

json revolveJson(const RevolveCall& c, int32_t options) {
  json arguments{{"angle1", c.angle1},           {"reverse", c.reverse},   {"angle2", c.angle2},
                 {"revolveType", c.revolveType}, {"options", options},     {"useFeatureScope", c.useScope},
                 {"autoSelect", c.autoSelect}};
  if (!c.cut) arguments["merge"] = c.merge;
  return arguments;
}

}  // namespace

std::shared_ptr<FeatureData> FeatureRevolve(PartModel& part, double angle1, VARIANT_BOOL reverse, double angle2,
                                            int32_t revolveType, int32_t options, VARIANT_BOOL merge,
                                            VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect) {
  const RevolveCall call{angle1,     angle2,          reverse != 0,     revolveType,
                         merge != 0, useFeatureScope != 0, autoSelect != 0, false};
  return part.runFeature("FeatureManager.FeatureRevolve", revolveJson(call, options), "Revolve", "Revolution",
                         [&] { return revolve(part, call); });
}

std::shared_ptr<FeatureData> FeatureRevolveCut(PartModel& part, double angle1, VARIANT_BOOL reverse, double angle2,
                                               int32_t revolveType, int32_t options, VARIANT_BOOL useFeatureScope,
                                               VARIANT_BOOL autoSelect) {
  const RevolveCall call{angle1, angle2, reverse != 0, revolveType, false, useFeatureScope != 0, autoSelect != 0, true};
  return part.runFeature("FeatureManager.FeatureRevolveCut", revolveJson(call, options), "Cut-Revolve", "RevCut",
                         [&] { return revolve(part, call); });
}

}  // namespace platform::cad::sldworks::operations
