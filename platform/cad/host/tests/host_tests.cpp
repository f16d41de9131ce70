// The host program as a real process: it loads the test add-in through the
// test CAD, answers state requests, quits on WM_CLOSE, on its quit message
// and at its exit time, and refuses what it cannot load with a clear message.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/cad/host/cad_host.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"
#include "tests/support/child_process.h"
#include "tests/support/testsupport.h"

namespace pc = platform::cad;
namespace pw = platform::win;
using nlohmann::json;

namespace {

// Each test runs cadhost as a child process with the testcad simulation, using a state file in its
// own temporary folder. The helpers find the host's window and read that state.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A desktop of this test's own: windows of parallel tests stay apart.
    std::filesystem::create_directories(runtime_);
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);  // a runtime folder is private
    ::setenv("KVX_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  // Unset so that later tests do not inherit this test's folder.
  void TearDown() override { ::unsetenv("KVX_RUNTIME_DIR"); }

  // Every host gets --state, so each run can be checked through the state file. extra goes after
  // it, including "--" and the CAD's arguments.
  std::vector<std::string> hostArgs(const std::string& addin, std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {"--cad", "testcad", "--addin", addin, "--state", state_};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  // The top-level window of process `pid` that carries the property, or null.
  static pw::HWND windowOf(int pid, const wchar_t* property, int timeoutMs = 20000) {
    // Scans the top-level windows until the deadline, pumping this process's events between scans.
    // A window counts only when it belongs to pid and carries the property.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      for (pw::HWND w : pw::topLevelWindows())
        if (pw::windowProcessId(w) == pid && pw::getProperty(w, property) != 0) return w;
      pw::pumpEvents(10);
    }
    return nullptr;
  }

  // Parses the file the host wrote; it throws when the file is absent or not JSON.
  json state() const {
    std::ifstream in(state_);
    return json::parse(in);
  }
  static std::vector<std::string> events(const json& state) {
    std::vector<std::string> out;
    // A record without "event" gives an empty string, so every record keeps its place in the list.
    for (const auto& r : state["model"]["records"]) out.push_back(r.value("event", ""));
    return out;
  }
  static std::vector<std::string> operations(const json& state) {
    std::vector<std::string> out;
    for (const auto& c : state["calls"]) out.push_back(c["operation"]);
    return out;
  }

  kvxtest::TempDir dir_;
  // dir_ is declared first, so it exists before these paths are built from it.
  std::string runtime_ = dir_.str() + "/runtime";
  std::string state_ = dir_.str() + "/state.json";
  std::string errors_ = dir_.str() + "/stderr.txt";
};

TEST_F(HostTest, LoadsTheAddinAnswersStateRequestsAndQuitsOnClose) {
  // The arguments after "--" include non-ASCII text, to check that they reach the CAD's model
  // unchanged.
  kvxtest::ChildProcess host(kvxtest::binPath("cadhost"), hostArgs("kvxtestaddin", {"--", "/nologo", "第二"}),
                             {.errorFile = errors_});
  ASSERT_TRUE(host.started());
  pw::HWND main = windowOf(host.pid(), pc::kHostWindowProperty);
  ASSERT_NE(main, nullptr) << kvxtest::readTextFile(errors_);
  EXPECT_EQ(pw::getProperty(main, pc::kHostWindowProperty), host.pid());
  // The add-in's own window is found by its property, which shows that its load entry point ran.
  EXPECT_NE(windowOf(host.pid(), L"ZoDARAutoCADFlag"), nullptr) << "the add-in's window";

  // sendMessage waits until the host has written the file, so it is complete when read; 1 means it
  // was written.
  ASSERT_EQ(pw::sendMessage(main, pc::kHostWriteStateMessage), 1);
  json running = state();
  EXPECT_EQ(running["cad"], "testcad");
  // While the host runs, only LoadAddin is logged; UnloadAddin appears after the close.
  EXPECT_EQ(operations(running), std::vector<std::string>{"LoadAddin"});
  EXPECT_EQ(events(running), (std::vector<std::string>{"loaded", "window"}));
  EXPECT_EQ(running["model"]["arguments"], json({"/nologo", "第二"}));

  // WM_CLOSE only stops the loop. The host then unloads the add-in, writes the state again and
  // ends with 0.
  pw::sendMessage(main, pw::WM_CLOSE);
  const std::optional<int> code = host.wait(20000);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, pc::kHostDone) << kvxtest::readTextFile(errors_);
  json ended = state();
  EXPECT_EQ(operations(ended), (std::vector<std::string>{"LoadAddin", "UnloadAddin"}));
  EXPECT_EQ(events(ended), (std::vector<std::string>{"loaded", "window", "unloaded"}));
  // A clean run prints no "cadhost:" line at all.
  EXPECT_EQ(kvxtest::readTextFile(errors_).find("cadhost:"), std::string::npos);
}

TEST_F(HostTest, EndsAtItsExitTimeOrOnTheQuitMessage) {
  for (const bool byMessage : {false, true}) {
    // The previous round's state is removed, so events() reads this round's file.
    std::filesystem::remove(state_);
    std::vector<std::string> extra;
    // Without the quit message, 300 ms alone ends the host.
    if (!byMessage) extra = {"--exit-after-ms", "300"};
    kvxtest::ChildProcess host(kvxtest::binPath("cadhost"), hostArgs("kvxtestaddin", extra));
    pw::HWND main = windowOf(host.pid(), pc::kHostWindowProperty);
    ASSERT_NE(main, nullptr);
    if (byMessage) {
      // postMessage does not wait; the host picks the message up in its next pump.
      EXPECT_TRUE(pw::postMessage(main, pc::kHostQuitMessage));
    }
    const std::optional<int> code = host.wait(20000);
    ASSERT_TRUE(code) << "by message " << byMessage;
    EXPECT_EQ(*code, pc::kHostDone);
    EXPECT_EQ(events(state()).back(), "unloaded") << "by message " << byMessage;
  }
}

TEST_F(HostTest, WhatCannotBeLoadedEndsTheHostWithAClearMessage) {
  const std::string badSeed = dir_.str() + "/seed.json";
  // The seed fails the first LoadAddin call, so the CAD refuses the add-in with its scripted
  // error.
  std::ofstream(badSeed) << "{\"failures\": [{\"operation\": \"LoadAddin\", \"call\": 1}]}";
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after the program
    std::map<std::string, std::string> env;
    int code;
    const char* message;
  };
  const std::string noAddin = dir_.str() + "/missing.so";
  // Each case gives the expected exit code and a piece of the host's one line. The usage cases end
  // before any library is loaded.
  const Case cases[] = {
      {"missing add-in file", {"--cad", "testcad", "--addin", noAddin}, {}, pc::kHostNoAddin,
       "cannot load the add-in"},
      {"library without the entry point", {"--cad", "testcad", "--addin", "cadsim"}, {}, pc::kHostAddinRefused,
       "has no entry point kvxTestAddinLoad"},
      {"add-in refuses to load", {"--cad", "testcad", "--addin", "kvxtestaddin"}, {{"KVX_TEST_ADDIN_REFUSE", "1"}},
       pc::kHostAddinRefused, "kvxTestAddinLoad answered 1"},
      {"scripted failure of the CAD", {"--cad", "testcad", "--addin", "kvxtestaddin", "--seed", badSeed}, {},
       pc::kHostAddinRefused, "(scripted)"},
      {"unknown CAD", {"--cad", "nosuchcad", "--addin", "kvxtestaddin"}, {}, pc::kHostNoCad,
       "cannot load the simulated CAD \"nosuchcad\""},
      {"CAD name that is a path", {"--cad", "../testcad", "--addin", "kvxtestaddin"}, {}, pc::kHostUsage,
       "--cad takes the name"},
      {"no add-in", {"--cad", "testcad"}, {}, pc::kHostUsage, "usage: cadhost"},
      {"bad exit time", {"--cad", "testcad", "--addin", "x", "--exit-after-ms", "soon"}, {}, pc::kHostUsage,
       "--exit-after-ms takes"},
      {"seed that is not there", {"--cad", "testcad", "--addin", "kvxtestaddin", "--seed", noAddin}, {},
       pc::kHostNoCad, "cannot seed"},
  };
  for (const Case& c : cases) {
    // Each case's environment reaches only the child, such as KVX_TEST_ADDIN_REFUSE for the add-in
    // that refuses to load.
    kvxtest::ChildProcess host(kvxtest::binPath("cadhost"), c.args, {.environment = c.env, .errorFile = errors_});
    const std::optional<int> code = host.wait(20000);
    ASSERT_TRUE(code) << c.name;
    EXPECT_EQ(*code, c.code) << c.name;
    // One line of the host's own (Qt may add warnings of its own).
    const std::string errors = kvxtest::readTextFile(errors_);
    // Exactly one "cadhost: " line must appear, and the expected message must follow its start.
    const size_t line = errors.find("cadhost: ");
    ASSERT_NE(line, std::string::npos) << c.name << ": " << errors;
    EXPECT_EQ(errors.find("cadhost: ", line + 1), std::string::npos) << c.name << ": " << errors;
    EXPECT_NE(errors.find(c.message, line), std::string::npos) << c.name << ": " << errors;
  }
}

}  // namespace
