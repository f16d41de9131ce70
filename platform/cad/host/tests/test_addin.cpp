// The add-in of the host program's tests, as small as a real add-in's road:
// on load it makes a hidden top-level window with a window property; on
// InsertPartMessage (0x5F5) it reads the insert job through clientcfg and
// records what it read in the host's state. Tests steer it by environment:
//   KVX_TEST_ADDIN_PROPERTY        the window property (default "ZoDARAutoCADFlag")
//   KVX_TEST_ADDIN_WINDOW_DELAY_MS the window appears that long after loading
//   KVX_TEST_ADDIN_HANDLER_MS      the handler works that long before it returns
//   KVX_TEST_ADDIN_DONE_FILE       a file the handler appends "returned" to as it returns
//   KVX_TEST_ADDIN_REFUSE          "1": the load entry point refuses
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <QTimer>

#include <nlohmann/json.hpp>

#include "cad/clientcfg/insert_job.h"
#include "platform/base/kvx_export.h"
#include "platform/base/text.h"
#include "platform/win/window.h"
#include "testcad.h"

namespace pw = platform::win;
namespace pb = platform::base;
using nlohmann::json;

namespace {

constexpr pw::UINT kInsertPartMessage = 0x5F5;
constexpr intptr_t kFlagValue = 0x457;

pw::HWND g_window = nullptr;

std::string env(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

void record(const json& value) { TestCadRecord(value.dump().c_str()); }

bool hintWindowOpen() {
  for (pw::HWND window : pw::topLevelWindows())
    if (pw::getProperty(window, L"MyWaitDLg") != 0) return true;
  return false;
}

pw::LRESULT onInsertPart(pw::WPARAM wParam, pw::LPARAM lParam) {
  clientcfg::CadInsertInfo job;
  clientcfg::InsertJobPaths paths;
  const int loaded = clientcfg::LoadInsertJob(job, L"AtCadCustomBom.xml", L"AtCadUserSet.xml", paths);
  delete[] paths.customBomPath;
  delete[] paths.userSetPath;
  delete[] paths.jobPath;
  json parameters = json::array();
  for (const auto& p : job.Parameters) parameters.push_back({pb::wideToUtf8(p.name), pb::wideToUtf8(p.value)});
  record({{"event", "InsertPartMessage"},
          {"wParam", wParam},
          {"lParam", lParam},
          {"loaded", loaded},
          {"waitHintOpen", hintWindowOpen()},
          {"job",
           {{"CADName", pb::wideToUtf8(job.CADName)},
            {"ExeIndex", pb::wideToUtf8(job.ExeIndex)},
            {"DownPath", pb::wideToUtf8(job.DownPath)},
            {"PartName", pb::wideToUtf8(job.PartName)},
            {"Parameters", parameters}}}});
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(env("KVX_TEST_ADDIN_HANDLER_MS", "0").c_str())));
  record({{"event", "returned"}});
  const std::string done = env("KVX_TEST_ADDIN_DONE_FILE");
  if (!done.empty()) std::ofstream(done, std::ios::app) << "returned\n";
  return 0;
}

void makeWindow() {
  g_window = pw::createWindow([](pw::HWND window, pw::UINT message, pw::WPARAM wParam, pw::LPARAM lParam) {
    if (message == kInsertPartMessage) return onInsertPart(wParam, lParam);
    return pw::defaultWindowProc(window, message, wParam, lParam);
  });
  pw::setProperty(g_window, pb::utf8ToWide(env("KVX_TEST_ADDIN_PROPERTY", "ZoDARAutoCADFlag")), kFlagValue);
  record({{"event", "window"}});
}

}  // namespace

extern "C" KVX_EXPORT int kvxTestAddinLoad() {
  if (env("KVX_TEST_ADDIN_REFUSE") == "1") return 1;
  record({{"event", "loaded"}});
  const int delay = std::atoi(env("KVX_TEST_ADDIN_WINDOW_DELAY_MS", "0").c_str());
  if (delay > 0) QTimer::singleShot(delay, [] { makeWindow(); });
  else makeWindow();
  return 0;
}

extern "C" KVX_EXPORT void kvxTestAddinUnload() {
  if (g_window) pw::destroyWindow(g_window);
  g_window = nullptr;
  record({{"event", "unloaded"}});
}
