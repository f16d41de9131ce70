// A circular pattern of named features, or of whole bodies, about an axis
// through the record's point along its direction (the axis is reused when
// an earlier feature made it).
#pragma once
#include "modeler/featbuild/KVXBaseFeatures.h"

class KVXSWCirPatternFeature : public KVXBaseCirPatternFeature {
 public:
  using KVXBaseCirPatternFeature::KVXBaseCirPatternFeature;

  // The special model's result when one is active; -1 when the document
  // refuses the pattern toggle; 0 without an axis or a feature manager; 1
  // once the pattern was asked for (KVXModelerResult tells whether a
  // feature came back).
  int DoFeature() override;

  // The angle between instances: the record's angle, or with equal spacing
  // the span shared among the instances (a full turn by count, another span
  // by count - 1). A count too small to share the span by gives the angle
  // unchanged.
  static double Spacing(const KVXCirPatternData& record);
};
