#include "modeler/swmodeler/KVXSWBevelGearFeature.h"
#include "modeler/swmodeler/KVXSWGearFeature.h"

#include <algorithm>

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
      const KVXSWStepOutcome step =
          subRecord->GetDataType() == KVX_REVOLVE_BOSS
              ? KVXSWConicalSteps::Revolve(*subRecord, GetFeatureManager(), m_bevelGearData.m_blankContours,
                                           axis.m_vecAxisDir, axis.m_ptAxis, false)
              : KVXSWConicalSteps::Loft(*subRecord, GetFeatureManager(), m_bevelGearData.m_toothContours,
                                        m_bevelGearData.m_traceContours, true);
      if (!step.called) return step.code;
      m_eModelerResult = step.created ? KVX_MODELER_DONE : KVX_MODELER_NO_FEATURE;
      return 1;
    }
    case KVX_CIRCULAR_PATTERN: {
      m_eModelerResult = KVX_MODELER_BUILDING;
      const KVXSWStepOutcome step = KVXSWConicalSteps::Pattern(*subRecord, GetFeatureManager(),
                                                               m_bevelGearData.m_nTeeth, axis.m_vecAxisDir,
                                                               axis.m_ptAxis);
      if (!step.called) return step.code;
      return step.created ? 1 : 0;
    }
    case KVX_REVOLVE_CUT:
    case KVX_LOFT_BOSS:
      return 1;
    default:
      return 0;
  }
}
