/*
 * Moves or copies the bodies of feature-name groups. DoFeature turns the record's operation and
 * parameter kind into one of three motions: a translation vector, a rotation centre with three
 * angles, or a selected rotation axis with one angle. It then selects the grouped bodies with mark
 * 1 and calls InsertMoveCopyBody. Values a motion does not set stay zero, so the call carries only
 * the chosen motion.
 */
#include "modeler/swmodeler/KVXSWMoveCopyFeature.h"

#include "modeler/swmodeler/KVXSWConnection.h"
#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSWSelection.h"
#include "modeler/swmodeler/KVXSWTools.h"

using platform::com::IDispatch;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

// The marks of the bodies moved and of the rotation axis.
constexpr int kBodyMark = 1;
constexpr int kAxisMark = 2;
// The rotation axis is made from its direction scaled down to this.
constexpr double kAxisScale = 0.001;

}  // namespace

int KVXSWMoveCopyFeature::DoFeature() {
  m_eModelerResult = KVX_MODELER_BUILDING;
  const int operation = m_moveCopyData.m_nMoveType;
  const int kind = m_moveCopyData.m_nParamType;
  // Every refusal in this method returns -1 and leaves the result at building.
  if (operation == KVXMoveCopyData::kNone) return -1;

  ComPtr<sw::IModelDoc2> document = KVXSWConnection::Instance().GetModelDoc();
  document->ClearSelection2(VARIANT_TRUE);
  KVXVector translation(0, 0, 0);
  KVXPoint centre(0, 0, 0);
  double angles[3] = {0, 0, 0};

  if (operation == KVXMoveCopyData::kRotate) {
    const KVXRotateParam* rotate = m_moveCopyData.m_pRotate;
    if (rotate == nullptr) return -1;
    // For kind 1 the rotation is about the record's centre, and the angles go in reverse order:
    // m_dAngle3 first, m_dAngle1 last.
    if (kind == 1) {
      centre = rotate->m_ptCenter;
      angles[0] = rotate->m_dAngle3;
      angles[1] = rotate->m_dAngle2;
      angles[2] = rotate->m_dAngle1;
    } else if (kind == 2) {
      ComPtr<IDispatch> axis;
      // For kind 2 the axis direction is scaled by 0.001, so (0,0,1000) becomes (0,0,1). The axis
      // is selected with mark 2 and only the third angle is set.
      if (KVXSWTools::Instance().CreateAxis(document.get(), rotate->m_ptAxis, rotate->m_vecAxisDir * kAxisScale,
                                            axis) != 0)
        return -1;
      if (ComPtr<sw::IFeature> axisFeature = axis ? axis.as<sw::IFeature>() : nullptr) {
        VARIANT_BOOL done = VARIANT_FALSE;
        axisFeature->Select2(VARIANT_FALSE, kAxisMark, &done);
      }
      angles[2] = rotate->m_dAngle1;
    } else if (kind != 0) {
      return -1;
    }
  } else if (operation == KVXMoveCopyData::kTranslate) {
    const KVXTranslateParam* translate = m_moveCopyData.m_pTranslate;
    if (translate == nullptr) return -1;
    // Kinds 0 and 1 use the direction as given, so its length is the distance moved.
    if (kind == 0 || kind == 1) {
      translation = translate->m_vecDir;
    } else if (kind == 2) {
      KVXVector unit = translate->m_vecDir;
      // Kind 2 works on a copy of the direction, scaled to unit length and then to the distance.
      // For example, (3,0,4) with distance 10 becomes (6,0,8).
      translation = unit.Normalize() * translate->m_dDistance;
    } else {
      return -1;
    }
  } else {
    return -1;
  }

  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  KVXBodyList bodies;
  // The bodies are looked up only after the motion is known. Finding none returns -1 even when an
  // axis was already created and selected.
  if (!GetGroupedBodies(document.get(), m_moveCopyData.m_vecNameGroups, bodies)) return -1;
  SelectBodies(document.get(), bodies, kBodyMark);
  // The feature manager is checked after the bodies are selected, so that selection stays in place
  // when there is no manager.
  if (!features) return -1;

  ComPtr<sw::IFeature> made;
  features->InsertMoveCopyBody(translation.m_x, translation.m_y, translation.m_z, 0.0, centre.m_x, centre.m_y,
                               centre.m_z, angles[0], angles[1], angles[2],
                               m_moveCopyData.m_bOption1531 ? VARIANT_TRUE : VARIANT_FALSE,
                               m_moveCopyData.m_nOption1532, made.put());
  if (made) {
    m_eModelerResult = KVX_MODELER_DONE;
    NameFeature(made.get(), &m_moveCopyData, GetFeatureManager());
  } else {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
  }
  // This is 1 whether or not a feature came back; m_eModelerResult tells the two apart.
  return 1;
}
