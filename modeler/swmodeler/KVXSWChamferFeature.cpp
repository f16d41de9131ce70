/*
 * Builds a chamfer record in the current SolidWorks part. Build reads the part's solid bodies,
 * selects the edges that match the record's edge contours, inserts one chamfer from the record's
 * two values and names the feature that comes back. DoFeature only wraps Build, so that a COM
 * error ends this feature alone.
 */
#include "modeler/swmodeler/KVXSWChamferFeature.h"

#include "modeler/swmodeler/KVXSWEdgeFeature.h"
#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "platform/com/hresult.h"

namespace {

// The options sent when the record's option flag is set (else 0).
constexpr int kChamferOptionsWhenSet = 4;
constexpr int kChamferDistanceDistance = 2;

}  // namespace

KVXSWChamferFeature::KVXSWChamferFeature(KVXBaseFeatureManager* manager) : KVXBaseChamferFeature(manager) {}

KVXSWChamferFeature::~KVXSWChamferFeature() = default;

int KVXSWChamferFeature::DoFeature() {
  // An answer of SolidWorks that cannot be read fails this feature only.
  try {
    return Build();
  } catch (const platform::com::ComError&) {
    // The result is set to no feature whatever Build had set before the error.
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
    return -1;
  }
}

int KVXSWChamferFeature::Build() {
  m_eModelerResult = KVX_MODELER_BUILDING;
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  KVXBodyList bodies;
  if (!document || !ReadSolidBodies(document.get(), bodies)) return -1;
  SelectMatchingEdges(document.get(), bodies, m_chamferData.m_vecContours);
  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!features) {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
    return -1;
  }
  const double first = m_chamferData.m_dValue1, second = m_chamferData.m_dValue2;
  const int options = m_chamferData.m_bOption1530 ? kChamferOptionsWhenSet : 0;
  ComPtr<sw::IFeature> made;
  // The first value fills three of the distance slots and the second value fills one more.
  features->InsertFeatureChamfer(options, kChamferDistanceDistance, first, 0.0, first, first, second, 0.0, made.put());
  if (made) {
    m_eModelerResult = KVX_MODELER_DONE;
    NameFeature(made.get(), &m_chamferData, m_pManager);
  } else {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
  }
  return 1;
}
