/*
 * Builds a sweep record in the open SolidWorks part. When the manager has a special model, the
 * record goes to it and nothing is built here. Otherwise the profile sketch is drawn first and
 * taken as the last feature. Then the path is made, either a helix or a path sketch, and taken the
 * same way. The profile, the path and the record's bodies are selected under their marks. A swept
 * cut or a swept boss is asked for and named, and the part is rebuilt. m_eModelerResult moves from
 * building to done or to no-feature only once the creation call has succeeded.
 */
#include "modeler/swmodeler/KVXSWSweepFeature.h"

#include "modeler/featbuild/KVXBaseFeatureManager.h"
#include "modeler/featbuild/KVXBaseSpclFeature.h"
#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSWSelection.h"
#include "modeler/swmodeler/KVXSWTools.h"

namespace {

using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

// Selection marks given to Select2: the profile, the path and the record's bodies each carry their
// own.
constexpr int kProfileMark = 1;
constexpr int kPathMark = 4;
constexpr int kBodyMark = 8;

// Selects the feature; false when it is missing or the selection fails.
bool SelectFeature(sw::IFeature* feature, bool append, int mark) {
  if (feature == nullptr) return false;
  VARIANT_BOOL done = VARIANT_FALSE;
  if (platform::com::failed(feature->Select2(append ? VARIANT_TRUE : VARIANT_FALSE, mark, &done))) return false;
  return done != VARIANT_FALSE;
}

}  // namespace

KVXSWSweepFeature::KVXSWSweepFeature(KVXBaseFeatureManager* manager) : KVXBaseSweepFeature(manager) {}

KVXSWSweepFeature::~KVXSWSweepFeature() = default;

int KVXSWSweepFeature::DoFeature() {
  KVXBaseFeatureManager* manager = GetFeatureManager();
  // The special model takes the record in place of this builder, and its result is returned
  // unchanged.
  if (manager != nullptr && manager->GetSpecialModel() != nullptr)
    return manager->GetSpecialModel()->DoSpecialModel(&m_sweepData);

  // Set before any early return, so every -1 below leaves the result at building.
  m_eModelerResult = KVX_MODELER_BUILDING;
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return -1;
  KVXSWTools& tools = KVXSWTools::Instance();

  ComPtr<platform::com::IDispatch> plane;
  KVXVector normal;
  if (tools.DrawContourSketch(m_sweepData.m_vecProfile, {}, plane, normal) != 0) return -1;
  ComPtr<sw::IFeature> profile;
  // The profile has to be captured here, before the path exists, because both are found only as
  // the part's last feature.
  GetLastFeature(document.get(), profile);

  if (m_sweepData.m_bHelixPath) {
    // A helix that was not made would leave its base circle as the last
    // feature, and the profile would be swept round that circle instead.
    if (tools.CreateHelix(document.get(), m_sweepData.m_helixPath, false) != 0) return -1;
  } else {
    ComPtr<platform::com::IDispatch> pathPlane;
    KVXVector pathNormal;
    if (tools.DrawContourSketch(m_sweepData.m_vecPath, {}, pathPlane, pathNormal) != 0) return -1;
  }
  // Clearing here leaves only the selections made below, in the order profile, then path, then
  // bodies.
  document->ClearSelection2(VARIANT_TRUE);
  ComPtr<sw::IFeature> path;
  GetLastFeature(document.get(), path);

  // The profile replaces any selection (append false); the path is added to it.
  if (!SelectFeature(profile.get(), false, kProfileMark)) return -1;
  if (!SelectFeature(path.get(), true, kPathMark)) return -1;
  // VARIANT_FALSE only when SelectRecordBodies returns 0; the flag is passed to both creation
  // calls.
  const VARIANT_BOOL autoSelect =
      SelectRecordBodies(&m_sweepData, manager, kBodyMark) == 0 ? VARIANT_FALSE : VARIANT_TRUE;

  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!features) return -1;
  ComPtr<sw::IFeature> made;
  platform::com::HRESULT hr;
  // A record whose result type is eResultRemove becomes a swept cut; any other becomes a swept
  // boss.
  if (GetFeatureResultType() == eResultRemove) {
    hr = features->InsertCutSwept(VARIANT_FALSE, VARIANT_FALSE, 0, VARIANT_FALSE, VARIANT_FALSE, 0, 0, VARIANT_FALSE,
                                  0.0, 0.0, 0, 0, VARIANT_TRUE, autoSelect, 0.0, VARIANT_FALSE, made.put());
  } else {
    hr = features->InsertProtrusionSwept(VARIANT_FALSE, VARIANT_FALSE, 0, VARIANT_FALSE, VARIANT_FALSE, 0, 0,
                                         VARIANT_FALSE, 0.0, 0.0, 0, 0,
                                         m_sweepData.m_bOption1443 ? VARIANT_TRUE : VARIANT_FALSE, VARIANT_TRUE,
                                         autoSelect, 0.0, VARIANT_FALSE, made.put());
  }
  if (platform::com::failed(hr)) return -1;
  // A successful call that hands back no feature still returns 1, but leaves the result at
  // no-feature and names nothing.
  if (made) {
    m_eModelerResult = KVX_MODELER_DONE;
    NameFeature(made.get(), &m_sweepData, manager);
  } else {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
  }
  VARIANT_BOOL rebuilt = VARIANT_FALSE;
  // The rebuild's outcome is not checked; it does not change the return value.
  document->EditRebuild(&rebuilt);
  return 1;
}
