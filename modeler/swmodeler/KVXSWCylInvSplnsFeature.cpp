/*
 * Builds the cylindrical involute spline one step at a time as its sub-feature records arrive.
 * DoSpecialModel checks that a record belongs to the spline and hands that step's spline data to
 * the shared gear steps (blank, tooth space, pattern). It then turns the step's outcome into its
 * return code.
 */
#include "modeler/swmodeler/KVXSWCylInvSplnsFeature.h"

#include "modeler/swmodeler/KVXSWGearFeature.h"
#include "modeler/swmodeler/KVXSWTolerance.h"

KVXSWCylInvSplnsFeature::KVXSWCylInvSplnsFeature(KVXBaseFeatureManager* manager)
    : KVXBaseCylInvSplnsFeature(manager) {}

KVXSWCylInvSplnsFeature::~KVXSWCylInvSplnsFeature() = default;

int KVXSWCylInvSplnsFeature::DoFeature() { return 1; }

int KVXSWCylInvSplnsFeature::Translate() { return 1; }

int KVXSWCylInvSplnsFeature::DoSpecialModel(KVXBaseData* subRecord) {
  if (subRecord == nullptr) return 0;
  // This is cleared on any non-null record, including one that turns out not to be the spline's.
  m_bFirstCall = false;
  if (!ContainsName(subRecord->m_strName, m_splineData.m_featureNames)) return -1;

  KVXSWGearSteps::Outcome step;
  switch (subRecord->GetDataType()) {
    case KVX_EXTRUDE_BOSS:
      m_eModelerResult = KVX_MODELER_BUILDING;
      step = KVXSWGearSteps::ExtrudeBlank(*subRecord, GetFeatureManager(), m_splineData.m_blankContours,
                                          m_splineData.m_dLength * 0.001);
      break;
    case KVX_EXTRUDE_CUT:
      m_eModelerResult = KVX_MODELER_BUILDING;
      step = KVXSWGearSteps::SweepToothSpace(*subRecord, GetFeatureManager(), m_splineData.m_toothContours,
                                             nullptr, m_splineData.m_pathContours,
                                             GetFeatureResultType() == eResultRemove);
      break;
    case KVX_FILLET:
      return 1;
    case KVX_CIRCULAR_PATTERN:
      // No teeth: no spacing, nothing asked of SolidWorks.
      if (m_splineData.m_nTeeth < 1) return 0;
      m_eModelerResult = KVX_MODELER_BUILDING;
      step = KVXSWGearSteps::CircularPattern(*subRecord, GetFeatureManager(), m_splineData.m_nTeeth,
                                             m_splineData.m_gearAxis.m_vecAxisDir, m_splineData.m_gearAxis.m_ptAxis);
      break;
    default:
      return 0;
  }
  // A step that never called SolidWorks passes its own code through; otherwise the result is 1 if
  // a feature was made and 0 if not.
  if (!step.called) return step.code;
  return step.made ? 1 : 0;
}
