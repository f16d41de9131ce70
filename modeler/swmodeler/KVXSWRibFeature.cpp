/*
 * Makes a rib. DrawSketch draws the record's face contours as one sketch and keeps the sketch
 * normal. DoFeature then selects the last feature added, taken to be that sketch, and
 * CreateFeature extrudes it up to the next face. The extrusion follows the normal, or runs
 * reversed when the record's direction opposes it. Any other direction makes no extrusion, so no
 * feature results.
 */
#include "modeler/swmodeler/KVXSWRibFeature.h"

#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSWSelection.h"
#include "modeler/swmodeler/KVXSWTolerance.h"
#include "modeler/swmodeler/KVXSWTools.h"

using platform::com::IDispatch;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

// Up to next.
constexpr int32_t kEndConditionUpToNext = 2;

}  // namespace

KVXSWRibFeature::KVXSWRibFeature(KVXBaseFeatureManager* manager) : KVXBaseRibFeature(manager) {}

KVXSWRibFeature::~KVXSWRibFeature() = default;

int KVXSWRibFeature::DoFeature() {
  m_eModelerResult = KVX_MODELER_BUILDING;
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return 0;
  // DrawSketch must run before CreateFeature, because it sets m_vecSketchNormal, which the
  // direction test reads.
  if (DrawSketch() == 0) return 0;
  document->ClearSelection();
  // The rib sketch, just made.
  ComPtr<sw::IFeature> sketch;
  GetLastFeature(document.get(), sketch);
  if (!sketch) return 0;
  VARIANT_BOOL selected = VARIANT_FALSE;
  // The sketch is appended with mark 0; a refusal returns 0 before the extrusion is asked for.
  sketch->Select2(VARIANT_TRUE, 0, &selected);
  if (selected == VARIANT_FALSE) return 0;
  return CreateFeature() != 0 ? 1 : 0;
}

int KVXSWRibFeature::DrawSketch() {
  ComPtr<IDispatch> plane;
  // No points are passed, so the plane is bound to no line.
  if (KVXSWTools::Instance().DrawContourSketch(m_ribData.m_face.m_contours, {}, plane, m_vecSketchNormal) != 0)
    return 0;
  return 1;
}

int KVXSWRibFeature::CreateFeature() {
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return 0;
  ComPtr<sw::IFeatureManager> manager;
  document->GetFeatureManager(manager.put());
  if (!manager) return 0;

  ComPtr<sw::IFeature> feature;
  // Parallel is tested first and antiparallel only when that fails. With direction (0,0,-1) and
  // normal (0,0,1), against is true.
  const bool along = IsParallel(m_ribData.m_vecDir, m_vecSketchNormal, kDirectionTolerance);
  const bool against = !along && IsAntiParallel(m_ribData.m_vecDir, m_vecSketchNormal, kDirectionTolerance);
  if (along || against) {
    // The third argument reverses the extrusion when the direction is against the normal.
    manager->FeatureExtrusion(VARIANT_TRUE, VARIANT_FALSE, against ? VARIANT_TRUE : VARIANT_FALSE,
                              kEndConditionUpToNext, 0, 0.0, 0.0, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE,
                              VARIANT_FALSE, 0.0, 0.0, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE,
                              VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE, 0, 0.0, VARIANT_FALSE, feature.put());
  }
  if (feature) {
    m_eModelerResult = KVX_MODELER_DONE;
    NameFeature(feature.get(), &m_ribData, GetFeatureManager());
    return 1;
  }
  // This also covers a skew direction, for which no extrusion was asked.
  m_eModelerResult = KVX_MODELER_NO_FEATURE;
  return 0;
}
