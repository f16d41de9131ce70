// The catalogue program's Inventor road: the simulated Inventor runs in this
// process (with a saved assembly open, or not running yet), the catalogue
// loads inventordrive by its Windows name and calls InsertPartToIvt, and
// prints what Inventor holds afterwards.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace catalogue {

struct InventorRun {
  std::filesystem::path source;  // the model the catalogue "downloads"
  std::wstring partId, partName, configName, standardCode, mark;
  std::filesystem::path work;    // downloads/ and assemblies/ go here
  std::string assembly;          // a saved assembly open in Inventor ("" none)
  std::vector<std::string> components;
  int target = 1;                // insert-option answer: 0 on its own, K the K-th
  int saveType = -1;             // -1: no settings yet (first run)
  std::string saveFolder, fileName;
  bool notRunning = false;
  std::string pictures, state;
};

// The process exit code: 0 when the export returned 0, 3 when it did not,
// 1 when the road could not be set up.
int RunInventor(const InventorRun& run);

}  // namespace catalogue
