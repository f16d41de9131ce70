// A loft record built in the open SolidWorks part: one sketch per section
// contour and per guide contour, the sections (and guides) selected, and a
// lofted boss (data type 8) or a lofted cut (data type 9) asked for. A
// sub-feature of a special model is handed to it instead.
#pragma once
#include "modeler/featbuild/KVXBaseFeatures.h"

class KVXSWLoftFeature : public KVXBaseLoftFeature {
 public:
  explicit KVXSWLoftFeature(KVXBaseFeatureManager* manager);
  ~KVXSWLoftFeature() override;

  // The special model's result when one is active; 1 when SolidWorks gave
  // the loft feature; 0 otherwise (no document, no feature manager, no
  // feature, or a data type that is neither boss nor cut).
  int DoFeature() override;

 private:
  // The creation call with the matching value of both ends: 1 made, 0 not.
  int CreateLoft(int matching);
};
