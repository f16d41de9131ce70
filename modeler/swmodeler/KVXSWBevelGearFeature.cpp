#include "modeler/swmodeler/KVXSWBevelGearFeature.h"
#include "modeler/swmodeler/KVXSWGearFeature.h"

#include <algorithm>
#include <cmath>

#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSWSelection.h"
#include "modeler/swmodeler/KVXSWTools.h"
#include "modeler/swmodeler/KVXSWVariants.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

using platform::com::IDispatch;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

constexpr double kFullTurn = 6.283185307179586;

VARIANT_BOOL Flag(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

void Select(sw::IFeature* feature, bool append, int32_t mark) {
  VARIANT_BOOL done = VARIANT_FALSE;
  feature->Select2(Flag(append), mark, &done);
}

KVXSWStepOutcome Stop(int code) {
  KVXSWStepOutcome outcome;
  outcome.code = code;
  return outcome;
}

// The creation call was made: name the feature that came back.
KVXSWStepOutcome Called(const ComPtr<sw::IFeature>& made, const KVXBaseData& subRecord,
                        KVXBaseFeatureManager* manager) {
  KVXSWStepOutcome outcome;
  outcome.called = true;
  outcome.created = static_cast<bool>(made);
  if (made) NameFeature(made.get(), &subRecord, manager);
  return outcome;
}

bool IsPoint(const KVXContour& contour) {
  if (!contour.m_arcs.empty() || !contour.m_ellipses.empty() || !contour.m_bcurves.empty() ||
      contour.m_lines.size() != 1)
    return false;
  const KVXLine& line = contour.m_lines[0];
  return (line.m_ptEnd - line.m_ptStart).Length() == 0;
}

KVXPoint Towards(const KVXPoint& apex, const KVXPoint& point, double factor) {
  return KVXPoint(apex.m_x + (point.m_x - apex.m_x) * factor, apex.m_y + (point.m_y - apex.m_y) * factor,
                  apex.m_z + (point.m_z - apex.m_z) * factor);
}

// The straight bevel gear's tooth space is a cone from its outline at the
// large end to the cone apex, and so is the blank's tip cone: lofted to that
// very point, the space's faces meet the tip cone in lines through the
// shared apex, and the kernel's cut took little or nothing of the blank
// (from 20 to 10 teeth at any face width, from 80 to 40 above 0.32 of the
// cone distance, 12 to 24 at 0.33). The same cone is lofted to the outline
// shrunk towards the apex to half the small end's size instead: past the
// small end, so the cut is the same wherever the blank is, but ending short
// of the apex.
//
// The outline itself lies in the plane that touches the blank's back cone
// along the large end's generatrix; the blank's back face lies wholly on the
// apex side of it. Cut with its end face touching that cone, the first
// space came out 0.33% larger than each patterned one (80 to 80 teeth at a
// third of the cone distance, modules 1 and 2), and at module 0.5 (75 and 80
// to 80 teeth) the cut failed. The same cone is therefore lofted from 5%
// past the large end: nothing of the blank lies there, the first space then
// equals every patterned one, and at module 2 the pattern of 80 to 80 cuts
// every space (1.01 did not, 1.02 and 1.05 did).
constexpr double kLargeEndReach = 1.05;

std::vector<KVXContour> StraightToothSections(const KVXBevelGearData& gear) {
  std::vector<KVXContour> sections = gear.m_toothContours;
  if (sections.size() != 2 || IsPoint(sections[0]) || !IsPoint(sections[1])) return sections;
  const double cone = gear.ConeDistance();
  const double smallEnd = (cone - gear.m_dFaceWidth) / cone;
  if (!(smallEnd > 0 && smallEnd < 1)) return sections;
  const KVXPoint apex = sections[1].m_lines[0].m_ptStart;
  const auto scaled = [&apex](KVXContour contour, double factor) {
    for (KVXArc& arc : contour.m_arcs) {
      for (KVXPoint* p : {&arc.m_ptStart, &arc.m_ptEnd, &arc.m_ptCenter}) *p = Towards(apex, *p, factor);
      arc.m_dRadius *= factor;
    }
    for (KVXLine& line : contour.m_lines) {
      line.m_ptStart = Towards(apex, line.m_ptStart, factor);
      line.m_ptEnd = Towards(apex, line.m_ptEnd, factor);
    }
    return contour;
  };
  sections[1] = scaled(sections[0], smallEnd / 2);
  sections[0] = scaled(sections[0], kLargeEndReach);
  return sections;
}

// The volume of the part's solid bodies (m3); negative when it cannot be
// measured.
double PartVolume() {
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return -1;
  ComPtr<sw::IModelDocExtension> extension;
  document->GetExtension(extension.put());
  if (!extension) return -1;
  int32_t status = -1;
  platform::com::Variant values;
  extension->GetMassProperties(0, &status, values.put());
  if (status != 0 || VariantDoubleCount(values) < 4) return -1;
  double v[4] = {};
  VariantToDoubles(v, 4, values);
  return v[3];
}

// Whether the pattern of `teeth` spaces took teeth times one space out of the
// blank. Where the kernel's pattern leaves spaces uncut it mostly misses
// whole spaces (at a third of the cone distance: 14 of 60 to 60 teeth, 17 of
// 70 to 80, 19 of 80 to 40 or 80, modules 0.5 to 1), once 0.23 of one (80 to
// 60, module 1). On gears built right it misses less than 1e-4 of a space
// (straight, 12 to 80 teeth), and 0.06 (helical, 80 to 80 at module 2: each
// patterned space 0.08% smaller than the first). 0.15 of a space, and the
// measuring's own share of the blank's volume, lies between.
bool EverySpaceCut(double blank, double space, int teeth, double patterned) {
  if (!(blank > 0 && space > 0 && patterned >= 0)) return false;
  return std::abs(patterned - (blank - teeth * space)) <= 0.15 * space + 1e-6 * blank;
}

}  // namespace

namespace KVXSWConicalSteps {

KVXSWStepOutcome Revolve(const KVXBaseData& subRecord, KVXBaseFeatureManager* manager,
                         const std::vector<KVXContour>& profile, const KVXVector& axisDirection,
                         const KVXPoint& axisPoint, bool cut) {
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return Stop(0);
  document->ClearSelection2(VARIANT_TRUE);

  KVXSWTools& tools = KVXSWTools::Instance();
  ComPtr<IDispatch> axis;
  if (tools.CreateAxisFromContours(document.get(), profile, axisDirection, axisPoint, axis) != 0 &&
      tools.CreateAxis(document.get(), axisPoint, axisDirection, axis) != 0)
    return Stop(0);
  // The axis along a profile line may still have been refused.
  ComPtr<sw::IFeature> axisFeature = axis ? axis.as<sw::IFeature>() : nullptr;
  ComPtr<IDispatch> specific;
  if (axisFeature) axisFeature->GetSpecificFeature2(specific.put());
  ComPtr<sw::IRefAxis> refAxis = specific ? specific.as<sw::IRefAxis>() : nullptr;
  if (!refAxis) return Stop(0);
  platform::com::Variant params;
  refAxis->GetRefAxisParams(params.put());
  if (VariantDoubleCount(params) < 6) return Stop(0);
  double ends[6];
  VariantToDoubles(ends, 6, params);

  ComPtr<IDispatch> plane;
  KVXVector normal;
  const std::vector<KVXPoint> axisEnds = {KVXPoint(ends[0], ends[1], ends[2]), KVXPoint(ends[3], ends[4], ends[5])};
  if (tools.DrawContourSketch(profile, axisEnds, plane, normal) != 0) return Stop(0);
  ComPtr<sw::IFeature> sketch;
  GetLastFeature(document.get(), sketch);
  if (!sketch) return Stop(0);

  document->ClearSelection2(VARIANT_TRUE);
  Select(sketch.get(), true, 2);
  Select(axisFeature.get(), true, 4);

  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!features) return Stop(0);
  const VARIANT_BOOL autoSelect = Flag(SelectRecordBodies(&subRecord, manager, 1) != 0);
  ComPtr<sw::IFeature> made;
  if (cut)
    features->FeatureRevolveCut(kFullTurn, VARIANT_FALSE, 0.0, 0, 0, VARIANT_TRUE, autoSelect, made.put());
  else
    features->FeatureRevolve(kFullTurn, VARIANT_FALSE, 0.0, 0, 0, VARIANT_TRUE, VARIANT_TRUE, autoSelect,
                             made.put());
  return Called(made, subRecord, manager);
}

KVXSWStepOutcome Loft(const KVXBaseData& subRecord, KVXBaseFeatureManager* manager,
                      const std::vector<KVXContour>& profiles, const std::vector<KVXContour>& guides,
                      bool cut) {
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return Stop(0);
  document->ClearSelection2(VARIANT_TRUE);

  KVXSWTools& tools = KVXSWTools::Instance();
  std::vector<ComPtr<sw::IFeature>> profileSketches, guideSketches;
  tools.DrawContourSketches(document.get(), profiles, profileSketches);
  if (!guides.empty()) tools.DrawContourSketches(document.get(), guides, guideSketches);
  for (const ComPtr<sw::IFeature>& sketch : profileSketches) Select(sketch.get(), true, 1);
  const VARIANT_BOOL autoSelect = Flag(SelectRecordBodies(&subRecord, manager, 8) != 0);

  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!features) return Stop(0);
  const int32_t matching = guideSketches.empty() ? 6 : 0;
  for (const ComPtr<sw::IFeature>& sketch : guideSketches) Select(sketch.get(), true, 4098);

  ComPtr<sw::IFeature> made;
  if (cut)
    features->InsertCutBlend(VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE, 1.0, matching, matching, VARIANT_FALSE, 0.0,
                             0.0, 0, VARIANT_TRUE, autoSelect, made.put());
  else
    features->InsertProtrusionBlend(VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE, 1.0, matching, matching, 1.0, 1.0,
                                    VARIANT_TRUE, VARIANT_TRUE, VARIANT_FALSE, 0.0, 0.0, 0, VARIANT_TRUE,
                                    VARIANT_TRUE, autoSelect, made.put());
  return Called(made, subRecord, manager);
}

KVXSWStepOutcome Pattern(const KVXBaseData& subRecord, KVXBaseFeatureManager* manager, int count,
                         const KVXVector& axisDirection, const KVXPoint& axisPoint) {
  // No teeth: the spacing of a full turn over them has no value.
  if (count < 1) return Stop(0);
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return Stop(0);
  ComPtr<sw::IModelDocExtension> extension;
  document->GetExtension(extension.put());
  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!extension || !features) return Stop(0);
  ComPtr<sw::IFeature> made;
  switch (KVXSWGearSteps::PatternTeeth(document.get(), extension.get(), features.get(), subRecord, count,
                                       axisDirection, axisPoint, made)) {
    case KVXSWGearSteps::PatternStop::ToggleRefused: return Stop(-1);
    case KVXSWGearSteps::PatternStop::NoAxis: return Stop(0);
    case KVXSWGearSteps::PatternStop::None: break;
  }
  return Called(made, subRecord, manager);
}

}  // namespace KVXSWConicalSteps

// ---- the bevel gear ----

KVXSWBevelGearFeature::KVXSWBevelGearFeature(KVXBaseFeatureManager* manager) : KVXBaseBevelGearFeature(manager) {}

KVXSWBevelGearFeature::~KVXSWBevelGearFeature() = default;

int KVXSWBevelGearFeature::DoFeature() { return 1; }

int KVXSWBevelGearFeature::Translate() { return 1; }

int KVXSWBevelGearFeature::DoSpecialModel(KVXBaseData* subRecord) {
  if (subRecord == nullptr) return 0;
  m_bFirstCall = false;
  const std::vector<std::string>& names = m_bevelGearData.m_featureNames;
  if (std::find(names.begin(), names.end(), subRecord->m_strName) == names.end()) return -1;
  const KVXAxis& axis = m_bevelGearData.m_gearAxis;

  switch (subRecord->GetDataType()) {
    case KVX_REVOLVE_BOSS:
    case KVX_LOFT_CUT: {
      m_eModelerResult = KVX_MODELER_BUILDING;
      const bool spaceCut = subRecord->GetDataType() == KVX_LOFT_CUT;
      const double before = spaceCut ? PartVolume() : 0;
      const KVXSWStepOutcome step =
          subRecord->GetDataType() == KVX_REVOLVE_BOSS
              ? KVXSWConicalSteps::Revolve(*subRecord, GetFeatureManager(), m_bevelGearData.m_blankContours,
                                           axis.m_vecAxisDir, axis.m_ptAxis, false)
              : KVXSWConicalSteps::Loft(*subRecord, GetFeatureManager(),
                                        m_bevelGearData.GetDataType() == KVX_STRAIGHT_BEVEL_GEAR
                                            ? StraightToothSections(m_bevelGearData)
                                            : m_bevelGearData.m_toothContours,
                                        m_bevelGearData.m_traceContours, true);
      if (!step.called) return step.code;
      m_eModelerResult = step.created ? KVX_MODELER_DONE : KVX_MODELER_NO_FEATURE;
      if (spaceCut && step.created) {
        m_dBlankVolume = before;
        m_dSpaceVolume = before - PartVolume();
      }
      return 1;
    }
    case KVX_CIRCULAR_PATTERN: {
      m_eModelerResult = KVX_MODELER_BUILDING;
      const KVXSWStepOutcome step = KVXSWConicalSteps::Pattern(*subRecord, GetFeatureManager(),
                                                               m_bevelGearData.m_nTeeth, axis.m_vecAxisDir,
                                                               axis.m_ptAxis);
      if (!step.called) return step.code;
      if (!step.created) return 0;
      // A pattern that took less (or more) than every space is a wrong part.
      if (!EverySpaceCut(m_dBlankVolume, m_dSpaceVolume, m_bevelGearData.m_nTeeth, PartVolume()))
        m_eModelerResult = KVX_MODELER_WRONG_SHAPE;
      return 1;
    }
    case KVX_REVOLVE_CUT:
    case KVX_LOFT_BOSS:
      return 1;
    default:
      return 0;
  }
}
