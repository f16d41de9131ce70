// A sweep record built in the open SolidWorks part: the profile sketched,
// the path made (a helix or a path sketch), both selected, and a swept boss
// or a swept cut asked for. A sub-sweep of a gear or a spring is handed to
// the manager's special model instead.
#pragma once
#include "modeler/featbuild/KVXBaseFeatures.h"

class KVXSWSweepFeature : public KVXBaseSweepFeature {
 public:
  explicit KVXSWSweepFeature(KVXBaseFeatureManager* manager);
  ~KVXSWSweepFeature() override;

  // The special model's result when one is active; 1 when SolidWorks took
  // the creation call (also when it gave no feature); -1 when the document,
  // a sketch, the helix, a selection or the creation call failed.
  int DoFeature() override;
};
