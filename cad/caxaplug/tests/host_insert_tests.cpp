// caxaplug as CAXA runs it, across processes: the module registered in the
// registry stand-in as an installation does; the host program plays CAXA
// and starts the add-in server through the module's class object; the
// launcher caxarunner finds caxaplug's window ("MyCADCAXAFlag") and sends
// InsertPartMessage, whose handling runs in the host against the simulated
// CAXA with the scripted user answering its dialogs from a file; CAXA's
// data-transfer event drops parts onto the scene; at the end the host stops
// the add-in, which tells the catalogue window, and writes its state.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "cad/caxaplug/caxa_addin_dlg.h"
#include "cad/caxaplug/caxa_plug_addin.h"
#include "cad/caxaplug/caxa_plug_edo.h"
#include "cad/insertui/insert_dlg.h"
#include "cad/insertui/setting_dlg.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/base/text.h"
#include "platform/cad/caxa/caxasim.h"
#include "platform/cad/host/cad_host.h"
#include "platform/com/class_object.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"
#include "tests/support/cad_road.h"
#include "tests/support/child_process.h"

namespace {

namespace pb = platform::base;
namespace pc = platform::cad;
namespace pcom = platform::com;
namespace pw = platform::win;
using nlohmann::json;
using RegistryRoot = pb::RegistryRoot;

constexpr const char* kAddinServer = "{19A80FCD-5934-423F-8490-EBED822EFAA3}";

// The registry stand-in of the test, and the module's own exports.
class CaxaModule : public ::testing::Test {
 protected:
  using Entry = pcom::HRESULT (*)();
  void SetUp() override {
    module_ = pb::loadLibrary(pb::utf8ToWide(kvxtest::binPath("libcaxaplug.so")));
    ASSERT_NE(module_, nullptr) << pb::lastLibraryError();
  }
  pcom::HRESULT Call(const char* name) const {
    auto entry = reinterpret_cast<Entry>(pb::getProcAddress(module_, name));
    return entry ? entry() : pcom::E_NOTIMPL;
  }

  kvxtest::CadRoad road_;  // with the registry file of its own
  void* module_ = nullptr;
};

TEST_F(CaxaModule, RegistrationMakesBothClassesCreatableAndUnregistrationTakesThemAway) {
  namespace reg = pb::registry;
  const auto root = RegistryRoot::ClassesRoot;
  ASSERT_EQ(pcom::S_OK, Call("DllRegisterServer"));
  const std::wstring addin = L"CLSID\\{19A80FCD-5934-423F-8490-EBED822EFAA3}";
  const std::wstring edo = L"CLSID\\{D68FB801-C8A3-40F2-A5A1-21121E4447FD}";
  struct Value {
    std::wstring key, name, value;
  } values[] = {
      {L"CaxaPlugApp.CaxaPlugAddin.1", L"", L"Selvane"},
      {L"CaxaPlugApp.CaxaPlugAddin.1\\CLSID", L"", L"{19A80FCD-5934-423F-8490-EBED822EFAA3}"},
      {L"CaxaPlugApp.CaxaPlugAddin", L"", L"Selvane2.0"},
      {L"CaxaPlugApp.CaxaPlugAddin\\CurVer", L"", L"CaxaPlugApp.CaxaPlugAddin.1"},
      {addin, L"", L"Selvane"},
      {addin, L"Name", L"Selvane"},
      {addin, L"Description", L"Selvane"},
      {addin, L"TypeLib", L"{29E44FE6-E8AE-4304-9020-858A654852DC}"},
      {addin + L"\\ProgID", L"", L"CaxaPlugApp.CaxaPlugAddin.1"},
      {addin + L"\\VersionIndependentProgID", L"", L"CaxaPlugApp.CaxaPlugAddin"},
      {addin + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {addin + L"\\Required Categories", L"{2D652377-6B3B-450e-840A-5DE09A48B464}",
       L"IronCAD, LLC Application AddIn Site"},
      {addin + L"\\Implemented Categories", L"{6CA5004A-8CD0-454d-88BA-E9700C9789A6}", L"IRONCAD Application Addins"},
      {addin + L"\\Implemented Categories", L"{35B059DB-BDA6-4d16-AF33-7309088286DC}", L"INOVATE Application Addins"},
      {L"CaxaPlug.CaxaPlugEDO.1", L"", L"CaxaPlugEDO Class"},
      {L"CaxaPlug.CaxaPlugEDO\\CLSID", L"", L"{D68FB801-C8A3-40F2-A5A1-21121E4447FD}"},
      {edo, L"", L"CaxaPlugEDO Class"},
      {edo + L"\\ProgID", L"", L"CaxaPlug.CaxaPlugEDO.1"},
      {edo + L"\\InprocServer32", L"ThreadingModel", L"both"},
      {L"TypeLib\\{29E44FE6-E8AE-4304-9020-858A654852DC}\\1.0", L"", L"Selvane 1.0 Type Library"},
  };
  for (const auto& v : values)
    EXPECT_EQ(v.value, reg::getString(root, v.key, v.name).value_or(L"<missing>"))
        << pb::wideToUtf8(v.key) << " " << pb::wideToUtf8(v.name);
  EXPECT_TRUE(reg::keyExists(root, addin + L"\\Programmable"));
  EXPECT_FALSE(reg::keyExists(root, L"CaxaPlug.CaxaPlugEDO\\CurVer"));

  // The classes are found through the registry: the module the registry
  // names serves them.
  for (const auto& clsid : {caxaplug::CLSID_CaxaPlugAddin, caxaplug::CLSID_CaxaPlugEDO}) {
    pcom::ComPtr<pcom::IUnknown> object;
    EXPECT_EQ(pcom::S_OK, pcom::coCreateInstance(clsid, nullptr, pcom::CLSCTX_INPROC_SERVER, pcom::IID_IUnknown,
                                                 object.putVoid()));
    // A live object keeps the module; so does a locked class object.
    EXPECT_EQ(pcom::S_FALSE, Call("DllCanUnloadNow"));
  }
  EXPECT_EQ(pcom::S_OK, Call("DllCanUnloadNow"));
  pcom::ComPtr<pcom::IClassFactory> factory;
  ASSERT_EQ(pcom::S_OK, pcom::getClassObject(caxaplug::CLSID_CaxaPlugAddin, pcom::CLSCTX_INPROC_SERVER,
                                             pcom::IClassFactory::iid, factory.putVoid()));
  factory->LockServer(1);
  EXPECT_EQ(pcom::S_FALSE, Call("DllCanUnloadNow"));
  factory->LockServer(0);
  EXPECT_EQ(pcom::S_OK, Call("DllCanUnloadNow"));

  ASSERT_EQ(pcom::S_OK, Call("DllUnregisterServer"));
  for (const auto* key : {L"CaxaPlugApp.CaxaPlugAddin.1", L"CaxaPlugApp.CaxaPlugAddin", L"CaxaPlug.CaxaPlugEDO.1",
                          L"CaxaPlug.CaxaPlugEDO", L"TypeLib\\{29E44FE6-E8AE-4304-9020-858A654852DC}"})
    EXPECT_FALSE(reg::keyExists(root, key)) << pb::wideToUtf8(key);
  EXPECT_FALSE(reg::keyExists(root, addin));
  EXPECT_FALSE(reg::keyExists(root, edo));
  pcom::ComPtr<pcom::IUnknown> object;
  EXPECT_EQ(pcom::REGDB_E_CLASSNOTREG, pcom::coCreateInstance(caxaplug::CLSID_CaxaPlugEDO, nullptr,
                                                              pcom::CLSCTX_INPROC_SERVER, pcom::IID_IUnknown,
                                                              object.putVoid()));
}

class CaxaHost : public CaxaModule {
 protected:
  static pw::HWND windowOf(int pid, const wchar_t* property) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      for (pw::HWND w : pw::topLevelWindows())
        if (pw::windowProcessId(w) == pid && pw::getProperty(w, property) != 0) return w;
      pw::pumpEvents(10);
    }
    return nullptr;
  }
  // Raises an event of the host's CAXA; its answer.
  static int32_t Raise(pw::HWND host, const json& request) {
    const std::string text = request.dump();
    return static_cast<int32_t>(
        pw::sendCopyData(host, nullptr, caxasim::kRaiseEventCopyDataTag,
                         std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
  }
  std::string Path(const char* name) const { return road_.root().str() + "/" + name; }
};

TEST_F(CaxaHost, LauncherAndDropsInsertIntoTheSceneAndTheStopTellsTheCatalogue) {
  // Installed: the module's classes are in the registry.
  ASSERT_EQ(pcom::S_OK, Call("DllRegisterServer"));
  const std::filesystem::path downloads = road_.root().path() / "downloads";
  std::filesystem::create_directories(downloads);
  const std::filesystem::path part = downloads / "bolt.stp";
  std::ofstream(part) << "part";
  const std::wstring partPath = pb::fromHostPath(part.string());
  clientcfg::CadInsertInfo job;
  job.CADName = L"CAXA";
  job.DownPath = partPath;
  job.PartName = L"螺栓";
  road_.writeInsertJob(job);
  road_.writeSettingsFile(L"CaxaCustomBom.xml",
                          "<?xml version=\"1.0\" encoding=\"gb2312\" ?><DefClientInfo><bomCfg><ProList>"
                          "<Item><DeName>m</DeName><CusName>Maker</CusName><Value>V</Value></Item>"
                          "<Item><DeName>n</DeName><CusName>名称</CusName><Value>螺栓</Value></Item>"
                          "</ProList></bomCfg></DefClientInfo>");
  std::ofstream(Path("seed.json")) << json({{"model", {{"documents", {{{"path", "C:\\asm.ics"}, {"active", true}}}}}}}).dump();
  std::ofstream(Path("user.json"))
      << json({{"dialogs",
                {{{"id", insertui::IDD_SETTING_DLG}, {"actions", {{{"press", insertui::IDC_SETTING_CANCEL}}}}},
                 {{"id", insertui::IDD_INSERT_DLG},
                  {"actions", {{{"pick", insertui::IDC_FIRST_TARGET_RADIO}}, {{"press", insertui::IDC_INSERT_CONFIRM}}}}}}}})
             .dump();
  // The catalogue's window, which hears when the add-in unloads.
  int notices = 0;
  pw::OwnedWindow catalogue([&](pw::HWND w, pw::UINT m, pw::WPARAM wp, pw::LPARAM lp) -> pw::LRESULT {
    if (m == caxaplug::CaxaPlugUnloadedMessage) ++notices;
    return pw::defaultWindowProc(w, m, wp, lp);
  });
  pw::setProperty(catalogue.get(), L"DeZadorazAriroveProgressFlag", 1);

  kvxtest::ChildProcess host(kvxtest::binPath("cadhost"),
                             {"--cad", "caxa", "--addin", "caxaplug", "--state", Path("state.json"), "--seed",
                              Path("seed.json"), "--", "--server", kAddinServer},
                             {.environment = {{"KVX_SCRIPTED_USER", Path("user.json")}},
                              .errorFile = Path("stderr.txt")});
  ASSERT_TRUE(host.started());
  pw::HWND main = windowOf(host.pid(), pc::kHostWindowProperty);
  ASSERT_NE(main, nullptr) << kvxtest::readTextFile(Path("stderr.txt"));
  pw::HWND addin = windowOf(host.pid(), caxaplug::kCaxaWindowProperty);
  ASSERT_NE(addin, nullptr) << kvxtest::readTextFile(Path("stderr.txt"));
  EXPECT_EQ(0x457, pw::getProperty(addin, caxaplug::kCaxaWindowProperty));

  // The launcher finds the window and sends InsertPartMessage; it waits for
  // the whole handling, dialogs included.
  kvxtest::ChildProcess launcher(kvxtest::binPath("caxarunner"), {"-Kvx_CAXA"},
                                 {.outputFile = Path("launcher.txt")});
  const std::optional<int> launcherCode = launcher.wait(60000);
  ASSERT_TRUE(launcherCode.has_value());
  EXPECT_EQ(0, *launcherCode);
  EXPECT_FALSE(std::filesystem::exists(part));  // the job's download, deleted once CAXA has it

  // The same part dropped onto the scene: refused without both first
  // arguments, else inserted and moved to the drop point.
  std::ofstream(part) << "part";
  EXPECT_EQ(pcom::E_FAIL, Raise(main, {{"raise", "drop"}, {"arguments", {0, 1, 0}}, {"point", {5, 6, 7}}}));
  EXPECT_EQ(pcom::E_FAIL, Raise(main, {{"raise", "drop"}, {"arguments", {1, 0, 0}}, {"point", {5, 6, 7}}}));
  EXPECT_EQ(pcom::S_OK, Raise(main, {{"raise", "drop"}, {"arguments", {1, 1, 0}}, {"point", {5, 6, 7}}, {"hitElement", 0}}));

  pw::sendMessage(main, pw::WM_CLOSE);
  const std::optional<int> code = host.wait(20000, [] { pw::pumpEvents(10); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, pc::kHostDone) << kvxtest::readTextFile(Path("stderr.txt"));
  pw::pumpEvents(200);
  EXPECT_EQ(1, notices);

  std::ifstream in(Path("state.json"));
  const json s = json::parse(in);
  EXPECT_EQ("caxa", s["cad"]);
  const json& model = s["model"];
  const json& elements = model["documents"][0]["elements"];
  ASSERT_EQ(2u, elements.size()) << s.dump(1);
  for (const auto& e : elements) {
    EXPECT_EQ(json::parse(R"([["Maker","V"],["名称","螺栓"]])"), e["properties"]);
    ASSERT_EQ(1u, e["extensionData"].size());
    EXPECT_EQ("{D68FB801-C8A3-40F2-A5A1-21121E4447FD}", e["extensionData"][0]["clsid"]);
    EXPECT_EQ("00000000", e["extensionData"][0]["saved"]);  // part id 0
  }
  EXPECT_EQ(json({0.0, 0.0, 0.0}), elements[0]["position"]);
  EXPECT_EQ(json({5.0, 6.0, 7.0}), elements[1]["position"]);
  // Everything the add-in connected is disconnected again.
  EXPECT_EQ(json({{"application", 0}, {"dataTransfer", 0}}), model["sinks"]);
  EXPECT_EQ(0, model["documents"][0]["sinks"]);
  EXPECT_EQ(json::array({"Vantor2.0"}), model["formats"]);
  // The server was created through its class object, started and stopped once.
  std::vector<std::string> server;
  for (const auto& c : s["calls"])
    if (c["operation"].get<std::string>().rfind("AddinServer.", 0) == 0) server.push_back(c["operation"]);
  EXPECT_EQ(std::vector<std::string>({"AddinServer.Create", "AddinServer.InitSelf", "AddinServer.DeInitSelf"}), server);
}

}  // namespace
