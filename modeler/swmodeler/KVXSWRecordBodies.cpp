/*
 * Ties a built feature to its record. SelectRecordBodies asks the SolidWorks feature manager for
 * the bodies that its feature table links to the record's name and selects them before the
 * creation call. NameFeature afterwards gives the feature the record's name and hands any colour
 * to that manager. Body lookup and colour need the manager to be a KVXSWFeatureManager.
 */
#include "modeler/swmodeler/KVXSWRecordBodies.h"

#include "modeler/swmodeler/KVXSWFeatureManager.h"
#include "platform/base/text.h"
#include "platform/com/bstr.h"

using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

int SelectRecordBodies(const KVXBaseData* record, KVXBaseFeatureManager* manager, int mark) {
  // Any other manager type casts to null, which gives 107.
  auto* swManager = dynamic_cast<KVXSWFeatureManager*>(manager);
  if (record == nullptr || swManager == nullptr) return KVXSW_BODIES_NOT_FOUND;
  KVXBodyList bodies;
  if (!swManager->FindFeatureBodies(record->m_strName, swManager->GetFeatureTable(), bodies))
    return KVXSW_BODIES_NOT_FOUND;
  for (const ComPtr<sw::IBody2>& body : bodies) {
    ComPtr<sw::IEntity> entity = body ? body.as<sw::IEntity>() : nullptr;
    VARIANT_BOOL done = VARIANT_FALSE;
    // Bodies that are not entities are skipped and selection answers are ignored, so 0 means the
    // bodies were found, not that each was selected.
    if (entity) entity->Select2(VARIANT_TRUE, mark, &done);
  }
  return 0;
}

int NameFeature(sw::IFeature* feature, const KVXBaseData* record, KVXBaseFeatureManager* manager) {
  if (feature == nullptr || record == nullptr || manager == nullptr) return 1;
  // The name is set whether or not a colour follows, and the answer of SetName is not checked.
  feature->SetName(platform::com::Bstr(platform::base::toWide(record->m_strName)).get());
  if (record->m_bColor) {
    // With a manager of another type, the feature gets only the name.
    if (auto* swManager = dynamic_cast<KVXSWFeatureManager*>(manager)) swManager->AddFeatureColor(feature, record->m_color);
  }
  return 0;
}
