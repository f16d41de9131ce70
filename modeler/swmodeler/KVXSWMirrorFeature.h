// A mirror of named features, or of the bodies of feature-name groups,
// about the plane through the record's point with its normal.
#pragma once
#include "modeler/featbuild/KVXBaseFeatures.h"

class KVXSWMirrorFeature : public KVXBaseMirrorFeature {
 public:
  using KVXBaseMirrorFeature::KVXBaseMirrorFeature;

  // 1 once the mirror was asked for (KVXModelerResult tells whether a
  // feature came back); 0 when the plane cannot be made or there is no
  // feature manager.
  int DoFeature() override;
};
