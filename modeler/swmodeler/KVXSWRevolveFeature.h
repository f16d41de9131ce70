// A revolve record built in the open SolidWorks part: a reference axis (a
// profile line on the record's axis, else the axis itself), the profile
// sketched in a plane that holds the axis, and a revolved boss (data type 4)
// or cut (data type 5) of the sketch about the axis. In a special model the
// record is handed to the special-model feature instead.
#pragma once
#include "modeler/featbuild/KVXBaseSketchFeatures.h"
#include "modeler/swmodeler/SldWorksApi.h"

class KVXSWRevolveFeature : public KVXBaseRevolveFeature {
 public:
  explicit KVXSWRevolveFeature(KVXBaseFeatureManager* manager);
  ~KVXSWRevolveFeature() override;

  // The special model's result when the manager holds one; 1 when the
  // revolve was made; 0 otherwise (no part, no axis, no sketch, a refused
  // selection or no feature from SolidWorks).
  int DoFeature() override;

  int OpenSketch() override { return 1; }
  int CloseSketch() override { return 1; }
  int DrawContour(const KVXContour*) override { return 1; }
  int SelectSketch() override { return 1; }
  int PrepareFeature() override { return 1; }
  // The revolve call on the selected sketch and axis: 1 made, 0 not.
  int CreateFeature() override;

  const KVXVector& GetProfileNormal() const { return m_vecProfileNormal; }

 private:
  // The axis, the profile sketch and their selection, then CreateFeature.
  int Build();

  KVXVector m_vecProfileNormal;
};
