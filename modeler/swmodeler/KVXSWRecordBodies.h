// Tying a SolidWorks feature to the record it was built from: the bodies a
// record works on, selected before the feature's creation call, and the
// record's name and colour given to the feature made.
#pragma once
#include "modeler/featbuild/KVXBaseFeatureManager.h"
#include "modeler/featstore/KVXBaseData.h"
#include "modeler/swmodeler/SldWorksApi.h"

// The record's bodies cannot be found.
inline constexpr int KVXSW_BODIES_NOT_FOUND = 107;

// Selects (append, with the mark) the bodies of the feature-table rows that
// name the record; 0, or 107 when the manager is not the SolidWorks one or
// finds no body (nothing is then selected).
int SelectRecordBodies(const KVXBaseData* record, KVXBaseFeatureManager* manager, int mark);
// Gives the feature the record's name and, when the record carries a colour
// and the manager is the SolidWorks one, registers the colour for the end of
// the build. 0, or 1 (nothing changed) when an argument is missing.
int NameFeature(sw::IFeature* feature, const KVXBaseData* record, KVXBaseFeatureManager* manager);
