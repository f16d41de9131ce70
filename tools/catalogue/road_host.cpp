// The host road, across real processes: the catalogue writes the scripted
// user's answers and the CAD's seed into a session folder, starts the host
// program with the CAD and its add-in, signals the add-in (through the
// launcher, or with the message itself where the CAD has no launcher),
// closes the host and prints the dialogs shown and the state it wrote.
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>

#include "platform/base/process.h"
#include "platform/cad/host/cad_host.h"
#include "platform/win/gui_thread.h"
#include "tools/catalogue/road.h"

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pw = platform::win;
using json = nlohmann::json;

namespace catalogue {

namespace {

// The first window of process pid that carries the property. Windows are
// seen across every process of this user's runtime folder, so another host
// running beside this one (a second road, a test) must not be taken for it.
pw::HWND FlaggedWindow(const wchar_t* property, int pid, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    for (pw::HWND w : pw::topLevelWindows())
      if (pw::windowProcessId(w) == pid && pw::getProperty(w, property) != 0) return w;
    pw::pumpEvents(20);
  } while (std::chrono::steady_clock::now() < deadline);
  return nullptr;
}

// The scripted user's file and the seed in the session folder; the path of
// the state the host writes.
fs::path WriteSession(const Options& o, const CadEntry& cad, const fs::path& session) {
  const HostCad& host = *cad.host;
  fs::create_directories(session);
  json script = {{"dialogs", host.answers(o)}, {"dialogTimeoutMs", 5000}, {"log", (session / "user.jsonl").string()}};
  if (!o.pictures.empty()) {
    fs::create_directories(o.pictures);
    script["pictures"] = fs::absolute(o.pictures).string();
  }
  std::ofstream(session / "user.json") << script.dump(2);
  std::ofstream(session / "seed.json") << host.seed(o, fs::absolute(o.work), session).dump(2);
  ::setenv("KVX_SCRIPTED_USER", (session / "user.json").c_str(), 1);
  return o.state.empty() ? session / (std::string(cad.option) + "-state.json") : fs::absolute(o.state);
}

// Starts the host and waits for the add-in's window; its process id, 0
// when it did not come up.
int StartHost(const CadEntry& cad, const fs::path& session, const fs::path& statePath, pw::HWND& addin) {
  const HostCad& host = *cad.host;
  const std::wstring command = pb::quoteArgument(WindowsPath(ProgramFolder() / "cadhost")) + L" --cad " +
                               W(cad.option) + L" --addin " + W(host.addin) + L" --seed " +
                               pb::quoteArgument(W((session / "seed.json").string())) + L" --state " +
                               pb::quoteArgument(W(statePath.string())) + host.hostArguments;
  const int pid = pb::startProcess(command);
  addin = pid ? FlaggedWindow(host.addinFlag, pid, 30000) : nullptr;
  if (addin) return pid;
  std::cerr << "catalogue: " << cad.displayName << " with " << host.addin << " did not come up\n";
  if (pid) pb::killProcess(pid);
  return 0;
}

// The road itself: the launcher signals the add-in, or the catalogue sends
// the message. False when the add-in answered the message with a failure.
bool Signal(const HostCad& host, pw::HWND addin) {
  if (!host.launcher) {
    const pw::LRESULT answer = pw::sendMessage(addin, host.insertMessage);
    std::cout << "InsertPartMessage answered " << answer << "\n";
    return answer == 0;
  }
  const int runner =
      pb::startProcess(pb::quoteArgument(WindowsPath(ProgramFolder() / host.launcher)) + L" " + host.launcherSwitch);
  int code = -1;
  while (runner && !pb::waitProcess(runner, 0, &code)) pw::pumpEvents(20);
  std::cout << U8(host.launcher) << " " << U8(host.launcherSwitch) << " ended with " << code << "\n";
  return true;
}

// Closes the host: the add-in unloads and the state is written. The host's
// exit code, -1 when it had to be ended.
// A post between processes is refused when the receiver does not take it
// within a quarter of a second (a loaded machine); the quit is posted again
// until the host has queued it, or the host would wait for a quit that never
// comes.
int QuitHost(int pid, pw::HWND hostWindow, bool hearsUnload) {
  int code = -1;
  bool quitQueued = hostWindow == nullptr;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!pb::waitProcess(pid, 0, &code)) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::cerr << "catalogue: the CAD program did not end within 30 s" << (quitQueued ? "" : " (the quit was never taken)")
                << " and was ended\n";
      pb::killProcess(pid);
      break;
    }
    if (!quitQueued) quitQueued = pw::postMessage(hostWindow, platform::cad::kHostQuitMessage);
    pw::pumpEvents(20);
  }
  if (hearsUnload) pw::pumpEvents(100);  // the unload notice, posted just before the host ended
  return code;
}

void PrintDialogs(const char* displayName, const fs::path& session) {
  std::cout << "\nDialogs shown in " << displayName << ":\n";
  std::ifstream log(session / "user.jsonl");
  for (std::string line; std::getline(log, line);) {
    const json r = json::parse(line, nullptr, false);
    if (r.is_object() && r.value("event", "") == "shown")
      std::cout << "    " << r.value("class", "dialog") << " (template " << r.value("id", 0) << ")\n";
    if (r.is_object() && r.value("event", "") == "messageBox")
      std::cout << "    message box \"" << r.value("text", "") << "\"\n";
  }
}

// The catalogue's own window, which hears when the add-in unloads; none
// when the add-in sends no notice.
std::unique_ptr<pw::OwnedWindow> CatalogueWindow(const HostCad& host, int& notices) {
  const unsigned notice = host.unloadNotice;
  if (notice == 0) return nullptr;
  auto window = std::make_unique<pw::OwnedWindow>([notice, &notices](pw::HWND w, pw::UINT m, pw::WPARAM wp,
                                                                     pw::LPARAM lp) -> pw::LRESULT {
    if (m == notice) ++notices;
    return pw::defaultWindowProc(w, m, wp, lp);
  });
  pw::setProperty(window->get(), host.catalogueWindowProperty, 1);
  return window;
}

}  // namespace

int RunHost(const Options& o, const CadEntry& cad) {
  const HostCad& host = *cad.host;
  HostRun run{ResolvePart(cad, o.parts.front()), {}, nullptr, nullptr, std::nullopt};
  run.download = PrepareInsertion(o, cad, run.part, true).download;
  if (run.download.empty() || (host.install && !host.install())) return 1;
  const fs::path session = fs::absolute(o.work) / (std::string(cad.option) + "-session");
  const fs::path statePath = WriteSession(o, cad, session);
  int notices = 0;
  const auto catalogueWindow = CatalogueWindow(host, notices);
  if (catalogueWindow) run.catalogueWindow = catalogueWindow->get();
  pw::HWND addin = nullptr;
  const int pid = StartHost(cad, session, statePath, addin);
  if (pid == 0) return 1;
  std::cout << cad.displayName << ": running with " << host.addin << " loaded" << host.runningNote(o) << "\n";
  const bool answered = Signal(host, addin);
  run.hostWindow = FlaggedWindow(platform::cad::kHostWindowProperty, pid, 5000);
  if (host.afterSignal) host.afterSignal(o, run);
  const int hostCode = QuitHost(pid, run.hostWindow, catalogueWindow != nullptr);
  PrintDialogs(cad.displayName, session);
  std::ifstream stateIn(statePath);
  const json state = json::parse(stateIn, nullptr, false);
  if (!state.is_object()) {
    std::cerr << "catalogue: " << cad.displayName << " wrote no state\n";
    return 3;
  }
  host.printModel(state["model"]);
  if (catalogueWindow) std::cout << host.addin << " unloaded: " << notices << " notice(s) to the catalogue window\n";
  PrintDownload(run.download, run.downloadKept.value_or(fs::exists(run.download)));
  return hostCode == 0 && answered ? 0 : 3;
}

}  // namespace catalogue
