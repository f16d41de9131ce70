// The simulated SolidWorks's shell and wrap operations.
#include "platform/cad/sldworks/sldworks_operations.h"

#include <string>

namespace platform::cad::sldworks::operations {

// Not modelled yet: the call is logged and makes no feature.
std::shared_ptr<FeatureData> InsertFeatureShell(PartModel& part, double thickness, VARIANT_BOOL outward) {
  part.enter("ModelDoc.InsertFeatureShell", std::to_string(thickness) + ", " + (outward ? "true" : "false"));
  return nullptr;
}

std::shared_ptr<FeatureData> InsertWrapFeature(PartModel& part, int32_t, double, VARIANT_BOOL) {
  part.enter("FeatureManager.InsertWrapFeature");
  return nullptr;
}

}  // namespace platform::cad::sldworks::operations
