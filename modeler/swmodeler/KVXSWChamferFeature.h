// A chamfer record built in the open SolidWorks part: the model edges that
// match the record's edge contours, on every solid body, are selected and
// bevelled by the record's two distances. A chamfer always builds itself,
// also inside a special model.
#pragma once
#include "modeler/featbuild/KVXBaseFeatures.h"

class KVXSWChamferFeature : public KVXBaseChamferFeature {
 public:
  explicit KVXSWChamferFeature(KVXBaseFeatureManager* manager);
  ~KVXSWChamferFeature() override;

  // -1 when the part has no solid body (or no document or feature manager
  // to ask); otherwise 1 after the chamfer call, whether a feature came back
  // or not (see GetModelerResult).
  int DoFeature() override;

 private:
  int Build();
};
