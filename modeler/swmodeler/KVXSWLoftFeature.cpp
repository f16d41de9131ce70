/*
 * Builds a loft record in the open part, or hands it to the special model when the manager has
 * one. DoFeature draws one sketch per section contour and one per guide contour, then selects the
 * sections and the guides in order with their marks. CreateLoft then preselects the record's
 * bodies and asks the feature manager for a lofted boss or cut. CreateLoft relies on the selection
 * that DoFeature leaves, and the end matching value depends on whether any guide sketch was made.
 * A feature that comes back gets the record's name and colour.
 */
#include "modeler/swmodeler/KVXSWLoftFeature.h"

#include <vector>

#include "modeler/featbuild/KVXBaseFeatureManager.h"
#include "modeler/featbuild/KVXBaseSpclFeature.h"
#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSWSelection.h"
#include "modeler/swmodeler/KVXSWTools.h"

namespace {

using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

constexpr int kSectionMark = 1;
constexpr int kGuideMark = 0x1002;
constexpr int kBodyMark = 8;
// End matching without guides, and with them.
constexpr int kMatchingWithoutGuides = 6;
constexpr int kMatchingWithGuides = 0;

// Selects the sketches in order (append) until one selection reports false.
void SelectSketches(const std::vector<ComPtr<sw::IFeature>>& sketches, int mark) {
  // The loop stops at the first missing sketch or refused selection. Later sketches stay
  // unselected, so the loft sees only the leading run in order.
  for (const ComPtr<sw::IFeature>& sketch : sketches) {
    VARIANT_BOOL done = VARIANT_FALSE;
    if (!sketch || platform::com::failed(sketch->Select2(VARIANT_TRUE, mark, &done)) || done == VARIANT_FALSE)
      return;
  }
}

}  // namespace

KVXSWLoftFeature::KVXSWLoftFeature(KVXBaseFeatureManager* manager) : KVXBaseLoftFeature(manager) {}

KVXSWLoftFeature::~KVXSWLoftFeature() = default;

int KVXSWLoftFeature::DoFeature() {
  KVXBaseFeatureManager* manager = GetFeatureManager();
  if (manager != nullptr && manager->GetSpecialModel() != nullptr)
    return manager->GetSpecialModel()->DoSpecialModel(&m_loftData);

  // The result is set to building before any early return, so a missing document leaves it at
  // building while 0 is returned.
  m_eModelerResult = KVX_MODELER_BUILDING;
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return 0;
  // Earlier selections are cleared so the loft sees only this record's sketches, guides and
  // bodies.
  document->ClearSelection2(VARIANT_TRUE);

  KVXSWTools& tools = KVXSWTools::Instance();
  std::vector<ComPtr<sw::IFeature>> sections, guides;
  tools.DrawContourSketches(document.get(), m_loftData.m_vecSections, sections);
  if (!m_loftData.m_vecGuides.empty()) tools.DrawContourSketches(document.get(), m_loftData.m_vecGuides, guides);

  SelectSketches(sections, kSectionMark);
  // With two sections and one guide sketch, both ends get matching 0; with sections alone, both
  // get 6.
  int matching = kMatchingWithoutGuides;
  if (!guides.empty()) {
    SelectSketches(guides, kGuideMark);
    matching = kMatchingWithGuides;
  }
  // CreateLoft gives only 0 or 1; the comparison keeps DoFeature's answer to those two values as
  // well.
  return CreateLoft(matching) == 0 ? 0 : 1;
}

int KVXSWLoftFeature::CreateLoft(int matching) {
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return 0;
  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!features) return 0;
  KVXBaseFeatureManager* manager = GetFeatureManager();
  // When the record's bodies are found and selected (0), auto-select is off so the loft acts on
  // them; when none are found (107), it is on.
  const VARIANT_BOOL autoSelect =
      SelectRecordBodies(&m_loftData, manager, kBodyMark) == 0 ? VARIANT_FALSE : VARIANT_TRUE;

  ComPtr<sw::IFeature> made;
  // A data type that is neither boss nor cut makes no call, so made stays empty and the result
  // becomes no feature.
  if (m_nDataType == KVX_LOFT_BOSS) {
    features->InsertProtrusionBlend(VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE, 1.0, matching, matching, 1.0, 1.0,
                                    VARIANT_TRUE, VARIANT_TRUE, VARIANT_FALSE, 0.0, 0.0, 0,
                                    m_loftData.m_bOption1443 ? VARIANT_TRUE : VARIANT_FALSE, VARIANT_TRUE, autoSelect,
                                    made.put());
  } else if (m_nDataType == KVX_LOFT_CUT) {
    features->InsertCutBlend(VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE, 1.0, matching, matching, VARIANT_FALSE, 0.0,
                             0.0, 0, VARIANT_TRUE, autoSelect, made.put());
  }
  if (!made) {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
    return 0;
  }
  m_eModelerResult = KVX_MODELER_DONE;
  // The name and colour are applied only after success, so a failed loft leaves the record's name
  // unused.
  NameFeature(made.get(), &m_loftData, manager);
  return 1;
}
