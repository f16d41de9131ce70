// The bevel gear with circular-arc teeth (record types 26 and 27). Like the
// bevel gear it is built step by step by its sub-features, but each step
// takes its contours from the record's contour map under the sub-feature's
// name (the loft guides under a fixed key), and it builds all five step
// kinds: revolved boss and cut, lofted boss and cut, and the tooth pattern.
#pragma once
#include "modeler/featbuild/KVXBaseSpclFeatures.h"

class KVXSWBevelArcGearFeature : public KVXBaseBevelArcGearFeature {
 public:
  explicit KVXSWBevelArcGearFeature(KVXBaseFeatureManager* manager);
  ~KVXSWBevelArcGearFeature() override;

  int DoFeature() override;
  // -1 for a sub-record that is not one of the gear's, else by its data
  // type: 4 / 5 revolved boss / cut, 8 / 9 lofted boss / cut, 12 the tooth
  // pattern; 0 for any other type.
  int DoSpecialModel(KVXBaseData* subRecord) override;
  int Translate() override;

 private:
  // The map's contours of that key; empty when it holds none.
  const std::vector<KVXContour>& ContoursOf(const std::string& key) const;
};
