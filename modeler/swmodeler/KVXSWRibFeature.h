// The rib of a record: its profile sketched as one sketch and extruded up to
// the next face, on the side of the sketch plane that the record's direction
// gives.
#pragma once
#include "modeler/featbuild/KVXBaseFeatures.h"
#include "modeler/featstore/KVXValues.h"

class KVXSWRibFeature : public KVXBaseRibFeature {
 public:
  explicit KVXSWRibFeature(KVXBaseFeatureManager* manager);
  ~KVXSWRibFeature() override;

  // 1 when the rib was made; 0 otherwise.
  int DoFeature() override;
  // The profile as one sketch; its normal is kept. 1 drawn, 0 not.
  int DrawSketch() override;
  // The extrusion of the selected sketch: along the sketch normal when the
  // record's direction is that normal, reversed when it is the opposite, no
  // call at all for any other direction. 1 made, 0 not.
  int CreateFeature() override;

 protected:
  KVXVector m_vecSketchNormal;
};
