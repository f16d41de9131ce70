/*
 * Builds an extrude record as a boss or a cut in the current SolidWorks part. DoFeature passes the
 * record to the special model when the manager holds one. Otherwise it checks the directions,
 * draws the contour sketch into m_pSketchPlane and m_vecSketchNormal, and then calls
 * CreateFeature. CreateFeature makes the hidden points and looks up the faces that the end
 * conditions need. It selects them with fixed marks and calls FeatureExtrusion, FeatureCut or
 * FeatureCutWithStart, chosen by data type and connection version. The sketch normal from the
 * drawing step sets the reverse flag, so CreateFeature relies on DoFeature having drawn the sketch
 * first.
 */
#include "modeler/swmodeler/KVXSWExtrueFeature.h"

#include "modeler/featbuild/KVXBaseFeatureManager.h"
#include "modeler/featbuild/KVXBaseSpclFeature.h"
#include "modeler/swmodeler/KVXSWConnection.h"
#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSWSelection.h"
#include "modeler/swmodeler/KVXSWTolerance.h"
#include "modeler/swmodeler/KVXSWTools.h"
#include "platform/com/hresult.h"

using platform::com::IDispatch;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

// The first SolidWorks version whose cut takes a start condition.
constexpr int kCutWithStartVersion = 18;
// Selection marks the extrusion reads.
constexpr int kMarkDirection1 = 1;
constexpr int kMarkDirection2 = 2;
constexpr int kMarkTargetBodies = 8;
// Selected only when the record starts from a point (m_nFromEntity 1), which also switches the
// start condition to a vertex.
constexpr int kMarkStartPoint = 64;

VARIANT_BOOL Flag(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// The SolidWorks end condition of a direction's kind.
int EndCondition(int kind) {
  // Any kind outside these five falls back to blind, so an unknown kind still gets a valid end
  // condition; it then has depth 0.0 unless it is blind or mid-plane.
  switch (kind) {
    case ExtrudeDirData::kBlind: return sw::kEndBlind;
    case ExtrudeDirData::kThroughAll: return sw::kEndThroughAll;
    case ExtrudeDirData::kUpToPoint: return sw::kEndUpToVertex;
    case ExtrudeDirData::kMidPlane: return sw::kEndMidPlane;
    case ExtrudeDirData::kUpToSurface: return sw::kEndUpToSurface;
    default: return sw::kEndBlind;
  }
}

// Only blind and mid-plane directions carry a depth; every other kind gets 0.0 from Depth.
bool HasDepth(int kind) { return kind == ExtrudeDirData::kBlind || kind == ExtrudeDirData::kMidPlane; }

double Depth(const ExtrudeDirData& direction) {
  if (!HasDepth(direction.m_nEndType) || direction.m_pEndValue == nullptr) return 0.0;
  // m_pEndValue is read as a double only for the depth kinds; for up-to-point it holds a KVXPoint
  // and for up-to-surface a KVXFace (see PrepareDirection).
  return *static_cast<const double*>(direction.m_pEndValue);
}

// A point of a hidden 3D sketch at the model point; null when none was made.
ComPtr<IDispatch> MakeAuxiliaryPoint(sw::IModelDoc2* document, const KVXPoint& at) {
  ComPtr<IDispatch> point;
  // The two Insert3DSketch calls open and then close a 3D sketch, so the point sits in a sketch
  // feature of its own, which HideLastFeature then hides.
  document->Insert3DSketch(VARIANT_TRUE);
  document->CreatePoint(at.m_x, at.m_y, at.m_z, point.put());
  document->Insert3DSketch(VARIANT_TRUE);
  HideLastFeature(0);
  return point;
}

// Appends to the selection with the given mark, so several entities with different marks can be
// selected before the single feature call; null or non-entity objects are skipped.
void SelectEntity(IDispatch* object, int mark) {
  if (object == nullptr) return;
  ComPtr<sw::IEntity> entity = ComPtr<IDispatch>(object).as<sw::IEntity>();
  VARIANT_BOOL done = VARIANT_FALSE;
  if (entity) entity->Select2(VARIANT_TRUE, mark, &done);
}

// What one direction of the record gives the extrusion: its vertex point or
// its face, as the end condition asks.
struct DirectionTarget {
  ComPtr<IDispatch> point;
  ComPtr<sw::IFace2> face;
};

// m_pEndValue must be non-null for the point and surface kinds; DirectionsUsable checks this
// before any call here. Other kinds give an empty target, so nothing is selected for them.
DirectionTarget PrepareDirection(sw::IModelDoc2* document, const ExtrudeDirData& direction) {
  DirectionTarget target;
  if (direction.m_nEndType == ExtrudeDirData::kUpToPoint) {
    target.point = MakeAuxiliaryPoint(document, *static_cast<const KVXPoint*>(direction.m_pEndValue));
  } else if (direction.m_nEndType == ExtrudeDirData::kUpToSurface) {
    ComPtr<sw::IFace2> face;
    // The face is kept only when the lookup answers 0; any other answer leaves the direction
    // without a face, and the extrusion runs without a selected target.
    if (FindFaceThroughContourPoints(document, *static_cast<const KVXFace*>(direction.m_pEndValue), face) == 0)
      target.face = face;
  }
  return target;
}

}  // namespace

KVXSWExtrueFeature::KVXSWExtrueFeature(KVXBaseFeatureManager* manager) : KVXBaseExturdeFeature(manager) {}

KVXSWExtrueFeature::~KVXSWExtrueFeature() = default;

// Writes nothing and always reports success.
bool KVXSWExtrueFeature::DebugSave(const char*) { return true; }

bool KVXSWExtrueFeature::DirectionsUsable() const {
  const std::vector<ExtrudeDirData>& directions = m_extrudeData.m_vecDirData;
  // Only the first direction is checked, or the first two when both are used; extra entries are
  // ignored. Example: both set and one entry gives false.
  const size_t used = m_extrudeData.m_bBothDirections ? 2 : 1;
  if (directions.size() < used) return false;
  for (size_t i = 0; i < used; ++i) {
    const ExtrudeDirData& direction = directions[i];
    switch (direction.m_nEndType) {
      case ExtrudeDirData::kBlind:
      case ExtrudeDirData::kMidPlane:
      case ExtrudeDirData::kUpToPoint:
        if (direction.m_pEndValue == nullptr) return false;
        break;
      case ExtrudeDirData::kUpToSurface:
        // Only a face can be found in the part; a plane is not handled.
        if (direction.m_nEndSubType != 0 || direction.m_pEndValue == nullptr) return false;
        break;
      // Through-all and unknown kinds need no value.
      default:
        break;
    }
  }
  return true;
}

int KVXSWExtrueFeature::DoFeature() {
  if (m_pManager != nullptr && m_pManager->GetSpecialModel() != nullptr)
    return m_pManager->GetSpecialModel()->DoSpecialModel(&m_extrudeData);
  // A direction that lacks its point or face is refused before anything is
  // made in the part.
  if (!DirectionsUsable()) {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
    return -1;
  }
  // An answer of SolidWorks that cannot be read fails this feature only.
  try {
    // A non-zero answer means no sketch; -1 is returned with the modeller result left as it was.
    if (KVXSWTools::Instance().DrawContourSketch(m_extrudeData.m_vecContours, {}, m_pSketchPlane,
                                                 m_vecSketchNormal) != 0)
      return -1;
    // The return value is ignored: CreateFeature always gives 1 and records its outcome in
    // m_eModelerResult.
    CreateFeature();
  } catch (const platform::com::ComError&) {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
    return -1;
  }
  return 1;
}

int KVXSWExtrueFeature::CreateFeature() {
  m_eModelerResult = KVX_MODELER_BUILDING;
  const bool both = m_extrudeData.m_bBothDirections;
  const int dataType = m_extrudeData.m_nDataType;
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  ComPtr<sw::IModelDocExtension> extension;
  ComPtr<sw::ISketchManager> sketchManager;
  if (document) {
    document->GetExtension(extension.put());
    document->GetSketchManager(sketchManager.put());
  }
  // CreateFeature is public and repeats the check, so directions[0] and, with both, directions[1]
  // below are in range. Here a failure still returns 1, with NO_FEATURE.
  if (!document || !extension || !sketchManager || !DirectionsUsable()) {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
    return 1;
  }
  const std::vector<ExtrudeDirData>& directions = m_extrudeData.m_vecDirData;

  // The auxiliary points and the face lookups are made while the guard is active; Disable ends it
  // before the target bodies are selected and the feature call.
  DirectAddGuard guard(true, document.get());
  ComPtr<IDispatch> startPoint;
  if (m_extrudeData.m_nFromEntity == 1) startPoint = MakeAuxiliaryPoint(document.get(), m_extrudeData.m_ptFrom);
  const DirectionTarget first = PrepareDirection(document.get(), directions[0]);
  const DirectionTarget second = both ? PrepareDirection(document.get(), directions[1]) : DirectionTarget{};

  // Clearing after the preparation drops whatever selection the point-making and lookups left, so
  // only the marked entities below are selected.
  document->ClearSelection2(VARIANT_TRUE);
  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());

  const int start = m_extrudeData.m_nFromEntity == 1 ? sw::kStartVertex : sw::kStartSketchPlane;
  const int end1 = EndCondition(directions[0].m_nEndType);
  const int end2 = both ? EndCondition(directions[1].m_nEndType) : sw::kEndBlind;
  // A direction gets either a point or a face, never both, because PrepareDirection fills one by
  // kind; they share that direction's mark.
  if (startPoint) SelectEntity(startPoint.get(), kMarkStartPoint);
  if (first.point) SelectEntity(first.point.get(), kMarkDirection1);
  if (second.point) SelectEntity(second.point.get(), kMarkDirection2);
  if (first.face) SelectEntity(first.face.get(), kMarkDirection1);
  if (second.face) SelectEntity(second.face.get(), kMarkDirection2);
  guard.Disable();

  // Target bodies are selected with mark 8; SelectRecordBodies' answer becomes a flag passed to
  // the call.
  const bool autoSelect = SelectRecordBodies(&m_extrudeData, m_pManager, kMarkTargetBodies) != 0;
  const double depth1 = Depth(directions[0]);
  const double depth2 = both ? Depth(directions[1]) : 0.0;
  // With one direction, end2 is blind and depth2 is 0.0.
  const VARIANT_BOOL single = Flag(!both);
  const VARIANT_BOOL flip = Flag(m_extrudeData.m_bOption1442);
  const VARIANT_BOOL f = VARIANT_FALSE;

  ComPtr<sw::IFeature> made;
  // Data types none, boss and variant all make a boss. A type that is none of these and not a cut
  // makes nothing, leaves made null and ends as NO_FEATURE.
  if (features && (dataType == KVX_DATA_NONE || dataType == KVX_EXTRUDE_BOSS || dataType == KVX_EXTRUDE_VARIANT)) {
    // Boss and cut take opposite tests. Example: sketch normal (0,0,1) and direction (0,0,-1)
    // reverse a boss but not a cut.
    const bool reverse = IsAntiParallel(m_vecSketchNormal, directions[0].m_vecDir, kDirectionTolerance);
    features->FeatureExtrusion(single, flip, Flag(reverse), end1, end2, depth1, depth2, f, f, f, f, 0.0, 0.0, f, f, f,
                               f, Flag(m_extrudeData.m_bOption1443), VARIANT_TRUE, Flag(autoSelect), start, 0.0, f,
                               made.put());
  } else if (features && dataType == KVX_EXTRUDE_CUT) {
    const bool reverse = IsParallel(m_vecSketchNormal, directions[0].m_vecDir, kDirectionTolerance);
    // Below version 18 the cut takes no start condition, so a start point selected above is not
    // passed to it.
    if (KVXSWConnection::Instance().GetVersion() < kCutWithStartVersion)
      features->FeatureCut(single, flip, Flag(reverse), end1, end2, depth1, depth2, f, f, f, f, 0.0, 0.0, f, f, f, f,
                           f, VARIANT_TRUE, Flag(autoSelect), made.put());
    else
      features->FeatureCutWithStart(single, flip, Flag(reverse), end1, end2, depth1, depth2, f, f, f, f, 0.0, 0.0, f,
                                    f, f, f, f, VARIANT_TRUE, Flag(autoSelect), f, f, f, start, 0.0, f, made.put());
  }
  if (made) {
    m_eModelerResult = KVX_MODELER_DONE;
    NameFeature(made.get(), &m_extrudeData, m_pManager);
  } else {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
  }
  VARIANT_BOOL rebuilt = VARIANT_FALSE;
  // The part is rebuilt whether or not a feature came back; the rebuild's answer is not read.
  document->EditRebuild(&rebuilt);
  return 1;
}
