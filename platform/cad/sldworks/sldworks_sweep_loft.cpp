// The simulated SolidWorks's sweep and loft operations.
//
// A sweep moves the closed regions of the profile sketch (mark 1) along the
// path (mark 4): a helix or another curve feature, or the segments of a 2D
// or 3D sketch joined into one wire. The profile keeps its place relative to
// the path: along a helix its angle to the helix axis stays fixed (so a
// spring's wire section does not twist), along a plane path its angle to
// the path's plane, elsewhere the path's corrected Frenet frame carries it.
// A profile that lies part-way along the path is placed there on it and
// the solid covers the whole path. Along a straight path whose pipe shell
// cannot be closed (a leaning line) the profile face is moved along the
// line as a whole.
//
// A loft joins the outer loops of the section sketches (mark 1), in the
// order they were selected, into one smooth solid; the first or the last
// section may instead be a sketch holding one point (a cone's apex), which
// the solid closes to. Guide sketches (mark 4098) are logged and must be
// sketches, but the kernel's loft through sections cannot follow them: the
// solid is the loft through the sections alone.
#include <algorithm>
#include <cmath>
#include <optional>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakePipe.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Surface.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pln.hxx>

#include "platform/cad/sldworks/sldworks_operations.h"

namespace platform::cad::sldworks::operations {

namespace {

using json = nlohmann::json;

constexpr int32_t kProfileMark = 1;
constexpr int32_t kPathMark = 4;
constexpr int32_t kSectionMark = 1;
constexpr int32_t kGuideMark = 4098;
constexpr int32_t kScopeMark = 8;

// The features selected with that mark, in selection order.
std::vector<std::shared_ptr<FeatureData>> selectedFeatures(PartModel& part, int32_t mark) {
  std::vector<std::shared_ptr<FeatureData>> out;
  for (const auto& s : part.selectedWithMark(mark))
    if (auto feature = PartModel::featureOf(s.object.get())) out.push_back(feature);
  return out;
}

// The closed regions of a 2D sketch feature; empty for anything else.
std::vector<TopoDS_Face> regionsOf(const std::shared_ptr<FeatureData>& feature) {
  std::vector<TopoDS_Face> out;
  if (!feature || !feature->sketch || feature->sketch->is3D) return out;
  for (const auto& region : feature->sketch->regions())
    if (region.ShapeType() == TopAbs_FACE) out.push_back(TopoDS::Face(region));
  return out;
}

// The edges as one wire: in the order given when they chain so, else joined
// by their ends; nullopt when they make no wire or more than one.
std::optional<TopoDS_Wire> chain(const std::vector<TopoDS_Edge>& edges) {
  if (edges.empty()) return std::nullopt;
  BRepBuilderAPI_MakeWire ordered;
  bool connected = true;
  for (const auto& e : edges) {
    ordered.Add(e);
    if (!ordered.IsDone()) {
      connected = false;
      break;
    }
  }
  if (connected) return ordered.Wire();
  Handle(TopTools_HSequenceOfShape) in = new TopTools_HSequenceOfShape;
  for (const auto& e : edges) in->Append(e);
  Handle(TopTools_HSequenceOfShape) wires;
  ShapeAnalysis_FreeBounds::ConnectEdgesToWires(in, 1e-7, false, wires);
  if (wires.IsNull() || wires->Length() != 1) return std::nullopt;
  return TopoDS::Wire(wires->Value(1));
}

// The path of a sweep with the fixed direction that keeps the profile from
// twisting along it, when it has one.
struct Path {
  TopoDS_Wire wire;
  std::optional<gp_Dir> binormal;
};

// A helix's axis: the axis of the cylinder its edges lie on.
std::optional<gp_Dir> helixAxis(const std::vector<TopoDS_Edge>& edges) {
  std::optional<gp_Dir> axis;
  for (const auto& edge : edges) {
    Handle(Geom2d_Curve) pcurve;
    Handle(Geom_Surface) surface;
    TopLoc_Location location;
    double first = 0, last = 0;
    BRep_Tool::CurveOnSurface(edge, pcurve, surface, location, first, last);
    Handle(Geom_CylindricalSurface) cylinder = Handle(Geom_CylindricalSurface)::DownCast(surface);
    if (cylinder.IsNull()) return std::nullopt;
    const gp_Dir d = cylinder->Position().Direction().Transformed(location.Transformation());
    if (axis && !axis->IsParallel(d, 1e-9)) return std::nullopt;
    axis = d;
  }
  return axis;
}

std::optional<Path> pathOf(const std::shared_ptr<FeatureData>& feature) {
  if (!feature) return std::nullopt;
  Path path;
  if (feature->kind == FeatureData::Curve) {
    auto wire = chain(feature->curves);
    if (!wire) return std::nullopt;
    path.wire = *wire;
    path.binormal = helixAxis(feature->curves);
    return path;
  }
  if (!feature->sketch) return std::nullopt;
  auto wire = chain(feature->sketch->edges());
  if (!wire) return std::nullopt;
  path.wire = *wire;
  if (!feature->sketch->is3D) path.binormal = feature->sketch->frame.normal();
  return path;
}

double signedVolume(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  return props.Mass();
}

// The pipe shell of one closed loop along the path, made solid; nullopt when
// the kernel makes none. `upright` turns the loop normal to the path at its
// start first; otherwise it is swept as it lies.
std::optional<TopoDS_Shape> pipeSolid(const Path& path, const TopoDS_Wire& loop, bool upright) {
  BRepOffsetAPI_MakePipeShell pipe(path.wire);
  if (path.binormal)
    pipe.SetMode(*path.binormal);
  else
    pipe.SetMode(false);  // corrected Frenet
  pipe.Add(loop, false, upright);
  pipe.Build(kernelProgress());
  if (!pipe.IsDone() || !pipe.MakeSolid()) return std::nullopt;
  TopoDS_Shape solid = pipe.Shape();
  if (solidsOf(solid).empty()) return std::nullopt;
  if (signedVolume(solid) < 0) solid.Reverse();
  return solid;
}

// The solid that one closed loop makes along the path; nullopt when the
// kernel makes none. A loop tilted against a path joined from pieces of
// several kinds (the extension spring's level wire section at the start of
// its hook) makes a shell whose faces cannot be oriented, where the real
// program makes a solid: the loop is then turned normal to the path, and
// the solid's section is the loop's own area.
std::optional<TopoDS_Shape> sweepLoop(const Path& path, const TopoDS_Wire& loop) {
  std::optional<TopoDS_Shape> solid = pipeSolid(path, loop, false);
  if (!solid || BRepCheck_Analyzer(*solid).IsValid()) return solid;
  if (std::optional<TopoDS_Shape> upright = pipeSolid(path, loop, true);
      upright && BRepCheck_Analyzer(*upright).IsValid())
    return upright;
  return solid;
}

// A region along the path: its outer loop's solid less its holes' solids.
std::optional<TopoDS_Shape> sweepLoops(const Path& path, const TopoDS_Face& region) {
  const TopoDS_Wire outer = BRepTools::OuterWire(region);
  auto solid = sweepLoop(path, outer);
  if (!solid) return std::nullopt;
  for (TopExp_Explorer w(region, TopAbs_WIRE); w.More(); w.Next()) {
    if (w.Current().IsSame(outer)) continue;
    auto hole = sweepLoop(path, TopoDS::Wire(w.Current()));
    if (!hole) return std::nullopt;
    BRepAlgoAPI_Cut cut(*solid, *hole, kernelProgress());
    if (!cut.IsDone()) return std::nullopt;
    solid = cut.Shape();
  }
  return solid;
}

// Whether the path is one straight line: every edge a line along the same
// direction.
bool isStraight(const TopoDS_Wire& wire) {
  std::optional<gp_Dir> direction;
  for (TopExp_Explorer e(wire, TopAbs_EDGE); e.More(); e.Next()) {
    BRepAdaptor_Curve curve(TopoDS::Edge(e.Current()));
    if (curve.GetType() != GeomAbs_Line) return false;
    const gp_Dir d = curve.Line().Direction();
    if (direction && !direction->IsParallel(d, 1e-9)) return false;
    direction = d;
  }
  return direction.has_value();
}

// The kernel's pipe maker builds its sections to a fixed tolerance of 1e-4
// in the unit of the shapes it is given (metres, or millimetres for the
// sweeps that sweep() makes in millimetres). For a region or path with an
// edge shorter than that it makes no section and then reads the one it did
// not make, a crash: such a shape gets no pipe.
constexpr double kPipeTolerance = 1e-4;

// Whether every edge of the shape is at least `shortest` long.
bool pipeCanResolve(const TopoDS_Shape& shape, double shortest = kPipeTolerance) {
  for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next()) {
    GProp_GProps props;
    BRepGProp::LinearProperties(e.Current(), props);
    if (!(props.Mass() >= shortest)) return false;
  }
  return true;
}

// The region moved along a straight path as a whole face, holes and all.
// Along a leaning line the pipe shell may leave the loops' solids open where
// this closes them.
std::optional<TopoDS_Shape> sweepFace(const Path& path, const TopoDS_Face& region) {
  if (!pipeCanResolve(region) || !pipeCanResolve(path.wire)) return std::nullopt;
  BRepOffsetAPI_MakePipe pipe(path.wire, region);
  pipe.Build(kernelProgress());
  if (!pipe.IsDone()) return std::nullopt;
  TopoDS_Shape solid = pipe.Shape();
  const auto solids = solidsOf(solid);
  if (solids.size() != 1) return std::nullopt;
  solid = solids.front();
  if (signedVolume(solid) < 0) solid.Reverse();
  if (signedVolume(solid) <= 0) return std::nullopt;
  return solid;
}

// A region along the path; along a straight path whose loops' pipe shells
// cannot be made, the region moved as a whole face.
std::optional<TopoDS_Shape> sweepRegion(const Path& path, const TopoDS_Face& region) {
  if (auto solid = sweepLoops(path, region)) return solid;
  if (isStraight(path.wire)) return sweepFace(path, region);
  return std::nullopt;
}

// Cut or boss: what the tool does to the bodies in scope.
std::optional<FeatureResult> combined(PartModel& part, TopoDS_Shape tool, bool cut, bool merge, bool useScope,
                                      bool autoSelect) {
  if (solidsOf(tool).empty()) return std::nullopt;
  if (cut && part.bodies.empty()) return std::nullopt;
  FeatureResult result;
  result.tool = std::move(tool);
  result.combine = cut ? FeatureResult::Remove : FeatureResult::Add;
  result.merge = merge;
  if (useScope && !autoSelect) result.scope = part.bodiesWithMark(kScopeMark);
  return result;
}

struct SweepCall {
  bool thin, merge, useScope, autoSelect, cut;
};

std::optional<FeatureResult> sweep(PartModel& part, const SweepCall& call) {
  // Thin sweeps are not modelled.
  if (call.thin) return std::nullopt;
  auto profiles = selectedFeatures(part, kProfileMark);
  auto paths = selectedFeatures(part, kPathMark);
  if (profiles.empty() || paths.empty()) return std::nullopt;
  const auto regions = regionsOf(profiles.front());
  if (regions.empty()) return std::nullopt;
  auto path = pathOf(paths.front());
  if (!path) return std::nullopt;
  // The pipe's fixed tolerance of 1e-4 is a tenth of a millimetre in the
  // part's metres, the size of a small tooth's shortest edge or of thin
  // spring wire, so the pipe is made in millimetres (InMillimetres says
  // more): always for a cut (tooth spaces; the conical hub's leaning spaces
  // are not cut whole in metres even at module 1) and for a boss that makes
  // a body of its own, the tool of a later combine (the helical gear's
  // rounded tooth space: swept in metres, its cut failed at 14, 20, 50, 60
  // and 70 teeth of a 45-degree helix 20 modules wide), and for a boss whose
  // profile has an edge shorter than 0.75 mm (compression spring wire below
  // 0.24 mm). A coarser merged boss is swept in metres as before: the
  // compression spring of wire 1 swept in millimetres leaves a ground end
  // apart from its coil, and the first extension spring form, swept in
  // millimetres, keeps its wire leaning against its path (2% less wire).
  const bool fine = call.cut || !call.merge || std::any_of(regions.begin(), regions.end(), [](const TopoDS_Face& r) {
                      return !pipeCanResolve(r, 7.5 * kPipeTolerance);
                    });
  std::optional<InMillimetres> pathInMm;
  if (fine) pathInMm.emplace(path->wire);
  const Path along{fine ? TopoDS::Wire(pathInMm->shape()) : path->wire, path->binormal};
  std::vector<TopoDS_Shape> solids;
  for (const auto& region : regions) {
    const TopoDS_Face face = fine ? TopoDS::Face(InMillimetres(region).shape()) : region;
    auto solid = sweepRegion(along, face);
    if (!solid) return std::nullopt;
    for (const auto& s : solidsOf(*solid)) solids.push_back(s);
  }
  TopoDS_Shape tool = solids.size() == 1 ? solids.front() : compoundOf(solids);
  if (fine) tool = InMillimetres::toMetres(tool);
  return combined(part, tool, call.cut, call.merge, call.useScope, call.autoSelect);
}

struct LoftCall {
  bool thin, merge, useScope, autoSelect, cut;
};

// A section of a loft: a closed loop, or a point the solid closes to.
struct Section {
  std::optional<TopoDS_Wire> loop;
  gp_Pnt point;
};

// The section a sketch gives: its one closed region's outer loop, or its
// one point when it holds nothing else; nullopt for anything else.
std::optional<Section> sectionOf(const std::shared_ptr<FeatureData>& feature) {
  const auto regions = regionsOf(feature);
  if (regions.size() == 1) return Section{BRepTools::OuterWire(regions.front()), gp_Pnt()};
  if (!regions.empty() || !feature || !feature->sketch) return std::nullopt;
  const auto points = feature->sketch->points();
  if (points.size() != 1 || !feature->sketch->edges().empty()) return std::nullopt;
  return Section{std::nullopt, points.front()};
}

std::optional<FeatureResult> loft(PartModel& part, const LoftCall& call) {
  // Thin lofts are not modelled.
  if (call.thin) return std::nullopt;
  std::vector<Section> sections;
  for (const auto& feature : selectedFeatures(part, kSectionMark)) {
    auto section = sectionOf(feature);
    if (!section) return std::nullopt;  // one closed loop or one point per section
    sections.push_back(*section);
  }
  if (sections.size() < 2) return std::nullopt;
  // A point closes the solid: it may only end it, and some section between
  // must be a loop.
  for (size_t i = 1; i + 1 < sections.size(); ++i)
    if (!sections[i].loop) return std::nullopt;
  if (!sections.front().loop && !sections.back().loop && sections.size() == 2) return std::nullopt;
  // A guide must at least be a sketch; the loft itself cannot follow it.
  for (const auto& guide : selectedFeatures(part, kGuideMark))
    if (!guide->sketch) return std::nullopt;
  BRepOffsetAPI_ThruSections through(true, false, 1e-6);
  for (const auto& section : sections) {
    if (section.loop)
      through.AddWire(*section.loop);
    else
      through.AddVertex(BRepBuilderAPI_MakeVertex(section.point).Vertex());
  }
  through.Build(kernelProgress());
  if (!through.IsDone()) return std::nullopt;
  TopoDS_Shape solid = through.Shape();
  if (solidsOf(solid).empty()) return std::nullopt;
  if (signedVolume(solid) < 0) solid.Reverse();
  return combined(part, solid, call.cut, call.merge, call.useScope, call.autoSelect);
}

json sweepJson(VARIANT_BOOL propagate, VARIANT_BOOL alignment, int32_t twistControl, VARIANT_BOOL keepTangency,
               VARIANT_BOOL forceNonRational, int32_t startMatching, int32_t endMatching, VARIANT_BOOL thin,
               double thickness1, double thickness2, int32_t thinType, int32_t pathAlign) {
  return {{"propagate", propagate != 0},
          {"alignment", alignment != 0},
          {"twistControl", twistControl},
          {"keepTangency", keepTangency != 0},
          {"forceNonRational", forceNonRational != 0},
          {"startMatching", startMatching},
          {"endMatching", endMatching},
          {"thin", thin != 0},
          {"thickness1", thickness1},
          {"thickness2", thickness2},
          {"thinType", thinType},
          {"pathAlign", pathAlign}};
}

}  // namespace

std::shared_ptr<FeatureData> InsertProtrusionSwept(PartModel& part, VARIANT_BOOL propagate, VARIANT_BOOL alignment,
                                                   int32_t twistControl, VARIANT_BOOL keepTangency,
                                                   VARIANT_BOOL forceNonRational, int32_t startMatching,
                                                   int32_t endMatching, VARIANT_BOOL thin, double thickness1,
                                                   double thickness2, int32_t thinType, int32_t pathAlign,
                                                   VARIANT_BOOL merge, VARIANT_BOOL useFeatureScope,
                                                   VARIANT_BOOL autoSelect, double twistAngle,
                                                   VARIANT_BOOL mergeSmoothFaces) {
  json arguments = sweepJson(propagate, alignment, twistControl, keepTangency, forceNonRational, startMatching,
                             endMatching, thin, thickness1, thickness2, thinType, pathAlign);
  arguments["merge"] = merge != 0;
  arguments["useFeatureScope"] = useFeatureScope != 0;
  arguments["autoSelect"] = autoSelect != 0;
  arguments["twistAngle"] = twistAngle;
  arguments["mergeSmoothFaces"] = mergeSmoothFaces != 0;
  const SweepCall call{thin != 0, merge != 0, useFeatureScope != 0, autoSelect != 0, false};
  return part.runFeature("FeatureManager.InsertProtrusionSwept", arguments, "Sweep", "Sweep",
                         [&] { return sweep(part, call); });
}

std::shared_ptr<FeatureData> InsertCutSwept(PartModel& part, VARIANT_BOOL propagate, VARIANT_BOOL alignment,
                                            int32_t twistControl, VARIANT_BOOL keepTangency,
                                            VARIANT_BOOL forceNonRational, int32_t startMatching,
                                            int32_t endMatching, VARIANT_BOOL thin, double thickness1,
                                            double thickness2, int32_t thinType, int32_t pathAlign,
                                            VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect,
                                            double twistAngle, VARIANT_BOOL mergeSmoothFaces) {
  json arguments = sweepJson(propagate, alignment, twistControl, keepTangency, forceNonRational, startMatching,
                             endMatching, thin, thickness1, thickness2, thinType, pathAlign);
  arguments["useFeatureScope"] = useFeatureScope != 0;
  arguments["autoSelect"] = autoSelect != 0;
  arguments["twistAngle"] = twistAngle;
  arguments["mergeSmoothFaces"] = mergeSmoothFaces != 0;
  const SweepCall call{thin != 0, true, useFeatureScope != 0, autoSelect != 0, true};
  return part.runFeature("FeatureManager.InsertCutSwept", arguments, "Cut-Sweep", "CutSweep",
                         [&] { return sweep(part, call); });
}

std::shared_ptr<FeatureData> InsertProtrusionBlend(PartModel& part, VARIANT_BOOL closed, VARIANT_BOOL keepTangency,
                                                   VARIANT_BOOL forceNonRational, double toleranceFactor,
                                                   int32_t startMatching, int32_t endMatching,
                                                   double startTangentLength, double endTangentLength,
                                                   VARIANT_BOOL startTangentDirection,
                                                   VARIANT_BOOL endTangentDirection, VARIANT_BOOL thin,
                                                   double thickness1, double thickness2, int32_t thinType,
                                                   VARIANT_BOOL merge, VARIANT_BOOL useFeatureScope,
                                                   VARIANT_BOOL autoSelect) {
  const json arguments = {{"closed", closed != 0},
                          {"keepTangency", keepTangency != 0},
                          {"forceNonRational", forceNonRational != 0},
                          {"toleranceFactor", toleranceFactor},
                          {"startMatching", startMatching},
                          {"endMatching", endMatching},
                          {"startTangentLength", startTangentLength},
                          {"endTangentLength", endTangentLength},
                          {"startTangentDirection", startTangentDirection != 0},
                          {"endTangentDirection", endTangentDirection != 0},
                          {"thin", thin != 0},
                          {"thickness1", thickness1},
                          {"thickness2", thickness2},
                          {"thinType", thinType},
                          {"merge", merge != 0},
                          {"useFeatureScope", useFeatureScope != 0},
                          {"autoSelect", autoSelect != 0}};
  const LoftCall call{thin != 0, merge != 0, useFeatureScope != 0, autoSelect != 0, false};
  return part.runFeature("FeatureManager.InsertProtrusionBlend", arguments, "Loft", "Blend",
                         [&] { return loft(part, call); });
}

std::shared_ptr<FeatureData> InsertCutBlend(PartModel& part, VARIANT_BOOL closed, VARIANT_BOOL keepTangency,
                                            VARIANT_BOOL forceNonRational, double toleranceFactor,
                                            int32_t startMatching, int32_t endMatching, VARIANT_BOOL thin,
                                            double thickness1, double thickness2, int32_t thinType,
                                            VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect) {
  const json arguments = {{"closed", closed != 0},
                          {"keepTangency", keepTangency != 0},
                          {"forceNonRational", forceNonRational != 0},
                          {"toleranceFactor", toleranceFactor},
                          {"startMatching", startMatching},
                          {"endMatching", endMatching},
                          {"thin", thin != 0},
                          {"thickness1", thickness1},
                          {"thickness2", thickness2},
                          {"thinType", thinType},
                          {"useFeatureScope", useFeatureScope != 0},
                          {"autoSelect", autoSelect != 0}};
  const LoftCall call{thin != 0, true, useFeatureScope != 0, autoSelect != 0, true};
  return part.runFeature("FeatureManager.InsertCutBlend", arguments, "Cut-Loft", "BlendCut",
                         [&] { return loft(part, call); });
}

}  // namespace platform::cad::sldworks::operations
