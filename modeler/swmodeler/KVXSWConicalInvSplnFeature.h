// The conical (tapered) involute spline, internal or external (record types
// 36 and 37), built step by step by its sub-features from the record's
// contour lists and axis: an extruded blank, a swept tooth space, an adding
// and a removing loft, and the circular pattern of the teeth.
#pragma once
#include "modeler/featbuild/KVXBaseSpclFeatures.h"

class KVXSWConicalInvSplnFeature : public KVXBaseConicalInvSplnFeature {
 public:
  explicit KVXSWConicalInvSplnFeature(KVXBaseFeatureManager* manager);
  ~KVXSWConicalInvSplnFeature() override;

  int DoFeature() override;
  // -1 for a sub-record that is not one of the spline's, else by its data
  // type: 1 the extruded blank, 7 the swept tooth space, 8 / 9 the adding /
  // removing loft, 12 the tooth pattern; 0 for any other type.
  int DoSpecialModel(KVXBaseData* subRecord) override;
  int Translate() override;

 private:
  int Extrude(const KVXBaseData& subRecord);
  int Sweep(const KVXBaseData& subRecord);
};
