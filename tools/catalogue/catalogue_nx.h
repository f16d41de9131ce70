// The catalogue program's UG NX road, across real processes: the host
// program runs the simulated UG NX with nxplug loaded (with a saved assembly
// open, or no part), the catalogue writes the job and the settings and runs
// the launcher nxrunner -Kvx_UGNX, which signals nxplug's hidden window; the
// scripted user in the host answers the dialogs and the point dialog, and
// the catalogue prints what NX holds afterwards.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace catalogue {

struct NxRun {
  std::filesystem::path source;  // the model the catalogue "downloads"
  std::wstring partId, partName, configName, standardCode, mark;
  std::filesystem::path work;    // downloads/ and assemblies/ go here
  std::string assembly;          // a saved assembly open in NX ("" none)
  std::vector<std::string> components;
  int target = 1;                // insert-option answer: 0 on its own, K the K-th
  int saveType = -1;             // -1: no settings yet (first run: "save beside the assembly")
  std::string saveFolder, fileName;
  bool pick = false;             // the point picked, else the point dialog is cancelled
  double point[3] = {0, 0, 0};
  std::string pictures, state;
};

// The process exit code: 0 when the host ended normally, 3 when it did not,
// 1 when the road could not be set up.
int RunNx(const NxRun& run);

}  // namespace catalogue
