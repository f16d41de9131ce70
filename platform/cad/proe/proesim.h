// The simulated Pro/ENGINEER session behind protk.h, on the simulated-CAD
// framework (CAD name "proe").
//
// Model state (JSON, "model" of the simulation's state):
//   { "workingFolder": "C:\\work\\",
//     "models": [ { "name": "GEARBOX", "type": "asm" | "prt", "folder": "C:\\asm\\", "version": 1,
//                   "outline": [[x, y, z], [x, y, z]],
//                   "parameters": [["名称", "六角头螺栓"], ...],
//                   "components": [ { "id": 1, "model": "M10X1.5", "matrix": [16 numbers, row by row] } ],
//                   "regenerations": 1 } ],
//     "windows": [ { "id": 1, "model": "GEARBOX" } ], "currentWindow": 1,
//     "savedFiles": ["C:\\asm\\M10X1.5.prt.1"],
//     "messages": [ { "title": "...", "text": "..." } ] }
// "outline" is the model's own box (an assembly's outline also takes in its
// components). A seed gives "workingFolder" and "models" with "name",
// "type", "outline", "folder" and "saved" (the file is written there as
// version 1), "window" (a window shows it) and "current" (that window is the
// current one).
//
// Files are JSON of our own: { "format": "kvx-proe-model", "name", "type",
// "outline", "parameters", "components": [ { "model", "matrix" } ] }, saved
// as "<name>.<type>.<version>" in the working folder. A STEP file is
// imported as a part whose outline is the box of its CARTESIAN_POINTs; the
// import writes "<new name>.log" beside the STEP file.
#pragma once
#include "platform/base/kvx_export.h"
#include "platform/cad/framework/simulation.h"

#define PROESIM_API KVX_EXPORT

namespace proesim {

PROESIM_API platform::cad::Simulation& simulation();
// A new, empty session: no models, no windows, the working folder of the
// process's current folder; the call log and failures are cleared.
PROESIM_API void reset();

}  // namespace proesim
