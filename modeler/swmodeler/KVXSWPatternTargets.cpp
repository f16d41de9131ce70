/*
 * Appends the targets of a mirror or pattern to the current selection in one of two modes.
 * Features mode looks the names up in the part and selects each feature found with the caller's
 * mark. Bodies mode maps the part's bodies to the rows of the group table and selects each body
 * with a selection-data object carrying the target body mark.
 */
#include "modeler/swmodeler/KVXSWPatternTargets.h"

using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

void SelectPatternTargets(sw::IModelDoc2* document, int mode, const std::vector<std::string>& names,
                          const KVXFeatureTable& groups, int featureMark) {
  if (document == nullptr) return;
  if (mode == kTargetFeatures) {
    std::vector<ComPtr<sw::IFeature>> features;
    GetFeaturesByNames(document, names, features);
    for (const ComPtr<sw::IFeature>& feature : features) {
      VARIANT_BOOL done = VARIANT_FALSE;
      // The selection answers are ignored, so a refused feature does not stop the others.
      feature->Select2(VARIANT_TRUE, featureMark, &done);
    }
    return;
  }
  if (mode != kTargetBodies) return;
  ComPtr<sw::ISelectionMgr> selection;
  document->GetSelectionManager(selection.put());
  if (!selection) return;
  ComPtr<sw::ISelectData> data;
  selection->CreateSelectData(data.put());
  if (!data) return;
  data->SetMark(kTargetBodyMark);
  // One slot per group; MapBodiesToGroups keeps a body only at a slot it
  // has.
  KVXBodyList bodies(groups.size());
  // MapBodiesToGroups resizes the list to the part's body count. When it finds no bodies, the list
  // keeps its empty slots and the loop below selects nothing.
  MapBodiesToGroups(document, groups, bodies);
  for (const ComPtr<sw::IBody2>& body : bodies) {
    // Empty slots belong to rows that no body fell into.
    if (!body) continue;
    VARIANT_BOOL done = VARIANT_FALSE;
    body->Select2(VARIANT_TRUE, data.get(), &done);
  }
}
