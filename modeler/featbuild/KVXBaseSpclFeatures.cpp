/*
 * Gives each special-model feature the same initialisation: the KVXBaseFeature check, a copy of
 * the record into the feature's own typed member, then remove as the default result type. Nothing
 * here builds geometry; DoSpecialModel and DoFeature stay with the concrete subclasses.
 */
#include "modeler/featbuild/KVXBaseSpclFeatures.h"

KVXBaseGearFeature::KVXBaseGearFeature(KVXBaseFeatureManager* manager)
    : KVXBaseSpecialFeature(manager) {}

KVXBaseGearFeature::~KVXBaseGearFeature() = default;

bool KVXBaseGearFeature::InitializeData(const KVXBaseData* data) {
  // KVXBaseFeature::InitializeData is called directly, since KVXBaseSpecialFeature declares no
  // InitializeData of its own.
  if (!KVXBaseFeature::InitializeData(data)) return false;
  if (!CopyRecord(data, m_gearData)) return false;
  // Reached only after both checks pass, so a rejected record never touches the result type.
  ApplyDefaultResultType(eResultRemove);
  return true;
}

KVXBaseBevelGearFeature::KVXBaseBevelGearFeature(KVXBaseFeatureManager* manager)
    : KVXBaseSpecialFeature(manager) {}

KVXBaseBevelGearFeature::~KVXBaseBevelGearFeature() = default;

bool KVXBaseBevelGearFeature::InitializeData(const KVXBaseData* data) {
  if (!KVXBaseFeature::InitializeData(data)) return false;
  // The same three steps as the gear; only the member copied into differs.
  if (!CopyRecord(data, m_bevelGearData)) return false;
  ApplyDefaultResultType(eResultRemove);
  return true;
}

KVXBaseBevelArcGearFeature::KVXBaseBevelArcGearFeature(KVXBaseFeatureManager* manager)
    : KVXBaseSpecialFeature(manager) {}

KVXBaseBevelArcGearFeature::~KVXBaseBevelArcGearFeature() = default;

bool KVXBaseBevelArcGearFeature::InitializeData(const KVXBaseData* data) {
  if (!KVXBaseFeature::InitializeData(data)) return false;
  // A failed copy returns false before any default result type is applied.
  if (!CopyRecord(data, m_bevelArcGearData)) return false;
  ApplyDefaultResultType(eResultRemove);
  return true;
}

KVXBaseCylInvSplnsFeature::KVXBaseCylInvSplnsFeature(KVXBaseFeatureManager* manager)
    : KVXBaseSpecialFeature(manager) {}

KVXBaseCylInvSplnsFeature::~KVXBaseCylInvSplnsFeature() = default;

bool KVXBaseCylInvSplnsFeature::InitializeData(const KVXBaseData* data) {
  if (!KVXBaseFeature::InitializeData(data)) return false;
  // The spline record goes into m_splineData; the rest matches the gear.
  if (!CopyRecord(data, m_splineData)) return false;
  ApplyDefaultResultType(eResultRemove);
  return true;
}

KVXBaseConicalInvSplnFeature::KVXBaseConicalInvSplnFeature(KVXBaseFeatureManager* manager)
    : KVXBaseSpecialFeature(manager) {}

KVXBaseConicalInvSplnFeature::~KVXBaseConicalInvSplnFeature() = default;

bool KVXBaseConicalInvSplnFeature::InitializeData(const KVXBaseData* data) {
  if (!KVXBaseFeature::InitializeData(data)) return false;
  // The conical spline record follows the same order: check, copy, then default.
  if (!CopyRecord(data, m_conicalSplineData)) return false;
  ApplyDefaultResultType(eResultRemove);
  return true;
}

KVXBaseSpringFeature::KVXBaseSpringFeature(KVXBaseFeatureManager* manager)
    : KVXBaseSpecialFeature(manager) {}

KVXBaseSpringFeature::~KVXBaseSpringFeature() = default;

bool KVXBaseSpringFeature::InitializeData(const KVXBaseData* data) {
  if (!KVXBaseFeature::InitializeData(data)) return false;
  // The spring record is copied last among the special kinds, with the same default of remove.
  if (!CopyRecord(data, m_springData)) return false;
  ApplyDefaultResultType(eResultRemove);
  return true;
}
