#include "platform/base/lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/text.h"
#include "tests/support/testsupport.h"

namespace pb = platform::base;
namespace fs = std::filesystem;

namespace {

fs::path binDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

class NamedLockTest : public ::testing::Test {
 protected:
  // The runtime folder through the environment, so child processes share it.
  kvxtest::TempDir runtime_;
  kvxtest::ScopedEnv env_{"KVX_RUNTIME_DIR", runtime_.str()};

  // Starts the helper holding `name`; returns its pid once it reports.
  int startHolder(const std::string& name, const fs::path& ready, const fs::path& stop, std::string& state) {
    std::wstring commandLine = L"\"" + pb::fromHostPath((binDir() / "platformbase_testhelper").string()) +
                               L"\" lock \"" + pb::utf8ToWide(name) + L"\" " + pb::utf8ToWide(ready.string()) +
                               L" " + pb::utf8ToWide(stop.string());
    int pid = pb::startProcess(commandLine);
    for (int i = 0; pid > 0 && i < 2000 && !fs::exists(ready); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream(ready) >> state;
    return pid;
  }
};

TEST_F(NamedLockTest, SecondOpenInTheSameProcessSeesItAndReleaseFreesIt) {
  {
    pb::NamedLock first(L"VantorPartLibRunOnce");
    ASSERT_TRUE(first.valid());
    EXPECT_FALSE(first.alreadyExists());
    pb::NamedLock second(L"VantorPartLibRunOnce");
    EXPECT_TRUE(second.valid());
    EXPECT_TRUE(second.alreadyExists());
    pb::NamedLock other(L"SomethingElse");
    EXPECT_FALSE(other.alreadyExists());
  }
  pb::NamedLock again(L"VantorPartLibRunOnce");
  EXPECT_FALSE(again.alreadyExists());
}

TEST_F(NamedLockTest, NamesStayDistinct) {
  pb::NamedLock slash(L"global/mutexForSingleInstance/{7AED131E-95C2-40c4-B2A3-AEB2577CB73C}");
  ASSERT_TRUE(slash.valid());
  EXPECT_FALSE(slash.alreadyExists());
  EXPECT_FALSE(pb::NamedLock(L"global_mutexForSingleInstance_{7AED131E-95C2-40c4-B2A3-AEB2577CB73C}").alreadyExists());
  EXPECT_TRUE(pb::NamedLock(L"global/mutexForSingleInstance/{7AED131E-95C2-40c4-B2A3-AEB2577CB73C}").alreadyExists());
  EXPECT_FALSE(pb::NamedLock(L"GLOBAL/mutexForSingleInstance/{7AED131E-95C2-40c4-B2A3-AEB2577CB73C}").alreadyExists());
  pb::NamedLock chinese(L"锁/../x");
  EXPECT_FALSE(chinese.alreadyExists());
  EXPECT_TRUE(pb::NamedLock(L"锁/../x").alreadyExists());
  pb::NamedLock longName(std::wstring(500, L'n'));
  EXPECT_TRUE(longName.valid());
  EXPECT_TRUE(pb::NamedLock(std::wstring(500, L'n')).alreadyExists());
  // Every lock file is inside the runtime folder.
  for (const auto& entry : fs::recursive_directory_iterator(runtime_.path())) {
    EXPECT_EQ(entry.path().parent_path(), runtime_.path());
  }
}

TEST_F(NamedLockTest, HeldByChildAndFreedWhenItEnds) {
  fs::path ready = runtime_.path() / "ready1", stop = runtime_.path() / "stop1";
  std::string state;
  int pid = startHolder("VantorPartLibRunOnce", ready, stop, state);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(state, "held");
  EXPECT_TRUE(pb::NamedLock(L"VantorPartLibRunOnce").alreadyExists());
  std::ofstream(stop) << "stop";
  int code = -1;
  ASSERT_TRUE(pb::waitProcess(pid, 20000, &code));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(pb::NamedLock(L"VantorPartLibRunOnce").alreadyExists());

  // Killed, the holder frees the lock as well.
  fs::path ready2 = runtime_.path() / "ready2";
  pid = startHolder("VantorPartLibRunOnce", ready2, runtime_.path() / "stop2", state);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(state, "held");
  EXPECT_TRUE(pb::NamedLock(L"VantorPartLibRunOnce").alreadyExists());
  ASSERT_TRUE(pb::killProcess(pid));
  EXPECT_FALSE(pb::NamedLock(L"VantorPartLibRunOnce").alreadyExists());
}

TEST_F(NamedLockTest, ChildSeesParentLockButDoesNotInheritIt) {
  auto held = std::make_unique<pb::NamedLock>(L"ParentHeld");
  ASSERT_FALSE(held->alreadyExists());
  fs::path ready = runtime_.path() / "ready", stop = runtime_.path() / "stop";
  std::string state;
  int pid = startHolder("ParentHeld", ready, stop, state);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(state, "exists");
  // While the child still runs, releasing here frees the object.
  held.reset();
  EXPECT_FALSE(pb::NamedLock(L"ParentHeld").alreadyExists());
  std::ofstream(stop) << "stop";
  EXPECT_TRUE(pb::waitProcess(pid, 20000));
}

// A named lock whose file was spoiled (a folder, a FIFO, a dangling link
// at its name) works again: what was there is kept aside and a new lock
// file takes its place.
TEST_F(NamedLockTest, ASpoiledLockFileIsReplaced) {
  const fs::path file = runtime_.path() / "mutex-Spoiled.lock";
  const std::function<void()> spoils[] = {
      [&] { fs::create_directory(file); },
      [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
      [&] { fs::create_symlink(runtime_.path() / "elsewhere", file); },
  };
  for (const auto& spoil : spoils) {
    spoil();
    {
      pb::NamedLock lock(L"Spoiled");
      EXPECT_TRUE(lock.valid());
      EXPECT_FALSE(lock.alreadyExists());
      EXPECT_TRUE(pb::NamedLock(L"Spoiled").alreadyExists());
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_FALSE(fs::exists(runtime_.path() / "elsewhere"));
    fs::remove(file);
  }
}

}  // namespace
