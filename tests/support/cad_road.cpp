#include "tests/support/cad_road.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "cad/clientcfg/cad_folders.h"
#include "cad/clientcfg/insert_job.h"
#include "crypto/cipherold/myaes.h"
#include "platform/base/files.h"
#include "platform/base/settings.h"
#include "platform/base/text.h"

namespace pb = platform::base;

namespace kvxtest {

CadRoad::CadRoad() {
  for (const char* folder : {"appdata", "common", "temp", "run"})
    std::filesystem::create_directories(root_.path() / folder);
  std::filesystem::permissions(root_.path() / "run", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  const std::pair<const char*, const char*> variables[] = {{"KVX_APPDATA", "appdata"},
                                                           {"KVX_COMMON_APPDATA", "common"},
                                                           {"KVX_TEMP", "temp"},
                                                           {"KVX_RUNTIME_DIR", "run"}};
  for (const auto& [name, folder] : variables)
    environment_.push_back(std::make_unique<ScopedEnv>(name, (root_.path() / folder).string()));
  environment_.push_back(std::make_unique<ScopedEnv>("KVX_SETTINGS_FILE", (root_.path() / "settings").string()));
  pb::createFolderTree(settingsFolder());
  pb::createFolderTree(cacheFolder());
}

// The environment goes back in reverse order of setting.
CadRoad::~CadRoad() {
  while (!environment_.empty()) environment_.pop_back();
}

std::wstring CadRoad::settingsFolder() const {
  std::wstring folder;
  clientcfg::GetCadClientCfgDir(folder);
  return folder;
}

std::wstring CadRoad::cacheFolder() const {
  std::wstring folder;
  clientcfg::GetCacheDir(folder);
  return folder;
}

std::wstring CadRoad::settingsFile(const std::wstring& name) const { return settingsFolder() + L"\\" + name; }

void CadRoad::writeInsertJob(const clientcfg::CadInsertInfo& job) const {
  if (!clientcfg::WriteInsertJob(job)) throw std::runtime_error("cannot write the insert job");
}

void CadRoad::writeSettingsFile(const std::wstring& name, const std::string& utf8Xml) const {
  writeContainer(settingsFile(name), pb::utf8ToGbk(utf8Xml));
}

std::string CadRoad::readSettingsFile(const std::wstring& name) const {
  return pb::gbkToUtf8(readContainer(settingsFile(name)));
}

void CadRoad::setSetting(const std::string& key, const std::string& value) {
  settings_.emplace_back(key, value);
  std::ofstream out(root_.path() / "settings", std::ios::trunc);
  for (const auto& [k, v] : settings_) out << k << "=" << v << "\n";
}

void CadRoad::writeContainer(const std::wstring& path, const std::string& plainBytes) {
  const std::wstring plain = path + L".plain";
  if (!pb::writeFileAtomically(plain, plainBytes)) throw std::runtime_error("cannot write " + pb::wideToUtf8(plain));
  MyAES aes;
  const int rc = aes.encFileW(plain.c_str(), path.c_str(), pb::settingsPasswordW().c_str());
  pb::deleteFile(plain);
  if (rc != 0) throw std::runtime_error("cannot encrypt " + pb::wideToUtf8(path));
}

std::string CadRoad::readContainer(const std::wstring& path) {
  const std::wstring plain = path + L".check";
  MyAES aes;
  const int rc = aes.decFileW(path.c_str(), plain.c_str(), pb::settingsPasswordW().c_str());
  std::string bytes;
  pb::readFile(plain, bytes);
  pb::deleteFile(plain);
  if (rc != 0) throw std::runtime_error("cannot decrypt " + pb::wideToUtf8(path));
  return bytes;
}

}  // namespace kvxtest
