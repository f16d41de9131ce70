// shapeforge, the outside modelling library that builds a part from a model
// XML in the running SolidWorks: the SolidWorks driver loads it at run time
// ("shapeforge.dll" beside it) for local model making, and the model panel
// add-in links it for its single and batch builds.
//
// makeSWModel reads the model file with featstore, loads the model builder
// swmodeler by its Windows name from its own folder ("swmodeler.dll" beside
// it), takes a modeller from its
// export GetModeler and drives it: SetCallBack, InitializeData with what
// featstore read, DoCreate (a new part in the running simulated SolidWorks,
// built feature by feature), then by the part path:
// - empty: no export; the built part stays SolidWorks' active document;
// - ending in ".Yes" (a batch's done marker): ExportSat, which closes the
//   part and leaves the empty marker at the path when the part was built;
// - any other: ExportStep, which saves the part there (its format by the
//   extension: ".sldprt" a part document, ".step"/".stp" a STEP file) and
//   closes it.
// A model whose values cannot be built (KVXCheckModel) is refused with a
// trace line naming the value, before the modeller is loaded. A build is
// given 120 s (setting "model_build_seconds"): the CAD program's geometry
// kernel stops its work when they are over, and the build fails with a trace
// line saying so, exporting nothing.
// Nothing is returned; a failed build leaves no file at the part path, and
// whatever makes a build write nothing is traced with its reason ("model
// file not built (reason): path"). A batch build with a failed feature leaves
// no marker ("model not marked done ..."); a part is written with what was
// built. The progress reports are the modeller's (record names,
// "InitilizeDone", feature names before and after each feature runs, and of
// each feature that failed).
//
// A test switch: when the environment variable KVX_SHAPEFORGE_FAIL is set
// (and not "0") it returns at once without building, as a failed build
// does.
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
