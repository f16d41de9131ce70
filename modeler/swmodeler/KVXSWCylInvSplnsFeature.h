// The cylindrical involute spline special model (record types 28 to 35,
// hubs and shafts): the blank extruded from its circles, one tooth space
// swept out along the spline's length, and the circular pattern of the
// space about the spline's axis. Like the gear, it builds each step when the
// ordinary sub-feature of that step hands over its record.
#pragma once
#include "modeler/featbuild/KVXBaseSpclFeatures.h"

class KVXSWCylInvSplnsFeature : public KVXBaseCylInvSplnsFeature {
 public:
  explicit KVXSWCylInvSplnsFeature(KVXBaseFeatureManager* manager);
  ~KVXSWCylInvSplnsFeature() override;

  // The spline is built by its sub-features: nothing to do, 1.
  int DoFeature() override;
  // 0 for a null record; -1 for a record that is not one of the spline's
  // sub-features; else the step of its data type: 1 blank, 2 tooth space,
  // 10 fillet (nothing to do, 1), 12 circular pattern. 1 made, 0 not made,
  // -1 failed on the way; 0 for any other type.
  int DoSpecialModel(KVXBaseData* subRecord) override;
  int Translate() override;

  const KVXCylInvoluteSplinesData& GetSplineData() const { return m_splineData; }
};
