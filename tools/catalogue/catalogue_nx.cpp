/*
 * Runs the UG NX insertion across separate processes. It writes the download, the insert job, the
 * attribute mapping (which includes the PARTID attribute) and optional user settings. It then
 * fills a session folder with seed.json (parts and point answers) and user.json (the dialog
 * script), and sets KVX_SCRIPTED_USER before starting cadhost with nxplug so the host can find the
 * script. After nxplug's flagged window appears, it runs nxrunner and waits for it to end. It then
 * posts the quit message to the host's main window and waits up to 30 s for the host to exit.
 * Last, it reads back the user log and the state file the host wrote and prints them.
 */
#include "tools/catalogue/catalogue_nx.h"

#include <chrono>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "cad/clientcfg/cad_type.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/text.h"
#include "tools/catalogue/catalogue_side.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pw = platform::win;
using json = nlohmann::json;

namespace catalogue {

namespace {

// This message is posted to the host's main window at the end so the host ends and writes its
// state file.
constexpr pw::UINT kHostQuit = 0x0400 + 0x7A1;  // platform/cad/host: kHostQuitMessage
// insertui's dialogs as the scripted user answers them.
constexpr int kSettingDialog = 16001, kSaveBesideAssembly = 16009, kSettingOk = 1252;
// kFirstTarget is the radio button for the first listed assembly, so target K picks kFirstTarget +
// K − 1.
constexpr int kInsertDialog = 16000, kOpenAlone = 16003, kFirstTarget = 2124, kInsertOk = 1249;

std::string U8(const std::wstring& text) { return pb::wideToUtf8(text); }
std::wstring W(const std::string& utf8) { return pb::utf8ToWide(utf8); }

// Scans the top-level windows for one whose property is non-zero, pumping events for 20 ms between
// scans until the deadline. The do-while makes at least one scan even with a zero timeout. Returns
// nullptr on timeout.
pw::HWND FlaggedWindow(const wchar_t* property, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    for (pw::HWND w : pw::topLevelWindows())
      if (pw::getProperty(w, property) != 0) return w;
    pw::pumpEvents(20);
  } while (std::chrono::steady_clock::now() < deadline);
  return nullptr;
}

// A part file of the simulated NX: attributes and components.
json PartFile(const json& components) {
  // Builds the JSON that stands for an NX part file: a marker key, an empty attribute list and the
  // given components.
  return {{"kvx-nx-part", 1}, {"attributes", json::array()}, {"components", components}};
}

void PrintNx(const json& model) {
  // "display" is printed as "none" whenever it is not a string, for example null.
  std::cout << "UG NX holds " << model["parts"].size() << " part(s), displayed: "
            << (model["display"].is_string() ? model["display"].get<std::string>() : std::string("none")) << "\n";
  for (const auto& p : model["parts"]) {
    std::cout << "  part " << p.value("file", "") << (p.value("saved", false) ? "" : "  (not saved)") << "\n";
    for (const auto& c : p["components"])
      std::cout << "      component " << c.value("instance", "") << " of " << c.value("file", "") << " at ("
                << c["origin"][0].get<double>() << ", " << c["origin"][1].get<double>() << ", "
                << c["origin"][2].get<double>() << "), layer " << c.value("layer", 0) << "\n";
    for (const auto& a : p["attributes"])
      std::cout << "      attribute " << a[0].get<std::string>() << " = " << a[1].get<std::string>() << "\n";
  }
  for (const auto& m : model["messages"]) std::cout << "  NX message \"" << m.get<std::string>() << "\"\n";
  std::cout << "Files saved by UG NX:\n";
  for (const auto& f : model["savedFiles"]) std::cout << "    " << f.get<std::string>() << "\n";
  // Only the number of NX Open calls made outside a session is printed, not the calls themselves.
  std::cout << "NX Open calls outside a session: " << model["callsOutsideSession"].size() << "\n";
}

}  // namespace

int RunNx(const NxRun& run) {
  // ---- the download ----
  const fs::path download = CopyDownload(run.work, run.source);
  // Exit code 1 means the insertion could not be set up.
  if (download.empty()) return 1;

  // ---- the insert job and the settings files ----
  clientcfg::CadInsertInfo job;
  job.CADName = L"UG NX";
  job.DownPath = WindowsPath(download);
  job.ExeIndex = WindowsPath(ProgramFolder() / "cadhost");
  job.PartID = run.partId;
  job.PartName = run.partName;
  job.ConfigName = run.configName;
  job.StandardCode = run.standardCode;
  job.Mark = run.mark;
  const auto files = clientcfg::CadSettingsFileNames(clientcfg::kCadUG);
  const std::wstring userSetPath = SettingsFilePath(files.userSetFile);
  // Deleting the settings file ensures that a run with a negative saveType meets the first-run
  // settings dialog.
  pb::deleteFile(userSetPath);
  // The part id goes onto the part as "PARTID": NX refuses to insert into
  // such a catalogue part.
  const std::vector<Attribute> attributes{
      {L"零件ID", L"PARTID", run.partId},
      {L"零件名称", L"名称", run.partName},
      {L"标准代号", L"标准", run.standardCode},
      {L"标记", L"标记", run.mark},
  };
  bool written = clientcfg::WriteInsertJob(job) && WriteAttributeMapping(SettingsFilePath(files.customBomFile), attributes);
  if (run.saveType >= 0) {
    static const wchar_t* kSaveTypes[] = {L"LocalAssembly", L"CustomLocal", L"CustomNet"};
    UserSettings settings;
    settings.cadType = clientcfg::kCadUG;
    // Modulo 3 keeps the index in range; for example, save type 5 selects "CustomNet".
    settings.saveType = kSaveTypes[run.saveType % 3];
    settings.saveFolder = run.saveFolder.empty() ? L"" : WindowsPath(run.saveFolder);
    // An empty file name is replaced by the same text that keys the part-name attribute above.
    settings.fileName = run.fileName.empty() ? L"零件名称" : W(run.fileName);
    written = written && WriteUserSettings(userSetPath, settings);
  }
  if (!written) {
    std::cerr << "catalogue: cannot write the insert job or the settings files\n";
    return 1;
  }
  std::cout << "Insert job (IstCADInfo.xml, encrypted in " << U8(pb::parentFolder(userSetPath)) << "):\n"
            << "    CADName UG NX, part " << U8(job.PartName) << " " << U8(job.ConfigName) << " ("
            << U8(job.StandardCode) << ")\n    DownPath " << U8(job.DownPath) << "\n";

  // ---- NX's session: a saved assembly, and the user's answers ----
  const fs::path session = run.work / "nx-session";
  fs::create_directories(session);
  // The seed always contains both arrays, so the host gets an empty part list when no assembly is
  // requested.
  json seed = {{"model", {{"parts", json::array()}, {"pointAnswers", json::array()}}}};
  if (!run.assembly.empty()) {
    const fs::path assemblies = run.work / "assemblies";
    fs::create_directories(assemblies);
    json components = json::array();
    for (const auto& c : run.components) {
      // Each component becomes its own part file with no components and is then referenced at
      // origin (0, 0, 0).
      const fs::path file = assemblies / (c + ".prt");
      std::ofstream(file) << PartFile(json::array()).dump(2);
      components.push_back({{"instance", c}, {"file", U8(WindowsPath(file))}, {"origin", {0, 0, 0}}});
    }
    const fs::path file = assemblies / (run.assembly + ".prt");
    // The assembly's part file lists the components, and the same list is placed in the seed
    // entry.
    std::ofstream(file) << PartFile(components).dump(2);
    seed["model"]["parts"].push_back({{"file", U8(WindowsPath(file))}, {"components", components}});
  }
  json& answers = seed["model"]["pointAnswers"];
  // Exactly one point answer is seeded: the picked point, or a cancel when no point was given.
  if (run.pick) answers.push_back({{"pick", {run.point[0], run.point[1], run.point[2]}}});
  else answers.push_back({{"cancel", true}});
  std::ofstream(session / "seed.json") << seed.dump(2);

  // The settings dialog chooses "save beside the assembly" and then presses OK, which matches the
  // first-run behaviour described in the header.
  json settingsAnswer = {{"id", kSettingDialog},
                         {"class", "CSettingDlg"},
                         {"actions", json::array({{{"pick", kSaveBesideAssembly}}, {{"press", kSettingOk}}})}};
  // The insert answer picks kOpenAlone for a target of 0 or less; otherwise target 3, for example,
  // picks 2126. It then presses OK.
  json insertAnswer = {
      {"id", kInsertDialog},
      {"class", "CInsertDlg"},
      {"actions",
       json::array({{{"pick", run.target <= 0 ? kOpenAlone : kFirstTarget + run.target - 1}}, {{"press", kInsertOk}}})}};
  // The log path is where the host records the dialogs and message boxes; it is read back once the
  // host has ended.
  json script = {{"dialogs", json::array({settingsAnswer, insertAnswer})},
                 {"dialogTimeoutMs", 5000},
                 {"log", (session / "user.jsonl").string()}};
  if (!run.pictures.empty()) {
    fs::create_directories(run.pictures);
    script["pictures"] = fs::absolute(run.pictures).string();
  }
  std::ofstream(session / "user.json") << script.dump(2);
  // A state path given by the user is made absolute, so the host gets the same file whatever
  // folder it resolves paths from.
  const fs::path statePath = run.state.empty() ? session / "nx-state.json" : fs::absolute(run.state);
  ::setenv("KVX_SCRIPTED_USER", (session / "user.json").c_str(), 1);

  // ---- UG NX with nxplug loaded ----
  const std::wstring host = pb::quoteArgument(WindowsPath(ProgramFolder() / "cadhost")) +
                            L" --cad nx --addin nxplug --seed " + pb::quoteArgument(W((session / "seed.json").string())) +
                            L" --state " + pb::quoteArgument(W(statePath.string()));
  const int hostPid = pb::startProcess(host);
  // A process id of 0 is treated as a failed start. A host that started but whose nxplug window
  // did not appear within 30 s is killed.
  if (hostPid == 0 || !FlaggedWindow(L"ZuDOROZAzid", 30000)) {
    std::cerr << "catalogue: UG NX with nxplug did not come up\n";
    if (hostPid) pb::killProcess(hostPid);
    return 1;
  }
  std::cout << "UG NX: running with nxplug loaded"
            << (run.assembly.empty() ? std::string(", no part open") : ", assembly " + run.assembly + " displayed")
            << "\n";

  // ---- the road: the launcher signals the add-in ----
  const int runner = pb::startProcess(pb::quoteArgument(WindowsPath(ProgramFolder() / "nxrunner")) + L" -Kvx_UGNX");
  int runnerCode = -1;
  while (runner && !pb::waitProcess(runner, 0, &runnerCode)) pw::pumpEvents(20);
  std::cout << "nxrunner -Kvx_UGNX ended with " << runnerCode << "\n";

  // ---- NX ends and writes its state ----
  int hostCode = -1;
  // Quit is posted only if the host's main window is found within 5 s; otherwise the wait below
  // ends by killing the host.
  if (pw::HWND main = FlaggedWindow(L"KvxCadHostWindow", 5000)) pw::postMessage(main, kHostQuit);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // After 30 s the host is killed and the loop ends; the run then goes on with whatever exit code
  // was reported.
  while (!pb::waitProcess(hostPid, 0, &hostCode)) {
    if (std::chrono::steady_clock::now() > deadline) {
      pb::killProcess(hostPid);
      break;
    }
    pw::pumpEvents(20);
  }

  std::cout << "\nDialogs shown in UG NX:\n";
  std::ifstream log(session / "user.jsonl");
  for (std::string line; std::getline(log, line);) {
    // Parsing without exceptions turns a malformed log line into a non-object, which both checks
    // skip.
    const json r = json::parse(line, nullptr, false);
    if (r.is_object() && r.value("event", "") == "shown")
      std::cout << "    " << r.value("class", "dialog") << " (template " << r.value("id", 0) << ")\n";
    if (r.is_object() && r.value("event", "") == "messageBox")
      std::cout << "    message box \"" << r.value("text", "") << "\"\n";
  }
  std::ifstream stateIn(statePath);
  // A missing or unreadable state file parses to a non-object, which gives exit code 3.
  const json state = json::parse(stateIn, nullptr, false);
  if (!state.is_object()) {
    std::cerr << "catalogue: UG NX wrote no state\n";
    return 3;
  }
  PrintNx(state["model"]);
  std::cout << "Download " << download.string() << (fs::exists(download) ? " is still there" : " was removed")
            << "\n";
  // The result depends only on the host's exit code, not on what nxrunner returned.
  return hostCode == 0 ? 0 : 3;
}

}  // namespace catalogue
