/*
 * Runs the Pro/ENGINEER insertion across processes. It writes the download, the insert job, the
 * attribute mapping and optional user settings. It then writes the dialog script (user.json) and a
 * seed holding the session's working folder and an optional open assembly, and sets
 * KVX_SCRIPTED_USER before starting cadhost with proeplug. Unlike the launcher-based roads, this
 * code sends the insert message to proeplug's flagged window itself. Afterwards it posts quit to
 * the host, waits for the host to exit, and prints the logged dialogs and the session's models
 * from the state file. UseProeSample supplies the hexnut sample's fields.
 */
#include "tools/catalogue/catalogue_proe.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "cad/clientcfg/cad_type.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/text.h"
#include "tools/catalogue/catalogue_side.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"

namespace catalogue {

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pw = platform::win;
using json = nlohmann::json;

namespace {

// This message is sent to proeplug's flagged window to start the insertion; its answer counts
// toward the exit code.
constexpr pw::UINT kInsertPartMessage = 0x5F5;
constexpr pw::UINT kHostQuit = 0x0400 + 0x7A1;  // platform/cad/host: kHostQuitMessage

std::string U8(const std::wstring& text) { return pb::wideToUtf8(text); }
std::wstring W(const std::string& text) { return pb::utf8ToWide(text); }

// Polls the top-level windows, pumping events for 20 ms between scans, until one has a non-zero
// value for the property or the deadline passes. Returns nullptr on timeout.
pw::HWND FlaggedWindow(const wchar_t* property, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    for (pw::HWND w : pw::topLevelWindows())
      if (pw::getProperty(w, property) != 0) return w;
    pw::pumpEvents(20);
  } while (std::chrono::steady_clock::now() < deadline);
  return nullptr;
}

// Expects an outline of two points and prints only their x values: {{0,0,0},{100,60,40}} gives "x
// 0 to 100". Any other shape gives empty text.
std::string Box(const json& outline) {
  if (!outline.is_array() || outline.size() != 2) return "";
  std::ostringstream s;
  s << "x " << outline[0][0].get<double>() << " to " << outline[1][0].get<double>();
  return s.str();
}

}  // namespace

// Only "hexnut" is recognised. It fills run with the sample's file and catalogue fields and
// returns true; for any other name run is left untouched and false is returned.
bool UseProeSample(const std::string& part, ProeRun& run) {
  if (part != "hexnut") return false;
  run.source = ProgramFolder() / "catalogue_samples" / "hexnut.prt";
  run.partId = L"400102";
  run.partName = L"六角螺母";
  run.configName = L"M10";
  run.standardCode = L"GB_T 6170-2015";
  run.mark = L"M10";
  return true;
}

int RunProe(const ProeRun& run) {
  // ---- the download ----
  const fs::path download = CopyDownload(run.work, run.source);
  // An empty path means the download copy failed, which gives exit code 1.
  if (download.empty()) return 1;

  // ---- the insert job and the settings files ----
  clientcfg::CadInsertInfo job;
  job.CADName = L"ProE";
  job.DownPath = WindowsPath(download);
  job.ExeIndex = WindowsPath(ProgramFolder() / "cadhost");
  job.PartID = run.partId;
  job.PartName = run.partName;
  job.ConfigName = run.configName;
  job.StandardCode = run.standardCode;
  job.Mark = run.mark;
  const auto files = clientcfg::CadSettingsFileNames(clientcfg::kCadProE);
  const std::wstring userSetPath = SettingsFilePath(files.userSetFile);
  // Deleting the settings file makes a run without a save type start with no user settings.
  pb::deleteFile(userSetPath);
  const std::vector<Attribute> attributes{
      {L"零件名称", L"名称", run.partName},
      {L"标准代号", L"标准", run.standardCode},
      {L"标记", L"标记", run.mark},
  };
  // The short-circuiting && skips the mapping when the insert job cannot be written.
  bool written = clientcfg::WriteInsertJob(job) && WriteAttributeMapping(SettingsFilePath(files.customBomFile), attributes);
  if (run.saveType >= 0) {
    static const wchar_t* kSaveTypes[] = {L"LocalAssembly", L"CustomLocal", L"CustomNet"};
    UserSettings settings;
    settings.cadType = clientcfg::kCadProE;
    // Modulo 3 maps any non-negative save type onto the three names; for example, 3 selects
    // "LocalAssembly".
    settings.saveType = kSaveTypes[run.saveType % 3];
    settings.saveFolder = run.saveFolder.empty() ? L"" : WindowsPath(run.saveFolder);
    settings.fileName = W(run.fileName);
    written = written && WriteUserSettings(userSetPath, settings);
  }
  if (!written) {
    std::cerr << "catalogue: cannot write the insert job or the settings files\n";
    return 1;
  }
  std::cout << "Insert job (IstCADInfo.xml, encrypted in " << U8(pb::parentFolder(userSetPath)) << "):\n"
            << "    CADName ProE, part " << U8(job.PartName) << " " << U8(job.ConfigName) << " ("
            << U8(job.StandardCode) << ", mark " << U8(job.Mark) << ")\n    DownPath " << U8(job.DownPath) << "\n";

  // ---- the user in Pro/ENGINEER, as a script, and the session's seed ----
  const fs::path session = run.work / "proe-session";
  fs::create_directories(session);
  // Each scripted answer names a dialog class and its actions in order; no template id is given.
  json settingsAnswer = json::object();
  settingsAnswer["class"] = "CSettingDlg";
  settingsAnswer["actions"] = json::array({json::object({{"press", 1252}})});
  json insertAnswer = json::object();
  insertAnswer["class"] = "CInsertDlg";
  // A target of 0 or less picks 16003; otherwise target K picks 2124 + K − 1, so target 1 picks
  // 2124.
  insertAnswer["actions"] = json::array({json::object({{"pick", run.target <= 0 ? 16003 : 2124 + run.target - 1}}),
                                         json::object({{"press", 1249}})});
  json script = json::object();
  script["dialogs"] = json::array({settingsAnswer, insertAnswer});
  script["dialogTimeoutMs"] = 5000;
  script["log"] = (session / "user.jsonl").string();
  if (!run.pictures.empty()) {
    fs::create_directories(run.pictures);
    script["pictures"] = fs::absolute(run.pictures).string();
  }
  std::ofstream(session / "user.json") << script.dump(2);
  // The session folder itself is the working folder of the Pro/ENGINEER session.
  json seed{{"model", {{"workingFolder", U8(WindowsPath(session))}, {"models", json::array()}}}};
  if (!run.assembly.empty()) {
    const fs::path assemblies = run.work / "assemblies";
    fs::create_directories(assemblies);
    // The assembly is seeded as a saved, current "asm" model with a fixed outline, located in
    // work/assemblies.
    seed["model"]["models"].push_back({{"name", run.assembly},
                                       {"type", "asm"},
                                       {"outline", {{0, 0, 0}, {100, 60, 40}}},
                                       {"folder", U8(WindowsPath(assemblies))},
                                       {"saved", true},
                                       {"current", true}});
  }
  std::ofstream(session / "seed.json") << seed.dump(2);
  // A state path given by the user is made absolute, so the host gets the same file regardless of
  // the folder it resolves paths from.
  const fs::path statePath = run.state.empty() ? session / "proe-state.json" : fs::absolute(run.state);
  ::setenv("KVX_SCRIPTED_USER", (session / "user.json").c_str(), 1);

  // ---- Pro/ENGINEER with proeplug loaded ----
  const std::wstring host = pb::quoteArgument(WindowsPath(ProgramFolder() / "cadhost")) +
                            L" --cad proe --addin proeplug --seed " +
                            pb::quoteArgument(W((session / "seed.json").string())) + L" --state " +
                            pb::quoteArgument(W(statePath.string()));
  const int hostPid = pb::startProcess(host);
  // The add-in's flagged window is looked for only after a successful start, and it becomes the
  // target of the insert message.
  pw::HWND addin = hostPid ? FlaggedWindow(L"ZoDARProEFlag", 30000) : nullptr;
  if (!addin) {
    std::cerr << "catalogue: Pro/ENGINEER with proeplug did not come up\n";
    if (hostPid) pb::killProcess(hostPid);
    return 1;
  }
  std::cout << "Pro/ENGINEER: running with proeplug loaded";
  if (!run.assembly.empty()) std::cout << ", assembly " << run.assembly << " open";
  std::cout << "\n";

  // ---- the road: the catalogue signals the add-in's window ----
  const pw::LRESULT answer = pw::sendMessage(addin, kInsertPartMessage);
  std::cout << "InsertPartMessage answered " << answer << "\n";

  // ---- Pro/ENGINEER ends: proeplug unloads and the state is written ----
  int hostCode = -1;
  // Quit is posted only if the host's main window appears within 5 s; otherwise the host is killed
  // after the 30 s wait.
  if (pw::HWND main = FlaggedWindow(L"KvxCadHostWindow", 5000)) pw::postMessage(main, kHostQuit);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!pb::waitProcess(hostPid, 0, &hostCode)) {
    if (std::chrono::steady_clock::now() > deadline) {
      pb::killProcess(hostPid);
      break;
    }
    pw::pumpEvents(20);
  }

  std::cout << "\nDialogs shown in Pro/ENGINEER:\n";
  std::ifstream log(session / "user.jsonl");
  for (std::string line; std::getline(log, line);) {
    // Lines that fail to parse give a non-object and are skipped.
    const json r = json::parse(line, nullptr, false);
    if (r.is_object() && r.value("event", "") == "shown")
      std::cout << "    " << r.value("class", "dialog") << " (template " << r.value("id", 0) << ")\n";
    if (r.is_object() && r.value("event", "") == "messageBox")
      std::cout << "    message box \"" << r.value("text", "") << "\"\n";
  }
  std::ifstream stateIn(statePath);
  // A missing or broken state file parses to a non-object, which gives exit code 3.
  const json state = json::parse(stateIn, nullptr, false);
  if (!state.is_object()) {
    std::cerr << "catalogue: Pro/ENGINEER wrote no state\n";
    return 3;
  }
  const json& m = state["model"];
  std::cout << "Pro/ENGINEER's session holds " << m["models"].size() << " model(s):\n";
  for (const auto& model : m["models"]) {
    std::cout << "  " << model.value("type", "") << " " << model.value("name", "") << ", outline "
              << Box(model["outline"]) << "\n";
    for (const auto& c : model["components"])
      std::cout << "    component " << c.value("id", 0) << ": " << c.value("model", "") << " moved by x "
                << c["matrix"][12].get<double>() << "\n";
    for (const auto& p : model["parameters"])
      std::cout << "    parameter " << p[0].get<std::string>() << " = " << p[1].get<std::string>() << "\n";
  }
  std::cout << "Files saved by Pro/ENGINEER:\n";
  for (const auto& f : m["savedFiles"]) std::cout << "    " << f.get<std::string>() << "\n";
  std::cout << "Download " << download.string() << (fs::exists(download) ? " is still there" : " was removed")
            << "\n";
  // Exit code 0 requires both a normal host exit and an answer of 0 to the insert message;
  // anything else gives 3.
  return hostCode == 0 && answer == 0 ? 0 : 3;
}

}  // namespace catalogue
