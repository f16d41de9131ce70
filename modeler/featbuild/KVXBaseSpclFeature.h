// Base of the special-model features (gears, splines, springs). A special
// model is not run by the manager itself: the ordinary features of its
// sub-feature records hand their records to DoSpecialModel, and the special
// feature builds each step from its own record's geometry.
#pragma once
#include <vector>

#include "modeler/featbuild/KVXBaseFeature.h"
#include "modeler/featbuild/featbuild_export.h"

class FEATBUILD_API KVXBaseSpecialFeature : public KVXBaseFeature {
 public:
  explicit KVXBaseSpecialFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseSpecialFeature() override;

  // Builds the step of the special model that a sub-feature's record stands
  // for: -1 for a record that is not one of the sub-features, 0 when the step
  // failed or was not built, 1 when it was made. The base makes nothing.
  virtual int DoSpecialModel(KVXBaseData* data);
  virtual int Translate();

  // The special model's sub-features, searched by the manager's
  // GetFeatureByName and handed to DealWithResult_Special; not owned.
  std::vector<KVXBaseSpecialFeature*>& GetSubFeatures() { return m_vecSubFeatures; }
  const std::vector<KVXBaseSpecialFeature*>& GetSubFeatures() const { return m_vecSubFeatures; }

 protected:
  bool m_bFirstCall;  // cleared by a concrete feature on its first DoSpecialModel
  std::vector<KVXBaseSpecialFeature*> m_vecSubFeatures;
};
