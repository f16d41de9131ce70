/*
 * Builds a linear pattern of named features along one or two axes. When the feature manager has a
 * special model, the record is handed to it instead. Otherwise an axis is made for each direction
 * used. The axes are selected with marks 1 and 2, the named features with mark 4, and the feature
 * manager is asked for the pattern. The feature handed back is named after the record.
 */
#include "modeler/swmodeler/KVXSWLinePatternFeature.h"

#include <algorithm>

#include "modeler/featbuild/KVXBaseSpclFeature.h"
#include "modeler/swmodeler/KVXSWConnection.h"
#include "modeler/swmodeler/KVXSWPatternTargets.h"
#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSWTools.h"

using platform::com::IDispatch;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

// The features patterned.
constexpr int kFeatureMark = 4;
// A pattern goes along at most two directions.
constexpr size_t kMaxDirections = 2;
// What a one-direction pattern sends for the second direction.
constexpr int kSingleCount = 1;
// Sent with kSingleCount as the second direction when the record has only one.
constexpr double kSingleSpacing = 0.01;

}  // namespace

// Returns the special model's result when there is one, 0 when a step fails before the creation
// call, and 1 once the call is made; m_eModelerResult tells whether a feature came back.
int KVXSWLinePatternFeature::DoFeature() {
  KVXBaseFeatureManager* manager = GetFeatureManager();
  if (manager != nullptr && manager->GetSpecialModel() != nullptr)
    return manager->GetSpecialModel()->DoSpecialModel(&m_linePatternData);

  m_eModelerResult = KVX_MODELER_BUILDING;
  // Without a direction there is no axis to pattern along.
  const std::vector<KVXLPatternDir>& directions = m_linePatternData.m_vecDirections;
  if (directions.empty()) return 0;
  // Extra directions are dropped: a record with three directions uses the first two.
  const size_t used = std::min(directions.size(), kMaxDirections);

  ComPtr<sw::IModelDoc2> document = KVXSWConnection::Instance().GetModelDoc();
  document->ClearSelection2(VARIANT_TRUE);
  ComPtr<sw::IModelDocExtension> extension;
  document->GetExtension(extension.put());

  ComPtr<sw::IFeature> axes[kMaxDirections];
  for (size_t i = 0; i < used; ++i) {
    ComPtr<IDispatch> axis;
    // An axis that cannot be made stops the step with 0, with any earlier axes left in the model.
    if (KVXSWTools::Instance().CreateAxis(document.get(), directions[i].m_ptAxis, directions[i].m_vecAxisDir,
                                          axis) != 0)
      return 0;
    axes[i] = axis ? axis.as<sw::IFeature>() : nullptr;
    // Clears the selection so the next axis is made, and the selecting below starts, with nothing
    // selected.
    document->ClearSelection2(VARIANT_TRUE);
  }
  // The first direction with mark 1, the second added with mark 2.
  for (size_t i = 0; i < used; ++i) {
    if (!axes[i]) continue;
    VARIANT_BOOL done = VARIANT_FALSE;
    // The first select replaces the selection and later ones append, so direction i carries mark i
    // + 1.
    axes[i]->Select2(i == 0 ? VARIANT_FALSE : VARIANT_TRUE, static_cast<int32_t>(i + 1), &done);
  }

  SelectPatternTargets(document.get(), m_linePatternData.m_nNameLayout, m_linePatternData.m_vecFeatureNames,
                       m_linePatternData.m_vecNameGroups, kFeatureMark);

  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!features) return 0;
  const KVXLPatternDir& first = directions[0];
  const int count2 = used > 1 ? directions[1].m_nCount : kSingleCount;
  const double spacing2 = used > 1 ? directions[1].m_dSpacing : kSingleSpacing;
  ComPtr<sw::IFeature> made;
  features->FeatureLinearPattern(first.m_nCount, first.m_dSpacing, count2, spacing2, VARIANT_FALSE, VARIANT_FALSE,
                                 nullptr, nullptr, m_linePatternData.m_bOption1466 ? VARIANT_TRUE : VARIANT_FALSE,
                                 made.put());
  // A pattern that does not come back still returns 1, since the call was made; only the result
  // state differs.
  if (made) {
    m_eModelerResult = KVX_MODELER_DONE;
    NameFeature(made.get(), &m_linePatternData, manager);
  } else {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
  }
  return 1;
}
