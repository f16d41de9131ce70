/*
 * Gives the feature builders common work on the open part. It fetches the document, lists the
 * bodies of the solid body folder, finds the face that passes through a record face's key points,
 * maps bodies to rows of a feature table, selects bodies and features, colours features and
 * bodies, and switches direct-add on and off with a guard. The face search first tries the
 * entities selected at each point, then every face of every body. Body grouping compares body
 * names below connection version 18, and the names of each body's features from then on. Return
 * conventions differ from function to function.
 */
#include "modeler/swmodeler/KVXSWSelection.h"

#include <algorithm>

#include "modeler/swmodeler/KVXContourKeyPoints.h"
#include "modeler/swmodeler/KVXSWConnection.h"
#include "modeler/swmodeler/KVXSWTolerance.h"
#include "modeler/swmodeler/KVXSWVariants.h"
#include "platform/base/text.h"
#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

using platform::com::Bstr;
using platform::com::ComError;
using platform::com::IDispatch;
using platform::com::Variant;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

// An empty variant gives an empty list instead of being converted.
KVXFaceList FacesOf(const platform::com::VARIANT& array) {
  KVXFaceList faces;
  if (array.vt != platform::com::VT_EMPTY) DispatchArrayToInterfaces(array, faces);
  return faces;
}

std::string FeatureName(sw::IFeature* feature) {
  Bstr name;
  // The BSTR name is converted to an ANSI string for comparison with table names.
  feature->GetName(name.put());
  return BstrToAnsi(name.get());
}

}  // namespace

bool PartBodies(sw::IModelDoc2* document, KVXBodyList& bodies) {
  if (document == nullptr) return false;
  ComPtr<sw::IPartDoc> part;
  // Only part documents have bodies here; any other document type gives false.
  if (platform::com::failed(document->QueryInterface(sw::IPartDoc::iid, reinterpret_cast<void**>(part.put()))) ||
      !part)
    return false;
  ComPtr<sw::IFeature> folderFeature;
  FindSolidBodyFolder(document, folderFeature);
  if (!folderFeature) return false;
  ComPtr<IDispatch> specific;
  folderFeature->GetSpecificFeature2(specific.put());
  ComPtr<sw::IBodyFolder> folder = specific.as<sw::IBodyFolder>();
  if (!folder) return false;
  int32_t count = 0;
  folder->GetBodyCount(&count);
  // The list is cleared only once the folder is found, so earlier failures leave the caller's list
  // unchanged.
  bodies.clear();
  // A folder with no bodies is still success, with an empty list.
  if (count <= 0) return true;
  Variant array;
  folder->GetBodies(array.put());
  if (!array.isEmpty()) DispatchArrayToInterfaces(array, bodies);
  return true;
}

ComPtr<sw::IModelDoc2> CurrentModelDoc() {
  try {
    // A ComError becomes a null pointer, so callers test the document instead of catching.
    return KVXSWConnection::Instance().GetModelDoc();
  } catch (const ComError&) {
    return nullptr;
  }
}

// ---- faces through points ----

bool FaceContainsPoints(sw::IFace2* face, const std::vector<KVXPoint>& points, bool planar) {
  if (face == nullptr) return false;
  ComPtr<sw::ISurface> surface;
  face->GetSurface(surface.put());
  if (!surface) return false;
  VARIANT_BOOL isPlane = VARIANT_FALSE;
  surface->IsPlane(&isPlane);
  // The surface type must match the requested one; a cylindrical face fails when a planar one is
  // wanted.
  if ((isPlane != VARIANT_FALSE) != planar) return false;
  for (const KVXPoint& point : points) {
    Variant closest;
    face->GetClosestPointOn(point.m_x, point.m_y, point.m_z, closest.put());
    // A face that finds no closest point does not hold the point.
    if (closest.isEmpty()) return false;
    double xyz[3];
    VariantToDoubles(xyz, 3, closest);
    // Each point must coincide with its closest point on the face within kPointTolerance. A point
    // off the face projects elsewhere and fails the test.
    if (!SamePoint(xyz, point, kPointTolerance)) return false;
  }
  // With no points, any face of the requested type matches.
  return true;
}

int FindFaceThroughPoints(const KVXFaceList& faces, const std::vector<KVXPoint>& points, bool planar,
                          ComPtr<sw::IFace2>& found) {
  // The first matching face in list order is chosen.
  for (const ComPtr<sw::IFace2>& face : faces) {
    if (face && FaceContainsPoints(face.get(), points, planar)) {
      found = face;
      return 0;
    }
  }
  return -1;
}

bool FindVertexFaceThroughPoints(sw::IVertex* vertex, const std::vector<KVXPoint>& points, bool planar,
                                 ComPtr<sw::IFace2>& found) {
  if (vertex == nullptr) return false;
  int32_t count = 0;
  vertex->GetAdjacentFaceCount(&count);
  // A vertex with no adjacent faces gives false without reading the array.
  if (count <= 0) return false;
  Variant faces;
  vertex->GetAdjacentFaces(faces.put());
  return FindFaceThroughPoints(FacesOf(faces), points, planar, found) == 0;
}

int FindFaceThroughContourPoints(sw::IModelDoc2* document, const KVXFace& face, ComPtr<sw::IFace2>& found) {
  if (document == nullptr) return -1;
  std::vector<KVXPoint> points;
  CollectContoursKeyPoints(face.m_contours, points, true);
  // The record face's flag says whether a planar face is wanted.
  const bool planar = face.m_bFlag;

  // The entities at each point, selected as the edge matching does.
  ComPtr<sw::ISelectionMgr> selection;
  document->GetSelectionManager(selection.put());
  ComPtr<sw::IModelDocExtension> extension;
  document->GetExtension(extension.put());
  if (selection && extension) {
    // A blank name makes SelectByID2 pick by position and type alone.
    const Bstr blank(L" ");
    const Bstr types[3] = {Bstr(L"VERTEX"), Bstr(L"FACE"), Bstr(L"EDGE")};
    for (const KVXPoint& point : points) {
      for (int i = 0; i < 3; ++i) {
        VARIANT_BOOL done = VARIANT_FALSE;
        extension->SelectByID2(blank.get(), types[i].get(), point.m_x, point.m_y, point.m_z,
                               i == 0 ? VARIANT_FALSE : VARIANT_TRUE, 0, nullptr, 0, &done);
      }
      int32_t count = 0;
      selection->GetSelectedObjectCount2(0, &count);
      // Selection indices start at 1.
      for (int32_t index = 1; index <= count; ++index) {
        ComPtr<IDispatch> object;
        selection->GetSelectedObject6(index, 0, object.put());
        if (!object) continue;
        if (ComPtr<sw::IVertex> vertex = object.as<sw::IVertex>()) {
          if (FindVertexFaceThroughPoints(vertex.get(), points, planar, found)) return 0;
        } else if (ComPtr<sw::IFace2> selectedFace = object.as<sw::IFace2>()) {
          if (FaceContainsPoints(selectedFace.get(), points, planar)) {
            found = selectedFace;
            return 0;
          }
        } else if (ComPtr<sw::IEdge> edge = object.as<sw::IEdge>()) {
          ComPtr<sw::IFace2> first, second;
          edge->GetTwoAdjacentFaces2(first.put(), second.put());
          // Both faces along the edge are tried first, then the faces around its start and end
          // vertices.
          if (FindFaceThroughPoints({first, second}, points, planar, found) == 0) return 0;
          ComPtr<sw::IVertex> start, end;
          edge->GetStartVertex(start.put());
          edge->GetEndVertex(end.put());
          if (FindVertexFaceThroughPoints(start.get(), points, planar, found)) return 0;
          if (FindVertexFaceThroughPoints(end.get(), points, planar, found)) return 0;
        }
      }
    }
  }

  // Every face of every body. The direct-add switches are on for the search
  // and go back off however it ends.
  KVXBodyList bodies;
  // This is the fallback: when no entity at the points gives the face, every face of every body is
  // tested.
  if (!PartBodies(document, bodies) || bodies.empty()) return -1;
  // The guard turns the switches on now, and its destructor turns them off on every return below.
  DirectAddGuard guard(true, document);
  for (const ComPtr<sw::IBody2>& body : bodies) {
    if (!body) continue;
    int32_t count = 0;
    body->GetFaceCount(&count);
    if (count <= 0) continue;
    Variant faces;
    body->GetFaces(faces.put());
    if (FindFaceThroughPoints(FacesOf(faces), points, planar, found) == 0) return 0;
  }
  return -1;
}

// ---- bodies and the feature table ----

int FindSolidBodyFolder(sw::IModelDoc2* document, ComPtr<sw::IFeature>& folder) {
  // 1 is returned once the document has a first feature, even when no feature has the folder's
  // type; folder is then left as it was, so callers test folder.
  if (document == nullptr) return 0;
  ComPtr<sw::IFeature> feature;
  document->FirstFeature(feature.put());
  if (!feature) return 0;
  while (feature) {
    Bstr type;
    feature->GetTypeName2(type.put());
    // The type name is compared exactly.
    if (type.view() == L"SolidBodyFolder") {
      folder = feature;
      break;
    }
    ComPtr<sw::IFeature> next;
    feature->GetNextFeature(next.put());
    feature = next;
  }
  return 1;
}

void CollectBodyFeatureNames(sw::IBody2* body, std::vector<std::string>& names) {
  if (body == nullptr) return;
  int32_t count = 0;
  body->GetFeatureCount(&count);
  // Names are appended to the caller's list, which is not cleared.
  if (count == 0) return;
  Variant array;
  body->GetFeatures(array.put());
  if (array.isEmpty()) return;
  std::vector<ComPtr<sw::IFeature>> features;
  DispatchArrayToInterfaces(array, features);
  for (const ComPtr<sw::IFeature>& feature : features)
    if (feature) names.push_back(FeatureName(feature.get()));
}

int FindBodyGroupByName(sw::IBody2* body, const KVXFeatureTable& rows) {
  if (body == nullptr) return -1;
  Bstr name;
  body->GetName(name.put());
  const std::string bodyName = BstrToAnsi(name.get());
  for (size_t row = 0; row < rows.size(); ++row)
    for (auto it = rows[row].rbegin(); it != rows[row].rend(); ++it)
      if (*it == bodyName) return static_cast<int>(row);
  return -1;
}

int FindBodyGroupByFeatures(sw::IBody2* body, const KVXFeatureTable& rows) {
  std::vector<std::string> names;
  CollectBodyFeatureNames(body, names);
  if (names.empty()) return -1;
  for (size_t row = 0; row < rows.size(); ++row) {
    // The first row holding the body's first feature name decides the outcome. If any other
    // feature name is missing from it, the answer is -1 and no later row is tried. For example,
    // features {Boss1, Cut2} against row 0 {Boss1} and row 1 {Boss1, Cut2} give -1.
    if (!ContainsName(names[0], rows[row])) continue;
    for (size_t i = 1; i < names.size(); ++i)
      if (!ContainsName(names[i], rows[row])) return -1;
    return static_cast<int>(row);
  }
  return -1;
}

int FindBodyGroup(sw::IBody2* body, const KVXFeatureTable& rows) {
  // Connection versions below 18 group by body name.
  if (KVXSWConnection::Instance().GetVersion() < 18) return FindBodyGroupByName(body, rows);
  return FindBodyGroupByFeatures(body, rows);
}

bool CollectGroupBodies(sw::IModelDoc2* document, const KVXFeatureTable& rows, KVXBodyList& bodies) {
  KVXBodyList all;
  // A part with fewer than two bodies gives false.
  if (!PartBodies(document, all) || all.size() < 2) return false;
  size_t grouped = 0;
  for (const ComPtr<sw::IBody2>& body : all) {
    if (FindBodyGroup(body.get(), rows) == -1) continue;
    bodies.push_back(body);
    ++grouped;
  }
  // Bodies are appended without clearing. The result is true only when at least one body fits no
  // row.
  return grouped < all.size();
}

bool MapBodiesToGroups(sw::IModelDoc2* document, const KVXFeatureTable& rows, KVXBodyList& bodies) {
  KVXBodyList all;
  if (!PartBodies(document, all) || all.empty()) return false;
  // The list is indexed by row and sized to the body count, so a body whose row is at or past that
  // count is dropped. For example, with 3 bodies, a body of row 4 is dropped. A later body of the
  // same row replaces an earlier one.
  bodies.resize(all.size());
  for (const ComPtr<sw::IBody2>& body : all) {
    const int row = FindBodyGroup(body.get(), rows);
    // A row past the last body has no entry.
    if (row >= 0 && static_cast<size_t>(row) < bodies.size()) bodies[static_cast<size_t>(row)] = body;
  }
  return true;
}

bool GetGroupedBodies(sw::IModelDoc2* document, const KVXFeatureTable& rows, KVXBodyList& bodies) {
  KVXBodyList mapped;
  if (!MapBodiesToGroups(document, rows, mapped)) return false;
  bodies.clear();
  for (const ComPtr<sw::IBody2>& body : mapped)
    if (body) bodies.push_back(body);
  // The result is true only when at least one row received a body.
  return !bodies.empty();
}

bool SelectBodies(sw::IModelDoc2* document, const KVXBodyList& bodies, int mark) {
  if (document == nullptr) return false;
  ComPtr<sw::ISelectionMgr> selection;
  document->GetSelectionManager(selection.put());
  if (!selection) return false;
  ComPtr<sw::ISelectData> data;
  selection->CreateSelectData(data.put());
  // Without a selection-data object, bodies are selected with null data and no mark.
  if (data) data->SetMark(mark);
  bool last = false;
  for (const ComPtr<sw::IBody2>& body : bodies) {
    if (!body) continue;
    VARIANT_BOOL done = VARIANT_FALSE;
    body->Select2(VARIANT_TRUE, data.get(), &done);
    // The result reflects only the last body's selection.
    last = done != VARIANT_FALSE;
  }
  return last;
}

// ---- features ----

bool GetFeaturesByNames(sw::IModelDoc2* document, const std::vector<std::string>& names,
                        std::vector<ComPtr<sw::IFeature>>& features) {
  // The result is true on every path; names the part lacks are skipped.
  if (document == nullptr) return true;
  ComPtr<sw::IPartDoc> part;
  document->QueryInterface(sw::IPartDoc::iid, reinterpret_cast<void**>(part.put()));
  if (!part) return true;
  for (const std::string& name : names) {
    ComPtr<IDispatch> found;
    part->FeatureByName(Bstr(platform::base::toWide(name)).get(), found.put());
    if (ComPtr<sw::IFeature> feature = found.as<sw::IFeature>()) features.push_back(feature);
  }
  return true;
}

int GetLastFeature(sw::IModelDoc2* document, ComPtr<sw::IFeature>& feature) {
  // The feature is reset first, so a missing document or extension leaves it null; 1 is returned
  // in every case.
  feature = nullptr;
  if (document == nullptr) return 1;
  ComPtr<sw::IModelDocExtension> extension;
  document->GetExtension(extension.put());
  if (extension) extension->GetLastFeatureAdded(feature.put());
  return 1;
}

int HideLastFeature(int mode) {
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  ComPtr<sw::IFeature> feature;
  GetLastFeature(document.get(), feature);
  if (!feature) return 1;
  VARIANT_BOOL done = VARIANT_FALSE;
  // The last feature replaces the selection. Mode 0 hides it as a sketch and mode 1 as reference
  // geometry; any other mode returns 1 with the feature still selected.
  feature->Select2(VARIANT_FALSE, 0, &done);
  if (mode == 0) {
    document->BlankSketch();
    return 0;
  }
  if (mode == 1) {
    document->BlankRefGeom();
    return 0;
  }
  return 1;
}

// ---- colours ----

bool ColorMaterialValues(const KVXColor& color, double values[9]) {
  if (!color.IsValid()) return false;
  // Channels from 0 to 255 are scaled to 0 to 1, so (255, 128, 0) gives 1.0, about 0.502 and 0.0.
  // The other six values are fixed.
  values[0] = color.m_r / 255.0;
  values[1] = color.m_g / 255.0;
  values[2] = color.m_b / 255.0;
  values[3] = 1.0;
  values[4] = 1.0;
  values[5] = 1.0;
  values[6] = 0.31;
  values[7] = 0.0;
  values[8] = 0.0;
  return true;
}

int ApplyFeatureColor(sw::IFeature* feature, const KVXColor& color) {
  double values[9];
  if (feature == nullptr || !ColorMaterialValues(color, values)) return 0;
  Variant array, configurations;
  DoublesToVariant(values, 9, array);
  feature->SetMaterialPropertyValues(array, 1, configurations);
  return 1;
}

bool ApplyBodyColors(sw::IModelDoc2* document, const KVXFeatureTable& rows, const std::vector<KVXColor>& colors,
                     KVXBodyList& bodies) {
  // The mapping's own result is ignored. When the colour count differs from the row count, nothing
  // is coloured, yet true is returned.
  MapBodiesToGroups(document, rows, bodies);
  if (colors.size() != rows.size()) return true;
  for (size_t i = 0; i < rows.size(); ++i) {
    // A part with fewer bodies than rows has no body for the later rows.
    if (i >= bodies.size() || !bodies[i]) continue;
    double colour[9];
    if (!ColorMaterialValues(colors[i], colour)) continue;
    Variant configurations, current;
    std::vector<double> values;
    if (platform::com::succeeded(bodies[i]->GetMaterialPropertyValues(1, configurations, current.put())) &&
        !current.isEmpty()) {
      values.resize(static_cast<size_t>(VariantDoubleCount(current)));
      if (!values.empty()) VariantToDoubles(values.data(), static_cast<int>(values.size()), current);
    }
    // Current material values of nine or more keep their tail and take the colour in the first
    // nine; shorter or unreadable values are replaced by the nine colour values.
    if (values.size() < 9) values.assign(colour, colour + 9);
    else std::copy(colour, colour + 9, values.begin());
    Variant array;
    DoublesToVariant(values.data(), static_cast<int>(values.size()), array);
    bodies[i]->SetMaterialPropertyValues(array, 1, configurations);
  }
  return true;
}

// ---- direct-add switches ----

DirectAddGuard::DirectAddGuard(bool enableNow, sw::IModelDoc2* document)
    : m_document(document != nullptr ? ComPtr<sw::IModelDoc2>(document) : CurrentModelDoc()) {
  // When enableNow is false, the caller must call Enable for the switches to turn on.
  if (enableNow) Enable();
}

DirectAddGuard::~DirectAddGuard() { Disable(); }

bool DirectAddGuard::Enable() {
  // Enabling twice switches only once.
  if (m_bEnabled) return m_bEnabled;
  Switch(true);
  m_bEnabled = true;
  return m_bEnabled;
}

int DirectAddGuard::Disable() {
  // Only a guard that turned the switches on turns them off, so the destructor does nothing after
  // an explicit Disable.
  if (m_bEnabled) {
    Switch(false);
    m_bEnabled = false;
  }
  return 1;
}

void DirectAddGuard::Switch(bool on) {
  // Without a document nothing is switched, yet Enable and Disable still update the flag.
  if (!m_document) return;
  const VARIANT_BOOL value = on ? VARIANT_TRUE : VARIANT_FALSE;
  m_document->SetAddToDB(value);
  ComPtr<sw::ISketchManager> sketch;
  m_document->GetSketchManager(sketch.put());
  // The sketch manager gets the same setting as the document, so sketch entities are added
  // directly too.
  if (sketch) sketch->SetAddToDB(value);
}
