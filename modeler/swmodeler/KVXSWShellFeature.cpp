#include "modeler/swmodeler/KVXSWShellFeature.h"

#include <string>
#include <vector>

#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSWSelection.h"
#include "modeler/swmodeler/KVXSWVariants.h"
#include "platform/com/bstr.h"

using platform::com::Bstr;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

// The name of the feature added last; empty when there is none.
std::string LastFeatureName(sw::IModelDoc2* document, ComPtr<sw::IFeature>& feature) {
  GetLastFeature(document, feature);
  if (!feature) return {};
  Bstr name;
  feature->GetName(name.put());
  return BstrToAnsi(name.get());
}

}  // namespace

KVXSWShellFeature::KVXSWShellFeature(KVXBaseFeatureManager* manager) : KVXBaseShellFeature(manager) {}

KVXSWShellFeature::~KVXSWShellFeature() = default;

int KVXSWShellFeature::DoFeature() {
  m_eModelerResult = KVX_MODELER_BUILDING;
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (m_shellData.m_vecFaces.empty()) return -1;
  if (!document) {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
    return -1;
  }

  // The model faces that the record's faces describe; a face not found is
  // left out.
  std::vector<ComPtr<sw::IFace2>> faces;
  for (const KVXFace& face : m_shellData.m_vecFaces) {
    ComPtr<sw::IFace2> found;
    if (FindFaceThroughContourPoints(document.get(), face, found) == 0 && found) faces.push_back(found);
  }

  document->ClearSelection();
  for (const ComPtr<sw::IFace2>& face : faces) {
    ComPtr<sw::IEntity> entity = face.as<sw::IEntity>();
    if (!entity) continue;
    VARIANT_BOOL done = VARIANT_FALSE;
    entity->Select2(VARIANT_TRUE, 1, &done);
  }

  // The shell call answers no feature: the feature added last tells. When
  // it is still the one from before the call, SolidWorks made no shell, and
  // that feature keeps its own name.
  ComPtr<sw::IFeature> before;
  const std::string beforeName = LastFeatureName(document.get(), before);
  document->InsertFeatureShell(m_shellData.m_dThickness, VARIANT_FALSE);
  ComPtr<sw::IFeature> made;
  const std::string madeName = LastFeatureName(document.get(), made);
  if (made && madeName != beforeName) {
    m_eModelerResult = KVX_MODELER_DONE;
    NameFeature(made.get(), &m_shellData, GetFeatureManager());
  } else {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
  }
  return 1;
}
