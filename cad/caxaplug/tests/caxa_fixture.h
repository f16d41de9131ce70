// The fixture of caxaplug's tests in one process: the simulated CAXA with
// an active scene, the add-in's data object served in this process, the
// client configuration in the test's folders and the scripted user.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cad/caxaplug/caxa_plug_edo.h"
#include "cad/caxaplug/download_part_process.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/working_copy.h"
#include "clientcfg_test_util.h"
#include "platform/base/files.h"
#include "platform/cad/caxa/caxasim.h"
#include "platform/com/class_object.h"
#include "platform/ui/scripted_user.h"

namespace caxaplug_test {

namespace pcom = platform::com;
namespace pu = platform::ui;
using clientcfg_test::G;
using nlohmann::json;

// The simulated CAXA with an active scene, the add-in's data object served
// in this process, and the client configuration in the test's folders.
class CaxaInsert : public clientcfg_test::ClientCfgTest {
 protected:
  void SetUp() override {
    ClientCfgTest::SetUp();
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
    ClientCfgTest::TearDown();
  }

  std::wstring DownloadDir() const { return Root() + L"\\Downloads"; }
  std::wstring PartFile() const { return DownloadDir() + L"\\bolt.ics"; }
  std::wstring UserSet() const { return CfgDir() + L"\\CaxaUserSet.xml"; }
  std::wstring Bom() const { return CfgDir() + L"\\CaxaCustomBom.xml"; }

  // CAXA's user settings: the defaults of a new file, with the first-run key
  // read, the download path and the file name given.
  void WriteUserSet(const std::wstring& downPath, const char* fileName = "bolt M8", bool first = false) {
    ASSERT_TRUE(clientcfg::CreateEncryptedFile(UserSet(), [&](const char* plain) {
      return clientcfg::WriteDefaultUserSet(plain, 5, clientcfg::kCaxaUserSetDefaults) &&
             (first || clientcfg::ClearFirstRunFlag(plain, "CAXAIsFirst")) &&
             clientcfg::WriteDownPartPath(plain, "DownPartPath", Ansi(downPath).c_str());
    }));
    if (fileName) {
      // The CAXA naming element's FileName.
      std::string plain = ReadContainer(UserSet());
      auto at = plain.find("<FileName>");
      auto end = plain.find("</FileName>");
      ASSERT_TRUE(at != std::string::npos && end != std::string::npos) << plain;
      at += std::string("<FileName>").size();
      plain.replace(at, end - at, fileName);
      WriteContainer(UserSet(), plain);
    }
  }
  void WriteBom(const std::vector<std::array<std::string, 3>>& items) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"gb2312\" ?><DefClientInfo><bomCfg><ProList>";
    for (const auto& i : items)
      xml += "<Item><DeName>" + i[0] + "</DeName><CusName>" + i[1] + "</CusName><Sys>0</Sys><Value>" +
             i[2] + "</Value><Visible>1</Visible></Item>";
    WriteContainer(Bom(), xml + "</ProList></bomCfg></DefClientInfo>");
  }
  void WriteJob(const std::wstring& downPath) {
    WriteContainer(CfgDir() + L"\\IstCADInfo.xml",
                   "<?xml version=\"1.0\" encoding=\"gb2312\" ?><IstCADInfo><DownPath>" + Ansi(downPath) +
                       "</DownPath>" + G("<零件名称>螺栓</零件名称>") + "</IstCADInfo>");
  }
  void WritePart() { WritePlain(PartFile(), "part"); }
  json model() const { return caxasim::simulation().state()["model"]; }
  int copiesInCache() const {
    int n = 0;
    std::error_code ec;
    for (auto& e : std::filesystem::recursive_directory_iterator(temp_.path(), ec))
      if (e.path().filename().string().find("_UnEnc") != std::string::npos) ++n;
    return n;
  }
  bool partExists() const { return platform::base::fileExists(PartFile()); }
};

}  // namespace caxaplug_test
