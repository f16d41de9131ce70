// The wrap of a record: its contours sketched as one sketch and wrapped,
// `depth` deep, onto the model face met by a ray from the first contour
// point along the record's direction (or, failing that, against it).
#pragma once
#include "modeler/featbuild/KVXBaseSketchFeatures.h"

class KVXSWWrapFeature : public KVXBaseWrapFeature {
 public:
  explicit KVXSWWrapFeature(KVXBaseFeatureManager* manager);
  ~KVXSWWrapFeature() override;

  // The per-contour steps do nothing: CreateFeature does all the work once.
  int OpenSketch() override;
  int CloseSketch() override;
  int DrawContour(const KVXContour* contour) override;
  int SelectSketch() override;
  int PrepareFeature() override;
  // 1 after the wrap call (whether SolidWorks made the wrap or not, which
  // the modeller result tells); -1 when the sketch cannot be drawn, the
  // contours have no point or no face is met.
  int CreateFeature() override;
};
