// What the fillet and the chamfer share: the part's solid bodies and the
// selection of the model edges that match a record's edge contours.
#pragma once
#include <vector>

#include "modeler/featstore/KVXContour.h"
#include "modeler/swmodeler/KVXSWSelection.h"

// The bodies of the part's solid-body folder; false when the part has no
// such folder, the folder no body list, or no body.
bool ReadSolidBodies(sw::IModelDoc2* document, KVXBodyList& bodies);
// Clears the selection, then selects (append, mark 1) the edges of the
// bodies that match the contours, body by body while contours are left. The
// record's own list is not consumed.
void SelectMatchingEdges(sw::IModelDoc2* document, const KVXBodyList& bodies, std::vector<KVXContour> contours);
