/*
 * A special model whose DoFeature and Translate build nothing. Each sub-feature record named in
 * its feature-name list reaches DoSpecialModel, which picks the step by the record's data type. An
 * extrude boss extrudes the blank sketch, and a sweep cut sweeps the tooth sketch along the path
 * sketch. Loft boss and loft cut go through the shared conical loft builder with the shaft or hub
 * cone contours, guided by the cone lines. A circular pattern repeats the sub-record's features
 * m_nTeeth times about the gear axis.
 */
#include "modeler/swmodeler/KVXSWConicalInvSplnFeature.h"

#include <algorithm>

#include "modeler/swmodeler/KVXSWBevelGearFeature.h"
#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSWSelection.h"
#include "modeler/swmodeler/KVXSWTools.h"

using platform::com::IDispatch;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

// The document with its extension and feature manager; false when any is
// missing.
bool TakeDocument(ComPtr<sw::IModelDoc2>& document, ComPtr<sw::IFeatureManager>& features) {
  document = CurrentModelDoc();
  if (!document) return false;
  ComPtr<sw::IModelDocExtension> extension;
  document->GetExtension(extension.put());
  document->GetFeatureManager(features.put());
  return extension && features;
}

// Sketches the contours on a plane of their own choosing; false when
// nothing was drawn.
bool Draw(const std::vector<KVXContour>& contours) {
  ComPtr<IDispatch> plane;
  KVXVector normal;
  // The chosen plane and normal are dropped; callers find the new sketch through LastFeature.
  return KVXSWTools::Instance().DrawContourSketch(contours, {}, plane, normal) == 0;
}

// Returns the part's most recent feature, or null when there is none; callers read it right after
// Draw to get the sketch just drawn.
ComPtr<sw::IFeature> LastFeature(sw::IModelDoc2* document) {
  ComPtr<sw::IFeature> feature;
  GetLastFeature(document, feature);
  return feature;
}

}  // namespace

KVXSWConicalInvSplnFeature::KVXSWConicalInvSplnFeature(KVXBaseFeatureManager* manager)
    : KVXBaseConicalInvSplnFeature(manager) {}

KVXSWConicalInvSplnFeature::~KVXSWConicalInvSplnFeature() = default;

int KVXSWConicalInvSplnFeature::DoFeature() { return 1; }

int KVXSWConicalInvSplnFeature::Translate() { return 1; }

int KVXSWConicalInvSplnFeature::DoSpecialModel(KVXBaseData* subRecord) {
  if (subRecord == nullptr) return 0;
  // Cleared for every non-null sub-record, including one that turns out not to be this model's.
  m_bFirstCall = false;
  const std::vector<std::string>& names = m_conicalSplineData.m_featureNames;
  if (std::find(names.begin(), names.end(), subRecord->m_strName) == names.end()) return -1;
  const KVXAxis& axis = m_conicalSplineData.m_gearAxis;

  // Any other data type returns 0 without touching the modeler result.
  switch (subRecord->GetDataType()) {
    case KVX_EXTRUDE_BOSS:
      return Extrude(*subRecord);
    case KVX_SWEEP_CUT:
      return Sweep(*subRecord);
    case KVX_LOFT_BOSS:
    case KVX_LOFT_CUT: {
      const bool cut = subRecord->GetDataType() == KVX_LOFT_CUT;
      m_eModelerResult = KVX_MODELER_BUILDING;
      const KVXSWStepOutcome step = KVXSWConicalSteps::Loft(
          *subRecord, GetFeatureManager(),
          cut ? m_conicalSplineData.m_hubConeContours : m_conicalSplineData.m_shaftConeContours,
          m_conicalSplineData.m_coneLineContours, cut);
      // A builder that stopped before its creation call returns its own code and leaves the result
      // at building.
      if (!step.called) return step.code;
      m_eModelerResult = step.created ? KVX_MODELER_DONE : KVX_MODELER_NO_FEATURE;
      // A loft that returned no feature yields 0 here.
      return step.created ? 1 : 0;
    }
    case KVX_CIRCULAR_PATTERN: {
      m_eModelerResult = KVX_MODELER_BUILDING;
      const KVXSWStepOutcome step = KVXSWConicalSteps::Pattern(*subRecord, GetFeatureManager(),
                                                               m_conicalSplineData.m_nTeeth, axis.m_vecAxisDir,
                                                               axis.m_ptAxis);
      // The code is -1 when the pattern toggle was refused, and 0 for no axis or fewer than one
      // tooth.
      if (!step.called) return step.code;
      if (step.created) return 1;
      m_eModelerResult = KVX_MODELER_NO_FEATURE;
      return 0;
    }
    default:
      return 0;
  }
}

int KVXSWConicalInvSplnFeature::Extrude(const KVXBaseData& subRecord) {
  m_eModelerResult = KVX_MODELER_BUILDING;
  ComPtr<sw::IModelDoc2> document;
  ComPtr<sw::IFeatureManager> features;
  // A missing document, extension or feature manager returns 0; a failed sketch returns -1.
  if (!TakeDocument(document, features)) return 0;
  // A sketch that was not drawn, or that the part does not report, ends the
  // step before anything is selected.
  if (!Draw(m_conicalSplineData.m_blankContours)) return -1;
  ComPtr<sw::IFeature> sketch = LastFeature(document.get());
  if (!sketch) return -1;
  document->ClearSelection2(VARIANT_TRUE);
  VARIANT_BOOL done = VARIANT_FALSE;
  sketch->Select2(VARIANT_FALSE, 0, &done);

  // The length is scaled by 0.001, so a length of 25 gives a depth of 0.025.
  const double depth = m_conicalSplineData.m_dLength * 0.001;
  ComPtr<sw::IFeature> made;
  features->FeatureExtrusion(VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE, 0, 0, depth, 0.0, VARIANT_FALSE,
                             VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, 0.0, 0.0, VARIANT_FALSE, VARIANT_FALSE,
                             VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE, 0, 0.0,
                             VARIANT_FALSE, made.put());
  if (!made) return 0;
  NameFeature(made.get(), &subRecord, GetFeatureManager());
  return 1;
}

int KVXSWConicalInvSplnFeature::Sweep(const KVXBaseData& subRecord) {
  m_eModelerResult = KVX_MODELER_BUILDING;
  ComPtr<sw::IModelDoc2> document;
  ComPtr<sw::IFeatureManager> features;
  if (!TakeDocument(document, features)) return 0;
  // A sketch that was not drawn, or that the part does not report, ends the
  // step before anything is selected.
  if (!Draw(m_conicalSplineData.m_toothContours)) return -1;
  ComPtr<sw::IFeature> profile = LastFeature(document.get());
  if (!profile) return -1;
  // The profile is taken before the path is drawn, since LastFeature afterwards reports the newer
  // path sketch.
  if (!Draw(m_conicalSplineData.m_pathContours)) return -1;
  // Cleared only after both sketches exist, so the profile and path selections below start from an
  // empty set.
  document->ClearSelection2(VARIANT_TRUE);
  ComPtr<sw::IFeature> path = LastFeature(document.get());
  if (!path) return -1;

  VARIANT_BOOL done = VARIANT_FALSE;
  // The profile replaces the selection with mark 1 and the path is appended with mark 4; a failed
  // call on either ends the step with -1.
  if (platform::com::failed(profile->Select2(VARIANT_FALSE, 1, &done))) return -1;
  if (platform::com::failed(path->Select2(VARIANT_TRUE, 4, &done))) return -1;
  const VARIANT_BOOL autoSelect = SelectRecordBodies(&subRecord, GetFeatureManager(), 8) != 0 ? VARIANT_TRUE
                                                                                                  : VARIANT_FALSE;
  ComPtr<sw::IFeature> made;
  // A remove result type gives a swept cut; any other type gives a swept boss.
  if (m_eResultType == eResultRemove)
    features->InsertCutSwept(VARIANT_FALSE, VARIANT_FALSE, 0, VARIANT_FALSE, VARIANT_FALSE, 0, 0, VARIANT_FALSE, 0.0,
                             0.0, 0, 0, VARIANT_TRUE, autoSelect, 0.0, VARIANT_FALSE, made.put());
  else
    features->InsertProtrusionSwept(VARIANT_FALSE, VARIANT_FALSE, 0, VARIANT_FALSE, VARIANT_FALSE, 0, 0,
                                    VARIANT_FALSE, 0.0, 0.0, 0, 0, VARIANT_TRUE, VARIANT_TRUE, autoSelect, 0.0,
                                    VARIANT_FALSE, made.put());
  if (!made) {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
    return 0;
  }
  NameFeature(made.get(), &subRecord, GetFeatureManager());
  return 1;
}
