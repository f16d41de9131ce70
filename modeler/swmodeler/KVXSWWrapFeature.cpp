#include "modeler/swmodeler/KVXSWWrapFeature.h"

#include <vector>

#include "modeler/swmodeler/KVXContourKeyPoints.h"
#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSWSelection.h"
#include "modeler/swmodeler/KVXSWTolerance.h"
#include "modeler/swmodeler/KVXSWTools.h"
#include "modeler/swmodeler/KVXSWVariants.h"
#include "platform/com/variant.h"

using platform::com::IDispatch;
using platform::com::Variant;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

// The ray's radius.
constexpr double kRayRadius = 0.001;
// Faces (the entity type of a selection by ray).
constexpr int32_t kFaceEntity = 2;
// The wrap type asked for, whatever the record's.
constexpr int32_t kWrapType = 1;

// Selects the first face that the ray from the point along the direction
// meets; whether one was selected.
bool SelectFaceByRay(sw::IModelDoc2* document, const KVXPoint& from, const KVXVector& direction) {
  const double ray[7] = {from.m_x, from.m_y, from.m_z, direction.m_x, direction.m_y, direction.m_z, kRayRadius};
  Variant array;
  DoublesToVariant(ray, 7, array);
  VARIANT_BOOL selected = VARIANT_FALSE;
  document->SelectByRay(array, kFaceEntity, &selected);
  return selected != VARIANT_FALSE;
}

}  // namespace

KVXSWWrapFeature::KVXSWWrapFeature(KVXBaseFeatureManager* manager) : KVXBaseWrapFeature(manager) {}

KVXSWWrapFeature::~KVXSWWrapFeature() = default;

int KVXSWWrapFeature::OpenSketch() { return 1; }
int KVXSWWrapFeature::CloseSketch() { return 1; }
int KVXSWWrapFeature::DrawContour(const KVXContour*) { return 1; }
int KVXSWWrapFeature::SelectSketch() { return 1; }
int KVXSWWrapFeature::PrepareFeature() { return 1; }

int KVXSWWrapFeature::CreateFeature() {
  m_eModelerResult = KVX_MODELER_BUILDING;
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return -1;

  ComPtr<IDispatch> plane;
  KVXVector normal;
  if (KVXSWTools::Instance().DrawContourSketch(m_wrapData.m_vecContours, {}, plane, normal) != 0) return -1;

  // The wrap sketch, selected alone with mark 4.
  ComPtr<sw::IFeature> sketch;
  GetLastFeature(document.get(), sketch);
  if (!sketch) return -1;
  VARIANT_BOOL done = VARIANT_FALSE;
  sketch->Select2(VARIANT_FALSE, 4, &done);

  std::vector<KVXPoint> points;
  CollectContoursKeyPoints(m_wrapData.m_vecContours, points, false);
  if (points.empty()) return -1;

  // The face ahead along the record's direction, else the one behind.
  if (!SelectFaceByRay(document.get(), points.front(), m_wrapData.m_vecDir) &&
      !SelectFaceByRay(document.get(), points.front(), -m_wrapData.m_vecDir))
    return -1;

  // The face (the second selected object) becomes the wrap's target.
  ComPtr<sw::ISelectionMgr> selection;
  document->GetSelectionManager(selection.put());
  if (selection) selection->SetSelectedObjectMark(2, 1, 0, &done);

  const bool reverse = IsAntiParallel(normal, m_wrapData.m_vecDir, kDirectionTolerance);
  ComPtr<sw::IFeatureManager> manager;
  document->GetFeatureManager(manager.put());
  ComPtr<sw::IFeature> feature;
  if (manager)
    manager->InsertWrapFeature(kWrapType, m_wrapData.m_dLength, reverse ? VARIANT_TRUE : VARIANT_FALSE,
                               feature.put());
  if (feature) {
    m_eModelerResult = KVX_MODELER_DONE;
    NameFeature(feature.get(), &m_wrapData, GetFeatureManager());
  } else {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
  }
  return 1;
}
