// The simulated SolidWorks's revolve operations.
#include "platform/cad/sldworks/sldworks_operations.h"

namespace platform::cad::sldworks::operations {

// Not modelled yet: the call is logged and makes no feature.
std::shared_ptr<FeatureData> FeatureRevolve(PartModel& part, double, VARIANT_BOOL, double, int32_t, int32_t, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL) {
  part.enter("FeatureManager.FeatureRevolve");
  return nullptr;
}

std::shared_ptr<FeatureData> FeatureRevolveCut(PartModel& part, double, VARIANT_BOOL, double, int32_t, int32_t, VARIANT_BOOL, VARIANT_BOOL) {
  part.enter("FeatureManager.FeatureRevolveCut");
  return nullptr;
}

}  // namespace platform::cad::sldworks::operations
