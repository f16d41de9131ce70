/*
 * Reads the part's solid bodies through its solid-body folder and selects the model edges that
 * match a record's contours, going body by body.
 */
#include "modeler/swmodeler/KVXSWEdgeFeature.h"

#include "modeler/swmodeler/KVXSWEdgeMatch.h"
#include "modeler/swmodeler/KVXSWVariants.h"
#include "platform/com/hresult.h"

using platform::com::IDispatch;
using platform::com::Variant;
using platform::com::VARIANT_TRUE;

bool ReadSolidBodies(sw::IModelDoc2* document, KVXBodyList& bodies) {
  ComPtr<sw::IFeature> folder;
  FindSolidBodyFolder(document, folder);
  if (!folder) return false;
  ComPtr<IDispatch> specific;
  folder->GetSpecificFeature2(specific.put());
  ComPtr<sw::IBodyFolder> bodyFolder = specific ? specific.as<sw::IBodyFolder>() : nullptr;
  if (!bodyFolder) return false;
  int32_t count = 0;
  bodyFolder->GetBodyCount(&count);
  // An empty folder returns false before the body list is requested.
  if (count <= 0) return false;
  Variant list;
  bodyFolder->GetBodies(list.put());
  try {
    DispatchArrayToInterfaces(list, bodies);
  } catch (const platform::com::ComError&) {
    return false;  // no body list
  }
  return !bodies.empty();
}

void SelectMatchingEdges(sw::IModelDoc2* document, const KVXBodyList& bodies, std::vector<KVXContour> contours) {
  // Selection starts from empty, and each matched edge is then added to it.
  document->ClearSelection2(VARIANT_TRUE);
  for (const ComPtr<sw::IBody2>& body : bodies) {
    // Matched contours leave the copy, so the walk stops once every contour has found its edges.
    if (contours.empty()) break;
    if (body) SelectContourEdges(body.get(), contours);
  }
}
