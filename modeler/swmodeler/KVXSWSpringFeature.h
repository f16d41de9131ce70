// The SolidWorks special model of the helical springs (data types 38 to 41).
// The spring's ordinary sub-features hand their records to DoSpecialModel:
// the sweep record (type 6) builds the coil by sweeping the wire section
// along the path pieces, the cutting extrude record (type 2) grinds the ends
// of a compression spring flat with the end-cut profile.
//
// The coil of types 38 to 40 is one sweep along a composite curve of all
// path pieces. Type 41 is built as five sweeps, "Sweep1" to "Sweep5": the
// first along the second path piece, each later one from a circular edge
// that the earlier sweeps left, along pieces 2, 0, 3 and 4. Every step is
// drawn from the geometry featstore computed for the record.
#pragma once
#include <vector>

#include "modeler/featbuild/KVXBaseSpclFeatures.h"
#include "modeler/swmodeler/SldWorksApi.h"

class KVXSWSpringFeature : public KVXBaseSpringFeature {
 public:
  explicit KVXSWSpringFeature(KVXBaseFeatureManager* manager);
  ~KVXSWSpringFeature() override;

  // The spring runs only through its sub-features: 1.
  int DoFeature() override;
  // 0 for a null record or a data type without a step; -1 for a record that
  // is not one of the spring's sub-features or a step that failed before
  // SolidWorks made its feature; 2 the end cut (0 once it ran), 6 the coil
  // (1 when the one sweep was made; 0 for the five sweeps once started).
  int DoSpecialModel(KVXBaseData* data) override;
  // Places the spring's geometry in the frame x (1, 0, 0), y (0, 0, -1),
  // z (0, -1, 0) about the origin. 1.
  int Translate() override;

  // Read access for tests.
  const KVXSpringData& SpringData() const { return m_springData; }

 private:
  int DoEndCut(KVXBaseData* record);
  int DoOneSweepCoil(KVXBaseData* record);
  int DoFiveSweepCoil(KVXBaseData* record);
  // The coil helices, then the curves of the path contours, each as a
  // feature of its own, in that order.
  void MakePathPieces(sw::IModelDoc2* document, std::vector<ComPtr<sw::IFeature>>& pieces);
  // Draws the section contours as one sketch; the sketch feature, or null
  // when it could not be drawn.
  ComPtr<sw::IFeature> DrawSection(sw::IModelDoc2* document);
  // One follow-on sweep of the five-sweep coil: a circle sketch converted
  // from the first circular edge whose centre is not yet used, swept along
  // the path piece. 0 made, -1 not.
  int FollowOnSweep(sw::IModelDoc2* document, KVXBaseData* record, sw::IFeature* path, const char* name,
                    std::vector<KVXPoint>& usedCentres);
  // Gives a made sweep its name and registers the record's colour for it.
  void NameSweep(sw::IFeature* sweep, KVXBaseData* record, const char* name);
};
