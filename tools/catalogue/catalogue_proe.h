// The catalogue program's Pro/ENGINEER road, across real processes: the
// host program runs with the simulated Pro/ENGINEER and proeplug loaded, a
// saved assembly open; the catalogue writes the job and the settings,
// finds proeplug's window "ZoDARProEFlag" and sends it InsertPartMessage
// itself (there is no launcher on this road), then closes the host and
// prints what the session holds.
#pragma once
#include <filesystem>
#include <string>

namespace catalogue {

struct ProeRun {
  std::filesystem::path source;  // the model the catalogue "downloads"
  std::wstring partId, partName, configName, standardCode, mark;
  std::filesystem::path work;    // downloads/, assemblies/ and proe-session/ go here
  std::string assembly;          // a saved assembly open in Pro/ENGINEER ("" none)
  int target = 1;                // insert-option answer: 0 on its own, K the K-th
  int saveType = -1;             // -1: no settings yet (first run)
  std::string saveFolder, fileName;
  std::string pictures, state;
};

// "hexnut": the native part sample (a Pro/ENGINEER part file) in place of
// the catalogue's STEP samples; false for any other name.
bool UseProeSample(const std::string& part, ProeRun& run);

// The process exit code: 0 when the host ended normally and the handling
// inserted or opened the part (answer 0), 3 otherwise, 1 when the road
// could not be set up.
int RunProe(const ProeRun& run);

}  // namespace catalogue
