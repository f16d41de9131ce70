/*
 * Fixture bodies for the client-configuration tests. SetUp points the KVX_APPDATA folder override
 * at appdata inside the test's temporary folder, then resets and activates the scripted user, and
 * TearDown undoes both. The helpers read and write files at Windows-form paths under that folder,
 * using CadRoad for containers.
 */
#include "clientcfg_test_util.h"

#include "cad/clientcfg/cad_folders.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/settings.h"
#include "platform/base/text.h"
#include "platform/ui/scripted_user.h"
#include "tests/support/cad_road.h"

namespace pb = platform::base;

namespace clientcfg_test {

void ClientCfgTest::SetUp() {
  pb::setFolderOverride("KVX_APPDATA", temp_.str() + "/appdata");
  platform::ui::ScriptedUser::reset();
  platform::ui::ScriptedUser::activate();
}

void ClientCfgTest::TearDown() {
  platform::ui::ScriptedUser::reset();
  // An empty value clears the override set in SetUp.
  pb::setFolderOverride("KVX_APPDATA", "");
}

std::wstring ClientCfgTest::Root() const { return pb::fromHostPath(temp_.str() + "/appdata"); }

std::wstring ClientCfgTest::CfgDir() const {
  std::wstring dir;
  clientcfg::GetCadClientCfgDir(dir);
  return dir;
}

std::wstring ClientCfgTest::CacheDir() const {
  std::wstring dir;
  clientcfg::GetCacheDir(dir);
  return dir;
}

std::string ClientCfgTest::Ansi(const std::wstring& path) const { return pb::wideToGbk(path); }

void ClientCfgTest::WritePlain(const std::wstring& path, const std::string& bytes) {
  // ASSERT_TRUE returns only from this helper on failure; the calling test goes on unless it
  // checks HasFatalFailure.
  ASSERT_TRUE(pb::writeFileAtomically(path, bytes));
}

std::string ClientCfgTest::ReadBytes(const std::wstring& path) {
  std::string bytes;
  pb::readFile(path, bytes);
  return bytes;
}

void ClientCfgTest::WriteContainer(const std::wstring& path, const std::string& plainBytes) {
  kvxtest::CadRoad::writeContainer(path, plainBytes);
}

std::string ClientCfgTest::ReadContainer(const std::wstring& path) { return kvxtest::CadRoad::readContainer(path); }

std::string G(const char* utf8) { return pb::utf8ToGbk(utf8); }

}  // namespace clientcfg_test
