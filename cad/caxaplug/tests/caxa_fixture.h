// The fixture of caxaplug's tests in one process: the simulated CAXA with
// an active scene, the add-in's data object served in this process, the CAD
// road's folders and files, and the scripted user.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cad/caxaplug/caxa_plug_edo.h"
#include "cad/caxaplug/download_part_process.h"
#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/part_file_name.h"
#include "cad/clientcfg/insert_job.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/working_copy.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/cad/caxa/caxasim.h"
#include "platform/com/class_object.h"
#include "platform/ui/scripted_user.h"
#include "tests/support/cad_road.h"
#include "tools/catalogue/catalogue_side.h"

namespace caxaplug_test {

namespace pcom = platform::com;
namespace pu = platform::ui;
using nlohmann::json;

// The simulated CAXA with an active scene, the add-in's data object served
// in this process, and the CAD road's folders with the job and the settings
// files written as the catalogue side writes them.
class CaxaInsert : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kvxtest::CadRoad::RegisterWindowsOutsideRoads(); }
  void SetUp() override {
    caxasim::reset();
    caxasim::simulation().seed({{"model", {{"documents", {{{"path", "C:\\asm.ics"}, {"active", true}}}}}}});
    caxaplug::g_spiBaseApp = caxasim::application();
    static uint32_t cookie = pcom::registerClassObject(
        caxaplug::CLSID_CaxaPlugEDO, pcom::make<pcom::ClassFactory<caxaplug::CCaxaPlugEDO>>().get());
    (void)cookie;
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    platform::base::createFolderTree(DownloadDir());
  }
  void TearDown() override {
    caxaplug::g_spiBaseApp = nullptr;
    caxasim::reset();
    pu::ScriptedUser::reset();
  }

  std::wstring Root() const { return platform::base::fromHostPath(road_.root().str()); }
  std::wstring CacheDir() const { return road_.cacheFolder(); }
  std::wstring DownloadDir() const { return Root() + L"\\Downloads"; }
  std::wstring PartFile() const { return DownloadDir() + L"\\bolt.ics"; }
  std::wstring UserSet() const { return road_.settingsFile(L"CaxaUserSet.xml"); }
  std::wstring Bom() const { return road_.settingsFile(L"CaxaCustomBom.xml"); }
  static std::string Ansi(const std::wstring& path) { return platform::base::wideToGbk(path); }

  // CAXA's user settings as the add-in makes them on its first run (CAXA's
  // defaults), past that run unless `first`, with the download path, and the
  // file name confirmed under the naming mode `chooseNumber` (0: none
  // picked); no file name: never confirmed.
  // With `named`, the part of a job downloaded to `downPath` is named as an
  // insertion names it first; without, the insertion under test does that.
  void WriteUserSet(const std::wstring& downPath, const wchar_t* fileName = L"bolt M8", bool first = false,
                    int chooseNumber = 0, bool named = true) {
    catalogue::UserSettings settings;
    settings.cadType = clientcfg::kCadCAXA;
    settings.defaults = clientcfg::kCaxaUserSetDefaults;
    settings.saveType = platform::base::utf8ToWide(clientcfg::kUninitialized);
    settings.saveFolder = settings.saveType;
    settings.fileName = fileName ? fileName : L"";
    settings.chooseNumber = chooseNumber;
    settings.firstRun = first;
    ASSERT_TRUE(catalogue::WriteUserSettings(UserSet(), settings));
    // What the insertion stores first: the download's path and the name the
    // naming gives its part.
    const std::string down = Ansi(downPath);
    clientcfg::CadInsertInfo job;
    job.DownPath = downPath;
    ASSERT_TRUE(clientcfg::ChangeEncryptedFile(UserSet(), [&](const char* plain) {
      return clientcfg::WriteDownPartPath(plain, "DownPartPath", down.c_str()) &&
             (!named || clientcfg::WritePartFileName(plain, clientcfg::kCadCAXA, job));
    }));
  }
  void WriteBom(const std::vector<catalogue::Attribute>& items) {
    ASSERT_TRUE(catalogue::WriteAttributeMapping(Bom(), items));
  }
  // The insert job of the catalogue's bolt downloaded to `downPath`.
  void WriteJob(const std::wstring& downPath, const wchar_t* partName = L"螺栓", const wchar_t* configName = L"") {
    clientcfg::CadInsertInfo job;
    job.DownPath = downPath;
    job.PartName = partName;
    job.ConfigName = configName;
    road_.writeInsertJob(job);
  }
  static void WritePlain(const std::wstring& path, const std::string& bytes) {
    ASSERT_TRUE(platform::base::writeFileAtomically(path, bytes));
  }
  static std::string ReadContainer(const std::wstring& path) { return kvxtest::CadRoad::readContainer(path); }
  void WritePart() { WritePlain(PartFile(), "part"); }
  json model() const { return caxasim::simulation().state()["model"]; }
  int copiesInCache() const {
    int n = 0;
    std::error_code ec;
    for (auto& e : std::filesystem::recursive_directory_iterator(road_.root().path(), ec))
      if (e.path().filename().string().find("_UnEnc") != std::string::npos) ++n;
    return n;
  }
  bool partExists() const { return platform::base::fileExists(PartFile()); }

  kvxtest::CadRoad road_;
};

}  // namespace caxaplug_test
