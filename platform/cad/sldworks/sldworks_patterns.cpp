// The simulated SolidWorks's mirror, patterns and move/copy operations.
#include "platform/cad/sldworks/sldworks_operations.h"

namespace platform::cad::sldworks::operations {

// Not modelled yet: the call is logged and makes no feature.
std::shared_ptr<FeatureData> FeatureCircularPattern(PartModel& part, int32_t, double, VARIANT_BOOL, BSTR, VARIANT_BOOL) {
  part.enter("FeatureManager.FeatureCircularPattern");
  return nullptr;
}

std::shared_ptr<FeatureData> FeatureLinearPattern(PartModel& part, int32_t, double, int32_t, double, VARIANT_BOOL, VARIANT_BOOL, BSTR, BSTR, VARIANT_BOOL) {
  part.enter("FeatureManager.FeatureLinearPattern");
  return nullptr;
}

std::shared_ptr<FeatureData> InsertMirrorFeature(PartModel& part, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL) {
  part.enter("FeatureManager.InsertMirrorFeature");
  return nullptr;
}

std::shared_ptr<FeatureData> InsertMoveCopyBody(PartModel& part, double, double, double, double, double, double, double, double, double, double, VARIANT_BOOL, int32_t) {
  part.enter("FeatureManager.InsertMoveCopyBody");
  return nullptr;
}

}  // namespace platform::cad::sldworks::operations
