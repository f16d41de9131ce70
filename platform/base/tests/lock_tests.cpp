#include "platform/base/lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/process.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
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

namespace {

// The fallback runtime folders of a test: /tmp stands for `base` in their
// names, and neither the environment nor XDG_RUNTIME_DIR names another.
class FallbackRuntimeFolder : public ::testing::Test {
 protected:
  void SetUp() override { pb::setFolderOverride("runtime fallback base", base_.str()); }
  void TearDown() override { pb::setFolderOverride("runtime fallback base", ""); }

  std::string named(int n) const {
    const std::string first = base_.str() + "/vantor-" + std::to_string(::geteuid());
    return n == 1 ? first : first + "-" + std::to_string(n);
  }
  // Another user's folder at `path` (only root can make one).
  static void theirs(const std::string& path, mode_t mode) {
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }

  kvxtest::ScopedUnset configured_{"KVX_RUNTIME_DIR"};
  kvxtest::ScopedUnset xdg_{"XDG_RUNTIME_DIR"};
  kvxtest::TempDir base_;
};

// Made first by another user (any mode) or a link, /tmp/vantor-<uid> is not
// this user's runtime folder: a private folder of this user's under the next
// name takes its place, found again by every look (every process of the
// user looks the same way), and this user's named locks work in it as ever,
// with nothing of theirs in the other user's folder. A folder of this user's
// that others may write in is refused too; one of mode 0700 is used.
TEST_F(FallbackRuntimeFolder, AFolderThatIsNotThisUsersPrivateOneIsNotUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs another user: run as root";
  const std::string other = base_.str() + "/elsewhere";
  struct Case {
    const char* name;
    std::function<void(const std::string& first)> make;
    bool used;
  } cases[] = {
      {"another user's, mode 0777", [](const std::string& first) { theirs(first, 0777); }, false},
      {"another user's, mode 0700", [](const std::string& first) { theirs(first, 0700); }, false},
      {"a link to another user's folder",
       [&](const std::string& first) {
         theirs(other, 0777);
         fs::create_symlink(other, first);
       },
       false},
      {"this user's, mode 0777",
       [](const std::string& first) {
         ASSERT_EQ(::mkdir(first.c_str(), 0700), 0);
         ASSERT_EQ(::chmod(first.c_str(), 0777), 0);
       },
       false},
      {"this user's, mode 0700", [](const std::string& first) { ASSERT_EQ(::mkdir(first.c_str(), 0700), 0); }, true},
      {"none yet", [](const std::string&) {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(base_.path())) fs::remove_all(entry.path());
    c.make(named(1));
    pb::setFolderOverride("runtime fallback base", base_.str());

    const std::string runtime = pb::runtimeFolderHost();

    EXPECT_EQ(runtime, c.used ? named(1) : named(2));
    struct stat st;
    ASSERT_EQ(::lstat(runtime.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    {
      pb::NamedLock lock(L"VantorPartLibRunOnce");
      EXPECT_TRUE(lock.valid());
      EXPECT_FALSE(lock.alreadyExists());
      EXPECT_TRUE(pb::NamedLock(L"VantorPartLibRunOnce").alreadyExists());
      EXPECT_TRUE(fs::is_regular_file(fs::path(runtime) / "mutex-VantorPartLibRunOnce.lock"));
    }
    // Every look, with nothing remembered, finds the same folder.
    pb::setFolderOverride("runtime fallback base", base_.str());
    EXPECT_EQ(pb::runtimeFolderHost(), runtime);
    if (!c.used && fs::is_directory(named(1))) EXPECT_TRUE(fs::is_empty(named(1)));
    if (fs::exists(other)) EXPECT_TRUE(fs::is_empty(other));
  }
}

// When every name is another user's there is no runtime folder: a named lock
// is invalid and says why, and nothing is made anywhere else.
TEST_F(FallbackRuntimeFolder, NoneWhenEveryNameIsTaken) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs another user: run as root";
  for (int n = 1; n <= 9; ++n) theirs(named(n), 0777);
  EXPECT_EQ(pb::runtimeFolderHost(), "");
  pb::NamedLock lock(L"VantorPartLibRunOnce");
  EXPECT_FALSE(lock.valid());
  EXPECT_FALSE(lock.alreadyExists());
  EXPECT_NE(lock.cause().find("no runtime folder"), std::string::npos) << lock.cause();
  for (int n = 1; n <= 9; ++n) EXPECT_TRUE(fs::is_empty(named(n))) << n;
  EXPECT_FALSE(fs::exists(named(10)));
}

}  // namespace

namespace {

// A lock that is not had says why: what is at its name and could not be
// replaced, or that another process holds it. Another user's file at a
// lock's name in a folder that others may write in is no lock of this
// user's: it is kept aside, as it is, and a lock file of this user's takes
// its place at once, however the other user holds theirs (or it is refused
// at once, when the lock refuses); it never holds this user's lock up.
TEST(LockFile, AFailureNamesItsCauseAndAnotherUsersFileNeverHoldsTheLock) {
  kvxtest::TempDir shared;
  fs::permissions(shared.path(), fs::perms::all | fs::perms::sticky_bit);
  const std::string path = shared.str() + "/held.lock";
  const auto aside = [&] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(shared.path()))
      if (entry.path().filename().string().rfind("held.lock.damaged-", 0) == 0) found.push_back(entry.path());
    return found;
  };

  {
    SCOPED_TRACE("every name to keep a FIFO aside under is taken");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // The names of this second and the next two (damagedName's stamp), so
    // that the take falls within them.
    const std::time_t now = std::time(nullptr);
    for (std::time_t second = now; second < now + 3; ++second) {
      std::tm local{};
      char stamp[32];
      ASSERT_TRUE(localtime_r(&second, &local));
      ASSERT_GT(std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local), 0u);
      for (int n = 1; n <= 1000; ++n)
        std::ofstream(path + ".damaged-" + stamp + (n > 1 ? "-" + std::to_string(n) : std::string())) << "";
    }
    ASSERT_TRUE(fs::exists(pb::damagedName(path, 1000)));
    const pb::LockFile lock(path, true, 0);
    EXPECT_EQ(lock.state(), pb::LockFile::State::Failed);
    EXPECT_NE(lock.cause().find("a FIFO"), std::string::npos) << lock.cause();
    EXPECT_NE(lock.cause().find("taken"), std::string::npos) << lock.cause();
    for (const fs::path& name : aside()) fs::remove(name);
    fs::remove(path);
  }
  {
    SCOPED_TRACE("held by another process of this user's");
    const pb::LockFile holder(path, true, 0);
    ASSERT_TRUE(holder.held());
    const pb::LockFile lock(path, true, 0);
    EXPECT_EQ(lock.state(), pb::LockFile::State::Busy);
    EXPECT_NE(lock.cause().find("held by another process"), std::string::npos) << lock.cause();
    std::stop_source stop;
    stop.request_stop();
    const pb::LockFile stopped(path, true, pb::LockFile::kUntilStopped, stop.get_token());
    EXPECT_EQ(stopped.state(), pb::LockFile::State::Stopped);
    fs::remove(path);
  }
  if (::geteuid() != 0) GTEST_SKIP() << "needs another user: run as root";
  for (const mode_t mode : {0644, 0666}) {
    SCOPED_TRACE(mode);
    std::ofstream(path) << "theirs";
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    // The other user holds it, as they would for ever.
    const int theirs = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(theirs, 0);
    ASSERT_EQ(::flock(theirs, LOCK_EX), 0);

    const pb::LockFile refused(path, true, 10000, {}, pb::NotOwnLockFile::Refuse);
    EXPECT_EQ(refused.state(), pb::LockFile::State::Failed);
    EXPECT_NE(refused.cause().find("a file of user 65534"), std::string::npos) << refused.cause();

    std::string traces;
    pb::setTraceSink([&](const std::string& line) { traces += line + "\n"; });
    {
      const pb::LockFile lock(path, true, 10000);
      pb::setTraceSink({});
      EXPECT_TRUE(lock.held()) << lock.cause();
      struct stat st;
      ASSERT_EQ(::lstat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, ::geteuid());
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      const std::vector<fs::path> kept = aside();
      ASSERT_EQ(kept.size(), 1u);
      std::ifstream in(kept[0]);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "theirs");
      EXPECT_NE(traces.find(kept[0].string()), std::string::npos) << traces;
      EXPECT_NE(traces.find("a file of user 65534"), std::string::npos) << traces;
      // This user's next take waits for this holder, as ever.
      EXPECT_EQ(pb::LockFile(path, true, 0).state(), pb::LockFile::State::Busy);
      fs::remove(kept[0]);
    }
    ::close(theirs);
    fs::remove(path);
  }
}

}  // namespace
