// The catalogue program's SolidWorks road: the simulated SolidWorks runs in this
// process (with a saved assembly open, or not running yet), the catalogue
// loads swdrive by its Windows name and calls InsertPartToSw, and
// prints what SolidWorks holds afterwards.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace catalogue {

struct SolidWorksRun {
  std::filesystem::path source;  // the model the catalogue "downloads"
  std::wstring partId, partName, configName, standardCode, mark;
  std::filesystem::path work;    // downloads/ and assemblies/ go here
  std::string assembly;          // a saved assembly open in SolidWorks ("" none)
  std::vector<std::string> components;
  int target = 1;                // insert-option answer: 0 on its own, K the K-th
  int saveType = -1;             // -1: no settings yet (first run)
  std::string saveFolder, fileName;
  bool notRunning = false;
  std::string pictures, state;
};

// The process exit code: 0 when the export returned 0, 3 when it did not,
// 1 when the road could not be set up.
int RunSolidWorks(const SolidWorksRun& run);

}  // namespace catalogue
