// The feature manager of a part: extrusions and cuts (blind, through all,
// up to next, up to a surface, mid-plane, two directions), reference
// geometry, helices and the operations of sldworks_operations.h.
#include "platform/cad/sldworks/sldworks_part_members.h"

#include <cmath>
#include <utility>

#include <BRepAlgoAPI_Common.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <gp_Lin.hxx>

#include "platform/cad/sldworks/sldworks_operations.h"

namespace platform::cad::sldworks {

namespace pc = platform::com;
using pc::ComPtr;
using json = nlohmann::json;
using pc::E_FAIL;
using pc::E_POINTER;
using pc::S_OK;

namespace {

// One direction of an extrusion: its end condition, its depth in metres, and the selection mark
// used to find the vertex or face it ends at.
struct Direction {
  int32_t end = kEndBlind;
  double depth = 0;
  int32_t mark = 1;
};

// How far the profile goes along `dir` for one direction; nullopt when the
// end condition cannot be met.
std::optional<double> reach(PartModel& part, const Direction& d, const gp_Pnt& start, const gp_Dir& dir) {
  // Blind and mid-plane both return the full depth; the mid-plane halving happens in extrude.
  switch (d.end) {
    case kEndBlind:
    case kEndMidPlane:
      return d.depth;
    case kEndThroughAll:
    case kEndUpToNext:
      // For up-to-next this length only shows the condition can be met; extrude replaces it with
      // upToNext's result.
      return part.throughAllLength();
    case kEndUpToVertex: {
      auto p = selectedPoint(part, d.mark);
      if (!p) return std::nullopt;
      // The signed projection onto the direction: start (0,0,0), direction +z and vertex
      // (5,3,0.02) give 0.02, and a vertex behind the start gives a negative reach.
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
      // The line is searched both ways over the through-all length, so a face behind the profile
      // is found too, as a negative parameter.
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
  // Lines start kAhead along, so the face the profile lies on is not counted as the next one.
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
      // Each vertex is moved 1% of the way toward the centre so its line starts inside the region
      // rather than on its boundary.
      samples.push_back(p.Translated(gp_Vec(p, centre) * 0.01));
    }
    for (const auto& sample : samples) {
      // The samples lie on the sketch plane; shift moves each line's start to where the profile
      // begins along the direction.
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
      // The farthest first face over all samples wins, so the profile runs until all of it is
      // blocked: first faces at 0.01 and 0.03 give 0.03.
      if (first && (!reached || *first > *reached)) reached = first;
    }
  }
  return reached;
}

// The arguments of one extrusion or cut call, gathered so that the first run and every rebuild run
// the same extrude.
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
  // A sketch selected as the profile comes first; otherwise the feature list is searched from its
  // end.
  auto sketch = profileSketch(part);
  // With no sketch selected the extrusion takes the 2D sketch made last.
  for (auto f = part.features.rbegin(); !sketch && f != part.features.rend(); ++f)
    if ((*f)->sketch && !(*f)->sketch->is3D) sketch = *f;
  if (!sketch) return std::nullopt;
  // Regions of the sketch are extruded one by one; a sketch that closes no region makes nothing.
  const auto regions = sketch->sketch->regions();
  if (regions.empty()) return std::nullopt;
  const Frame& frame = sketch->sketch->frame;
  gp_Dir dir = frame.normal();
  // A boss goes along the normal unless reversed; a cut goes against it.
  if (call.reverse != call.cut) dir.Reverse();
  const gp_Pnt origin = frame.axes.Location();
  double shift = 0;  // where the profile starts along dir
  if (call.startCondition == kStartVertex) {
    // The start vertex is looked for among selections with mark 64.
    auto p = selectedPoint(part, 64);
    if (!p) return std::nullopt;
    // The shift is the signed distance of that point from the sketch plane along the extrusion
    // direction.
    shift = gp_Vec(origin, *p).Dot(gp_Vec(dir));
  } else if (call.startCondition == kStartOffset) {
    shift = call.startOffset;
  }
  const gp_Pnt start = origin.Translated(gp_Vec(dir) * shift);
  auto first = reach(part, call.one, start, dir);
  if (!first) return std::nullopt;
  // A next face that is never met fails the feature here, even though reach gave a length.
  if (call.one.end == kEndUpToNext) first = upToNext(part, regions, shift, dir);
  if (!first) return std::nullopt;
  double forward = *first, backward = 0;
  // A mid-plane depth of 0.02 gives 0.01 each way, and the second direction is then ignored even
  // when the call is not single-ended.
  if (call.one.end == kEndMidPlane) {
    forward = *first / 2;
    backward = *first / 2;
  } else if (!call.singleEnded) {
    // The second direction's reach is measured against the direction, from the same start point.
    auto second = reach(part, call.two, start, dir.Reversed());
    if (!second) return std::nullopt;
    backward = call.two.end == kEndMidPlane ? *second / 2 : *second;
  }
  // A length of NaN or an infinity (a depth so given) makes no prism.
  if (!(forward + backward > 1e-9) || !std::isfinite(forward + backward)) return std::nullopt;
  std::vector<TopoDS_Shape> prisms;
  for (const auto& region : regions) {
    TopoDS_Shape placed = region;
    // The region is moved to where the prism begins, shift minus backward along dir: shift 0.005
    // and backward 0.01 move it by -0.005, and the prism then runs forward plus backward from
    // there.
    if (std::abs(shift - backward) > 0) {
      gp_Trsf move;
      move.SetTranslation(gp_Vec(dir) * (shift - backward));
      // The transform copies the region, leaving the sketch's own geometry untouched.
      placed = BRepBuilderAPI_Transform(region, move, true).Shape();
    }
    BRepPrimAPI_MakePrism prism(placed, gp_Vec(dir) * (forward + backward));
    if (!prism.IsDone()) return std::nullopt;
    prisms.push_back(prism.Shape());
  }
  FeatureResult result;
  // A single region's prism is the tool itself; several are gathered into one compound.
  result.tool = prisms.size() == 1 ? prisms.front() : compoundOf(prisms);
  if (call.cut) {
    result.combine = FeatureResult::Remove;
    if (call.flip) {
      // Flipped: the cut keeps what lies inside the profile's prism.
      result.combine = FeatureResult::Replace;
      std::vector<TopoDS_Shape> kept;
      for (const auto& b : part.bodies) {
        // The part of each body inside the prism is kept, so the tool becomes those solids and
        // replaces the bodies.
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
  // With a feature scope and no automatic selection, only bodies selected with mark 8 are
  // affected.
  if (call.useScope && !call.autoSelect) result.scope = part.bodiesWithMark(8);
  // A cut with no bodies to cut fails, even once its prism has been built.
  if (call.cut && part.bodies.empty()) return std::nullopt;
  return result;
}

// The arguments shown for the call in the log and passed to runFeature; the start offset and
// whether it is a cut are not among them.
json extrudeJson(const ExtrudeCall& c) {
  return {{"singleEnded", c.singleEnded}, {"flip", c.flip},       {"reverse", c.reverse},
          {"end1", c.one.end},            {"end2", c.two.end},    {"depth1", c.one.depth},
          {"depth2", c.two.depth},        {"merge", c.merge},     {"useFeatureScope", c.useScope},
          {"autoSelect", c.autoSelect},   {"start", c.startCondition}};
}

// Holds its part weakly and locks it again on each call; every feature made here keeps a redo so a
// rebuild can make it again.
class FeatureManagerView : public SimObject<IFeatureManager> {
 public:
  explicit FeatureManagerView(std::weak_ptr<PartModel> part) : part_(std::move(part)) {}

  HRESULT GetFeatureCount(VARIANT_BOOL topOnly, int32_t* count) override {
    // topOnly is logged only; the count always covers every feature of the part.
    if (!count) return E_POINTER;
    return runMember(part_.lock(), logged("FeatureManager.GetFeatureCount", flag(topOnly)), outs(count),
                     [&](PartModel& part) -> HRESULT {
                       *count = static_cast<int32_t>(part.features.size());
                       return S_OK;
                     });
  }
  HRESULT GetFeatures(VARIANT_BOOL topOnly, VARIANT* features) override {
    if (!features) return E_POINTER;
    return runMember(part_.lock(), logged("FeatureManager.GetFeatures", flag(topOnly)), outs(features),
                     [&](PartModel& part) -> HRESULT {
                       std::vector<ComPtr<IDispatch>> objects;
                       // The objects are handed out in feature-list order, with no filtering by
                       // topOnly.
                       for (const auto& f : part.features) objects.push_back(part.featureObject(f));
                       putObjects(features, objects);
                       return S_OK;
                     });
  }

  HRESULT FeatureExtrusion(VARIANT_BOOL singleEnded, VARIANT_BOOL flip, VARIANT_BOOL reverse, int32_t end1,
                           int32_t end2, double depth1, double depth2, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL,
                           VARIANT_BOOL, double, double, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL,
                           VARIANT_BOOL merge, VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect,
                           int32_t startCondition, double startOffset, VARIANT_BOOL, IFeature** feature) override {
    // The unnamed parameters are accepted and ignored; the two directions look for their end
    // selections under marks 1 and 2.
    ExtrudeCall call{singleEnded != 0, flip != 0, reverse != 0, {end1, depth1, 1}, {end2, depth2, 2},
                     merge != 0,       useFeatureScope != 0, autoSelect != 0, startCondition, startOffset, false};
    return extrusion("FeatureManager.FeatureExtrusion", "Boss-Extrude", "Extrusion", call, feature);
  }
  HRESULT FeatureCut(VARIANT_BOOL singleEnded, VARIANT_BOOL flip, VARIANT_BOOL reverse, int32_t end1, int32_t end2,
                     double depth1, double depth2, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, double,
                     double, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL,
                     VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect, IFeature** feature) override {
    // A plain cut always starts at the sketch plane, with no offset, and never merges.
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
      // On a rebuild the angle comes from the feature's D1 as it stands, so an edited value is
      // used: D1 = 90 gives π/2; a missing D1 gives 0.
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
    // The lambda copies every argument, so it can be run again by a rebuild long after this call.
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
      // D1 holds millimetres, so a D1 of 2 rebuilds with a radius of 0.002.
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
    // The caller's string is copied into the capture when the call is made, and a new BSTR is made
    // from it on each run, since the caller's BSTR is not kept.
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
  HRESULT InsertCombineFeature(int32_t operationType, IDispatch* mainBody, VARIANT toolBodies, IFeature** feature) override {
    // Only whether any bodies were given reaches the operation; the objects themselves are not
    // captured, so a rebuild relies on the part's own state.
    const bool bodiesGiven = mainBody != nullptr || toolBodies.vt != pc::VT_EMPTY;
    return modelled(feature, [=](PartModel& part) {
      return operations::InsertCombineFeature(part, operationType, bodiesGiven);
    });
  }
  HRESULT StartVariablePitchHelix(VARIANT_BOOL reversed, VARIANT_BOOL clockwise, int32_t definition,
                                  double startAngle, VARIANT_BOOL* done) override {
    const MemberCall call = loggedQuiet("FeatureManager.StartVariablePitchHelix",
                                        std::string(flag(reversed)) + ", " + flag(clockwise) + ", " +
                                            std::to_string(definition) + ", " + std::to_string(startAngle));
    return runMember(part_.lock(), call, outs(done), [&](PartModel& part) -> HRESULT {
      // Starting a helix drops any helix already pending, together with its rows.
      part.pendingHelix = PartModel::PendingHelix{reversed != 0, clockwise != 0, definition, startAngle, {}};
      if (done) *done = pc::VARIANT_TRUE;
      return S_OK;
    });
  }
  HRESULT AddVariablePitchHelixRow(double height, double diameter, double pitch, VARIANT_BOOL* done) override {
    const MemberCall call = loggedQuiet("FeatureManager.AddVariablePitchHelixRow", xyz(height, diameter, pitch));
    return runMember(part_.lock(), call, outs(done), [&](PartModel& part) -> HRESULT {
      // A row added with no helix started is dropped, and done is left unset.
      if (!part.pendingHelix) return S_OK;
      part.pendingHelix->rows.push_back({height, diameter, pitch});
      if (done) *done = pc::VARIANT_TRUE;
      return S_OK;
    });
  }
  HRESULT EndVariablePitchHelix(IFeature** feature) override {
    if (!feature) return E_POINTER;
    // The helix logs the call (makeHelix); with no helix started, the call
    // is logged here.
    return runMember(part_.lock(), {}, outs(feature), [&](PartModel& part) -> HRESULT {
      // The pending helix is taken out at once, so it is cleared even when making the helix fails.
      auto pending = std::exchange(part.pendingHelix, std::nullopt);
      if (!pending) {
        part.enter("FeatureManager.EndVariablePitchHelix");
        return S_OK;
      }
      // Each pair of rows is a stretch of the helix.
      std::vector<HelixSection> sections;
      json rows = json::array();
      // n rows make n-1 sections, each running from one row's height and pitch to the next row's:
      // rows (0, d, 0.002) and (0.01, d, 0.003) give the section {0, 0.01, 0.002, 0.003}; a single
      // row makes no section, and the diameter is only logged.
      for (size_t i = 0; i < pending->rows.size(); ++i) {
        const auto& row = pending->rows[i];
        rows.push_back({row[0], row[1], row[2]});
        if (i + 1 < pending->rows.size())
          sections.push_back({row[0], pending->rows[i + 1][0], row[2], pending->rows[i + 1][2]});
      }
      const json arguments{{"reversed", pending->reversed}, {"clockwise", pending->clockwise},
                           {"definition", pending->definition}, {"startAngle", pending->startAngle}, {"rows", rows}};
      auto made = makeHelix(part, "FeatureManager.EndVariablePitchHelix", arguments, pending->reversed,
                            pending->clockwise, pending->startAngle, sections);
      if (!made) return S_OK;
      // The redo captures copies of everything it needs, because the pending helix is gone once
      // this call returns.
      made->redo = [arguments, reversed = pending->reversed, clockwise = pending->clockwise,
                    startAngle = pending->startAngle, sections](PartModel& p, const FeatureData&) {
        return makeHelix(p, "FeatureManager.EndVariablePitchHelix", arguments, reversed, clockwise, startAngle, sections);
      };
      return handOutAs(part.featureObject(made), feature);
    });
  }

 private:
  HRESULT extrusion(const char* member, const char* baseName, const char* typeName, const ExtrudeCall& call,
                    IFeature** feature) {
    if (!feature) return E_POINTER;
    // The feature logs the call (runFeature).
    return runMember(part_.lock(), {}, outs(feature), [&](PartModel& part) -> HRESULT {
      // runFeature logs the call and builds the feature; a null result means the extrusion could
      // not be made, answered as S_OK with no feature.
      auto made = part.runFeature(member, extrudeJson(call), baseName, typeName, [&] { return extrude(part, call); });
      if (!made) return S_OK;
      // A blind or mid-plane direction has its depth as a dimension: D1 the
      // first direction's, D2 the second's.
      const auto hasDepth = [](const Direction& d) { return d.end == kEndBlind || d.end == kEndMidPlane; };
      // Dimensions are stored in millimetres: a depth of 0.025 gives D1 = 25.
      if (hasDepth(call.one)) made->dimensions.emplace_back("D1", call.one.depth * 1000);
      if (!call.singleEnded && hasDepth(call.two)) made->dimensions.emplace_back("D2", call.two.depth * 1000);
      made->redo = [member = std::string(member), baseName = std::string(baseName), typeName = std::string(typeName),
                    call](PartModel& p, const FeatureData& f) {
        ExtrudeCall again = call;
        // A rebuild reads D1 and D2 back in metres, falling back to the original call's depths
        // when a dimension is missing, so an edited dimension changes the prism.
        again.one.depth = f.dimension("D1", call.one.depth * 1000) / 1000;
        again.two.depth = f.dimension("D2", call.two.depth * 1000) / 1000;
        return p.runFeature(member, extrudeJson(again), baseName, typeName, [&] { return extrude(p, again); });
      };
      return handOutAs(part.featureObject(made), feature);
    });
  }
  // Runs an operation of its own file; the feature made keeps it to be made
  // again by a rebuild, long after the call: the operation must hold its
  // arguments by value ([=], texts and arrays copied), never by reference.
  template <class Operation>
  HRESULT modelled(IFeature** feature, Operation operation) {
    // Adapts an operation that takes no dimensions: the feature made before is ignored.
    return modelledWith(feature, {}, [operation](PartModel& part, const FeatureData*) { return operation(part); });
  }
  // The same for an operation with dimensions: it reads them from the
  // feature made before (null on the first run) with its arguments' values
  // as fallbacks.
  template <class Operation>
  HRESULT modelledWith(IFeature** feature, std::vector<std::pair<std::string, double>> dimensions,
                       Operation operation) {
    if (!feature) return E_POINTER;
    // The operation logs the call (runFeature).
    return runMember(part_.lock(), {}, outs(feature), [&](PartModel& part) -> HRESULT {
      // The first run gets null, so the operation works from its own arguments.
      auto made = operation(part, nullptr);
      if (!made) return S_OK;
      // Dimensions are attached only after the first run has made the feature, so that run never
      // reads them.
      made->dimensions = std::move(dimensions);
      // The redo holds its own copy of the operation and passes the feature being rebuilt, whose
      // dimensions may have been edited since.
      made->redo = [operation](PartModel& p, const FeatureData& f) { return operation(p, &f); };
      return handOutAs(part.featureObject(made), feature);
    });
  }

  std::weak_ptr<PartModel> part_;
};

}  // namespace

// The view holds the part weakly, so handing it out does not keep the part alive.
ComPtr<IFeatureManager> makeFeatureManager(std::weak_ptr<PartModel> part) {
  return pc::make<FeatureManagerView>(std::move(part));
}

}  // namespace platform::cad::sldworks
