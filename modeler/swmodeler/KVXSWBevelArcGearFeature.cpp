/*
 * Builds the sub-features of a bevel arc gear through KVXSWConicalSteps. DoFeature and Translate
 * do no work and return 1. DoSpecialModel takes one sub-record at a time. It accepts only records
 * named in m_featureNames and picks a revolve, loft or circular pattern step by the record's type.
 * The step gets the contours stored in m_contourMap under the record's name. m_eModelerResult
 * moves to building and then to done as the steps succeed.
 */
#include "modeler/swmodeler/KVXSWBevelArcGearFeature.h"

#include <algorithm>

#include "modeler/featstore/KVXResource.h"
#include "modeler/swmodeler/KVXSWBevelGearFeature.h"

namespace {
// The key of the loft guides in the contour map.
constexpr unsigned kGuideKeyId = 1456;
}  // namespace

KVXSWBevelArcGearFeature::KVXSWBevelArcGearFeature(KVXBaseFeatureManager* manager)
    : KVXBaseBevelArcGearFeature(manager) {}

KVXSWBevelArcGearFeature::~KVXSWBevelArcGearFeature() = default;

int KVXSWBevelArcGearFeature::DoFeature() { return 1; }

int KVXSWBevelArcGearFeature::Translate() { return 1; }

// For an unknown key this returns a static empty list, so the returned reference stays valid after
// the call.
const std::vector<KVXContour>& KVXSWBevelArcGearFeature::ContoursOf(const std::string& key) const {
  static const std::vector<KVXContour> kNone;
  const auto found = m_bevelArcGearData.m_contourMap.find(key);
  return found == m_bevelArcGearData.m_contourMap.end() ? kNone : found->second;
}

// Returns 0 for a null record, an unhandled type or a step that made no feature. It returns -1 for
// a name outside the feature list, the step's own code when the step was not called, and 1 on
// success. Any non-null record clears m_bFirstCall, even one that is then rejected.
int KVXSWBevelArcGearFeature::DoSpecialModel(KVXBaseData* subRecord) {
  if (subRecord == nullptr) return 0;
  m_bFirstCall = false;
  const std::vector<std::string>& names = m_bevelArcGearData.m_featureNames;
  if (std::find(names.begin(), names.end(), subRecord->m_strName) == names.end()) return -1;
  const KVXAxis& axis = m_bevelArcGearData.m_gearAxis;
  const int type = subRecord->GetDataType();

  switch (type) {
    case KVX_REVOLVE_BOSS:
    case KVX_REVOLVE_CUT: {
      // The result is set to building before the step, and it becomes done only once a feature is
      // created. A failed revolve therefore leaves it at building.
      m_eModelerResult = KVX_MODELER_BUILDING;
      const KVXSWStepOutcome step =
          KVXSWConicalSteps::Revolve(*subRecord, GetFeatureManager(), ContoursOf(subRecord->m_strName),
                                     axis.m_vecAxisDir, axis.m_ptAxis, type == KVX_REVOLVE_CUT);
      if (!step.called) return step.code;
      if (!step.created) return 0;
      m_eModelerResult = KVX_MODELER_DONE;
      return 1;
    }
    case KVX_LOFT_BOSS:
    case KVX_LOFT_CUT: {
      // A loft cut leaves the result as it was until the step succeeds.
      if (type == KVX_LOFT_BOSS) m_eModelerResult = KVX_MODELER_BUILDING;
      const KVXSWStepOutcome step =
          KVXSWConicalSteps::Loft(*subRecord, GetFeatureManager(), ContoursOf(subRecord->m_strName),
                                  ContoursOf(KVXResourceString(kGuideKeyId).c_str()), type == KVX_LOFT_CUT);
      if (!step.called) return step.code;
      if (!step.created) return 0;
      m_eModelerResult = KVX_MODELER_DONE;
      return 1;
    }
    case KVX_CIRCULAR_PATTERN: {
      // The pattern repeats m_nTeeth times about the gear axis and leaves m_eModelerResult
      // unchanged.
      const KVXSWStepOutcome step = KVXSWConicalSteps::Pattern(*subRecord, GetFeatureManager(),
                                                               m_bevelArcGearData.m_nTeeth, axis.m_vecAxisDir,
                                                               axis.m_ptAxis);
      if (!step.called) return step.code;
      return step.created ? 1 : 0;
    }
    default:
      return 0;
  }
}
