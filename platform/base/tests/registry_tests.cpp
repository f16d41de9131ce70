#include "platform/base/registry.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "tests/support/testsupport.h"

namespace pb = platform::base;
namespace reg = platform::base::registry;
using pb::RegistryRoot;

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  kvxtest::TempDir dir_;
  std::string file_ = dir_.str() + "/cfg/registry.json";
  kvxtest::ScopedEnv env_{"KVX_REGISTRY_FILE", file_};
};

TEST_F(RegistryTest, ValuesUnderKeysWithWindowsNameRules) {
  const std::wstring key = L"Software\\Vantor\\Addins\\{5A1C}";
  ASSERT_TRUE(reg::setString(RegistryRoot::LocalMachine, key, L"Title", L"零件库"));
  ASSERT_TRUE(reg::setDword(RegistryRoot::LocalMachine, key, L"LoadReason", 2));
  ASSERT_TRUE(reg::setString(RegistryRoot::LocalMachine, key, L"", L"default"));
  EXPECT_TRUE(std::filesystem::exists(file_)) << "parents of the file are made";

  // Key paths and value names are case-insensitive; outer and doubled
  // separators do not matter.
  EXPECT_EQ(reg::getString(RegistryRoot::LocalMachine, L"software\\VANTOR\\addins\\{5a1c}", L"title"), L"零件库");
  EXPECT_EQ(reg::getDword(RegistryRoot::LocalMachine, L"\\Software\\\\Vantor\\Addins\\{5A1C}\\", L"LOADREASON"), 2u);
  EXPECT_EQ(reg::getString(RegistryRoot::LocalMachine, key, L""), L"default");
  // A value of the other type, a missing value, key or root reads as absent.
  EXPECT_FALSE(reg::getDword(RegistryRoot::LocalMachine, key, L"Title"));
  EXPECT_FALSE(reg::getString(RegistryRoot::LocalMachine, key, L"LoadReason"));
  EXPECT_FALSE(reg::getString(RegistryRoot::LocalMachine, key, L"Missing"));
  EXPECT_FALSE(reg::getString(RegistryRoot::LocalMachine, L"Software\\Other", L"Title"));
  EXPECT_FALSE(reg::getString(RegistryRoot::CurrentUser, key, L"Title")) << "roots are apart";

  // Setting again replaces the value (also its type) and keeps the first name's case.
  ASSERT_TRUE(reg::setDword(RegistryRoot::LocalMachine, key, L"TITLE", 7));
  EXPECT_EQ(reg::getDword(RegistryRoot::LocalMachine, key, L"Title"), 7u);
  EXPECT_EQ(reg::valueNames(RegistryRoot::LocalMachine, key),
            (std::vector<std::wstring>{L"Title", L"LoadReason", L""}));
  EXPECT_EQ(reg::subKeys(RegistryRoot::LocalMachine, L"SOFTWARE\\vantor"), std::vector<std::wstring>{L"Addins"});

  EXPECT_TRUE(reg::deleteValue(RegistryRoot::LocalMachine, key, L"title"));
  EXPECT_FALSE(reg::deleteValue(RegistryRoot::LocalMachine, key, L"title"));
  EXPECT_EQ(reg::valueNames(RegistryRoot::LocalMachine, key).size(), 2u);
}

TEST_F(RegistryTest, ClassesRootIsMachineSoftwareClasses) {
  ASSERT_TRUE(reg::setString(RegistryRoot::ClassesRoot, L"Vantor.Panel\\CLSID", L"", L"{1234}"));
  EXPECT_EQ(reg::getString(RegistryRoot::LocalMachine, L"Software\\Classes\\Vantor.Panel\\CLSID", L""), L"{1234}");
  EXPECT_TRUE(reg::keyExists(RegistryRoot::ClassesRoot, L"vantor.panel"));
  EXPECT_EQ(reg::subKeys(RegistryRoot::ClassesRoot, L""), std::vector<std::wstring>{L"Vantor.Panel"});

  struct Case {
    const wchar_t* name;
    std::optional<RegistryRoot> root;
  };
  const Case cases[] = {{L"HKEY_CURRENT_USER", RegistryRoot::CurrentUser}, {L"hkcu", RegistryRoot::CurrentUser},
                        {L"HKLM", RegistryRoot::LocalMachine},           {L"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot},
                        {L"HKCR", RegistryRoot::ClassesRoot},            {L"HKEY_USERS", std::nullopt},
                        {L"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(pb::registryRootFromName(c.name), c.root) << pb::wideToUtf8(c.name);
}

TEST_F(RegistryTest, DeleteKeyTakesTheTreeAndOnlyIt) {
  ASSERT_TRUE(reg::setDword(RegistryRoot::CurrentUser, L"Software\\A\\B\\C", L"x", 1));
  ASSERT_TRUE(reg::setDword(RegistryRoot::CurrentUser, L"Software\\A\\Bee", L"y", 2));
  ASSERT_TRUE(reg::createKey(RegistryRoot::CurrentUser, L"Software\\A\\Empty"));
  EXPECT_TRUE(reg::keyExists(RegistryRoot::CurrentUser, L"Software\\A\\Empty"));

  EXPECT_TRUE(reg::deleteKey(RegistryRoot::CurrentUser, L"software\\a\\b"));
  EXPECT_FALSE(reg::keyExists(RegistryRoot::CurrentUser, L"Software\\A\\B"));
  EXPECT_FALSE(reg::keyExists(RegistryRoot::CurrentUser, L"Software\\A\\B\\C"));
  EXPECT_EQ(reg::getDword(RegistryRoot::CurrentUser, L"Software\\A\\Bee", L"y"), 2u);
  EXPECT_FALSE(reg::deleteKey(RegistryRoot::CurrentUser, L"Software\\A\\B"));
  EXPECT_FALSE(reg::deleteKey(RegistryRoot::CurrentUser, L"")) << "a root stays";
  EXPECT_FALSE(reg::deleteKey(RegistryRoot::LocalMachine, L"Software\\A")) << "nothing there in the other root";
  EXPECT_EQ(reg::subKeys(RegistryRoot::CurrentUser, L"Software\\A"),
            (std::vector<std::wstring>{L"Bee", L"Empty"}));
}

TEST_F(RegistryTest, EntriesOfTheWrongTypesReadAsAbsentAndAreNotWrittenOverBlindly) {
  std::filesystem::create_directories(dir_.path() / "cfg");
  std::ofstream(file_) << R"({"HKEY_CURRENT_USER": {"keys": [{"name": 7, "key": {}}], "values": 3}})";
  EXPECT_FALSE(reg::getString(RegistryRoot::CurrentUser, L"Software\\V", L"n"));
  EXPECT_TRUE(reg::subKeys(RegistryRoot::CurrentUser, L"").empty());
  ASSERT_TRUE(reg::setString(RegistryRoot::CurrentUser, L"Software\\V", L"n", L"w"));
  EXPECT_EQ(reg::getString(RegistryRoot::CurrentUser, L"Software\\V", L"n"), L"w");
  std::ifstream in(file_);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"name\": 7"), std::string::npos) << "the damaged entry stays";
  // No temporary file is left beside it.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "cfg"))
    files += entry.path().filename() != "registry.json.lock";
  EXPECT_EQ(files, 1u);
}

// A registry of 100 values, then damaged: readers read nothing from it and
// leave it alone, and no reader or writer crashes or hangs. The next change
// keeps the damaged file aside, as it was, under a name that says so (one of
// its own for every damage: none replaces an earlier one), tells the user on
// stderr, and starts a new registry.
TEST_F(RegistryTest, DamagedFileIsKeptAsideAndRegistrationWorksAgain) {
  namespace fs = std::filesystem;
  const fs::path file = file_;
  const auto fill = [&] {
    for (int i = 0; i < 100; ++i)
      ASSERT_TRUE(reg::setDword(RegistryRoot::CurrentUser, L"Software\\Kept", L"v" + std::to_wstring(i), i));
  };
  const auto bytes = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const auto replaceWith = [&](const std::string& text) {
    fs::remove(file);
    std::ofstream(file, std::ios::binary) << text;
  };
  const auto keptAside = [&] {
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
      if (entry.path().filename().string().rfind("registry.json.damaged-", 0) == 0) aside.push_back(entry.path());
    std::sort(aside.begin(), aside.end());
    return aside;
  };
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  const Case cases[] = {
      {"cut short", [&] { fs::resize_file(file, fs::file_size(file) / 2); }},
      {"a 0xFF byte",
       [&] {
         std::string text = bytes();
         text[text.size() / 2] = '\xFF';
         replaceWith(text);
       }},
      {"an array at the top", [&] { replaceWith("[]"); }},
      {"empty", [&] { replaceWith(""); }},
      {"a link to /dev/zero",
       [&] {
         fs::remove(file);
         fs::create_symlink("/dev/zero", file);
       }},
      {"a folder",
       [&] {
         fs::remove(file);
         fs::create_directory(file);
         std::ofstream(file / "inside") << "kept";
       }},
      {"a FIFO",
       [&] {
         fs::remove(file);
         ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
       }},
      {"100,000 nested arrays in another key",
       [&] {
         std::string text = bytes();
         const size_t brace = text.rfind('}');
         text.insert(brace, ", \"deep\": " + std::string(100000, '[') + std::string(100000, ']'));
         replaceWith(text);
       }},
      {"larger than any registry",
       [&] {
         const std::string text = bytes();
         replaceWith(text);
         fs::resize_file(file, uintmax_t(65) << 20);
       }},
  };
  size_t damaged = 0;
  for (const Case& c : cases) {
    std::error_code ignored;
    fs::remove_all(file, ignored);
    fill();
    c.damage();
    const fs::file_status before = fs::symlink_status(file);
    const uintmax_t size = fs::is_regular_file(before) ? fs::file_size(file) : 0;
    EXPECT_FALSE(reg::getDword(RegistryRoot::CurrentUser, L"Software\\Kept", L"v1")) << c.name;
    EXPECT_TRUE(reg::valueNames(RegistryRoot::CurrentUser, L"Software\\Kept").empty()) << c.name;
    EXPECT_EQ(fs::symlink_status(file).type(), before.type()) << c.name << ": readers leave it where it is";

    testing::internal::CaptureStderr();
    EXPECT_TRUE(reg::setString(RegistryRoot::CurrentUser, L"Software\\New", L"n", L"v")) << c.name;
    const std::string told = testing::internal::GetCapturedStderr();

    // The damaged file is aside, as it was; the user was told where.
    const std::vector<fs::path> aside = keptAside();
    ASSERT_EQ(aside.size(), ++damaged) << c.name;
    const auto mine = std::find_if(aside.begin(), aside.end(), [&](const fs::path& p) {
      return fs::symlink_status(p).type() == before.type() && (!fs::is_regular_file(before) || fs::file_size(p) == size);
    });
    ASSERT_NE(mine, aside.end()) << c.name;
    EXPECT_NE(told.find(mine->string()), std::string::npos) << c.name << ": " << told;
    EXPECT_NE(told.find("damaged"), std::string::npos) << c.name << ": " << told;
    // A new registry in its place, with the new value and none of the old.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << c.name;
    EXPECT_EQ(reg::getString(RegistryRoot::CurrentUser, L"Software\\New", L"n"), L"v") << c.name;
    EXPECT_FALSE(reg::keyExists(RegistryRoot::CurrentUser, L"Software\\Kept")) << c.name;
    EXPECT_TRUE(reg::createKey(RegistryRoot::CurrentUser, L"Software\\Other")) << c.name;
  }
  // The link was kept aside as a link, not followed.
  const std::vector<fs::path> aside = keptAside();
  const auto link = std::find_if(aside.begin(), aside.end(), [](const fs::path& p) { return fs::is_symlink(p); });
  ASSERT_NE(link, aside.end());
  EXPECT_EQ(fs::read_symlink(*link), "/dev/zero");
}

// A writer killed before it renamed its new file into place leaves that
// file beside the registry; the next writer (which holds the lock that every
// writer holds, so none is at work) removes it. Files that are not such
// leftovers stay.
TEST_F(RegistryTest, WriterClearsWhatKilledWritersLeft) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(reg::setDword(RegistryRoot::CurrentUser, L"Software\\Kept", L"v", 1));
  const fs::path folder = fs::path(file_).parent_path();
  // What a writer killed before its rename leaves (how far it got makes no
  // difference), and others of similar names.
  const char* const left[] = {"registry.json.partial-a1B2c3", "registry.json.partial-ZZZZZZ"};
  for (const char* name : left) std::ofstream(folder / name) << "{\n \"HKEY_CUR";
  std::ofstream(folder / "registry.json.partial-a1B2c3") << "";
  struct Kept {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const auto file = [](const fs::path& p) { std::ofstream(p) << "mine"; };
  const Kept kept[] = {
      {"registry.json.backup", file},
      {"registry.json.partial-a1B2c", file},
      {"registry.json.partial-a1B2c3d", file},
      {"registry.json.partial-a1B-c3", file},
      {"other.json.partial-a1B2c3", file},
      {"registry.json.partial-Folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"registry.json.partial-LinkTo", [&](const fs::path& p) { fs::create_symlink(folder / "registry.json.backup", p); }},
  };
  for (const Kept& k : kept) k.make(folder / k.name);

  ASSERT_TRUE(reg::setDword(RegistryRoot::CurrentUser, L"Software\\Kept", L"v", 2));

  for (const char* name : left) EXPECT_FALSE(fs::exists(fs::symlink_status(folder / name))) << name;
  for (const Kept& k : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(folder / k.name))) << k.name;
  EXPECT_EQ(reg::getDword(RegistryRoot::CurrentUser, L"Software\\Kept", L"v"), 2u);
}

// What is no lock file where the registry's lock file belongs is kept aside,
// as it is, a new lock file takes its place and the trace says so:
// registration works again at once, and nothing is written through a link.
TEST_F(RegistryTest, ADamagedLockFileIsReplaced) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(reg::setDword(RegistryRoot::CurrentUser, L"Software\\Kept", L"v", 1));
  const fs::path lock = file_ + ".lock";
  std::ofstream(dir_.path() / "target") << "target";
  struct Case {
    const char* name;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"a folder",
       [&] {
         fs::create_directory(lock);
         std::ofstream(lock / "inside") << "kept";
       }},
      {"a dangling link", [&] { fs::create_symlink(dir_.path() / "elsewhere", lock); }},
      {"a link to a file", [&] { fs::create_symlink(dir_.path() / "target", lock); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
  };
  uint32_t value = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(lock);
    c.spoil();
    const fs::file_type spoiled = fs::symlink_status(lock).type();
    std::string traces;
    pb::setTraceSink([&](const std::string& line) { traces += line + "\n"; });
    EXPECT_TRUE(reg::setDword(RegistryRoot::CurrentUser, L"Software\\Kept", L"v", ++value));
    pb::setTraceSink({});
    EXPECT_EQ(reg::getDword(RegistryRoot::CurrentUser, L"Software\\Kept", L"v"), value);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    // Kept aside as it was, under a name that the trace gives.
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(lock.parent_path()))
      if (entry.path().filename().string().rfind("registry.json.lock.damaged-", 0) == 0) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fs::symlink_status(aside[0]).type(), spoiled);
    EXPECT_NE(traces.find(aside[0].string()), std::string::npos) << traces;
    fs::remove_all(aside[0]);
    EXPECT_FALSE(fs::exists(dir_.path() / "elsewhere"));
    std::ifstream in(dir_.path() / "target");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "target");
  }
}

TEST_F(RegistryTest, WriterWaitsForAStuckLockHolderOnlySoLong) {
  ASSERT_TRUE(reg::setDword(RegistryRoot::CurrentUser, L"Software\\Kept", L"v", 1));
  // Another holder of the lock that never lets go (a lock of its own open
  // file, as another process's would be).
  const int holder = ::open((file_ + ".lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  const double scale = pb::clockScale();
  pb::setClockScale(0.001);
  EXPECT_FALSE(reg::setDword(RegistryRoot::CurrentUser, L"Software\\Kept", L"v", 2));
  ::close(holder);
  EXPECT_TRUE(reg::setDword(RegistryRoot::CurrentUser, L"Software\\Kept", L"v", 3));
  pb::setClockScale(scale);
  EXPECT_EQ(reg::getDword(RegistryRoot::CurrentUser, L"Software\\Kept", L"v"), 3u);
}

TEST_F(RegistryTest, ConcurrentWritersFromProcessesLoseNothing) {
  // Each child sets its own values; the lock around read-modify-write keeps them all.
  constexpr int kChildren = 4, kValues = 15;
  std::vector<pid_t> children;
  for (int child = 0; child < kChildren; ++child) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int i = 0; i < kValues; ++i)
        ok &= reg::setDword(RegistryRoot::CurrentUser, L"Software\\Race", L"v" + std::to_wstring(child * 100 + i), i);
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(reg::valueNames(RegistryRoot::CurrentUser, L"Software\\Race").size(),
            static_cast<size_t>(kChildren * kValues));
}

}  // namespace
