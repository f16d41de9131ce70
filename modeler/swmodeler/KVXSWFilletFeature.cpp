/*
 * Builds a fillet record in the current part. It reads the solid bodies, selects the edges that
 * match the record's contours and calls FeatureFillet with the record's radius and fixed options.
 * A special model takes the record instead.
 */
#include "modeler/swmodeler/KVXSWFilletFeature.h"

#include "modeler/featbuild/KVXBaseFeatureManager.h"
#include "modeler/featbuild/KVXBaseSpclFeature.h"
#include "modeler/swmodeler/KVXSWEdgeFeature.h"
#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "platform/com/hresult.h"

namespace {

// The options every fillet of a model is made with, whatever its record
// says.
constexpr int kFilletOptions = 195;

}  // namespace

KVXSWFilletFeature::KVXSWFilletFeature(KVXBaseFeatureManager* manager) : KVXBaseFilletFeature(manager) {}

KVXSWFilletFeature::~KVXSWFilletFeature() = default;

int KVXSWFilletFeature::DoFeature() {
  if (m_pManager != nullptr && m_pManager->GetSpecialModel() != nullptr)
    return m_pManager->GetSpecialModel()->DoSpecialModel(&m_filletData);
  // An answer of SolidWorks that cannot be read fails this feature only.
  try {
    return Build();
  } catch (const platform::com::ComError&) {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
    return -1;
  }
}

int KVXSWFilletFeature::Build() {
  m_eModelerResult = KVX_MODELER_BUILDING;
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  KVXBodyList bodies;
  // This -1 leaves the modeller result at BUILDING.
  if (!document || !ReadSolidBodies(document.get(), bodies)) return -1;
  // Contours that match no edge simply select nothing; the fillet is still tried.
  SelectMatchingEdges(document.get(), bodies, m_filletData.m_vecContours);
  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!features) {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
    return -1;
  }
  platform::com::Variant radii, setbacks, pointRadii;
  ComPtr<sw::IFeature> made;
  // radii, setbacks and pointRadii are empty variants, so only the single radius is given.
  features->FeatureFillet(kFilletOptions, m_filletData.m_dRadius, 0, 0, radii, setbacks, pointRadii, made.put());
  if (made) {
    m_eModelerResult = KVX_MODELER_DONE;
    NameFeature(made.get(), &m_filletData, m_pManager);
  } else {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
  }
  return 1;
}
