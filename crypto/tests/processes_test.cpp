// Process launch and detection of utilkit, with real child processes.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "crypto/tests/crypto_test_util.h"
#include "crypto/utilkit/processes.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "tests/support/testsupport.h"

using namespace cryptotest;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::wstring windowsPath(const fs::path& host) { return platform::base::fromHostPath(host.string()); }

}  // namespace

// A copy of a program (sleep by default) under a name that no other process
// has, so that tests can find it by module path.
class Sleeper {
 public:
  explicit Sleeper(const char* original = "/bin/sleep")
      : program_(dir_.path() / ("KvxSleeper" + std::to_string(::getpid()))) {
    fs::copy_file(original, program_);
  }
  std::wstring path() const { return windowsPath(program_); }
  std::wstring name() const { return program_.filename().wstring(); }

 private:
  kvxtest::TempDir dir_;
  fs::path program_;
};

TEST(LaunchProcess, WaitsKillsOrLeavesRunning) {
  kvxtest::TempDir dir;
  Sleeper sleeper;
  const std::wstring sh = windowsPath("/bin/sh");
  const fs::path marker = dir.path() / "marker";

  // Ends within the limit.
  EXPECT_TRUE(launch_process(sh.c_str(), L"-c \"exit 3\"", 10000));

  // Outlives the limit: killed, well before it would have ended by itself.
  auto start = Clock::now();
  EXPECT_FALSE(launch_process(sleeper.path().c_str(), L"5", 200));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
  EXPECT_FALSE(is_process_running(sleeper.name().c_str(), false));

  // No waiting: the call returns while the program still waits for the test's
  // go-ahead, and the program goes on afterwards.
  const fs::path go = dir.path() / "go";
  const std::wstring waiting = L"-c \"i=0; while [ ! -e '" + go.wstring() +
                               L"' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done; touch '" +
                               marker.wstring() + L"'\"";
  EXPECT_TRUE(launch_process(sh.c_str(), waiting.c_str(), 0));
  EXPECT_FALSE(fs::exists(marker));
  { std::ofstream(go.string()).put('1'); }
  EXPECT_TRUE(kvxtest::waitFor([&] { return fs::exists(marker); }, 10000));

  EXPECT_FALSE(launch_process(L"C:\\no\\such\\program", L"", 0));
  EXPECT_FALSE(launch_process(sh.c_str(), nullptr, 0));
  EXPECT_FALSE(launch_process(sh.c_str(), std::wstring(1023, L'x').c_str(), 0));
  EXPECT_TRUE(launch_process(sh.c_str(), (L"-c : " + std::wstring(1016, L'x')).c_str(), 10000))
      << "1022 characters fit";
}

TEST(LaunchProcess, ProgramReceivesTheArgumentText) {
  kvxtest::TempDir dir;
  const fs::path out = dir.path() / "args.txt";
  const std::string command = "-c \"printf '%s|' \\\"$@\\\" > '" + out.string() + "'\" zero \"one two\" three";
  ASSERT_TRUE(launch_process("C:\\bin\\sh", command.c_str(), 10000));
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "one two|three|");
}

TEST(ProcessRunning, FindsProgramsAndLibrariesByModulePath) {
  // A copy of the shell that runs until its marker file is removed, so that
  // the checks below never race its end however slow the machine is.
  kvxtest::TempDir dir;
  const fs::path marker = dir.path() / "running";
  writeHostFile(marker, std::string("1"));
  Sleeper sleeper("/bin/sh");
  const std::wstring path = sleeper.path(), name = sleeper.name();
  std::wstring mixed = name;
  for (auto& c : mixed) c = (c >= L'a' && c <= L'z') ? c - 32 : (c >= L'A' && c <= L'Z' ? c + 32 : c);

  EXPECT_FALSE(is_process_running(name.c_str(), false));
  const std::wstring loop = L"-c \"while [ -e '" + marker.wstring() + L"' ]; do sleep 0.05; done\"";
  ASSERT_TRUE(launch_process(path.c_str(), loop.c_str(), 0));
  ASSERT_TRUE(kvxtest::waitFor([&] { return is_process_running(name.c_str(), false); }, 5000));
  EXPECT_TRUE(is_process_running(mixed.c_str(), false));
  EXPECT_TRUE(is_process_running(path.c_str(), true));
  const std::wstring mixedPath = path.substr(0, path.size() - name.size()) + mixed;
  EXPECT_TRUE(is_process_running(mixedPath.c_str(), true));
  EXPECT_FALSE(is_process_running(name.c_str(), true)) << "exact needs the full path";
  fs::remove(marker);
  EXPECT_TRUE(kvxtest::waitFor([&] { return !is_process_running(name.c_str(), false); }, 10000));

  // A loaded library: this test program has utilkit loaded.
  EXPECT_TRUE(is_process_running("libutilkit.so", false));
  EXPECT_TRUE(is_process_running(L"LIBUTILKIT.SO", false));
  EXPECT_FALSE(is_process_running("libutilkit.so", true));
  bool (*function)(const char*, bool) = &is_process_running;
  const std::wstring library = platform::base::modulePathOf(reinterpret_cast<const void*>(function));
  EXPECT_TRUE(is_process_running(library.c_str(), true)) << "the full path of a library";
}
