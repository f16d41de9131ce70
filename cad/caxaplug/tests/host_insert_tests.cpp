// The CAXA road across processes: the launcher caxarunner finds caxaplug's
// window ("MyCADCAXAFlag") in the host program and sends InsertPartMessage;
// caxaplug's insert handling runs there against the simulated CAXA, the
// scripted user answers its dialogs from a file, and the scene is read from
// the host's state file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "cad/caxaplug/caxa_addin_dlg.h"
#include "cad/insertui/insert_dlg.h"
#include "cad/insertui/setting_dlg.h"
#include "clientcfg_test_util.h"
#include "platform/base/folders.h"
#include "platform/cad/host/cad_host.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"
#include "tests/support/child_process.h"

namespace {

namespace pc = platform::cad;
namespace pw = platform::win;
using nlohmann::json;

class CaxaHost : public clientcfg_test::ClientCfgTest {
 protected:
  void SetUp() override {
    ClientCfgTest::SetUp();
    std::filesystem::create_directories(runtime_);
    // A runtime folder is private to its user; windows refuse any other.
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    ::setenv("KVX_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("KVX_RUNTIME_DIR");
    ClientCfgTest::TearDown();
  }
  static pw::HWND windowOf(int pid, const wchar_t* property) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      for (pw::HWND w : pw::topLevelWindows())
        if (pw::windowProcessId(w) == pid && pw::getProperty(w, property) != 0) return w;
      pw::pumpEvents(10);
    }
    return nullptr;
  }
  json state() const {
    std::ifstream in(state_);
    return json::parse(in);
  }

  std::string runtime_ = temp_.str() + "/runtime";
  std::string state_ = temp_.str() + "/state.json";
  std::string seed_ = temp_.str() + "/seed.json";
  std::string script_ = temp_.str() + "/user.json";
  std::string errors_ = temp_.str() + "/stderr.txt";
};

TEST_F(CaxaHost, LauncherInsertsThePartIntoTheActiveScene) {
  const std::wstring part = Root() + L"\\Downloads\\bolt.ics";
  std::filesystem::create_directories(temp_.path() / "appdata" / "Downloads");
  WritePlain(part, "part");
  WriteContainer(CfgDir() + L"\\IstCADInfo.xml",
                 "<?xml version=\"1.0\" encoding=\"gb2312\" ?><IstCADInfo><DownPath>" + Ansi(part) +
                     "</DownPath></IstCADInfo>");
  WriteContainer(CfgDir() + L"\\CaxaCustomBom.xml",
                 "<?xml version=\"1.0\" encoding=\"gb2312\" ?><DefClientInfo><bomCfg><ProList>"
                 "<Item><DeName>m</DeName><CusName>Maker</CusName><Value>V</Value></Item>"
                 "</ProList></bomCfg></DefClientInfo>");
  std::ofstream(seed_) << json({{"model", {{"documents", {{{"path", "C:\\asm.ics"}, {"active", true}}}}}}}).dump();
  std::ofstream(script_) << json({{"dialogs",
                                   {{{"id", insertui::IDD_SETTING_DLG}, {"actions", {{{"press", insertui::IDC_SETTING_CANCEL}}}}},
                                    {{"id", insertui::IDD_INSERT_DLG},
                                     {"actions",
                                      {{{"pick", insertui::IDC_FIRST_TARGET_RADIO}},
                                       {{"press", insertui::IDC_INSERT_CONFIRM}}}}}}}})
                                .dump();
  kvxtest::ChildProcess host(kvxtest::binPath("cadhost"),
                             {"--cad", "caxa", "--addin", "caxaplug_probe", "--state", state_, "--seed", seed_, "--",
                              "--server", "{5E1F0C2A-9B7D-4C3E-8A61-2F4B7D9E0C13}"},
                             {.environment = {{"KVX_APPDATA", temp_.str() + "/appdata"}, {"KVX_SCRIPTED_USER", script_}},
                              .errorFile = errors_});
  ASSERT_TRUE(host.started());
  pw::HWND main = windowOf(host.pid(), pc::kHostWindowProperty);
  ASSERT_NE(main, nullptr) << kvxtest::readTextFile(errors_);
  pw::HWND addin = windowOf(host.pid(), caxaplug::kCaxaWindowProperty);
  ASSERT_NE(addin, nullptr) << kvxtest::readTextFile(errors_);
  EXPECT_EQ(0x457, pw::getProperty(addin, caxaplug::kCaxaWindowProperty));

  // The launcher finds the window and sends InsertPartMessage; it waits for
  // the whole handling, dialogs included.
  kvxtest::ChildProcess launcher(kvxtest::binPath("caxarunner"), {"-Kvx_CAXA"},
                                 {.environment = {{"KVX_APPDATA", temp_.str() + "/appdata"}},
                                  .outputFile = temp_.str() + "/launcher.txt"});
  const std::optional<int> launcherCode = launcher.wait(60000);
  ASSERT_TRUE(launcherCode.has_value());
  EXPECT_EQ(0, *launcherCode);
  pw::sendMessage(main, pw::WM_CLOSE);
  const std::optional<int> code = host.wait(20000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, pc::kHostDone) << kvxtest::readTextFile(errors_);
  json s = state();
  EXPECT_EQ("caxa", s["cad"]);
  json elements = s["model"]["documents"][0]["elements"];
  ASSERT_EQ(1u, elements.size()) << s.dump(1);
  EXPECT_EQ(json::parse(R"([["Maker","V"]])"), elements[0]["properties"]);
  EXPECT_EQ("00000000", elements[0]["extensionData"][0]["saved"]);
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "appdata" / "Downloads" / "bolt.ics"));
  // The server was started and stopped through its class object.
  int inits = 0, deinits = 0;
  for (const auto& c : s["calls"]) {
    inits += c["operation"] == "AddinServer.InitSelf";
    deinits += c["operation"] == "AddinServer.DeInitSelf";
  }
  EXPECT_EQ(1, inits);
  EXPECT_EQ(1, deinits);
}

}  // namespace
