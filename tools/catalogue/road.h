// The catalogue program's road engine. An insertion is the same steps for
// every CAD: the download and the insert job with the settings files
// (road_job.cpp), then one of two roads: the in-process road, where the
// simulated CAD runs in this process and the catalogue calls the driver's
// export (road_inprocess.cpp), or the host road, where the host program
// runs the simulated CAD with an add-in and the catalogue signals it through
// a launcher or a message (road_host.cpp). What differs between the CADs is
// one entry of the table in cad_table.cpp.
#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cad/clientcfg/insert_job.h"
#include "platform/win/window.h"
#include "tools/catalogue/catalogue_side.h"

namespace catalogue {

// What the user asked for on the command line.
struct Options {
  std::string cad, work = ".", assembly, select, pictures, state;
  std::vector<std::string> parts;  // every --part, in order
  std::vector<std::string> components;
  int target = 1;
  int saveType = -1;
  std::string saveFolder, fileName;
  bool notRunning = false;
  bool pick = false;
  double point[3] = {0, 0, 0};
  bool newDrawing = false, threeD = false, cancel = false, settingsDone = false;
  bool drop = false;
  double dropPoint[3] = {0, 0, 0};
};

// A sample model beside the program and the catalogue's fields for it.
struct Sample {
  const char* file;
  const wchar_t* partId;
  const wchar_t* partName;
  const wchar_t* configName;
  const wchar_t* standardCode;
  const wchar_t* mark;
};
using SampleTable = std::map<std::string, Sample>;

// The part of one insertion: the model the catalogue "downloads" and the
// job's fields for it.
struct Part {
  std::filesystem::path source;
  std::wstring partId, partName, configName, standardCode, mark;
};

// What the job and the settings files say about one CAD.
struct JobProfile {
  const wchar_t* cadName;      // the job's "CADName"
  int cadType;                 // clientcfg's number of the CAD
  const wchar_t* progId;       // in-process CADs; null for the host road
  const wchar_t* program;      // "ExeIndex"; null: the host program
  bool parameters;             // the job lists the sample's parameters
  bool showsProgram;           // the printed summary names ProgID and ExeIndex
  bool showsMark;              // ... and the mark
  // The attribute mapping written for the part.
  std::vector<Attribute> (*attributes)(const Part& part);
  // The user settings written before the insertion; none: the first run.
  std::optional<UserSettings> (*settings)(const Options& options, const Part& part);
};

// The simulated CAD in this process, and the driver's export the catalogue
// calls for each part.
struct InProcessCad {
  const wchar_t* driver;     // the driver's Windows name
  const char* exportName;    // its insert function
  const char* assemblyType;  // appended to the assembly's name when printed
  // Installs the simulated CAD and, unless it is not running, starts it with
  // the user's assembly open.
  void (*start)(const Options& options, const std::filesystem::path& work);
  // Queues the point the user picks for the next part; null: none asked.
  void (*queuePick)(const Options& options);
  // The state of the running CAD; none when it is not running.
  std::optional<nlohmann::json> (*state)();
  void (*printModel)(const nlohmann::json& model);
  void (*uninstall)();
};

// One run of the host road, as the per-CAD steps see it.
struct HostRun {
  Part part;
  std::filesystem::path download;
  platform::win::HWND hostWindow = nullptr;       // the host program's main window
  platform::win::HWND catalogueWindow = nullptr;  // the catalogue's own window, if any
  std::optional<bool> downloadKept;               // set when a step looks before the CAD ends
};

// The host program with the CAD and its add-in in another process. The
// session folder under the work folder is "<option>-session", the state
// "<option>-state.json" in it unless --state names another file.
struct HostCad {
  const char* addin;              // the add-in's library, also its printed name
  const wchar_t* hostArguments;   // appended to the host's command line ("" none)
  const wchar_t* addinFlag;       // the property of the add-in's window
  const wchar_t* launcher;        // the launcher program; null: the catalogue sends the message
  const wchar_t* launcherSwitch;
  unsigned insertMessage;         // the add-in's insert message, sent when there is no launcher
  unsigned unloadNotice;          // posted to the catalogue's window at unload; 0: no window
  const wchar_t* catalogueWindowProperty;  // the property the add-in finds that window by
  // Runs before the host starts (an installation step); false stops the road.
  bool (*install)();
  // The scripted user's answers in the host, and the CAD's seed (which may
  // write the user's saved files under the work folder).
  nlohmann::json (*answers)(const Options& options);
  nlohmann::json (*seed)(const Options& options, const std::filesystem::path& work,
                         const std::filesystem::path& session);
  // Said after "running with <addin> loaded".
  std::string (*runningNote)(const Options& options);
  // Runs after the signal, before the CAD ends; null: nothing.
  void (*afterSignal)(const Options& options, HostRun& run);
  void (*printModel)(const nlohmann::json& model);
};

struct CadEntry {
  const char* option;       // the value of --cad
  const char* displayName;  // "CATIA", ...
  const SampleTable* samples;
  bool manyParts;           // --part may be given more than once
  JobProfile job;
  const InProcessCad* inProcess;  // one of the two roads
  const HostCad* host;
};

// The table; null when no CAD has that option.
const CadEntry* FindCad(const std::string& option);
// The options of every CAD, for the usage text.
std::string CadOptions();

// ---- the job and the settings (road_job.cpp) ----
// The part a --part names: a sample of the CAD's table or a file.
Part ResolvePart(const CadEntry& cad, const std::string& name);
// What an insertion left for the CAD side: the download and the job.
struct Prepared {
  std::filesystem::path download;
  clientcfg::CadInsertInfo job;
};
// Copies the download, writes the insert job and the attribute mapping and,
// when `first`, replaces the user settings with the profile's (none: the
// file is removed); prints the job. Empty download (reason on standard
// error) when a step failed.
Prepared PrepareInsertion(const Options& options, const CadEntry& cad, const Part& part, bool first);
// "Download ... is still there" or "... was removed".
void PrintDownload(const std::filesystem::path& download, bool kept);

// ---- the two roads; each returns the process exit code: 0 done, 3 the CAD
// side failed, 1 the road could not be set up ----
int RunInProcess(const Options& options, const CadEntry& cad);
int RunHost(const Options& options, const CadEntry& cad);

// Text helpers shared by the roads.
std::string U8(const std::wstring& text);
std::wstring W(const std::string& utf8);

}  // namespace catalogue
