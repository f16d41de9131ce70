// The look-ups and actions on a SolidWorks part that every feature of the
// model builder shares: the model face that a KVXFace describes, the part's
// solid bodies and the rows of the feature table they belong to, selecting
// bodies, features by name and the feature made last, colours on features
// and bodies, and the direct-add switches around sketch drawing.
//
// Look-ups report absence by their result and then leave their out value
// untouched (CollectGroupBodies fills its list before its result is known).
#pragma once
#include <string>
#include <vector>

#include "modeler/featstore/KVXColor.h"
#include "modeler/featstore/KVXContour.h"
#include "modeler/swmodeler/SldWorksApi.h"

using KVXFeatureTable = std::vector<std::vector<std::string>>;
using KVXBodyList = std::vector<ComPtr<sw::IBody2>>;
using KVXFaceList = std::vector<ComPtr<sw::IFace2>>;

// The connection's part document, or null when no part is open (where the
// connection's own accessor raises an error).
ComPtr<sw::IModelDoc2> CurrentModelDoc();

// ---- faces through points ----

// The face's surface is a plane exactly when `planar` says so, and the
// face's closest point to each point coincides with it (1e-7).
bool FaceContainsPoints(sw::IFace2* face, const std::vector<KVXPoint>& points, bool planar);
// The first face of the list that holds the points: 0, else -1.
int FindFaceThroughPoints(const KVXFaceList& faces, const std::vector<KVXPoint>& points, bool planar,
                          ComPtr<sw::IFace2>& found);
// The first face around the vertex that holds the points.
bool FindVertexFaceThroughPoints(sw::IVertex* vertex, const std::vector<KVXPoint>& points, bool planar,
                                 ComPtr<sw::IFace2>& found);
// The model face through the end points of the face's contours: first among
// the vertices, faces and edges selected at those points, then among every
// face of the part's bodies. 0 found, -1 not. The selection made on the way
// stays.
int FindFaceThroughContourPoints(sw::IModelDoc2* document, const KVXFace& face, ComPtr<sw::IFace2>& found);

// ---- bodies and the feature table ----

// The part's "SolidBodyFolder" feature into `folder` (left empty when the
// tree has none); 0 when the document has no first feature, else 1.
int FindSolidBodyFolder(sw::IModelDoc2* document, ComPtr<sw::IFeature>& folder);
// The part's solid bodies, in folder order: false when the document is no
// part with a solid-body folder whose specific object is a body folder.
bool PartBodies(sw::IModelDoc2* document, KVXBodyList& bodies);
// The names of the features that made the body, in its order.
void CollectBodyFeatureNames(sw::IBody2* body, std::vector<std::string>& names);
// The first row holding the body's name (each row searched from its last
// name to its first); -1 when none.
int FindBodyGroupByName(sw::IBody2* body, const KVXFeatureTable& rows);
// The first row holding the body's first feature name, when it also holds
// every other feature name of the body; -1 otherwise (later rows are not
// tried).
int FindBodyGroupByFeatures(sw::IBody2* body, const KVXFeatureTable& rows);
// By name below SolidWorks 18, by the body's features from 18 on.
int FindBodyGroup(sw::IBody2* body, const KVXFeatureTable& rows);
// The bodies (in folder order) that belong to a row. False when the part's
// bodies cannot be read, when it has fewer than two, or when every body
// belongs to a row.
bool CollectGroupBodies(sw::IModelDoc2* document, const KVXFeatureTable& rows, KVXBodyList& bodies);
// One entry per body of the part; each body is stored at its row's index
// (entries already there stay, a row past the end is left out). False when
// the bodies cannot be read or there are none.
bool MapBodiesToGroups(sw::IModelDoc2* document, const KVXFeatureTable& rows, KVXBodyList& bodies);
// The non-empty entries of MapBodiesToGroups in row order; true when any.
bool GetGroupedBodies(sw::IModelDoc2* document, const KVXFeatureTable& rows, KVXBodyList& bodies);
// Selects each body (append) with a selection-data object of that mark;
// whether the last selection succeeded.
bool SelectBodies(sw::IModelDoc2* document, const KVXBodyList& bodies, int mark);

// ---- features ----

// The features of those names that the part has, in name order. Always true.
bool GetFeaturesByNames(sw::IModelDoc2* document, const std::vector<std::string>& names,
                        std::vector<ComPtr<sw::IFeature>>& features);
// The feature added last (null when none). Always 1.
int GetLastFeature(sw::IModelDoc2* document, ComPtr<sw::IFeature>& feature);
// Selects the feature added last and hides it: mode 0 as a sketch, 1 as
// reference geometry. 0 done; 1 no feature, or another mode (the feature
// stays selected).
int HideLastFeature(int mode);

// ---- colours ----

// The nine material values of a valid colour: red, green and blue divided by
// 255, then 1.0, 1.0, 1.0, 0.31, 0.0, 0.0. False for a colour that is not
// valid.
bool ColorMaterialValues(const KVXColor& color, double values[9]);
// The feature's material values of this configuration become the colour's: 1;
// 0 without a feature or for a colour that is not valid.
int ApplyFeatureColor(sw::IFeature* feature, const KVXColor& color);
// Maps the part's bodies to the rows (into `bodies`) and, when there is one
// colour per row, gives each row's body its valid colour (the body's other
// material values past the ninth stay). Always true.
bool ApplyBodyColors(sw::IModelDoc2* document, const KVXFeatureTable& rows, const std::vector<KVXColor>& colors,
                     KVXBodyList& bodies);

// ---- direct-add switches ----

// Switches the document's and its sketch manager's direct-add settings on
// for a scope (sketch entities are then taken as given) and back off when it
// ends, also when the drawing ends early. Without a document it does
// nothing.
class DirectAddGuard {
 public:
  // The document of the connection unless one is given.
  explicit DirectAddGuard(bool enableNow, sw::IModelDoc2* document = nullptr);
  ~DirectAddGuard();
  DirectAddGuard(const DirectAddGuard&) = delete;
  DirectAddGuard& operator=(const DirectAddGuard&) = delete;

  // Switches on unless this guard already did; the flag.
  bool Enable();
  // Switches back off when this guard switched on. 1.
  int Disable();

 private:
  void Switch(bool on);
  ComPtr<sw::IModelDoc2> m_document;
  bool m_bEnabled = false;
};
