// A fillet record built in the open SolidWorks part: the model edges that
// match the record's edge contours, on every solid body, are selected and
// rounded with the record's radius. In a special model (a gear) the record
// is handed to the special-model feature, which rounds its own edges.
#pragma once
#include "modeler/featbuild/KVXBaseFeatures.h"

class KVXSWFilletFeature : public KVXBaseFilletFeature {
 public:
  explicit KVXSWFilletFeature(KVXBaseFeatureManager* manager);
  ~KVXSWFilletFeature() override;

  // The special model's result when the manager holds one; -1 when the part
  // has no solid body (or no document or feature manager to ask); otherwise
  // 1 after the fillet call, whether a feature came back or not (see
  // GetModelerResult).
  int DoFeature() override;

 private:
  int Build();
};
