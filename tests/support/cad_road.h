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

#include "tests/support/testsupport.h"

namespace kvxtest {

// The insert job's values, as UTF-8 text (written in GBK).
struct InsertJob {
  std::string CADName;
  std::string DllPath;
  std::string IsLocalMakeModel;  // "Yes" for a model made here
  std::string DownPath;
  std::string ExeIndex;
  std::string ProgID;
  std::string PartID;
  std::string PartName;          // "零件名称"
  std::string ConfigName;        // "配置名称"
  std::string StandardCode;      // "标准代号"
  std::string Mark;              // "标记"
  std::vector<std::pair<std::string, std::string>> Parameters;  // name, value
};

// The job as an XML document (UTF-8, declared "gb2312" as the catalogue side
// writes it).
std::string insertJobXml(const InsertJob& job);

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

  // Writes "IstCADInfo.xml" into the settings folder as a container.
  void writeInsertJob(const InsertJob& job) const;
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
