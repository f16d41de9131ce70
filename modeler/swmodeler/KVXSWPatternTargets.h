// What a mirror or a pattern repeats, selected before its creation call:
// named features, or the bodies of feature-name groups.
#pragma once
#include <string>
#include <vector>

#include "modeler/swmodeler/KVXSWSelection.h"

// The target mode of mirror and pattern records.
inline constexpr int kTargetBodies = 0;    // bodies by feature-name group
inline constexpr int kTargetFeatures = 1;  // features by name
// The mark of bodies selected as targets.
inline constexpr int kTargetBodyMark = 256;

// Selects the targets (append):
// - features mode: the named features that the part has, with featureMark;
// - bodies mode: each body placed by the groups, with a selection-data
//   object of mark 256;
// - any other mode: nothing.
// Names and bodies that are not found are left out.
void SelectPatternTargets(sw::IModelDoc2* document, int mode, const std::vector<std::string>& names,
                          const KVXFeatureTable& groups, int featureMark);
