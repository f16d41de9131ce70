/*
 * Default state and setters of every feature; subclasses build on InitializeData and on the
 * result-type rules.
 */
#include "modeler/featbuild/KVXBaseFeature.h"

// The unset result type lets ApplyDefaultResultType tell whether the factory already chose one.
KVXBaseFeature::KVXBaseFeature(KVXBaseFeatureManager* manager)
    : m_eResultType(eResultUnset),
      m_nDataType(KVX_DATA_NONE),
      m_pManager(manager),
      m_eModelerResult(KVX_MODELER_DONE) {}

KVXBaseFeature::~KVXBaseFeature() = default;

bool KVXBaseFeature::InitializeData(const KVXBaseData* data) {
  // Null records are refused, so the manager deletes the feature.
  if (data == nullptr) return false;
  m_strName = data->m_strName;
  m_nDataType = data->GetDataType();
  m_color = data->m_color;
  m_color2 = data->m_color2;
  return true;
}

bool KVXBaseFeature::DebugSave(const char* /*path*/) { return false; }

bool KVXBaseFeature::SetFeatureResultType(eFeatureResultType type) {
  m_eResultType = type;
  return true;
}

bool KVXBaseFeature::SetModelerResult(KVXModelerResult result) {
  m_eModelerResult = result;
  return true;
}

void KVXBaseFeature::ApplyMergeRule(bool merge) {
  ApplyDefaultResultType(merge ? eResultMerge : eResultAdd);
}

void KVXBaseFeature::ApplyDefaultResultType(eFeatureResultType type) {
  // The factory's choice wins: a removing feature whose record sets the merge flag stays
  // eResultRemove.
  if (m_eResultType == eResultUnset) m_eResultType = type;
}
