// shapeforge, the outside modelling library that the SolidWorks driver loads
// at run time ("shapeforge.dll" beside it) to build a part from a model XML
// in the running SolidWorks and save it at the part path.
//
// This stand-in writes the part as a document file of the simulated
// SolidWorks, holding the model XML it was made from. With an empty part
// path it builds the part in the running simulated SolidWorks instead and
// leaves it as the active document; with a part path ending in ".Yes" (a
// batch's done marker) it builds the part there, closes it and leaves an
// empty file at the path. It builds no geometry. When the environment
// variable KVX_SHAPEFORGE_FAIL is set (and not "0") it returns without
// leaving a part file, as a failed build does.
#pragma once
#include "platform/base/kvx_export.h"

#define SHAPEFORGE_API KVX_EXPORT

// Progress reports: a code and a narrow text.
using ShapeforgeProgress = void (*)(unsigned code, const char* text);

extern "C" {
// Narrow (GBK) Windows paths. `callback` points to the caller's callback
// pointer; it or the pointer it holds may be null (no reports).
SHAPEFORGE_API void makeSWModel(const char* modelPath, const char* partPath, ShapeforgeProgress* callback);
}
