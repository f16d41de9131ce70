/*
 * Mirrors a record's targets in the open part. It clears the selection, makes a plane from the
 * record's plane data and selects it with mark 2, then selects the targets with mark 1 through
 * SelectPatternTargets. In bodies mode, those bodies carry their own mark instead.
 * InsertMirrorFeature works on that selection; its first flag says whether bodies rather than
 * features are mirrored. A returned feature is named after the record.
 */
#include "modeler/swmodeler/KVXSWMirrorFeature.h"

#include "modeler/swmodeler/KVXSWConnection.h"
#include "modeler/swmodeler/KVXSWPatternTargets.h"
#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSWTools.h"

using platform::com::IDispatch;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

// The marks of the mirror plane and of the features mirrored.
constexpr int kPlaneMark = 2;
constexpr int kFeatureMark = 1;

VARIANT_BOOL Flag(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

int KVXSWMirrorFeature::DoFeature() {
  m_eModelerResult = KVX_MODELER_BUILDING;
  ComPtr<sw::IModelDoc2> document = KVXSWConnection::Instance().GetModelDoc();
  document->ClearSelection2(VARIANT_TRUE);
  ComPtr<sw::IModelDocExtension> extension;
  document->GetExtension(extension.put());

  ComPtr<IDispatch> plane;
  // A nonzero result of the plane creation returns 0 before any target is selected, and the result
  // stays at building.
  if (KVXSWTools::Instance().CreatePlaneByNormal(m_mirrorData.m_planeMirror, plane) != 0) return 0;
  // A plane that is not a feature is left unselected, yet the targets are still selected and the
  // mirror is still asked for.
  if (ComPtr<sw::IFeature> planeFeature = plane ? plane.as<sw::IFeature>() : nullptr) {
    VARIANT_BOOL done = VARIANT_FALSE;
    planeFeature->Select2(VARIANT_FALSE, kPlaneMark, &done);
  }

  // Any layout other than the features mode sets the bodies flag, including modes for which
  // SelectPatternTargets selects nothing.
  const bool bodies = m_mirrorData.m_nNameLayout != kTargetFeatures;
  SelectPatternTargets(document.get(), m_mirrorData.m_nNameLayout, m_mirrorData.m_vecFeatureNames,
                       m_mirrorData.m_vecNameGroups, kFeatureMark);

  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!features) return 0;
  ComPtr<sw::IFeature> made;
  features->InsertMirrorFeature(Flag(bodies), Flag(m_mirrorData.m_bOption1466), Flag(m_mirrorData.m_bOption1443),
                                VARIANT_FALSE, made.put());
  if (made) {
    m_eModelerResult = KVX_MODELER_DONE;
    NameFeature(made.get(), &m_mirrorData, GetFeatureManager());
  } else {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
  }
  // This is 1 whether or not a feature came back; callers read m_eModelerResult to tell the two
  // apart.
  return 1;
}
