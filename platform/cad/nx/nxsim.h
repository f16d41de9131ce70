// Control of the simulated UG NX, for tests, the host program and the demo.
//
// The model (JSON, "model" of the simulation's state):
//   { "parts": [ { "tag": 101, "file": "C:\\work\\Gearbox.prt", "partial": false, "saved": true,
//                  "attributes": [["PARTID", "100482"], ...],
//                  "components": [ { "instance": "BOLT", "file": "C:\\parts\\bolt.prt",
//                                    "origin": [x, y, z], "orientation": [1, 0, 0, 0, 1, 0],
//                                    "layer": 1, "refset": null } ] } ],
//     "display": "C:\\work\\Gearbox.prt", "work": "C:\\work\\Gearbox.prt", "workLayer": 1,
//     "sessionDepth": 0, "callsOutsideSession": ["UF_PART_ask_num_parts", ...],
//     "messages": ["..."], "prompts": ["..."], "pointAnswersLeft": 0, "misuses": [] }
// A seed's model takes "parts" (file, attributes, partial, components),
// "display" (a file name, full or alone; default the first part),
// "workLayer" and "pointAnswers": [{"pick": [x, y, z]}, {"cancel": true},
// {"back": true}]. Texts are UTF-8 in the JSON.
//
// Files: a part file is JSON of ours, {"kvx-nx-part": 1, "attributes",
// "components"}; a STEP file (".stp", ".step", beginning "ISO-10303-21")
// opens as a new, never saved part: the translator writes its log
// "<stem>.log" and its intermediate part "<stem, '-' as '_'>_stp.prt"
// beside it, and that part is what the session holds.
#pragma once
#include <string>
#include <vector>

#include "platform/cad/framework/simulation.h"
#include "platform/cad/nx/nx_open.h"

namespace nxsim {

NXOPEN_API platform::cad::Simulation& simulation();
// No part loaded, nothing recorded, no session open.
NXOPEN_API void reset();

// The scripted user's answer to the next point dialog. Without one queued
// the dialog is cancelled.
struct PointAnswer {
  enum class Kind { Pick, Back, Cancel };
  Kind kind = Kind::Cancel;
  double point[3] = {0, 0, 0};
};
NXOPEN_API void queuePointAnswer(const PointAnswer& answer);

// Names of the functions called while no session was open, in order.
NXOPEN_API std::vector<std::string> callsOutsideSession();
// Texts shown through uc1601 (UTF-8).
NXOPEN_API std::vector<std::string> messages();
// Open UF_initialize calls.
NXOPEN_API int sessionDepth();

}  // namespace nxsim
