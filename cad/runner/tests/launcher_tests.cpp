// The launchers as real processes against the host program with the test
// add-in: the message reaches the add-in's window at once or after the CAD
// program was started behind the wait hint, the failure hint ends a wait in
// which no window came, and the command-line switch decides what runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cad/insertui/wait_dlg.h"
#include "cad/runner/runner_builds.h"
#include "crypto/cipherold/myaes.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/settings.h"
#include "platform/base/text.h"
#include "platform/cad/host/cad_host.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"
#include "tests/support/cad_road.h"
#include "tests/support/child_process.h"
#include "tests/support/qt_wait.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pc = platform::cad;
namespace pw = platform::win;
using nlohmann::json;

namespace {

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KVX_SCRIPTED_USER", script_.c_str(), 1);
    ::setenv("KVX_SHELL_LOG", shellLog_.c_str(), 1);
    // The failure hint is answered; the wait hint, which nobody answers, ends by itself.
    std::ofstream(script_) << json{{"dialogs", {{{"id", insertui::IDD_WAIT_DLG}, {"actions", {{{"end", 1}}}}}}},
                                   {"log", userLog_}}
                                  .dump();
  }
  void TearDown() override {
    if (host_) host_->kill();
    // A host that a launcher started is no child of this test.
    for (pw::HWND w : pw::topLevelWindows()) {
      const intptr_t pid = pw::getProperty(w, pc::kHostWindowProperty);
      if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    for (const char* name : {"KVX_SCRIPTED_USER", "KVX_SHELL_LOG"}) ::unsetenv(name);
  }

  std::wstring jobCopy() const { return road_.cacheFolder() + L"\\IstCADInfo_UnEnc"; }

  static clientcfg::CadInsertInfo job(const std::wstring& exeIndex) {
    clientcfg::CadInsertInfo job;
    job.CADName = L"AutoCAD";
    job.ExeIndex = exeIndex;
    job.DownPath = L"C:\\down\\bearing.dwg";
    job.PartName = L"深沟球轴承";
    job.Parameters = {{L"d", L"20"}};
    return job;
  }
  // Writes the insert job as the catalogue side does.
  void writeJob(const std::wstring& exeIndex) { road_.writeInsertJob(job(exeIndex)); }

  // Starts the host with the test add-in and waits for the add-in's window.
  void startHost(const std::map<std::string, std::string>& env = {}) {
    host_ = std::make_unique<kvxtest::ChildProcess>(
        kvxtest::binPath("cadhost"),
        std::vector<std::string>{"--cad", "testcad", "--addin", "kvxtestaddin", "--state", state_},
        kvxtest::ChildOptions{.environment = env});
    ASSERT_TRUE(host_->started());
    ASSERT_NE(flaggedWindow(L"ZoDARAutoCADFlag", 20000), nullptr);
  }

  static pw::HWND flaggedWindow(const wchar_t* property, int timeoutMs) {
    pw::HWND found = nullptr;
    kvxtest::pumpUntil(
        [&] {
          for (pw::HWND w : pw::topLevelWindows())
            if (!found && pw::getProperty(w, property) != 0) found = w;
          return found != nullptr;
        },
        timeoutMs);
    return found;
  }

  // Runs a launcher to its end; its exit code.
  int runLauncher(const std::string& program, const std::vector<std::string>& args, const std::string& scale,
                  std::map<std::string, std::string> env = {}) {
    env["KVX_CLOCK_SCALE"] = scale;
    kvxtest::ChildProcess launcher(program, args, {.environment = env, .outputFile = output_});
    const std::optional<int> code = launcher.wait(120000);
    EXPECT_TRUE(code.has_value()) << program;
    return code.value_or(-1);
  }

  // The add-in's records, read from the host's state after asking for it.
  std::vector<json> addinRecords(const char* event) {
    pw::HWND main = flaggedWindow(pc::kHostWindowProperty, 5000);
    EXPECT_NE(main, nullptr);
    EXPECT_EQ(pw::sendMessage(main, pc::kHostWriteStateMessage), 1);
    std::ifstream in(state_);
    const json state = json::parse(in);
    std::vector<json> out;
    for (const auto& r : state["model"]["records"])
      if (r["event"] == event) out.push_back(r);
    return out;
  }

  std::vector<json> userLog(const char* event) const {
    std::vector<json> out;
    std::ifstream in(userLog_);
    for (std::string line; std::getline(in, line);) {
      json record = json::parse(line);
      if (record["event"] == event) out.push_back(record);
    }
    return out;
  }

  std::vector<std::string> shellOpens() const {
    std::vector<std::string> out;
    std::ifstream in(shellLog_);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  static std::string bin(const char* name) { return kvxtest::binPath(name); }
  static std::string text(int id, const json& shown) { return shown["texts"].value(std::to_string(id), "?"); }

  kvxtest::CadRoad road_;
  kvxtest::TempDir dir_;
  std::string output_ = dir_.str() + "/output.txt";
  std::string state_ = dir_.str() + "/state.json";
  std::string script_ = dir_.str() + "/user.json";
  std::string userLog_ = dir_.str() + "/user.jsonl";
  std::string shellLog_ = dir_.str() + "/shell.log";
  std::unique_ptr<kvxtest::ChildProcess> host_;
};

TEST_F(LauncherTest, WindowPresentGetsOneMessageAndTheLauncherWaitsForTheHandler) {
  writeJob(L"C:\\cad\\acad.exe");
  const std::string done = dir_.str() + "/handler-done";
  startHost({{"KVX_TEST_ADDIN_HANDLER_MS", "400"}, {"KVX_TEST_ADDIN_DONE_FILE", done}});

  EXPECT_EQ(runLauncher(bin("acadrunner"), {"-Kvx_AutoCAD"}, "0.01"), 0);
  // The send blocks until the add-in's handler has returned.
  EXPECT_TRUE(fs::exists(done)) << "the launcher ended before the handler returned";

  const auto messages = addinRecords("InsertPartMessage");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["wParam"], 0);
  EXPECT_EQ(messages[0]["lParam"], 0);
  EXPECT_EQ(messages[0]["job"]["PartName"], "深沟球轴承") << "the add-in reads the job itself";
  EXPECT_EQ(messages[0]["job"]["Parameters"], json::array({json::array({"d", "20"})}));
  EXPECT_TRUE(userLog("shown").empty()) << "no hint";
  EXPECT_TRUE(shellOpens().empty());
  EXPECT_FALSE(pb::fileExists(jobCopy())) << "no plain copy of the job is left";
}

TEST_F(LauncherTest, WindowThatComesLaterIsWaitedForBehindTheWaitHint) {
  // The job's program starts the host for real; the add-in's window comes
  // some scans later.
  const std::string starter = dir_.str() + "/startcad.sh";
  std::ofstream(starter) << "#!/bin/sh\nexec '" << bin("cadhost") << "' --cad testcad --addin kvxtestaddin --state '"
                         << state_ << "'\n";
  ::chmod(starter.c_str(), 0755);
  const std::wstring exeIndex = pb::fromHostPath(starter);
  writeJob(exeIndex);

  EXPECT_EQ(runLauncher(bin("acadrunner"), {"-Kvx_AutoCAD"}, "0.1", {{"KVX_TEST_ADDIN_WINDOW_DELAY_MS", "450"}}), 0);

  const auto opens = shellOpens();
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0], pb::wideToUtf8(exeIndex) + "\t");
  const auto shown = userLog("shown");
  ASSERT_EQ(shown.size(), 1u) << "the wait hint, and no failure hint";
  EXPECT_EQ(text(insertui::IDC_WAIT_TEXT, shown[0]), "正在启动AutoCAD，请稍候...");

  const auto messages = addinRecords("InsertPartMessage");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_FALSE(messages[0]["waitHintOpen"].get<bool>()) << "the wait hint closes before the message is sent";
  EXPECT_EQ(messages[0]["job"]["ExeIndex"], pb::wideToUtf8(exeIndex));
}

TEST_F(LauncherTest, NoWindowEndsInTheFailureHintAfterFiftyPauses) {
  // Large enough that the 50 window scans' own cost, which grows on a loaded
  // machine and under the sanitizers, stays well inside the gap between
  // nxrunner's pauses and the others'.
  const double scale = 0.08;
  struct Case {
    const char* program;
    const char* commandSwitch;
    const runner::LauncherBuild& build;
  };
  const Case cases[] = {
      {"acadrunner", "-Kvx_AutoCAD", runner::kAcadRunner},
      {"caxarunner", "-Kvx_CAXA", runner::kCaxaRunner},
      {"nxrunner", "-Kvx_UGNX", runner::kNxRunner},
  };
  writeJob(L"C:\\cad\\missing.exe");
  for (const Case& c : cases) {
    fs::remove(userLog_);
    fs::remove(shellLog_);
    EXPECT_EQ(runLauncher(bin(c.program), {c.commandSwitch}, std::to_string(scale), {{"KVX_SHELL_RECORD_ONLY", "1"}}),
              0)
        << c.program;

    EXPECT_EQ(shellOpens(), std::vector<std::string>{"C:\\cad\\missing.exe\t"}) << c.program;
    const auto shown = userLog("shown");
    ASSERT_EQ(shown.size(), 2u) << c.program;
    EXPECT_EQ(text(insertui::IDC_WAIT_TEXT, shown[0]), "正在启动" + pb::wideToUtf8(c.build.cadName) + "，请稍候...");
    EXPECT_EQ(text(insertui::IDC_WAIT_TEXT, shown[1]), pb::wideToUtf8(c.build.failureText)) << c.program;
    EXPECT_EQ(text(insertui::IDC_WAIT_CODE, shown[1]), c.build.failureCode) << c.program;
    const auto answered = userLog("dialog");
    ASSERT_EQ(answered.size(), 1u) << c.program;
    EXPECT_TRUE(answered[0]["answered"].get<bool>());

    // Fifty pauses lie between the wait hint and the failure hint, measured
    // on the scaled clock; nxrunner's are shorter than the others'.
    const long elapsed = shown[1]["ms"].get<long>() - shown[0]["ms"].get<long>();
    EXPECT_GE(elapsed, static_cast<long>(50 * c.build.pauseMs * scale)) << c.program;
    if (c.build.pauseMs == 1000) {
      EXPECT_LT(elapsed, static_cast<long>(50 * 1500 * scale)) << c.program;
    }
  }
}

TEST_F(LauncherTest, TheSwitchIsACaseSensitiveSubstringOfTheWholeCommandLine) {
  writeJob(L"C:\\cad\\missing.exe");
  startHost();
  // A copy of the launcher in a folder whose name holds the switch.
  const fs::path folder = dir_.path() / "runners-Kvx_AutoCAD";
  fs::create_directories(folder);
  fs::create_symlink(bin("acadrunner"), folder / "acadrunner");

  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    bool signalled;
  };
  const Case cases[] = {
      {"own argument", bin("acadrunner"), {"/x", "-Kvx_AutoCAD"}, true},
      {"inside another argument", bin("acadrunner"), {"--job=a-Kvx_AutoCADb"}, true},
      {"in the program's path", (folder / "acadrunner").string(), {}, true},
      {"other case", bin("acadrunner"), {"-kvx_autocad"}, false},
      {"split over two arguments", bin("acadrunner"), {"-Kvx_", "AutoCAD"}, false},
      {"another launcher's switch", bin("caxarunner"), {"-Kvx_AutoCAD"}, false},
  };
  size_t expected = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(runLauncher(c.program, c.args, "0.01", {{"KVX_SHELL_RECORD_ONLY", "1"}}), 0) << c.name;
    expected += c.signalled;
    EXPECT_EQ(addinRecords("InsertPartMessage").size(), expected) << c.name;
    EXPECT_TRUE(userLog("shown").empty()) << c.name << ": no hint either way";
    EXPECT_FALSE(pb::fileExists(jobCopy())) << c.name << ": the job was read and its plain copy deleted";
  }
}

TEST_F(LauncherTest, AJobThatCannotBeDecryptedIsNotReadFromAnEarlierCopy) {
  // An earlier run's plain copy names a program; the job now in place is
  // under another password.
  ASSERT_TRUE(pb::writeFileAtomically(jobCopy(), "<CADInfo><ExeIndex>C:\\stale\\cad.exe</ExeIndex></CADInfo>"));
  const std::wstring plain = pb::fromHostPath(dir_.str() + "/job.xml");
  ASSERT_TRUE(clientcfg::WriteIstCadInfo(pb::wideToGbk(plain).c_str(), job(L"C:\\cad\\fresh.exe")));
  MyAES aes;
  ASSERT_EQ(aes.encFileW(plain.c_str(), road_.settingsFile(L"IstCADInfo.xml").c_str(), L"another password"), 0);

  EXPECT_EQ(runLauncher(bin("acadrunner"), {"-Kvx_AutoCAD"}, "0.01", {{"KVX_SHELL_RECORD_ONLY", "1"}}), 0);
  EXPECT_TRUE(shellOpens().empty()) << "the stale program was started";
  EXPECT_EQ(userLog("shown").size(), 2u) << "the wait hint, then the failure hint";
  EXPECT_FALSE(pb::fileExists(jobCopy()));
}

TEST_F(LauncherTest, InitialisationFailureIsTheOnlyNonZeroExit) {
  EXPECT_EQ(runLauncher(bin("nxrunner"), {"-Kvx_UGNX"}, "0.01", {{"KVX_RUNTIME_DIR", "/proc/no-runtime-here"}}), 1);
  EXPECT_EQ(kvxtest::readTextFile(output_), "Fatal Error: MFC initialization failed\n");
}

}  // namespace
