// The simulated SolidWorks's fillet and chamfer operations.
#include "platform/cad/sldworks/sldworks_operations.h"

namespace platform::cad::sldworks::operations {

// Not modelled yet: the call is logged and makes no feature.
std::shared_ptr<FeatureData> FeatureFillet(PartModel& part, int32_t, double, int32_t, int32_t, const VARIANT&, const VARIANT&, const VARIANT&) {
  part.enter("FeatureManager.FeatureFillet");
  return nullptr;
}

std::shared_ptr<FeatureData> InsertFeatureChamfer(PartModel& part, int32_t, int32_t, double, double, double, double, double, double) {
  part.enter("FeatureManager.InsertFeatureChamfer");
  return nullptr;
}

}  // namespace platform::cad::sldworks::operations
