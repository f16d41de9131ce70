/*
 * Builds a spring in a SolidWorks part from its record's profile, cut and path geometry, one owned
 * record at a time. DoFeature builds nothing; DoSpecialModel routes each record named in the
 * spring's feature list, sending a sweep boss to a one-sweep or five-sweep coil and an extrude cut
 * to the end cut. Both coils draw the profile sketch and then turn every helix and path curve into
 * a separate piece feature. The one-sweep coil joins the pieces into a composite curve and sweeps
 * once. The five-sweep coil sweeps the section along one piece, then sweeps circles converted from
 * the bodies' circular edges along the other four. Selections use mark 1 for profiles, 4 for paths
 * and 8 for the record's bodies, and each step finds what SolidWorks made as the feature added
 * last.
 */
#include "modeler/swmodeler/KVXSWSpringFeature.h"

#include <algorithm>
#include <string>

#include "modeler/featstore/KVXExtrudeData.h"
#include "modeler/swmodeler/KVXSWConnection.h"
#include "modeler/swmodeler/KVXSWFeatureManager.h"
#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSWSelection.h"
#include "modeler/swmodeler/KVXSWTolerance.h"
#include "modeler/swmodeler/KVXSWTools.h"
#include "modeler/swmodeler/KVXSWVariants.h"
#include "modeler/swmodeler/PlacementMatrix.h"
#include "platform/base/text.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

using platform::com::Bstr;
using platform::com::IDispatch;
using platform::com::Variant;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

// Turns a C++ flag into the VARIANT_TRUE or VARIANT_FALSE that the SolidWorks calls take.
constexpr VARIANT_BOOL B(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// The pieces the five-sweep coil sweeps along, by index, with the name of
// each sweep; the first is swept from the section sketch.
struct SweepStep {
  // Index into the list MakePathPieces fills: helices first, then the path contours' curves in key
  // order.
  size_t piece;
  const char* name;
};
// Sweep1 runs along piece 1 from the section sketch; the follow-ons run in array order, so piece 0
// is swept third, after piece 2.
constexpr SweepStep kFirstSweep{1, "Sweep1"};
constexpr SweepStep kFollowOnSweeps[] = {{2, "Sweep2"}, {0, "Sweep3"}, {3, "Sweep4"}, {4, "Sweep5"}};
// Indices 0 to 4 above need at least this many pieces, both expected from the record and actually
// made.
constexpr size_t kFiveSweepPieces = 5;

// A selection call that did not report success.
bool Select(sw::IFeature* feature, bool append, int32_t mark) {
  // A null feature counts as a failed selection, so a missing sketch or path makes the callers
  // stop with -1.
  if (feature == nullptr) return false;
  VARIANT_BOOL done = VARIANT_FALSE;
  // Success needs both a succeeded HRESULT and a true result flag; either one alone counts as
  // failure.
  const platform::com::HRESULT hr = feature->Select2(B(append), mark, &done);
  return platform::com::succeeded(hr) && done != VARIANT_FALSE;
}

// Each drawing step relies on this to pick up the feature SolidWorks has just added.
ComPtr<sw::IFeature> LastFeature(sw::IModelDoc2* document) {
  ComPtr<sw::IFeature> feature;
  GetLastFeature(document, feature);
  return feature;
}

// The number of path pieces the record's geometry gives: one per coil
// helix and one per line, arc or B-spline curve of the path contours.
size_t ExpectedPieceCount(const KVXSpringData& spring) {
  // Helices are counted first, then every key that is not an ellipse adds one; two helices plus a
  // contour of line, arc and ellipse give 4, too few for the five-sweep coil.
  size_t count = spring.m_pathHelices.size();
  for (const KVXContour& contour : spring.m_pathContours)
    for (const KVXContourKey& key : contour.m_keys)
      if (key.m_nKind != KVXContour::kEllipse) ++count;
  return count;
}

// The solid bodies of the part's body folder; false when there is no
// folder, no folder interface or no body.
bool SolidBodies(sw::IModelDoc2* document, KVXBodyList& bodies) {
  ComPtr<sw::IFeature> folderFeature;
  // The call's result is not used; only whether it set the folder feature matters.
  FindSolidBodyFolder(document, folderFeature);
  if (!folderFeature) return false;
  ComPtr<IDispatch> specific;
  folderFeature->GetSpecificFeature2(specific.put());
  ComPtr<sw::IBodyFolder> folder = specific ? specific.as<sw::IBodyFolder>() : nullptr;
  if (!folder) return false;
  Variant array;
  folder->GetBodies(array.put());
  // An empty variant leaves the list empty, which makes the result false.
  if (!array.isEmpty()) DispatchArrayToInterfaces(array, bodies);
  return !bodies.empty();
}

// The centre of a circular edge, or false for another kind of edge.
bool CircleCentre(sw::IEdge* edge, KVXPoint& centre) {
  ComPtr<sw::ICurve> curve;
  edge->GetCurve(curve.put());
  if (!curve) return false;
  int32_t kind = 0;
  curve->Identity(&kind);
  // Identity reports the curve's kind; only circles go on to their parameters.
  if (kind != sw::kCurveCircle) return false;
  Variant params;
  curve->GetCircleParams(params.put());
  // Fewer than seven values counts as no circle; the first three are the centre's x, y and z.
  if (VariantDoubleCount(params) < 7) return false;
  double values[7];
  VariantToDoubles(values, 7, params);
  centre = KVXPoint(values[0], values[1], values[2]);
  return true;
}

bool Used(const std::vector<KVXPoint>& centres, const KVXPoint& centre) {
  // Centres within 1e-7 of each other count as one, so any edge on an already used circle is
  // skipped.
  return std::any_of(centres.begin(), centres.end(),
                     [&](const KVXPoint& used) { return SamePoint(used, centre, 1e-7); });
}

}  // namespace

KVXSWSpringFeature::KVXSWSpringFeature(KVXBaseFeatureManager* manager) : KVXBaseSpringFeature(manager) {}

KVXSWSpringFeature::~KVXSWSpringFeature() = default;

// The spring is built only as DoSpecialModel receives its records; this always answers 1.
int KVXSWSpringFeature::DoFeature() { return 1; }

int KVXSWSpringFeature::DoSpecialModel(KVXBaseData* data) {
  if (data == nullptr) return 0;
  // Cleared before the name check, so even a record this spring does not own ends the first call.
  m_bFirstCall = false;
  const std::vector<std::string>& names = m_springData.m_featureNames;
  // A record whose name is not among the spring's feature names is not this spring's: -1, nothing
  // built.
  if (std::find(names.begin(), names.end(), data->m_strName) == names.end()) return -1;
  switch (data->GetDataType()) {
    case KVX_EXTRUDE_CUT:
      return DoEndCut(data);
    case KVX_SWEEP_BOSS:
      // Only extension spring type B uses five sweeps; every other spring type's sweep boss gets
      // one sweep along the joined path.
      return m_springData.GetDataType() == KVX_EXTENSION_SPRING_B ? DoFiveSweepCoil(data) : DoOneSweepCoil(data);
    default:
      return 0;
  }
}

ComPtr<sw::IFeature> KVXSWSpringFeature::DrawSection(sw::IModelDoc2* document) {
  ComPtr<IDispatch> plane;
  KVXVector normal;
  // The profile contours are drawn with no plane given; a non-zero result means no section, so
  // null.
  if (KVXSWTools::Instance().DrawContourSketch(m_springData.m_profileContours, {}, plane, normal) != 0) return nullptr;
  return LastFeature(document);
}

void KVXSWSpringFeature::MakePathPieces(sw::IModelDoc2* document, std::vector<ComPtr<sw::IFeature>>& pieces) {
  KVXSWTools& tools = KVXSWTools::Instance();
  for (const KVXHelix& helix : m_springData.m_pathHelices) {
    // A helix that CreateHelix rejects adds no piece, so every later piece moves down one index.
    if (tools.CreateHelix(document, helix, false) < 0) continue;
    if (ComPtr<sw::IFeature> piece = LastFeature(document)) pieces.push_back(piece);
  }
  ComPtr<sw::ISketchManager> sketches;
  document->GetSketchManager(sketches.put());
  for (const KVXContour& contour : m_springData.m_pathContours) {
    for (const KVXContourKey& key : contour.m_keys) {
      const size_t index = static_cast<size_t>(key.m_nIndex);
      if (key.m_nKind == KVXContour::kBCurve) {
        if (index >= contour.m_bcurves.size()) continue;
        // The curve goes into a 3D sketch of its own, in model coordinates.
        document->ClearSelection2(VARIANT_TRUE);
        // The first call opens a 3D sketch and the second, with the same argument, closes it,
        // leaving the curve's sketch as the last feature.
        document->Insert3DSketch(VARIANT_TRUE);
        const int drawn = tools.DrawBCurve(sketches.get(), contour.m_bcurves[index], nullptr, nullptr);
        document->Insert3DSketch(VARIANT_TRUE);
        // A curve that did not draw adds no piece.
        if (drawn != 0) continue;
      } else if (key.m_nKind == KVXContour::kArc || key.m_nKind == KVXContour::kLine) {
        // Each arc or line becomes a one-entity contour in a sketch of its own, so every curve is
        // a separate piece feature.
        KVXContour alone;
        if (key.m_nKind == KVXContour::kArc) {
          if (index >= contour.m_arcs.size()) continue;
          alone.AddArc(contour.m_arcs[index]);
        } else {
          if (index >= contour.m_lines.size()) continue;
          alone.AddLine(contour.m_lines[index]);
        }
        ComPtr<IDispatch> plane;
        KVXVector normal;
        tools.DrawContourSketch({alone}, {}, plane, normal);
      } else {
        continue;  // ellipses are no path pieces
      }
      if (ComPtr<sw::IFeature> piece = LastFeature(document)) pieces.push_back(piece);
    }
  }
}

int KVXSWSpringFeature::DoOneSweepCoil(KVXBaseData* record) {
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return -1;
  ComPtr<sw::IModelDocExtension> extension;
  document->GetExtension(extension.put());
  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!features) return -1;
  ComPtr<sw::IFeature> section = DrawSection(document.get());
  if (!section) return -1;

  std::vector<ComPtr<sw::IFeature>> pieces;
  MakePathPieces(document.get(), pieces);
  if (pieces.empty()) return -1;

  // The pieces joined into one composite curve: the sweep's path.
  document->ClearSelection2(VARIANT_TRUE);
  // Every piece is appended with mark 1 so InsertCompositeCurve joins them all; `joined` is not
  // read, and the composite is found as the last feature.
  for (const ComPtr<sw::IFeature>& piece : pieces) Select(piece.get(), true, 1);
  VARIANT_BOOL joined = VARIANT_FALSE;
  document->InsertCompositeCurve(&joined);
  ComPtr<sw::IFeature> path = LastFeature(document.get());
  if (!path) return -1;

  document->ClearSelection2(VARIANT_TRUE);
  // The section goes in as the profile with mark 1, replacing any selection, and the path is
  // appended with mark 4; either failing stops before the sweep.
  if (!Select(section.get(), false, 1) || !Select(path.get(), true, 4)) return -1;
  // The record's bodies are selected with mark 8, and a non-zero result sets the flag passed as
  // the sweep's fifteenth argument.
  const bool autoSelect = SelectRecordBodies(record, GetFeatureManager(), 8) != 0;
  ComPtr<sw::IFeature> sweep;
  const platform::com::HRESULT hr = features->InsertProtrusionSwept(
      VARIANT_FALSE, VARIANT_FALSE, 0, VARIANT_FALSE, VARIANT_FALSE, 0, 0, VARIANT_FALSE, 0.0, 0.0, 0, 0,
      VARIANT_TRUE, VARIANT_TRUE, B(autoSelect), 0.0, VARIANT_FALSE, sweep.put());
  // A failed call gives -1 and leaves the modeller result alone; a call that made no feature gives
  // 0; a named sweep gives 1.
  if (platform::com::failed(hr)) return -1;
  if (!sweep) {
    // SolidWorks took the call and made no sweep: the spring has no coil.
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
    return 0;
  }
  NameFeature(sweep.get(), record, GetFeatureManager());
  return 1;
}

void KVXSWSpringFeature::NameSweep(sw::IFeature* sweep, KVXBaseData* record, const char* name) {
  if (sweep == nullptr) return;
  // The name is widened and passed as a BSTR, replacing the one SolidWorks gave.
  sweep->SetName(Bstr(platform::base::toWide(name)).get());
  if (!record->m_bColor) return;
  // Only a SolidWorks feature manager colours the sweep; with any other manager it stays
  // uncoloured.
  if (auto* manager = dynamic_cast<KVXSWFeatureManager*>(GetFeatureManager()))
    manager->AddFeatureColor(sweep, record->m_color);
}

int KVXSWSpringFeature::DoFiveSweepCoil(KVXBaseData* record) {
  // Five sweeps need five path pieces; a spring that has fewer builds
  // nothing.
  if (ExpectedPieceCount(m_springData) < kFiveSweepPieces) return -1;
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return -1;
  ComPtr<sw::IModelDocExtension> extension;
  document->GetExtension(extension.put());
  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!features) return -1;
  ComPtr<sw::IFeature> section = DrawSection(document.get());
  if (!section) return -1;
  // The profile's arc centres count as used from the start, so no follow-on sweep starts from a
  // circular edge centred where a section arc lies.
  std::vector<KVXPoint> usedCentres;
  for (const KVXContour& contour : m_springData.m_profileContours)
    for (const KVXContourKey& key : contour.m_keys)
      if (key.m_nKind == KVXContour::kArc && static_cast<size_t>(key.m_nIndex) < contour.m_arcs.size())
        usedCentres.push_back(contour.m_arcs[key.m_nIndex].m_ptCenter);

  std::vector<ComPtr<sw::IFeature>> pieces;
  MakePathPieces(document.get(), pieces);
  // A piece that SolidWorks did not make leaves too few to sweep along.
  if (pieces.size() < kFiveSweepPieces) return -1;

  document->ClearSelection2(VARIANT_TRUE);
  // Sweep1 runs along pieces[1]; with one helix and four curves that is the first curve, since the
  // helix comes first.
  if (!Select(section.get(), false, 1) || !Select(pieces[kFirstSweep.piece].get(), true, 4)) return -1;
  const bool autoSelect = SelectRecordBodies(record, GetFeatureManager(), 8) != 0;
  ComPtr<sw::IFeature> sweep;
  const platform::com::HRESULT hr = features->InsertProtrusionSwept(
      VARIANT_FALSE, VARIANT_FALSE, 0, VARIANT_FALSE, VARIANT_FALSE, 0, 0, VARIANT_FALSE, 0.0, 0.0, 0, 0,
      VARIANT_TRUE, VARIANT_TRUE, B(autoSelect), 0.0, VARIANT_FALSE, sweep.put());
  if (platform::com::failed(hr)) return -1;
  NameSweep(sweep.get(), record, kFirstSweep.name);
  // A missing Sweep1 already marks the coil incomplete, though the follow-ons still run.
  bool wholeCoil = sweep != nullptr;

  // A failed follow-on sweep does not stop the later ones, but the coil
  // then lacks a piece: the spring made no whole coil.
  for (const SweepStep& step : kFollowOnSweeps)
    if (FollowOnSweep(document.get(), record, pieces[step.piece].get(), step.name, usedCentres) != 0)
      wholeCoil = false;
  if (!wholeCoil) m_eModelerResult = KVX_MODELER_NO_FEATURE;
  // Returns 0 whether or not the coil is whole; only the modeller result tells, and a whole coil
  // leaves it as it was.
  return 0;
}

int KVXSWSpringFeature::FollowOnSweep(sw::IModelDoc2* document, KVXBaseData* record, sw::IFeature* path,
                                      const char* name, std::vector<KVXPoint>& usedCentres) {
  document->ClearSelection2(VARIANT_TRUE);
  KVXBodyList bodies;
  // Bodies are read afresh on each call, so bodies made by the earlier sweeps are searched too.
  if (!SolidBodies(document, bodies)) return -1;

  ComPtr<sw::ISketchManager> sketches;
  document->GetSketchManager(sketches.put());
  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!sketches || !features) return -1;

  // A circle sketch converted from the first circular edge of each body
  // whose centre no earlier sweep started from.
  document->ClearSelection2(VARIANT_TRUE);
  // Each body can give at most one new circle sketch, yet the loop goes on over all bodies, and
  // only the sketch made last is swept.
  for (const ComPtr<sw::IBody2>& body : bodies) {
    if (!body) continue;
    std::vector<ComPtr<sw::IEdge>> edges;
    Variant array;
    body->GetEdges(array.put());
    if (!array.isEmpty()) DispatchArrayToInterfaces(array, edges);
    for (const ComPtr<sw::IEdge>& edge : edges) {
      KVXPoint centre;
      if (!edge || !CircleCentre(edge.get(), centre) || Used(usedCentres, centre)) continue;
      // The centre is recorded before the conversion, so later follow-ons skip this circle even if
      // converting it fails.
      usedCentres.push_back(centre);
      document->ClearSelection2(VARIANT_TRUE);
      if (ComPtr<sw::IEntity> entity = edge.as<sw::IEntity>()) {
        VARIANT_BOOL selected = VARIANT_FALSE;
        entity->Select2(VARIANT_TRUE, 0, &selected);
      }
      // The edge selected alone is converted by SketchUseEdge into a newly opened sketch, and the
      // second InsertSketch closes it.
      sketches->InsertSketch(VARIANT_TRUE);
      VARIANT_BOOL converted = VARIANT_FALSE;
      sketches->SketchUseEdge(VARIANT_FALSE, &converted);
      document->ClearSelection2(VARIANT_TRUE);
      sketches->InsertSketch(VARIANT_TRUE);
      document->ClearSelection2(VARIANT_TRUE);
      break;
    }
  }

  document->ClearSelection2(VARIANT_TRUE);
  // The converted circle sketch is expected to be the feature added last.
  ComPtr<sw::IFeature> circle = LastFeature(document);
  if (!Select(circle.get(), false, 1) || !Select(path, true, 4)) return -1;
  ComPtr<sw::IFeature> sweep;
  // Unlike the first sweep, the HRESULT is not read and the fourth, fifteenth and seventeenth
  // flags are true; only a null feature counts as failure.
  features->InsertProtrusionSwept(VARIANT_FALSE, VARIANT_FALSE, 0, VARIANT_TRUE, VARIANT_FALSE, 0, 0, VARIANT_FALSE,
                                  0.0, 0.0, 0, 0, VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE, 0.0, VARIANT_TRUE,
                                  sweep.put());
  // DoFiveSweepCoil takes this -1 as an incomplete coil but goes on to the next step.
  if (!sweep) return -1;
  NameSweep(sweep.get(), record, name);
  return 0;
}

int KVXSWSpringFeature::DoEndCut(KVXBaseData* record) {
  // Springs without end-cut contours (the extension springs) cut nothing.
  if (m_springData.m_cutContours.empty()) return -1;
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!document) return -1;
  ComPtr<IDispatch> plane;
  KVXVector normal;
  // The sketch normal filled here decides the cut's direction below.
  if (KVXSWTools::Instance().DrawContourSketch(m_springData.m_cutContours, {}, plane, normal) != 0) return -1;
  ComPtr<sw::IFeature> sketch = LastFeature(document.get());
  if (!sketch) return -1;
  document->ClearSelection2(VARIANT_TRUE);
  // The cut sketch is selected with mark 0; the selection's result is not checked.
  Select(sketch.get(), false, 0);
  ComPtr<sw::IFeatureManager> features;
  document->GetFeatureManager(features.put());
  if (!features) return -1;

  const bool autoSelect = SelectRecordBodies(record, GetFeatureManager(), 8) != 0;
  bool reverse = false;
  // Only an extrude record with at least one direction can reverse: reverse is set when the
  // normalised sketch normal and first direction are parallel within 0.001.
  if (const auto* extrude = dynamic_cast<const KVXExtrudeData*>(record); extrude && !extrude->m_vecDirData.empty())
    reverse = IsParallel(NormalizeVector(normal), NormalizeVector(extrude->m_vecDirData[0].m_vecDir), 0.001);
  ComPtr<sw::IFeature> cut;
  features->FeatureCutWithStart(VARIANT_FALSE, VARIANT_FALSE, B(reverse), 1, 1, 0.0, 0.0, VARIANT_FALSE,
                                VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, 0.0, 0.0, VARIANT_FALSE, VARIANT_FALSE,
                                VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE, B(autoSelect),
                                VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, 0, 0.0, VARIANT_FALSE, cut.put());
  // The modeller result is DONE only when the cut call returned a feature.
  if (cut) {
    m_eModelerResult = KVX_MODELER_DONE;
    NameFeature(cut.get(), record, GetFeatureManager());
  } else {
    m_eModelerResult = KVX_MODELER_NO_FEATURE;
  }
  VARIANT_BOOL rebuilt = VARIANT_FALSE;
  // The part is rebuilt whether or not the cut was made, and 0 is returned either way.
  document->EditRebuild(&rebuilt);
  return 0;
}

int KVXSWSpringFeature::Translate() {
  PlacementMatrix matrix;
  // One frame matrix from the origin and three axes is applied to every contour set, the main
  // helix and each path helix, so all the geometry the builders draw shares one frame.
  MakeFrameMatrix(KVXPoint(0, 0, 0), KVXVector(1, 0, 0), KVXVector(0, 0, -1), KVXVector(0, -1, 0), matrix);
  const KVXVector zAxis(0, 0, 1);
  // Contours are transformed with the z axis as their normal; helix arcs use their own arc
  // normals.
  TransformContours(m_springData.m_cutContours, zAxis, &matrix);
  TransformContours(m_springData.m_profileContours, zAxis, &matrix);
  TransformArc(m_springData.m_helix.m_arc, m_springData.m_helix.m_arc.m_vecNormal, &matrix);
  for (KVXHelix& helix : m_springData.m_pathHelices) TransformArc(helix.m_arc, helix.m_arc.m_vecNormal, &matrix);
  TransformContours(m_springData.m_pathContours, zAxis, &matrix);
  // Always answers 1.
  return 1;
}
