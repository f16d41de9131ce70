// The launcher: hands the insert job to a CAD add-in that runs inside its CAD
// program. It finds the add-in's hidden window by its window property and
// sends it InsertPartMessage; when the window is not there yet it starts the
// job's CAD program behind the wait hint and watches for the window; when the
// window never comes it shows the failure hint. The add-in reads everything
// else from the job file itself.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cad/clientcfg/ansi_text.h"
#include "cad/clientcfg/insert_job.h"
#include "cad/insertui/hint_exports.h"
#include "cad/runner/runner_builds.h"
#include "platform/base/clock.h"
#include "platform/base/folders.h"
#include "platform/base/process.h"
#include "platform/base/text.h"
#include "platform/win/window.h"

namespace pb = platform::base;
namespace pw = platform::win;

namespace {

#if RUNNER_BUILD == 0
constexpr const runner::LauncherBuild& kBuild = runner::kAcadRunner;
#elif RUNNER_BUILD == 1
constexpr const runner::LauncherBuild& kBuild = runner::kCaxaRunner;
#elif RUNNER_BUILD == 2
constexpr const runner::LauncherBuild& kBuild = runner::kNxRunner;
#else
#error "RUNNER_BUILD names one of the three launchers"
#endif

constexpr pw::UINT InsertPartMessage = 0x5F5;
constexpr int kScans = 50;
constexpr const char* kWaitHintCode = "0988";
// The wait hint's flag: one character with the code 1.
constexpr char kWaitFlag[] = "\x01";

// The application's initialisation: what this process needs of the platform
// to reach windows of other processes, the runtime folder in which this
// desktop's windows are registered, must be usable.
bool InitApplication() {
  const std::string runtime = pb::runtimeFolderHost();
  return ::access(runtime.c_str(), R_OK | W_OK | X_OK) == 0;
}

}  // namespace

std::wstring MakeStartingHint(const std::wstring& cadName) { return L"正在启动" + cadName; }

std::wstring AppendText(const std::wstring& text, const wchar_t* literal) { return text + literal; }

bool SignalCadAddin(const std::wstring& property, const std::wstring& executable, const std::wstring& cadName) {
  pw::HWND window = nullptr;
  if (FindFlaggedWindow(property, &window) == 0 && window) {
    pw::sendMessage(window, InsertPartMessage, 0, 0);
    return true;
  }

  const pb::NewText<char> hintText(clientcfg::CStringToAnsi(AppendText(MakeStartingHint(cadName), L"，请稍候...")));
  // The wait hint starts the executable on a thread of its own and this
  // thread goes on at once.
  CommonHintCreateWnd(hintText.get(), kWaitFlag, "", kWaitHintCode, executable);

  bool found = false;
  for (int scan = 0; scan < kScans; ++scan) {
    if (FindFlaggedWindow(property, &window) == 0 && window) {
      found = true;
      break;
    }
    pb::sleep(kBuild.pauseMs);
  }
  CommonHintDeleteWnd(kWaitFlag);
  if (found) pw::sendMessage(window, InsertPartMessage, 0, 0);
  return found;
}

int RunCadLauncher() {
  const std::wstring commandLine = pb::processCommandLine();
  if (!InitApplication()) {
    std::fputs("Fatal Error: MFC initialization failed\n", stdout);
    return 1;
  }

  // The job is read through its plain working copy, which is deleted again:
  // the add-in decrypts the job itself. A job that cannot be decrypted leaves
  // the record empty, whatever an earlier run left in the cache folder.
  clientcfg::CadInsertInfo job;
  clientcfg::ReadInsertJob(job);

  if (commandLine.find(kBuild.commandSwitch) != std::wstring::npos &&
      !SignalCadAddin(kBuild.property, job.ExeIndex, kBuild.cadName)) {
    const pb::NewText<char> failureText(clientcfg::CStringToAnsi(kBuild.failureText));
    CommonHintCreateWnd(failureText.get(), "", "", kBuild.failureCode, L"");
    CommonHintDeleteWnd("");
  }
  return 0;
}

int main() { return RunCadLauncher(); }
