/*
 * Gives each kind of feature its own typed copy of its record. Every InitializeData first runs the
 * base copy of name, data type and colours, then CopyRecord, which accepts the record only when it
 * is of that class's record type. A false answer makes the manager delete the feature and leave
 * the record out. Sweep and loft then set their result type from the record's m_bOption1443
 * through ApplyMergeRule; the other kinds keep whatever type the factory set, or none.
 */
#include "modeler/featbuild/KVXBaseFeatures.h"

// The base constructor leaves the result type unset and the build state at done.
KVXBaseSweepFeature::KVXBaseSweepFeature(KVXBaseFeatureManager* manager)
    : KVXBaseFeature(manager) {}

KVXBaseSweepFeature::~KVXBaseSweepFeature() = default;

bool KVXBaseSweepFeature::InitializeData(const KVXBaseData* data) {
  if (!KVXBaseFeature::InitializeData(data)) return false;
  // A record of another class fails the dynamic_cast here, after the base fields were already
  // copied; the manager discards the feature anyway.
  if (!CopyRecord(data, m_sweepData)) return false;
  // A set flag gives eResultMerge and a clear one eResultAdd, either only if the factory gave no
  // type; a cut variant stays eResultRemove.
  ApplyMergeRule(m_sweepData.m_bOption1443);
  return true;
}

KVXBaseLoftFeature::KVXBaseLoftFeature(KVXBaseFeatureManager* manager)
    : KVXBaseFeature(manager) {}

KVXBaseLoftFeature::~KVXBaseLoftFeature() = default;

bool KVXBaseLoftFeature::InitializeData(const KVXBaseData* data) {
  if (!KVXBaseFeature::InitializeData(data)) return false;
  if (!CopyRecord(data, m_loftData)) return false;
  // Same rule as the sweep, taken from the loft record's flag.
  ApplyMergeRule(m_loftData.m_bOption1443);
  return true;
}

KVXBaseFilletFeature::KVXBaseFilletFeature(KVXBaseFeatureManager* manager)
    : KVXBaseFeature(manager) {}

KVXBaseFilletFeature::~KVXBaseFilletFeature() = default;

// Fillet, chamfer and the kinds after it take no result type from their record.
bool KVXBaseFilletFeature::InitializeData(const KVXBaseData* data) {
  if (!KVXBaseFeature::InitializeData(data)) return false;
  if (!CopyRecord(data, m_filletData)) return false;
  return true;
}

KVXBaseChamferFeature::KVXBaseChamferFeature(KVXBaseFeatureManager* manager)
    : KVXBaseFeature(manager) {}

KVXBaseChamferFeature::~KVXBaseChamferFeature() = default;

bool KVXBaseChamferFeature::InitializeData(const KVXBaseData* data) {
  if (!KVXBaseFeature::InitializeData(data)) return false;
  if (!CopyRecord(data, m_chamferData)) return false;
  return true;
}

KVXBaseCirPatternFeature::KVXBaseCirPatternFeature(KVXBaseFeatureManager* manager)
    : KVXBaseFeature(manager) {}

KVXBaseCirPatternFeature::~KVXBaseCirPatternFeature() = default;

// Each remaining kind repeats the same two-step copy into its own record member.
bool KVXBaseCirPatternFeature::InitializeData(const KVXBaseData* data) {
  if (!KVXBaseFeature::InitializeData(data)) return false;
  if (!CopyRecord(data, m_cirPatternData)) return false;
  return true;
}

KVXBaseLinePatternFeature::KVXBaseLinePatternFeature(KVXBaseFeatureManager* manager)
    : KVXBaseFeature(manager) {}

KVXBaseLinePatternFeature::~KVXBaseLinePatternFeature() = default;

bool KVXBaseLinePatternFeature::InitializeData(const KVXBaseData* data) {
  if (!KVXBaseFeature::InitializeData(data)) return false;
  if (!CopyRecord(data, m_linePatternData)) return false;
  return true;
}

KVXBaseMirrorFeature::KVXBaseMirrorFeature(KVXBaseFeatureManager* manager)
    : KVXBaseFeature(manager) {}

KVXBaseMirrorFeature::~KVXBaseMirrorFeature() = default;

bool KVXBaseMirrorFeature::InitializeData(const KVXBaseData* data) {
  if (!KVXBaseFeature::InitializeData(data)) return false;
  if (!CopyRecord(data, m_mirrorData)) return false;
  return true;
}

KVXBaseShellFeature::KVXBaseShellFeature(KVXBaseFeatureManager* manager)
    : KVXBaseFeature(manager) {}

KVXBaseShellFeature::~KVXBaseShellFeature() = default;

bool KVXBaseShellFeature::InitializeData(const KVXBaseData* data) {
  if (!KVXBaseFeature::InitializeData(data)) return false;
  if (!CopyRecord(data, m_shellData)) return false;
  return true;
}

KVXBaseMoveCopyFeature::KVXBaseMoveCopyFeature(KVXBaseFeatureManager* manager)
    : KVXBaseFeature(manager) {}

KVXBaseMoveCopyFeature::~KVXBaseMoveCopyFeature() = default;

bool KVXBaseMoveCopyFeature::InitializeData(const KVXBaseData* data) {
  if (!KVXBaseFeature::InitializeData(data)) return false;
  if (!CopyRecord(data, m_moveCopyData)) return false;
  return true;
}

KVXBaseRibFeature::KVXBaseRibFeature(KVXBaseFeatureManager* manager)
    : KVXBaseFeature(manager) {}

KVXBaseRibFeature::~KVXBaseRibFeature() = default;

bool KVXBaseRibFeature::InitializeData(const KVXBaseData* data) {
  if (!KVXBaseFeature::InitializeData(data)) return false;
  if (!CopyRecord(data, m_ribData)) return false;
  return true;
}

// Touches no colour and answers 1 whatever the feature holds.
int KVXBaseMoveCopyFeature::ApplyColorAttribute() { return 1; }
