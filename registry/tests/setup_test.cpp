// Setup as a real process: a copy of the program in a temporary folder, with
// or without the folder "iref" (the installer stand-in and its neighbour
// library) beside it. The stand-in appends one line per call to the file named
// by KVX_SETUPCORE_RECORD and, with KVX_SETUPCORE_RELEASE, stays inside
// installerEntrance until that file exists.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/testsupport.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

fs::path binFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t lineCount(const fs::path& p) {
  const std::string text = readText(p);
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

template <typename Predicate>
bool waitFor(Predicate done, int timeoutMs = 20000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(program_);
    fs::create_directories(runtime_);
    fs::copy_file(binFolder() / "Setup", program_ / "Setup");
    fs::copy_file(binFolder() / "libplatformbase.so", program_ / "libplatformbase.so");
  }

  void installIref() {
    fs::create_directories(program_ / "iref");
    for (const char* lib : {"libsetupcore.so", "libsetupcorekit.so"})
      fs::copy_file(binFolder() / "iref" / lib, program_ / "iref" / lib);
  }

  // Starts the copy of Setup; its output goes to a file of its own.
  pid_t start(const std::string& name, bool holdInInstaller = false) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("KVX_RUNTIME_DIR=", 0) && entry.rfind("KVX_SETUPCORE_", 0)) env.push_back(entry);
    }
    env.push_back("KVX_RUNTIME_DIR=" + runtime_.string());
    env.push_back("KVX_SETUPCORE_RECORD=" + record_.string());
    if (holdInInstaller) env.push_back("KVX_SETUPCORE_RELEASE=" + release_.string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string program = (program_ / "Setup").string();
    const std::string output = (dir_.path() / (name + ".out")).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0);
    return rc == 0 ? pid : 0;
  }

  // Exit code of a started Setup, or -1 when it did not end in time (it is
  // killed then).
  int finish(pid_t pid, int timeoutMs = 20000) {
    int status = 0;
    const bool ended = waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string output(const std::string& name) { return readText(dir_.path() / (name + ".out")); }

  kvxtest::TempDir dir_;
  fs::path program_ = dir_.path() / "program";
  fs::path runtime_ = dir_.path() / "run";
  fs::path record_ = dir_.path() / "setupcore.record";
  fs::path release_ = dir_.path() / "release";
};

TEST_F(SetupTest, WithoutIrefEndsSilently) {
  EXPECT_EQ(finish(start("alone")), 0);
  EXPECT_EQ(output("alone"), "");
  EXPECT_FALSE(fs::exists(record_));
}

TEST_F(SetupTest, CallsTheInstallerOnceThroughItsNeighbourLibrary) {
  installIref();
  EXPECT_EQ(finish(start("one")), 0);
  EXPECT_EQ(output("one"), "");
  EXPECT_EQ(lineCount(record_), 1u);
  EXPECT_EQ(readText(record_).rfind("installerEntrance ", 0), 0u);
}

TEST_F(SetupTest, SecondInstanceEndsAtOnceWithoutCallingTheInstaller) {
  installIref();
  const pid_t first = start("first", /*holdInInstaller=*/true);
  ASSERT_TRUE(waitFor([&] { return lineCount(record_) == 1; })) << output("first");

  // The first is inside installerEntrance: the second ends on its own.
  const pid_t second = start("second", true);
  EXPECT_EQ(finish(second), 0);
  EXPECT_EQ(output("second"), "");
  EXPECT_EQ(lineCount(record_), 1u);

  std::ofstream(release_).put('x');
  EXPECT_EQ(finish(first), 0);
  EXPECT_EQ(lineCount(record_), 1u);

  // Once the first has ended, the next one runs normally.
  EXPECT_EQ(finish(start("third")), 0);
  EXPECT_EQ(lineCount(record_), 2u);
}

TEST_F(SetupTest, IrefWithoutTheInstallerOrItsExportEndsSilently) {
  // setupcore cannot load without its neighbour library.
  fs::create_directories(program_ / "iref");
  fs::copy_file(binFolder() / "iref" / "libsetupcore.so", program_ / "iref" / "libsetupcore.so");
  EXPECT_EQ(finish(start("noneighbour")), 0);
  EXPECT_EQ(output("noneighbour"), "");
  // A setupcore without installerEntrance.
  fs::remove(program_ / "iref" / "libsetupcore.so");
  fs::copy_file(binFolder() / "iref" / "libsetupcorekit.so", program_ / "iref" / "libsetupcore.so");
  EXPECT_EQ(finish(start("noexport")), 0);
  EXPECT_EQ(output("noexport"), "");
  EXPECT_FALSE(fs::exists(record_));
}

}  // namespace
