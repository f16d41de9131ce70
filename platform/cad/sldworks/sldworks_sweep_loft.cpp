// The simulated SolidWorks's sweep and loft operations.
#include "platform/cad/sldworks/sldworks_operations.h"

namespace platform::cad::sldworks::operations {

// Not modelled yet: the call is logged and makes no feature.
std::shared_ptr<FeatureData> InsertProtrusionSwept(PartModel& part, VARIANT_BOOL, VARIANT_BOOL, int32_t, VARIANT_BOOL, VARIANT_BOOL, int32_t, int32_t, VARIANT_BOOL, double, double, int32_t, int32_t, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, double, VARIANT_BOOL) {
  part.enter("FeatureManager.InsertProtrusionSwept");
  return nullptr;
}

std::shared_ptr<FeatureData> InsertCutSwept(PartModel& part, VARIANT_BOOL, VARIANT_BOOL, int32_t, VARIANT_BOOL, VARIANT_BOOL, int32_t, int32_t, VARIANT_BOOL, double, double, int32_t, int32_t, VARIANT_BOOL, VARIANT_BOOL, double, VARIANT_BOOL) {
  part.enter("FeatureManager.InsertCutSwept");
  return nullptr;
}

std::shared_ptr<FeatureData> InsertProtrusionBlend(PartModel& part, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, double, int32_t, int32_t, double, double, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, double, double, int32_t, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL) {
  part.enter("FeatureManager.InsertProtrusionBlend");
  return nullptr;
}

std::shared_ptr<FeatureData> InsertCutBlend(PartModel& part, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, double, int32_t, int32_t, VARIANT_BOOL, double, double, int32_t, VARIANT_BOOL, VARIANT_BOOL) {
  part.enter("FeatureManager.InsertCutBlend");
  return nullptr;
}

}  // namespace platform::cad::sldworks::operations
