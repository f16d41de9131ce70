// The shell of a record: the model faces that the record's faces describe
// are selected and removed, and the part is hollowed inward to the record's
// thickness.
#pragma once
#include "modeler/featbuild/KVXBaseFeatures.h"

class KVXSWShellFeature : public KVXBaseShellFeature {
 public:
  explicit KVXSWShellFeature(KVXBaseFeatureManager* manager);
  ~KVXSWShellFeature() override;

  // -1 when the record lists no face (also when it names its face by text)
  // or there is no part; else 1, with the modeller result 0 when SolidWorks
  // made the shell and 2 when not.
  int DoFeature() override;
};
