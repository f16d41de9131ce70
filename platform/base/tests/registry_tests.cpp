#include "platform/base/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/text.h"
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

TEST_F(RegistryTest, DamagedFileReadsEmptyAndIsReplacedWhole) {
  std::filesystem::create_directories(dir_.path() / "cfg");
  std::ofstream(file_) << "{\"HKEY_CURRENT_USER\": {\"keys\": [";  // cut short
  EXPECT_FALSE(reg::keyExists(RegistryRoot::CurrentUser, L"Software"));
  ASSERT_TRUE(reg::setString(RegistryRoot::CurrentUser, L"Software\\V", L"n", L"v"));
  EXPECT_EQ(reg::getString(RegistryRoot::CurrentUser, L"Software\\V", L"n"), L"v");
  // Entries of the wrong types read as absent and are not written over blindly.
  std::ofstream(file_) << R"({"HKEY_CURRENT_USER": {"keys": [{"name": 7, "key": {}}], "values": 3}})";
  EXPECT_FALSE(reg::getString(RegistryRoot::CurrentUser, L"Software\\V", L"n"));
  EXPECT_TRUE(reg::subKeys(RegistryRoot::CurrentUser, L"").empty());
  ASSERT_TRUE(reg::setString(RegistryRoot::CurrentUser, L"Software\\V", L"n", L"w"));
  EXPECT_EQ(reg::getString(RegistryRoot::CurrentUser, L"Software\\V", L"n"), L"w");
  // No temporary file is left beside it.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "cfg"))
    files += entry.path().filename() != "registry.json.lock";
  EXPECT_EQ(files, 1u);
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
