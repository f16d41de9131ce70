/*
 * Builds a circular pattern record, unless a special model is active, in which case that model
 * builds it. Otherwise the document's geometry-pattern toggle is switched on and an axis is made
 * from the record's point and direction and selected with mark 1. The record's named targets are
 * selected with mark 4, then FeatureCircularPattern is called with the count and the angle from
 * Spacing.
 */
#include "modeler/swmodeler/KVXSWCirPatternFeature.h"

#include <cmath>

#include "modeler/featbuild/KVXBaseSpclFeature.h"
#include "modeler/swmodeler/KVXSWConnection.h"
#include "modeler/swmodeler/KVXSWPatternTargets.h"
#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSWTools.h"
#include "platform/com/bstr.h"

using platform::com::Bstr;
using platform::com::IDispatch;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

constexpr double kFullTurn = 6.283185307179586;
// An angle within 1e-7 of 2π counts as a full turn.
constexpr double kFullTurnTolerance = 1e-7;
// The mark of the pattern axis and of the features patterned.
constexpr int kAxisMark = 1;
constexpr int kFeatureMark = 4;

}  // namespace

double KVXSWCirPatternFeature::Spacing(const KVXCirPatternData& record) {
  const double angle = record.m_dAngle;
  // Without equal spacing, the record's angle is already the step between instances.
  if (!record.m_bEqualSpacing) return angle;
  const bool fullTurn = std::abs(angle - kFullTurn) <= kFullTurnTolerance;
  // A full turn is shared by count instances, another span by count - 1
  // gaps; with no gap to share it (a single instance, or none) the angle
  // passes unchanged instead of dividing by zero.
  const int shares = fullTurn ? record.m_nCount : record.m_nCount - 1;
  if (shares < 1) return angle;
  // For example, 2π with 6 instances gives 2π/6 ≈ 1.047, and π/2 with 4 instances gives π/2 over 3
  // gaps ≈ 0.524.
  return angle / shares;
}

int KVXSWCirPatternFeature::DoFeature() {
  KVXBaseFeatureManager* manager = GetFeatureManager();
  // The special model's return value passes through unchanged, and this record's own modeler
  // result is not touched.
  if (manager != nullptr && manager->GetSpecialModel() != nullptr)
    return manager->GetSpecialModel()->DoSpecialModel(&m_cirPatternData);

  m_eModelerResult = KVX_MODELER_BUILDING;
  ComPtr<sw::IModelDoc2> document = KVXSWConnection::Instance().GetModelDoc();
  document->ClearSelection2(VARIANT_TRUE);

  ComPtr<sw::IModelDocExtension> extension;
  document->GetExtension(extension.put());
  VARIANT_BOOL toggled = VARIANT_FALSE;
  if (extension) extension->SetUserPreferenceToggle(sw::kPrefToggleGeometryPattern, 0, VARIANT_TRUE, &toggled);
  // toggled stays false when there is no extension, so that case also returns -1.
  if (toggled == VARIANT_FALSE) return -1;

  ComPtr<IDispatch> axis;
  if (KVXSWTools::Instance().CreateAxis(document.get(), m_cirPatternData.m_ptAxis, m_cirPatternData.m_vecAxisDir,
                                        axis) != 0)
    return 0;
  // Cleared again so that only the axis and the pattern targets are selected for the pattern call.
  document->ClearSelection2(VARIANT_TRUE);
  if (ComPtr<sw::IFeature> axisFeature = axis ? axis.as<sw::IFeature>() : nullptr) {
    VARIANT_BOOL done = VARIANT_FALSE;
    axisFeature->Select2(VARIANT_FALSE, kAxisMark, &done);
  }

  SelectPatternTargets(document.get(), m_cirPatternData.m_nNameLayout, m_cirPatternData.m_vecFeatureNames,
                       m_cirPatternData.m_vecNameGroups, kFeatureMark);

  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!features) return 0;

  ComPtr<sw::IFeature> made;
  features->FeatureCircularPattern(m_cirPatternData.m_nCount, Spacing(m_cirPatternData), VARIANT_FALSE,
                                   Bstr(L"").get(), VARIANT_FALSE, made.put());
  if (made) {
    m_eModelerResult = KVX_MODELER_DONE;
    NameFeature(made.get(), &m_cirPatternData, manager);
  } else {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
  }
  return 1;
}
