// The simulated SolidWorks's mirror, patterns, move/copy and combine
// operations.
//
// A pattern or a mirror repeats either features or bodies:
// - features (selected with mark 4, or mark 1 for a mirror): each feature's
//   own tool shape, placed at every instance, meets the bodies as the
//   feature's did (added, merged or not, or cut away);
// - bodies (selected with mark 256): every instance is a new body, a copy
//   of the body placed there; a mirror with merge fuses the mirrored copies
//   with the bodies they touch.
// Move/copy carries the selected bodies (mark 1) along a translation and a
// rotation, or adds that many copies placed one step further each.
// Combine cuts tool bodies from a main body: the feature is a cut whose tool
// is the tool bodies' shapes, so that a pattern repeats it as a cut.
#include "platform/cad/sldworks/sldworks_operations.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>

#include "platform/base/text.h"
#include "platform/com/bstr.h"

namespace platform::cad::sldworks::operations {

namespace {

using json = nlohmann::json;

std::string text(BSTR value) { return platform::base::wideToUtf8(platform::com::stringView(value)); }

// The line of a selected reference axis or straight model edge with that
// mark, directed from its first end to its second.
std::optional<gp_Ax1> selectedLine(PartModel& part, int32_t mark) {
  for (const auto& s : part.selectedWithMark(mark)) {
    if (auto f = PartModel::featureOf(s.object.get()); f && f->kind == FeatureData::Axis) {
      const gp_Vec along(f->axisEnds[0], f->axisEnds[1]);
      if (along.Magnitude() > 1e-12) return gp_Ax1(f->axisEnds[0], gp_Dir(along));
    }
    if (auto shape = PartModel::shapeOf(s.object.get()); shape && shape->second.ShapeType() == TopAbs_EDGE) {
      const TopoDS_Edge edge = TopoDS::Edge(shape->second);
      if (BRepAdaptor_Curve(edge).GetType() != GeomAbs_Line) continue;
      TopoDS_Vertex first, last;
      TopExp::Vertices(edge, first, last, true);
      if (first.IsNull() || last.IsNull()) continue;
      const gp_Pnt a = BRep_Tool::Pnt(first), b = BRep_Tool::Pnt(last);
      if (a.Distance(b) > 1e-12) return gp_Ax1(a, gp_Dir(gp_Vec(a, b)));
    }
  }
  return std::nullopt;
}

// The plane of a selected reference plane or planar face with that mark.
std::optional<gp_Ax2> selectedMirrorPlane(PartModel& part, int32_t mark) {
  for (const auto& s : part.selectedWithMark(mark)) {
    if (auto f = PartModel::featureOf(s.object.get()); f && f->kind == FeatureData::Plane && f->plane)
      return f->plane->axes.Ax2();
    if (auto shape = PartModel::shapeOf(s.object.get()); shape && shape->second.ShapeType() == TopAbs_FACE) {
      BRepAdaptor_Surface surface(TopoDS::Face(shape->second));
      if (surface.GetType() == GeomAbs_Plane) return surface.Plane().Position().Ax2();
    }
  }
  return std::nullopt;
}

// A selected feature that made a tool the pattern can repeat.
struct Seed {
  std::shared_ptr<FeatureData> feature;
  FeatureResult::Combine combine;
};

std::vector<Seed> selectedSeeds(PartModel& part, int32_t mark) {
  std::vector<Seed> seeds;
  for (const auto& s : part.selectedWithMark(mark)) {
    auto f = PartModel::featureOf(s.object.get());
    if (!f || f->kind != FeatureData::Solid || f->tool.IsNull()) continue;
    // Curves and whole-body replacements are not repeated.
    if (f->combine != FeatureResult::Add && f->combine != FeatureResult::Remove &&
        f->combine != FeatureResult::NewBodies)
      continue;
    seeds.push_back({f, static_cast<FeatureResult::Combine>(f->combine)});
  }
  return seeds;
}

TopoDS_Shape placed(const TopoDS_Shape& shape, const gp_Trsf& where) {
  return BRepBuilderAPI_Transform(shape, where, true).Shape();
}

// What a repeat made: the result for runFeature, and for each solid of a
// body repeat the body it copies (so that the copy keeps its history and
// colour).
struct Repeat {
  FeatureResult result;
  std::vector<std::shared_ptr<Body>> sources;
  TopoDS_Shape seedTools;  // the seeds' own tools, kept with the new feature
};

// The selected bodies placed at every instance.
std::optional<Repeat> repeatBodies(const std::vector<std::shared_ptr<Body>>& bodies, const std::vector<gp_Trsf>& at,
                                   bool merge) {
  if (bodies.empty() || at.empty()) return std::nullopt;
  Repeat r;
  std::vector<TopoDS_Shape> copies;
  for (const auto& where : at)
    for (const auto& b : bodies) {
      copies.push_back(placed(b->shape, where));
      r.sources.push_back(b);
    }
  r.result.tool = compoundOf(copies);
  if (merge) {
    r.result.combine = FeatureResult::Add;
    r.result.merge = true;
    r.result.scope = bodies;
    r.sources.clear();  // merged solids take the history of what they fused
  } else {
    r.result.combine = FeatureResult::NewBodies;
  }
  return r;
}

// The seeds' tools placed at every instance, meeting the bodies as the
// seeds did. Seeds that both add and remove are applied in turn, and the
// result replaces the bodies.
std::optional<Repeat> repeatFeatures(PartModel& part, const std::vector<Seed>& seeds, const std::vector<gp_Trsf>& at) {
  if (seeds.empty() || at.empty()) return std::nullopt;
  Repeat r;
  std::vector<TopoDS_Shape> own;
  for (const auto& seed : seeds) own.push_back(seed.feature->tool);
  r.seedTools = compoundOf(own);
  std::vector<TopoDS_Shape> tools;
  bool same = true;
  for (const auto& seed : seeds) {
    same = same && seed.combine == seeds.front().combine && seed.feature->merge == seeds.front().feature->merge;
    std::vector<TopoDS_Shape> instances;
    for (const auto& where : at) instances.push_back(placed(seed.feature->tool, where));
    tools.push_back(compoundOf(instances));
  }
  if (same) {
    r.result.tool = compoundOf(tools);
    r.result.combine = seeds.front().combine;
    r.result.merge = seeds.front().feature->merge;
    return r;
  }
  TopoDS_Shape bodies = [&] {
    std::vector<TopoDS_Shape> shapes;
    for (const auto& b : part.bodies) shapes.push_back(b->shape);
    return compoundOf(shapes);
  }();
  for (size_t i = 0; i < seeds.size(); ++i) {
    if (seeds[i].combine == FeatureResult::Remove) {
      BRepAlgoAPI_Cut cut;
      buildBoolean(cut, {bodies}, tools[i]);
      if (!cut.IsDone()) return std::nullopt;
      bodies = cut.Shape();
    } else {
      BRepAlgoAPI_Fuse fuse;
      buildBoolean(fuse, {bodies}, tools[i]);
      if (!fuse.IsDone()) return std::nullopt;
      bodies = fuse.Shape();
    }
  }
  r.result.tool = compoundOf(solidsOf(bodies));
  r.result.combine = FeatureResult::Replace;
  return r;
}

// Runs a repeat through the part and finishes the feature it made: copied
// bodies take their source's history and colour, and the feature keeps the
// seeds' tools with the instances so that it can be repeated in turn.
std::shared_ptr<FeatureData> run(PartModel& part, const std::string& member, const json& arguments,
                                 const std::string& baseName, const std::string& typeName,
                                 const std::function<std::optional<Repeat>()>& make) {
  std::optional<Repeat> made;
  auto feature = part.runFeature(member, arguments, baseName, typeName, [&]() -> std::optional<FeatureResult> {
    made = make();
    if (!made) return std::nullopt;
    return made->result;
  });
  if (!feature || !made) return feature;
  if (!made->seedTools.IsNull()) feature->tool = compoundOf({made->seedTools, feature->tool});
  if (!made->sources.empty()) {
    std::vector<std::shared_ptr<Body>> fresh;
    for (const auto& b : part.bodies)
      if (b->features.size() == 1 && b->features.front().lock() == feature) fresh.push_back(b);
    for (size_t i = 0; i < fresh.size() && i < made->sources.size(); ++i) {
      const auto& source = made->sources[i];
      fresh[i]->features.insert(fresh[i]->features.begin(), source->features.begin(), source->features.end());
      fresh[i]->material = source->material;
    }
  }
  return feature;
}

// The instances of a pattern that are not the seed: `count` at most, each
// the transform of the index. None for a count below 2.
template <class Place>
std::vector<gp_Trsf> instances(int64_t count, Place place) {
  std::vector<gp_Trsf> out;
  for (int64_t i = 1; i < count; ++i) out.push_back(place(i));
  return out;
}

}  // namespace

std::shared_ptr<FeatureData> FeatureCircularPattern(PartModel& part, int32_t count, double spacing, VARIANT_BOOL flip,
                                                    BSTR directionName, VARIANT_BOOL geometryPattern) {
  const json arguments{{"count", count},
                       {"spacing", spacing},
                       {"flip", flip != 0},
                       {"directionName", text(directionName)},
                       {"geometryPattern", geometryPattern != 0}};
  return run(part, "FeatureManager.FeatureCircularPattern", arguments, "CirPattern", "CirPattern",
             [&]() -> std::optional<Repeat> {
               const auto axis = selectedLine(part, 1);
               if (!axis) return std::nullopt;
               const double step = flip ? -spacing : spacing;
               const auto at = instances(count, [&](int64_t i) {
                 gp_Trsf turn;
                 turn.SetRotation(*axis, static_cast<double>(i) * step);
                 return turn;
               });
               if (auto bodies = part.bodiesWithMark(256); !bodies.empty()) return repeatBodies(bodies, at, false);
               return repeatFeatures(part, selectedSeeds(part, 4), at);
             });
}

std::shared_ptr<FeatureData> FeatureLinearPattern(PartModel& part, int32_t count1, double spacing1, int32_t count2,
                                                  double spacing2, VARIANT_BOOL flip1, VARIANT_BOOL flip2,
                                                  BSTR directionName1, BSTR directionName2,
                                                  VARIANT_BOOL geometryPattern) {
  const json arguments{{"count1", count1},
                       {"spacing1", spacing1},
                       {"count2", count2},
                       {"spacing2", spacing2},
                       {"flip1", flip1 != 0},
                       {"flip2", flip2 != 0},
                       {"directionName1", text(directionName1)},
                       {"directionName2", text(directionName2)},
                       {"geometryPattern", geometryPattern != 0}};
  return run(part, "FeatureManager.FeatureLinearPattern", arguments, "LPattern", "LPattern",
             [&]() -> std::optional<Repeat> {
               const auto first = selectedLine(part, 1);
               if (!first || count1 < 1 || count2 < 1) return std::nullopt;
               const gp_Vec one = gp_Vec(first->Direction()) * (flip1 ? -spacing1 : spacing1);
               // A second direction counts only with more than one instance
               // along it; then it must be selected.
               gp_Vec two;
               if (count2 > 1) {
                 const auto second = selectedLine(part, 2);
                 if (!second) return std::nullopt;
                 two = gp_Vec(second->Direction()) * (flip2 ? -spacing2 : spacing2);
               }
               // Instance k of the grid is row k / count1 (second direction)
               // and column k % count1 (first direction).
               const int64_t columns = count1, rows = count2 > 1 ? count2 : 1;
               const auto at = instances(columns * rows, [&](int64_t k) {
                 gp_Trsf move;
                 move.SetTranslation(one * static_cast<double>(k % columns) + two * static_cast<double>(k / columns));
                 return move;
               });
               if (auto bodies = part.bodiesWithMark(256); !bodies.empty()) return repeatBodies(bodies, at, false);
               return repeatFeatures(part, selectedSeeds(part, 4), at);
             });
}

std::shared_ptr<FeatureData> InsertMirrorFeature(PartModel& part, VARIANT_BOOL bodies, VARIANT_BOOL geometryPattern,
                                                 VARIANT_BOOL merge, VARIANT_BOOL knit) {
  const json arguments{{"bodies", bodies != 0},
                       {"geometryPattern", geometryPattern != 0},
                       {"merge", merge != 0},
                       {"knit", knit != 0}};
  return run(part, "FeatureManager.InsertMirrorFeature", arguments, "Mirror", "MirrorPattern",
             [&]() -> std::optional<Repeat> {
               const auto plane = selectedMirrorPlane(part, 2);
               if (!plane) return std::nullopt;
               gp_Trsf mirror;
               mirror.SetMirror(*plane);
               if (bodies) return repeatBodies(part.bodiesWithMark(256), {mirror}, merge != 0);
               return repeatFeatures(part, selectedSeeds(part, 1), {mirror});
             });
}

std::shared_ptr<FeatureData> InsertMoveCopyBody(PartModel& part, double tx, double ty, double tz,
                                                double translationDistance, double px, double py, double pz,
                                                double angleX, double angleY, double angleZ, VARIANT_BOOL copy,
                                                int32_t copies) {
  const json arguments{{"translation", {tx, ty, tz}},
                       {"translationDistance", translationDistance},
                       {"rotationPoint", {px, py, pz}},
                       {"angles", {angleX, angleY, angleZ}},
                       {"copy", copy != 0},
                       {"copies", copies}};
  return run(part, "FeatureManager.InsertMoveCopyBody", arguments, "Body-Move/Copy", "MoveCopyBody",
             [&]() -> std::optional<Repeat> {
               const auto bodies = part.bodiesWithMark(1);
               if (bodies.empty()) return std::nullopt;
               // The step: the translation, then the rotation about the
               // selected axis by the third angle, or about the point's
               // x, y and z axes in turn.
               gp_Trsf step;
               step.SetTranslation(gp_Vec(tx, ty, tz));
               const gp_Pnt centre(px, py, pz);
               std::vector<gp_Ax1> turns;
               std::vector<double> angles;
               if (const auto axis = selectedLine(part, 2)) {
                 turns = {*axis};
                 angles = {angleZ};
               } else {
                 turns = {gp_Ax1(centre, gp::DX()), gp_Ax1(centre, gp::DY()), gp_Ax1(centre, gp::DZ())};
                 angles = {angleX, angleY, angleZ};
               }
               for (size_t i = 0; i < turns.size(); ++i) {
                 if (angles[i] == 0) continue;
                 gp_Trsf turn;
                 turn.SetRotation(turns[i], angles[i]);
                 step = turn * step;
               }
               if (!copy) {
                 Repeat r;
                 std::vector<TopoDS_Shape> moved;
                 for (const auto& b : bodies) {
                   moved.push_back(placed(b->shape, step));
                   r.sources.push_back(b);
                 }
                 r.result.tool = compoundOf(moved);
                 r.result.combine = FeatureResult::Replace;
                 r.result.scope = bodies;
                 return r;
               }
               // Copy k lies k steps away.
               std::vector<gp_Trsf> at;
               gp_Trsf where = step;
               for (int32_t k = 1; k <= copies; ++k, where = step * where) at.push_back(where);
               return repeatBodies(bodies, at, false);
             });
}

std::shared_ptr<FeatureData> InsertCombineFeature(PartModel& part, int32_t operationType, bool bodiesGiven) {
  const json arguments{{"operationType", operationType}, {"bodiesGiven", bodiesGiven}};
  std::vector<std::shared_ptr<Body>> tools;
  auto feature = part.runFeature("FeatureManager.InsertCombineFeature", arguments, "Combine", "Combine",
                                 [&]() -> std::optional<FeatureResult> {
                                   if (operationType != kCombineSubtract || bodiesGiven) return std::nullopt;
                                   const auto main = part.bodiesWithMark(1);
                                   if (main.size() != 1) return std::nullopt;
                                   tools = part.bodiesWithMark(2);
                                   std::erase(tools, main.front());
                                   if (tools.empty()) return std::nullopt;
                                   std::vector<TopoDS_Shape> shapes;
                                   for (const auto& b : tools) shapes.push_back(b->shape);
                                   FeatureResult result;
                                   result.combine = FeatureResult::Remove;
                                   result.tool = compoundOf(shapes);
                                   result.scope = main;
                                   return result;
                                 });
  if (!feature) return feature;
  // The tools are used up, and a selection of them with them.
  auto usedUp = [&](const std::shared_ptr<Body>& b) { return std::find(tools.begin(), tools.end(), b) != tools.end(); };
  std::erase_if(part.bodies, usedUp);
  std::erase_if(part.selection, [&](const Selected& s) {
    auto shape = PartModel::shapeOf(s.object.get());
    return shape && usedUp(shape->first);
  });
  return feature;
}

}  // namespace platform::cad::sldworks::operations
