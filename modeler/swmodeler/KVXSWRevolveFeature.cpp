/*
 * Builds a revolve record in the open part, or hands it to the special model when the manager has
 * one. Build runs inside a try, so a ComError from reading SolidWorks answers marks no feature and
 * gives -1. Build makes a reference axis, reads its two end points, sketches the profile in a
 * plane holding them, and selects the sketch and then the axis. CreateFeature snaps near-full
 * angles, preselects the record's bodies and asks for a revolved boss or cut. The sketch-step
 * overrides in the header return 1 and do nothing, because Build does that work.
 */
#include "modeler/swmodeler/KVXSWRevolveFeature.h"

#include <cmath>
#include <numbers>

#include "modeler/featbuild/KVXBaseFeatureManager.h"
#include "modeler/featbuild/KVXBaseSpclFeature.h"
#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSWSelection.h"
#include "modeler/swmodeler/KVXSWTools.h"
#include "modeler/swmodeler/KVXSWVariants.h"
#include "platform/com/hresult.h"

using platform::com::IDispatch;
using platform::com::Variant;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

// A full turn is 2π radians.
constexpr double kFullTurn = 2 * std::numbers::pi;
constexpr double kAngleTolerance = 1e-7;
constexpr int kMarkProfile = 2;
constexpr int kMarkAxis = 4;
constexpr int kMarkTargetBodies = 1;

VARIANT_BOOL Flag(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// An angle a hair short of (or past) a full turn is a full turn.
void SnapFullTurn(double& angle) {
  // For example, 6.2831853 differs from 2π by about 7e-9, so it becomes exactly 2π; 6.28 differs
  // by about 0.003 and stays.
  if (std::abs(angle - kFullTurn) < kAngleTolerance) angle = kFullTurn;
}

// The two end points of a reference axis feature; false when it has none.
bool AxisEnds(IDispatch* axis, KVXPoint ends[2]) {
  if (axis == nullptr) return false;
  ComPtr<sw::IFeature> feature = ComPtr<IDispatch>(axis).as<sw::IFeature>();
  if (!feature) return false;
  ComPtr<IDispatch> specific;
  feature->GetSpecificFeature2(specific.put());
  ComPtr<sw::IRefAxis> refAxis = specific ? specific.as<sw::IRefAxis>() : nullptr;
  if (!refAxis) return false;
  Variant params;
  refAxis->GetRefAxisParams(params.put());
  // The axis parameters must hold at least six doubles: the first three are one end and the next
  // three the other.
  double values[6];
  try {
    if (VariantDoubleCount(params) < 6) return false;
    VariantToDoubles(values, 6, params);
  } catch (const platform::com::ComError&) {
    return false;  // no end points
  }
  ends[0] = KVXPoint(values[0], values[1], values[2]);
  ends[1] = KVXPoint(values[3], values[4], values[5]);
  return true;
}

bool SelectFeature(IDispatch* object, int mark) {
  ComPtr<sw::IFeature> feature = object ? ComPtr<IDispatch>(object).as<sw::IFeature>() : nullptr;
  if (!feature) return false;
  VARIANT_BOOL done = VARIANT_FALSE;
  feature->Select2(VARIANT_TRUE, mark, &done);
  // The result is true only when SolidWorks reports the feature selected; a non-feature object
  // gives false.
  return done != VARIANT_FALSE;
}

}  // namespace

KVXSWRevolveFeature::KVXSWRevolveFeature(KVXBaseFeatureManager* manager) : KVXBaseRevolveFeature(manager) {}

KVXSWRevolveFeature::~KVXSWRevolveFeature() = default;

int KVXSWRevolveFeature::DoFeature() {
  if (m_pManager != nullptr && m_pManager->GetSpecialModel() != nullptr)
    return m_pManager->GetSpecialModel()->DoSpecialModel(&m_revolveData);
  m_eModelerResult = KVX_MODELER_BUILDING;
  // An answer of SolidWorks that cannot be read fails this feature only.
  try {
    // Build returns 0 or 1; only a thrown ComError reaches the -1 path.
    return Build();
  } catch (const platform::com::ComError&) {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
    return -1;
  }
}

int KVXSWRevolveFeature::Build() {
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return 0;
  document->ClearSelection2(VARIANT_TRUE);

  KVXSWTools& tools = KVXSWTools::Instance();
  ComPtr<IDispatch> axis;
  // The axis from the contours is tried first. Only when that fails is a plain axis made from the
  // record's point and direction; when both fail, Build returns 0.
  if (tools.CreateAxisFromContours(document.get(), m_revolveData.m_vecContours, m_revolveData.m_vecAxisDir,
                                   m_revolveData.m_ptAxis, axis) != 0 &&
      tools.CreateAxis(document.get(), m_revolveData.m_ptAxis, m_revolveData.m_vecAxisDir, axis) != 0)
    return 0;
  KVXPoint ends[2];
  // The two ends are the line that the profile's sketch plane must hold.
  if (!axis || !AxisEnds(axis.get(), ends)) return 0;

  ComPtr<IDispatch> plane;
  // The sketch normal is stored in m_vecProfileNormal, which GetProfileNormal returns later.
  if (tools.DrawContourSketch(m_revolveData.m_vecContours, {ends[0], ends[1]}, plane, m_vecProfileNormal) != 0)
    return 0;
  ComPtr<sw::IFeature> sketch;
  // The last feature added is taken to be the profile sketch just drawn.
  GetLastFeature(document.get(), sketch);
  // Clearing here leaves only the sketch with mark 2 and the axis with mark 4, plus any bodies
  // CreateFeature adds.
  document->ClearSelection2(VARIANT_TRUE);
  // The sketch is selected before the axis, and both are appended; a refusal of either returns 0.
  if (!SelectFeature(sketch.get(), kMarkProfile) || !SelectFeature(axis.get(), kMarkAxis)) return 0;
  return CreateFeature() != 0 ? 1 : 0;
}

int KVXSWRevolveFeature::CreateFeature() {
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  ComPtr<sw::IFeatureManager> features;
  if (document) document->GetFeatureManager(features.put());
  if (!features) return 0;
  // Snapping writes back into the record, so the snapped angles stay in it after this call.
  SnapFullTurn(m_revolveData.m_dAngle1);
  SnapFullTurn(m_revolveData.m_dAngle2);
  // Auto-select is on only when the record's bodies were not found (107).
  const bool autoSelect = SelectRecordBodies(&m_revolveData, m_pManager, kMarkTargetBodies) != 0;
  const double angle1 = m_revolveData.m_dAngle1, angle2 = m_revolveData.m_dAngle2;
  const int type = m_revolveData.m_nRevolveType;
  ComPtr<sw::IFeature> made;
  // A data type that is neither boss nor cut makes no call, and the empty result marks no feature.
  if (m_revolveData.m_nDataType == KVX_REVOLVE_BOSS)
    features->FeatureRevolve(angle1, VARIANT_FALSE, angle2, type, 0, Flag(m_revolveData.m_bOption1443), VARIANT_TRUE,
                             Flag(autoSelect), made.put());
  else if (m_revolveData.m_nDataType == KVX_REVOLVE_CUT)
    features->FeatureRevolveCut(angle1, VARIANT_FALSE, angle2, type, 0, VARIANT_TRUE, Flag(autoSelect), made.put());
  if (!made) {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
    return 0;
  }
  m_eModelerResult = KVX_MODELER_DONE;
  NameFeature(made.get(), &m_revolveData, m_pManager);
  return 1;
}
