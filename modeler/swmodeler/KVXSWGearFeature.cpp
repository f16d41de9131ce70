/*
 * Builds a gear as a special model. The manager passes each of the gear's sub-records to
 * DoSpecialModel, which picks a step by data type: blank extrusion, tooth-space cut or sweep, root
 * fillet, circular pattern of the teeth, or linear pattern for a rack. The KVXSWGearSteps
 * functions make the SolidWorks calls and return an Outcome: a code when they stopped early, and
 * called and made once the creation call ran. State kept between calls (m_bTeethPatterned,
 * m_bRootsRounded, m_pendingFillet) makes the order of sub-records matter. Translate moves the
 * gear's contours and axes into a frame found from the first cut record.
 */
#include "modeler/swmodeler/KVXSWGearFeature.h"

#include <cmath>
#include <utility>

#include "modeler/featbuild/KVXBaseFeatureManager.h"
#include "modeler/featbuild/KVXBaseFeatures.h"
#include "modeler/featbuild/KVXBaseSketchFeatures.h"
#include "modeler/featstore/KVXCirPatternData.h"
#include "modeler/featstore/KVXFilletData.h"
#include "modeler/featstore/KVXLPatternData.h"
#include "modeler/featstore/KVXSweepData.h"
#include "modeler/swmodeler/KVXContourKeyPoints.h"
#include "modeler/swmodeler/KVXSWEdgeMatch.h"
#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSWSelection.h"
#include "modeler/swmodeler/KVXSWTolerance.h"
#include "modeler/swmodeler/KVXSWTools.h"
#include "modeler/swmodeler/KVXSWVariants.h"
#include "modeler/swmodeler/PlacementMatrix.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

using platform::com::HRESULT;
using platform::com::IDispatch;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

// A full turn in radians, split by the tooth count: 20 teeth give a spacing of about 0.314.
constexpr double kFullTurn = 6.283185307179586;
// The document toggle switched on before a pattern reaches into the bodies.
constexpr int32_t kPatternToggle = 7;
// Fillet options of the helical gear's root fillet.
constexpr int32_t kGearFilletOptions = 195;

VARIANT_BOOL Flag(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// Selects the feature; whether SolidWorks took it.
bool Select(sw::IFeature* feature, bool append, int32_t mark) {
  // False both when the call fails and when SolidWorks reports the feature as not selected.
  VARIANT_BOOL done = VARIANT_FALSE;
  return !platform::com::failed(feature->Select2(Flag(append), mark, &done)) && done != VARIANT_FALSE;
}

// Only code is set; callers treat an outcome without called as an early stop and return its code
// unchanged.
KVXSWGearSteps::Outcome Stop(int code) {
  KVXSWGearSteps::Outcome outcome;
  outcome.code = code;
  return outcome;
}

// The creation call was made: the feature that came back takes the
// sub-record's name and colour.
KVXSWGearSteps::Outcome Called(ComPtr<sw::IFeature> made, const KVXBaseData& subRecord,
                               KVXBaseFeatureManager* manager) {
  KVXSWGearSteps::Outcome outcome;
  outcome.called = true;
  outcome.made = std::move(made);
  if (outcome.made) NameFeature(outcome.made.get(), &subRecord, manager);
  return outcome;
}

// Sub-records whose name is not in the gear's list are refused by DoSpecialModel with -1.
bool IsSubFeature(const std::vector<std::string>& names, const KVXBaseData& record) {
  return ContainsName(record.m_strName, names);
}

}  // namespace

namespace KVXSWGearSteps {

// Callers give depth already scaled; BuildBlank passes the face width times 0.001 (20 gives 0.02).
// The sketch is taken as the part's last feature, so nothing may be added between drawing and this
// lookup.
Outcome ExtrudeBlank(const KVXBaseData& subRecord, KVXBaseFeatureManager* manager,
                     const std::vector<KVXContour>& blank, double depth) {
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return Stop(-1);
  ComPtr<sw::IModelDocExtension> extension;
  document->GetExtension(extension.put());
  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!extension || !features) return Stop(-1);

  ComPtr<IDispatch> plane;
  KVXVector normal;
  if (KVXSWTools::Instance().DrawContourSketch(blank, {}, plane, normal) != 0) return Stop(-1);
  ComPtr<sw::IFeature> sketch;
  GetLastFeature(document.get(), sketch);
  // A part without a last feature has no sketch to extrude.
  if (!sketch) return Stop(-1);
  document->ClearSelection2(VARIANT_TRUE);
  // The sketch alone is selected, replacing anything else, before the one-direction blind
  // extrusion from the sketch plane.
  Select(sketch.get(), false, 0);

  ComPtr<sw::IFeature> made;
  features->FeatureExtrusion(VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE, sw::kEndBlind, sw::kEndBlind, depth, 0.0,
                             VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, 0.0, 0.0, VARIANT_FALSE,
                             VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE,
                             sw::kStartSketchPlane, 0.0, VARIANT_FALSE, made.put());
  return Called(made, subRecord, manager);
}

// The profile sketch must be drawn first, because the path is then taken as the new last feature.
// Profile and path must be distinct features.
Outcome SweepToothSpace(const KVXBaseData& subRecord, KVXBaseFeatureManager* manager,
                        const std::vector<KVXContour>& profileContours, const KVXHelix* helix,
                        const std::vector<KVXContour>& pathContours, bool cut, bool merge) {
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return Stop(-1);
  ComPtr<sw::IModelDocExtension> extension;
  document->GetExtension(extension.put());
  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!extension || !features) return Stop(-1);

  KVXSWTools& tools = KVXSWTools::Instance();
  ComPtr<IDispatch> plane;
  KVXVector normal;
  if (tools.DrawContourSketch(profileContours, {}, plane, normal) != 0) return Stop(-1);
  ComPtr<sw::IFeature> profile;
  GetLastFeature(document.get(), profile);
  if (!profile) return Stop(-1);

  // With a helix, pathContours are not used.
  if (helix != nullptr) {
    if (tools.CreateHelix(document.get(), *helix, false) < 0) return Stop(-1);
  } else if (tools.DrawContourSketch(pathContours, {}, plane, normal) != 0) {
    return Stop(-1);
  }
  document->ClearSelection2(VARIANT_TRUE);
  ComPtr<sw::IFeature> path;
  GetLastFeature(document.get(), path);
  if (!path) return Stop(-1);
  // Profile with mark 1, then the path appended with mark 4; if either is refused, nothing is
  // swept.
  if (!Select(profile.get(), false, 1) || !Select(path.get(), true, 4)) return Stop(-1);

  // Bodies are added with mark 8 after profile and path, so the three selections coexist.
  const VARIANT_BOOL autoSelect = Flag(SelectRecordBodies(&subRecord, manager, 8) != 0);
  ComPtr<sw::IFeature> made;
  HRESULT hr;
  // cut uses InsertCutSwept, where merge plays no part; otherwise a protrusion that merges only
  // when asked.
  if (cut)
    hr = features->InsertCutSwept(VARIANT_FALSE, VARIANT_FALSE, 0, VARIANT_FALSE, VARIANT_FALSE, 0, 0, VARIANT_FALSE,
                                  0.0, 0.0, 0, 0, VARIANT_TRUE, autoSelect, 0.0, VARIANT_FALSE, made.put());
  else
    hr = features->InsertProtrusionSwept(VARIANT_FALSE, VARIANT_FALSE, 0, VARIANT_FALSE, VARIANT_FALSE, 0, 0,
                                         VARIANT_FALSE, 0.0, 0.0, 0, 0, Flag(merge), VARIANT_TRUE, autoSelect, 0.0,
                                         VARIANT_FALSE, made.put());
  // A failed call stops with -1; a call that succeeds but returns no feature comes back as called
  // with made null, which the caller judges.
  if (platform::com::failed(hr)) return Stop(-1);
  return Called(made, subRecord, manager);
}

Outcome CircularPattern(const KVXBaseData& subRecord, KVXBaseFeatureManager* manager, int count,
                        const KVXVector& axisDirection, const KVXPoint& axisPoint) {
  // No teeth: a full turn over them gives no spacing, and nothing is asked
  // of SolidWorks.
  if (count < 1) return Stop(0);
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return Stop(-1);
  ComPtr<sw::IModelDocExtension> extension;
  document->GetExtension(extension.put());
  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!extension || !features) return Stop(-1);
  ComPtr<sw::IFeature> made;
  // A refused toggle is an error (-1); a missing axis is a plain no (0).
  switch (PatternTeeth(document.get(), extension.get(), features.get(), subRecord, count, axisDirection, axisPoint,
                       made)) {
    case PatternStop::ToggleRefused: return Stop(-1);
    case PatternStop::NoAxis: return Stop(0);
    case PatternStop::None: break;
  }
  return Called(made, subRecord, manager);
}

// The axis is made through axisPoint along axisDirection and selected with mark 1. The seed
// features named by the record are appended with mark 4, and the angle between instances is a full
// turn divided by count.
PatternStop PatternTeeth(sw::IModelDoc2* document, sw::IModelDocExtension* extension,
                         sw::IFeatureManager* features, const KVXBaseData& subRecord, int count,
                         const KVXVector& axisDirection, const KVXPoint& axisPoint, ComPtr<sw::IFeature>& made) {
  document->ClearSelection2(VARIANT_TRUE);

  VARIANT_BOOL known = VARIANT_FALSE;
  // Fails both when the call fails and when SolidWorks reports the toggle as unknown.
  if (platform::com::failed(extension->SetUserPreferenceToggle(kPatternToggle, 0, VARIANT_TRUE, &known)) ||
      known == VARIANT_FALSE)
    return PatternStop::ToggleRefused;

  ComPtr<IDispatch> axis;
  if (KVXSWTools::Instance().CreateAxis(document, axisPoint, axisDirection, axis) != 0) return PatternStop::NoAxis;
  ComPtr<sw::IFeature> axisFeature = axis ? axis.as<sw::IFeature>() : nullptr;
  if (!axisFeature) return PatternStop::NoAxis;
  document->ClearSelection2(VARIANT_TRUE);
  Select(axisFeature.get(), false, 1);

  std::vector<ComPtr<sw::IFeature>> patterned;
  // A sub-record of another type selects no seed features, and the pattern is still called with
  // the axis alone.
  if (const auto* pattern = dynamic_cast<const KVXCirPatternData*>(&subRecord))
    GetFeaturesByNames(document, pattern->m_vecFeatureNames, patterned);
  for (const ComPtr<sw::IFeature>& feature : patterned)
    if (feature) Select(feature.get(), true, 4);

  // Reset before the call, so a call that returns nothing leaves made null for the caller to
  // judge.
  made = nullptr;
  features->FeatureCircularPattern(count, kFullTurn / static_cast<double>(count), VARIANT_FALSE,
                                   platform::com::Bstr(L"").get(), VARIANT_FALSE, made.put());
  return PatternStop::None;
}

}  // namespace KVXSWGearSteps

// ---- the gear ----

KVXSWGearFeature::KVXSWGearFeature(KVXBaseFeatureManager* manager) : KVXBaseGearFeature(manager) {}

KVXSWGearFeature::~KVXSWGearFeature() = default;

// The gear builds nothing itself; its work happens when the manager passes sub-records to
// DoSpecialModel.
int KVXSWGearFeature::DoFeature() { return 1; }

// Null gives 0 before anything changes; every other call clears m_bFirstCall, even for a
// sub-record that is then refused. Unhandled data types give 0.
int KVXSWGearFeature::DoSpecialModel(KVXBaseData* subRecord) {
  if (subRecord == nullptr) return 0;
  m_bFirstCall = false;
  if (!IsSubFeature(m_gearData.m_featureNames, *subRecord)) return -1;
  switch (subRecord->GetDataType()) {
    case KVX_EXTRUDE_BOSS:
      return BuildBlank(*subRecord);
    case KVX_EXTRUDE_CUT:
    case KVX_SWEEP_CUT:
      return BuildToothSpace(*subRecord);
    case KVX_FILLET:
      return BuildFillet(*subRecord);
    case KVX_CIRCULAR_PATTERN:
      return BuildCircularPattern(*subRecord);
    case KVX_LINEAR_PATTERN:
      return BuildLinearPattern(*subRecord);
    default:
      return 0;
  }
}

int KVXSWGearFeature::BuildBlank(const KVXBaseData& subRecord) {
  const KVXSWGearSteps::Outcome step =
      KVXSWGearSteps::ExtrudeBlank(subRecord, GetFeatureManager(), m_gearData.m_blankContours,
                                   m_gearData.m_dFaceWidth * 0.001);
  // Without a call there is nothing to judge: the step's own code (-1) is returned and the result
  // is left as it was.
  if (!step.called) return step.code;
  if (!step.made) {
    // SolidWorks took the call and made no blank: every later step of the
    // gear works on nothing.
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
    return 0;
  }
  m_eModelerResult = KVX_MODELER_DONE;
  return 1;
}

int KVXSWGearFeature::BuildToothSpace(const KVXBaseData& subRecord) {
  // A helical path takes each sweep record's own start angle. The copy stays in m_gearData, so
  // later steps that read m_helixPath see the last one.
  if (subRecord.GetDataType() == KVX_SWEEP_CUT && m_gearData.m_bPathIsHelix) {
    if (const auto* sweep = dynamic_cast<const KVXSweepData*>(&subRecord))
      m_gearData.m_helixPath.m_dStartAngle = sweep->m_helixPath.m_dStartAngle;
  }
  const KVXHelix* helix = m_gearData.m_bPathIsHelix ? &m_gearData.m_helixPath : nullptr;
  m_eModelerResult = KVX_MODELER_BUILDING;
  // The rounded path is used only when a usable root fillet exists and the gear removes material.
  // It gives -1 only before a tool body exists, so the plain sweep below is then tried; 0 or 1 is
  // final.
  if (const KVXFilletData* fillet = RootFillet(); fillet != nullptr && GetFeatureResultType() == eResultRemove) {
    if (const int cut = CutRoundedToothSpace(subRecord, *fillet, helix); cut >= 0) return cut;
  }
  const KVXSWGearSteps::Outcome step =
      KVXSWGearSteps::SweepToothSpace(subRecord, GetFeatureManager(), m_gearData.m_toothContours, helix,
                                      m_gearData.m_pathContours, GetFeatureResultType() == eResultRemove);
  if (!step.called) return step.code;
  if (!step.made) {
    // SolidWorks took the sweep and made no tooth space: this step is the
    // one that failed, not the pattern that finds nothing to repeat.
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
    return 0;
  }
  m_eModelerResult = KVX_MODELER_DONE;
  return 1;
}

int KVXSWGearFeature::BuildFillet(const KVXBaseData& subRecord) {
  // Only the helical gear rounds the roots of its tooth spaces.
  if (m_gearData.GetDataType() != KVX_HELICAL_GEAR) return 1;
  // The rounded tool rounded every space the cut and its pattern made.
  if (m_bRootsRounded) return 1;
  // A fillet that a later circular pattern will repeat must wait until the teeth exist. Its copy
  // is stored and run by BuildCircularPattern.
  if (!m_bTeethPatterned && PatternFollows(subRecord.m_strName)) {
    const auto* fillet = dynamic_cast<const KVXFilletData*>(&subRecord);
    // A record that is not a KVXFilletData is kept as a KVXBaseData; FilletRoots then uses radius
    // 0 for it.
    m_pendingFillet = fillet != nullptr ? std::make_unique<KVXFilletData>(*fillet)
                                        : std::make_unique<KVXBaseData>(subRecord);
    return 1;
  }
  return RoundToothSpaces(subRecord);
}

// Only patterns after the named feature count. Example: for the list [Fillet1, Pattern1], with
// Pattern1 in the gear's names, Fillet1 gives true; a pattern listed before Fillet1 gives false.
bool KVXSWGearFeature::PatternFollows(const std::string& name) const {
  KVXBaseFeatureManager* manager = GetFeatureManager();
  if (manager == nullptr) return false;
  bool after = false;
  for (KVXBaseFeature* feature : manager->GetFeatures()) {
    if (feature == nullptr) continue;
    if (feature->GetFeatureName() == name) {
      after = true;
      continue;
    }
    if (after && feature->GetFeatureType() == KVX_CIRCULAR_PATTERN &&
        ContainsName(feature->GetFeatureName(), m_gearData.m_featureNames))
      return true;
  }
  return false;
}

// Only the first fillet named in the gear's list is looked at. Its radius must be positive and
// finite, otherwise the answer is null even if a later fillet has a good one.
const KVXFilletData* KVXSWGearFeature::RootFillet() const {
  KVXBaseFeatureManager* manager = GetFeatureManager();
  if (manager == nullptr || m_gearData.GetDataType() != KVX_HELICAL_GEAR) return nullptr;
  for (KVXBaseFeature* feature : manager->GetFeatures()) {
    const auto* fillet = dynamic_cast<const KVXBaseFilletFeature*>(feature);
    if (fillet == nullptr || feature->GetFeatureType() != KVX_FILLET ||
        !ContainsName(feature->GetFeatureName(), m_gearData.m_featureNames))
      continue;
    const double radius = fillet->GetFilletData().m_dRadius;
    return radius > 0 && std::isfinite(radius) ? &fillet->GetFilletData() : nullptr;
  }
  return nullptr;
}

namespace {

// The contours turned by `angle` about the axis through `point` along
// `direction` (Rodrigues' rotation).
std::vector<KVXContour> Turned(std::vector<KVXContour> contours, const KVXPoint& point, KVXVector direction,
                               double angle) {
  const double length = direction.Length();
  // A zero or NaN axis length returns the contours unturned.
  if (!(length > 0)) return contours;
  const double k[3] = {direction.m_x / length, direction.m_y / length, direction.m_z / length};
  const double c = std::cos(angle), s = std::sin(angle);
  auto turn = [&](const double v[3], double out[3]) {
    const double dot = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    const double cross[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    // v cos + (k × v) sin + k (k · v)(1 − cos). Example: axis z and a quarter turn send (1,0,0) to
    // (0,1,0).
    for (int i = 0; i < 3; ++i) out[i] = v[i] * c + cross[i] * s + k[i] * dot * (1 - c);
  };
  // Turning the unit vectors gives the rotation's columns; turning the axis point gives the offset
  // of the origin.
  const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, ez[3] = {0, 0, 1}, p[3] = {point.m_x, point.m_y, point.m_z};
  double x[3], y[3], z[3], rp[3];
  turn(ex, x);
  turn(ey, y);
  turn(ez, z);
  turn(p, rp);
  // A point q goes to point + R (q - point) = (point - R point) + R q.
  const KVXPoint origin(p[0] - rp[0], p[1] - rp[1], p[2] - rp[2]);
  PlacementMatrix matrix;
  MakeFrameMatrix(origin, KVXVector(x[0], x[1], x[2]), KVXVector(y[0], y[1], y[2]), KVXVector(z[0], z[1], z[2]),
                  matrix);
  TransformContours(contours, direction, &matrix);
  return contours;
}

}  // namespace

int KVXSWGearFeature::CutRoundedToothSpace(const KVXBaseData& sweepRecord, const KVXFilletData& fillet,
                                           const KVXHelix* helix) {
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  // Without root arcs there are no edges to round, so the plain sweep is used instead.
  if (!document || m_gearData.m_arcContours.empty()) return -1;
  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!features) return -1;
  // The combine cuts one body: a gear of more bodies is cut as the record
  // says.
  KVXBodyList gear;
  if (!PartBodies(document.get(), gear) || gear.size() != 1 || !gear.front()) return -1;

  // The tool, as a body of its own: swept under another name, so that the
  // sweep record's name is free for the cut.
  const auto* sweep = dynamic_cast<const KVXSweepData*>(&sweepRecord);
  if (sweep == nullptr) return -1;
  KVXSweepData toolRecord(*sweep);
  // The tool is a protrusion that does not merge, so it stays a second body that the combine below
  // can subtract.
  toolRecord.m_strName += "-Tool";
  const KVXSWGearSteps::Outcome tool =
      KVXSWGearSteps::SweepToothSpace(toolRecord, GetFeatureManager(), m_gearData.m_toothContours, helix,
                                      m_gearData.m_pathContours, false, false);
  // No tool body: -1 lets BuildToothSpace fall back to the plain cut. From here on a failure
  // returns 0 through noFeature.
  if (!tool.made) return -1;
  // From here on the tooth space's step is this one: what makes nothing
  // fails it, named.
  const auto noFeature = [this] {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
    return 0;
  };
  // New bodies follow the part's own.
  KVXBodyList bodies;
  // Exactly the gear and the tool must exist. Any other count means the sweep merged or split, and
  // no cut is made.
  if (!PartBodies(document.get(), bodies) || bodies.size() != 2 || !bodies.back()) return noFeature();
  const ComPtr<sw::IBody2>& toolBody = bodies.back();

  // Its root edges rounded: a tool that cannot be rounded is cut as it is.
  const ComPtr<sw::IFeature> rounded =
      FilletRoots(document.get(), features.get(), {toolBody}, m_gearData.m_arcContours, fillet);
  // The fillet replaced the tool body: the last one again.
  KVXBodyList after = bodies;
  // The bodies are read again only after a fillet; without one, the list from before is reused.
  if (rounded && !PartBodies(document.get(), after)) return noFeature();
  if (after.size() != 2 || !after.front() || !after.back()) return noFeature();

  document->ClearSelection2(VARIANT_TRUE);
  // The gear gets mark 1 as the body cut and the tool mark 2 as the body subtracted.
  if (!SelectBodies(document.get(), {after.front()}, 1) || !SelectBodies(document.get(), {after.back()}, 2))
    return noFeature();
  ComPtr<sw::IFeature> cut;
  features->InsertCombineFeature(sw::kCombineSubtract, nullptr, platform::com::Variant(), cut.put());
  if (!cut) return noFeature();
  NameFeature(cut.get(), &sweepRecord, GetFeatureManager());
  // Set only when the tool was really rounded. A later fillet record then returns 1 without work,
  // because every space the cut and its pattern make carries the rounded roots.
  m_bRootsRounded = rounded != nullptr;
  m_eModelerResult = KVX_MODELER_DONE;
  return 1;
}

int KVXSWGearFeature::RoundToothSpaces(const KVXBaseData& filletRecord) {
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return -1;
  KVXBodyList bodies;
  if (!PartBodies(document.get(), bodies) || bodies.empty()) return -1;

  // The root edges of the first tooth space, and once the teeth are
  // patterned those of every space, each turned one pitch further.
  std::vector<KVXContour> roots = m_gearData.m_arcContours;
  // Example: after a pattern of 4 teeth, copies turned by a quarter, a half and three quarters of
  // a turn join the original arcs. Before the pattern, only the first space is rounded.
  const int spaces = m_bTeethPatterned ? m_gearData.m_nTeeth : 1;
  const KVXAxis& axis = m_gearData.m_gearAxis;
  for (int i = 1; i < spaces; ++i) {
    const std::vector<KVXContour> turned =
        Turned(m_gearData.m_arcContours, axis.m_ptAxis, axis.m_vecAxisDir, kFullTurn * i / spaces);
    roots.insert(roots.end(), turned.begin(), turned.end());
  }
  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!features) return -1;
  // A fillet that returns no feature is this step's failure: NO_FEATURE and 0.
  if (!FilletRoots(document.get(), features.get(), bodies, roots, filletRecord)) {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
    return 0;
  }
  m_eModelerResult = KVX_MODELER_DONE;
  return 1;
}

ComPtr<sw::IFeature> KVXSWGearFeature::FilletRoots(sw::IModelDoc2* document, sw::IFeatureManager* features,
                                                   const KVXBodyList& bodies, const std::vector<KVXContour>& roots,
                                                   const KVXBaseData& filletRecord) {
  document->ClearSelection2(VARIANT_TRUE);
  // Every body is searched, and matching edges are appended with mark 1.
  for (const ComPtr<sw::IBody2>& body : bodies)
    if (body && !roots.empty()) SelectEdgesAtContourPoints(body.get(), roots);
  const auto* fillet = dynamic_cast<const KVXFilletData*>(&filletRecord);
  // A record that is not fillet data gets radius 0.
  const double radius = fillet != nullptr ? fillet->m_dRadius : 0.0;
  const platform::com::Variant none;
  ComPtr<sw::IFeature> made;
  // The fillet is tried even when no edge was selected; a null result is the caller's signal.
  features->FeatureFillet(kGearFilletOptions, radius, 0, 0, none, none, none, made.put());
  if (made) NameFeature(made.get(), &filletRecord, GetFeatureManager());
  return made;
}

int KVXSWGearFeature::BuildCircularPattern(const KVXBaseData& subRecord) {
  // Nothing is done and the modeller result is left unchanged when there are no teeth.
  if (m_gearData.m_nTeeth < 1) return 0;
  m_eModelerResult = KVX_MODELER_BUILDING;
  const KVXAxis& axis = m_gearData.m_gearAxis;
  const KVXSWGearSteps::Outcome step = KVXSWGearSteps::CircularPattern(
      subRecord, GetFeatureManager(), m_gearData.m_nTeeth, axis.m_vecAxisDir, axis.m_ptAxis);
  if (!step.called) return step.code;
  // A call that made nothing returns 0 with the result still at BUILDING, and the teeth are not
  // marked patterned.
  if (!step.made) return 0;
  m_bTeethPatterned = true;
  // A fillet that came before the pattern rounds every space now.
  if (m_pendingFillet) {
    // The pending fillet is moved out before it runs, so it is tried only once even if it fails,
    // which makes this step -1.
    const std::unique_ptr<KVXBaseData> fillet = std::move(m_pendingFillet);
    if (RoundToothSpaces(*fillet) != 1) return -1;
  }
  return 1;
}

int KVXSWGearFeature::BuildLinearPattern(const KVXBaseData& subRecord) {
  // The spacing of the model's first linear pattern; the count follows from
  // it, so without a positive spacing nothing is asked of SolidWorks.
  double spacing = 0.0;
  if (KVXBaseFeatureManager* manager = GetFeatureManager()) {
    for (KVXBaseFeature* feature : manager->GetFeatures()) {
      const auto* pattern = dynamic_cast<const KVXBaseLinePatternFeature*>(feature);
      if (pattern == nullptr || feature->GetFeatureType() != KVX_LINEAR_PATTERN) continue;
      const KVXLPatternData& data = pattern->GetLinePatternData();
      // A first linear pattern with no directions leaves spacing 0, and the step stops below.
      if (!data.m_vecDirections.empty()) spacing = data.m_vecDirections[0].m_dSpacing;
      break;
    }
  }
  if (!(spacing > 0.0) || !std::isfinite(spacing)) return 0;
  // Example: a rack length of 100 and a spacing of 0.01 give 0.1 / 0.01 + 1 = 11 instances. NaN
  // fails the next test.
  const double instances = m_gearData.m_dRackLength * 0.001 / spacing + 1.0;
  if (!(instances >= 1.0) || instances > 1e6) return 0;

  m_eModelerResult = KVX_MODELER_BUILDING;
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  // Early returns from here on give 0 and leave the modeller result at BUILDING.
  if (!document) return 0;
  document->ClearSelection2(VARIANT_TRUE);
  ComPtr<sw::IModelDocExtension> extension;
  document->GetExtension(extension.put());

  const KVXAxis& rack = m_gearData.m_rackAxis;
  ComPtr<IDispatch> axis;
  // The axis runs along the rack's direction and is selected with mark 1; the seed features named
  // by a KVXLPatternData are appended with mark 4.
  if (KVXSWTools::Instance().CreateAxis(document.get(), rack.m_ptAxis, rack.m_vecAxisDir, axis) != 0) return 0;
  ComPtr<sw::IFeature> axisFeature = axis ? axis.as<sw::IFeature>() : nullptr;
  if (!axisFeature) return 0;
  document->ClearSelection2(VARIANT_TRUE);
  Select(axisFeature.get(), false, 1);
  std::vector<ComPtr<sw::IFeature>> patterned;
  if (const auto* pattern = dynamic_cast<const KVXLPatternData*>(&subRecord))
    GetFeaturesByNames(document.get(), pattern->m_vecFeatureNames, patterned);
  for (const ComPtr<sw::IFeature>& feature : patterned)
    if (feature) Select(feature.get(), true, 4);

  // The cast truncates: 10.7 instances give a count of 10.
  const int count = static_cast<int>(instances);
  // The rack's count replaces the tooth count, so later steps that read m_nTeeth, such as
  // RoundToothSpaces, use it.
  m_gearData.m_nTeeth = count;

  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!features) return 0;
  ComPtr<sw::IFeature> made;
  features->FeatureLinearPattern(count, spacing, 1, 0.01, VARIANT_FALSE, VARIANT_FALSE, nullptr, nullptr,
                                 VARIANT_FALSE, made.put());
  if (!made) {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
    return 0;
  }
  m_eModelerResult = KVX_MODELER_DONE;
  NameFeature(made.get(), &subRecord, GetFeatureManager());
  return 1;
}

int KVXSWGearFeature::Translate() {
  KVXBaseFeatureManager* manager = GetFeatureManager();
  if (manager == nullptr) return 0;
  std::vector<KVXPoint> points;
  KVXVector direction;
  bool found = false;
  // The first extrude-cut or sweep-cut feature in the manager's order sets the frame; later cuts
  // are ignored.
  for (KVXBaseFeature* feature : manager->GetFeatures()) {
    if (feature == nullptr) continue;
    if (feature->GetFeatureType() == KVX_EXTRUDE_CUT) {
      const auto* extrude = dynamic_cast<const KVXBaseExturdeFeature*>(feature);
      if (extrude == nullptr) continue;
      const KVXExtrudeData& data = extrude->GetExtrudeData();
      CollectContoursKeyPoints(data.m_vecContours, points, true);
      // An extrude without direction data leaves the direction at its default.
      if (!data.m_vecDirData.empty()) direction = data.m_vecDirData[0].m_vecDir;
      found = true;
      break;
    }
    if (feature->GetFeatureType() == KVX_SWEEP_CUT) {
      const auto* sweep = dynamic_cast<const KVXBaseSweepFeature*>(feature);
      if (sweep == nullptr) continue;
      const KVXSweepData& data = sweep->GetSweepData();
      CollectContoursKeyPoints(data.m_vecProfile, points, true);
      // For a sweep, the direction is the normal of the helix path's arc.
      direction = data.m_helixPath.m_arc.m_vecNormal;
      found = true;
      break;
    }
  }
  // With no cut record, nothing is moved and the answer is 0.
  if (!found) return 0;

  const KVXPoint origin(0, 0, 0);
  KVXPoint p, q;
  PlacementMatrix matrix;
  // Without two points around the origin the frame stays the identity.
  if (FindTwoPointsAroundCentre(points, origin, p, q)) MakePlacementMatrix(origin, p, q, direction, matrix);

  // Every contour list, both axes and, for a helical path, the helix arc take the same matrix, so
  // the gear's parts keep their relative placement.
  TransformContours(m_gearData.m_blankContours, direction, &matrix);
  TransformContours(m_gearData.m_toothContours, direction, &matrix);
  TransformContours(m_gearData.m_pathContours, direction, &matrix);
  TransformContours(m_gearData.m_arcContours, direction, &matrix);
  TransformPoint(m_gearData.m_gearAxis.m_ptAxis, &matrix);
  TransformVector(m_gearData.m_gearAxis.m_vecAxisDir, &matrix);
  TransformPoint(m_gearData.m_rackAxis.m_ptAxis, &matrix);
  TransformVector(m_gearData.m_rackAxis.m_vecAxisDir, &matrix);
  if (m_gearData.m_bPathIsHelix) TransformArc(m_gearData.m_helixPath.m_arc, direction, &matrix);
  return 1;
}
