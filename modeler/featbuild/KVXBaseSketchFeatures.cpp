/*
 * Gives the sketch-based features their shared lifecycle: InitializeData checks the record through
 * the base class and copies it into the feature's own data member, then DoFeature walks the copied
 * contours through the CAD binding's pure virtual sketch steps and, when the manager exports
 * colours, calls ApplyColorAttribute. The three kinds differ only in the member they fill and in
 * wrap passing no merge flag on.
 */
#include "modeler/featbuild/KVXBaseSketchFeatures.h"

#include "modeler/featbuild/KVXBaseFeatureManager.h"

namespace {

// Sketches each contour and creates the feature. The step results are not
// looked at: a failing step shows in what the CAD binding records. False when
// the record has no contour, in which case no step runs.
template <class Feature>
bool RunSketchSteps(Feature& feature, const std::vector<KVXContour>& contours) {
  if (contours.empty()) return false;
  // Each contour gets its own open, draw, close and select, so two contours make eight calls here.
  for (const KVXContour& contour : contours) {
    feature.OpenSketch();
    feature.DrawContour(&contour);
    feature.CloseSketch();
    feature.SelectSketch();
  }
  // Prepare and create run once for the whole record, after every sketch is selected; with two
  // contours the full sequence is ten calls.
  feature.PrepareFeature();
  feature.CreateFeature();
  return true;
}

// A null manager counts as not exporting colours, so the manager is never dereferenced when
// missing.
bool ManagerExportsColours(const KVXBaseFeatureManager* manager) {
  return manager != nullptr && manager->IsExportColorAttribute();
}

}  // namespace

// ---- extrude ----

KVXBaseExturdeFeature::KVXBaseExturdeFeature(KVXBaseFeatureManager* manager)
    : KVXBaseFeature(manager) {}

KVXBaseExturdeFeature::~KVXBaseExturdeFeature() = default;

bool KVXBaseExturdeFeature::InitializeData(const KVXBaseData* data) {
  // The base check runs before the copy; if either fails, false is returned and ApplyMergeRule is
  // not called.
  if (!KVXBaseFeature::InitializeData(data)) return false;
  if (!CopyRecord(data, m_extrudeData)) return false;
  // The merge flag is read from the feature's own copy, not from data.
  ApplyMergeRule(m_extrudeData.m_bOption1443);
  return true;
}

int KVXBaseExturdeFeature::DoFeature() {
  // -1 only when there is no contour; otherwise 1, whatever the steps answered.
  if (!RunSketchSteps(*this, m_extrudeData.m_vecContours)) return -1;
  // The colour step comes after CreateFeature and its answer is ignored.
  if (ManagerExportsColours(m_pManager)) ApplyColorAttribute();
  return 1;
}

// The base colour step does nothing and answers 1; a binding overrides it.
int KVXBaseExturdeFeature::ApplyColorAttribute() { return 1; }

// ---- revolve ----

KVXBaseRevolveFeature::KVXBaseRevolveFeature(KVXBaseFeatureManager* manager)
    : KVXBaseFeature(manager) {}

KVXBaseRevolveFeature::~KVXBaseRevolveFeature() = default;

bool KVXBaseRevolveFeature::InitializeData(const KVXBaseData* data) {
  if (!KVXBaseFeature::InitializeData(data)) return false;
  if (!CopyRecord(data, m_revolveData)) return false;
  ApplyMergeRule(m_revolveData.m_bOption1443);
  return true;
}

int KVXBaseRevolveFeature::DoFeature() {
  if (!RunSketchSteps(*this, m_revolveData.m_vecContours)) return -1;
  if (ManagerExportsColours(m_pManager)) ApplyColorAttribute();
  return 1;
}

int KVXBaseRevolveFeature::ApplyColorAttribute() { return 1; }

// ---- wrap ----

KVXBaseWrapFeature::KVXBaseWrapFeature(KVXBaseFeatureManager* manager)
    : KVXBaseFeature(manager) {}

KVXBaseWrapFeature::~KVXBaseWrapFeature() = default;

bool KVXBaseWrapFeature::InitializeData(const KVXBaseData* data) {
  if (!KVXBaseFeature::InitializeData(data)) return false;
  if (!CopyRecord(data, m_wrapData)) return false;
  // Wrap copies its record but calls no ApplyMergeRule.
  return true;
}

int KVXBaseWrapFeature::DoFeature() {
  if (!RunSketchSteps(*this, m_wrapData.m_vecContours)) return -1;
  if (ManagerExportsColours(m_pManager)) ApplyColorAttribute();
  return 1;
}

int KVXBaseWrapFeature::ApplyColorAttribute() { return 1; }
