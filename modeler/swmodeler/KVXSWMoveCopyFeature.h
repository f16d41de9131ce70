// Moves or copies the bodies of feature-name groups: a translation, or a
// rotation about a point or about an axis.
#pragma once
#include "modeler/featbuild/KVXBaseFeatures.h"

class KVXSWMoveCopyFeature : public KVXBaseMoveCopyFeature {
 public:
  using KVXBaseMoveCopyFeature::KVXBaseMoveCopyFeature;

  // 1 once the move/copy was asked for (KVXModelerResult tells whether a
  // feature came back); -1 for no operation, an operation or kind it does
  // not know, a record without the operation's parameters, an axis that
  // cannot be made, or when no body is found.
  int DoFeature() override;
};
