// Setup as a real process: a copy of the program in a temporary folder, with
// or without the folder "iref" (the installer stand-in and its neighbour
// library) beside it. The stand-in appends one line per call to the file named
// by KVX_SETUPCORE_RECORD and, with KVX_SETUPCORE_RELEASE, stays inside
// installerEntrance until that file exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/testsupport.h"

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
  std::unique_ptr<kvxtest::ChildProcess> start(const std::string& name, bool holdInInstaller = false) {
    kvxtest::ChildOptions options;
    options.environment = {{"KVX_RUNTIME_DIR", runtime_.string()},
                           {"KVX_SETUPCORE_RECORD", record_.string()},
                           {"KVX_SETUPCORE_RELEASE", holdInInstaller ? release_.string() : ""}};
    options.outputFile = (dir_.path() / (name + ".out")).string();
    auto child = std::make_unique<kvxtest::ChildProcess>((program_ / "Setup").string(),
                                                         std::vector<std::string>{}, options);
    EXPECT_TRUE(child->started());
    return child;
  }

  // Exit code of a started Setup, or -1 when it did not end in time (it is
  // killed then).
  int finish(const std::unique_ptr<kvxtest::ChildProcess>& child, int timeoutMs = 20000) {
    return child->wait(timeoutMs).value_or(-1);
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
  const auto first = start("first", /*holdInInstaller=*/true);
  ASSERT_TRUE(kvxtest::waitFor([&] { return lineCount(record_) == 1; })) << output("first");

  // The first is inside installerEntrance: the second ends on its own.
  const auto second = start("second", true);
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
