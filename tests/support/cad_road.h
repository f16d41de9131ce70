// The CAD road's world for a test, in a temporary folder: the special folders
// (KVX_APPDATA, KVX_COMMON_APPDATA, KVX_TEMP, KVX_RUNTIME_DIR) point into it,
// for this process and for every process it starts; the CAD settings folder
// "CADClientCfg" and the cache folder exist; the insert job and the settings
// files are written as the catalogue side writes them, encrypted containers
// under the settings password. The environment comes back when the fixture
// ends.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cad/clientcfg/insert_job.h"
#include "tests/support/testsupport.h"

namespace kvxtest {

class CadRoad {
 public:
  CadRoad();
  ~CadRoad();
  CadRoad(const CadRoad&) = delete;
  CadRoad& operator=(const CadRoad&) = delete;

  const TempDir& root() const { return root_; }
  // Windows-form paths of the CAD settings and cache folders.
  std::wstring settingsFolder() const;
  std::wstring cacheFolder() const;
  std::wstring settingsFile(const std::wstring& name) const;  // in the settings folder

  // Writes "IstCADInfo.xml" into the settings folder as a container, as the
  // catalogue side writes it.
  void writeInsertJob(const clientcfg::CadInsertInfo& job) const;
  // Writes a settings file of the settings folder (e.g. L"CatiaUserSet.xml")
  // as a container from its XML text in UTF-8.
  void writeSettingsFile(const std::wstring& name, const std::string& utf8Xml) const;
  // The plain text of a container in the settings folder, in UTF-8.
  std::string readSettingsFile(const std::wstring& name) const;
  // Sets a key of the platform's settings file (KVX_SETTINGS_FILE).
  void setSetting(const std::string& key, const std::string& value);

  // Encrypts plain bytes into a container at a Windows-form path, and back.
  static void writeContainer(const std::wstring& path, const std::string& plainBytes);
  static std::string readContainer(const std::wstring& path);

 private:
  TempDir root_;
  std::vector<std::unique_ptr<ScopedEnv>> environment_;
  std::vector<std::pair<std::string, std::string>> settings_;
};

}  // namespace kvxtest
