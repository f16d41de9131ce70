// A linear pattern of named features, or of the bodies of feature-name
// groups, along one or two directions, each through a point.
#pragma once
#include "modeler/featbuild/KVXBaseFeatures.h"

class KVXSWLinePatternFeature : public KVXBaseLinePatternFeature {
 public:
  using KVXBaseLinePatternFeature::KVXBaseLinePatternFeature;

  // The special model's result when one is active; 1 once the pattern was
  // asked for (KVXModelerResult tells whether a feature came back); 0 when
  // the record has no direction, an axis cannot be made or there is no
  // feature manager.
  int DoFeature() override;
};
