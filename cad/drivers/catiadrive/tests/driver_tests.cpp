// CatiaDriver's operations against the simulated CATIA: insert targets,
// opening, insertion and placement, the folders and names a model is saved
// under, the attributes it gets, and what happens to the download.
#include <gtest/gtest.h>

#include <memory>

#include "cad/clientcfg/cad_type.h"
#include "cad/drivers/catiadrive/catia_driver.h"
#include "catia_road_fixture.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"

using namespace catiatest;
using catiadrive::CatiaDriver;
namespace pc = platform::com;
namespace cat = platform::cad::catia;

namespace {

class CatiaDriverTest : public CatiaRoad {
 protected:
  // A driver over the settings files, attached to the running CATIA.
  std::unique_ptr<CatiaDriver> Attached() {
    const std::string bom = pb::wideToGbk(CustomBomPath()), userSet = pb::wideToGbk(UserSetPath());
    auto driver = std::make_unique<CatiaDriver>(bom.c_str(), userSet.c_str());
    pc::CLSID clsid;
    pc::ComPtr<pc::IUnknown> running;
    EXPECT_EQ(pc::clsidFromProgId(kProgId, &clsid), pc::S_OK);
    EXPECT_EQ(pc::getActiveObject(clsid, running.put()), pc::S_OK);
    EXPECT_TRUE(driver->TakeApplication(running.get()));
    return driver;
  }
  // The user settings with this save type and folder; a fresh download.
  fs::path Prepare(const std::string& sample, const std::wstring& saveType, const std::wstring& saveAdd,
                   const std::wstring& fileName = L"P100_C8", const std::string& as = {}) {
    const fs::path download = Download(sample, as);
    WriteFiles(Job(download), saveType, saveAdd, fileName);
    StoreDownPath(download);
    return download;
  }
  // What the export stores before the driver opens the model: the download's
  // path, and the name the naming gives the part of its job.
  static void StoreDownPath(const fs::path& download) {
    const std::string path = pb::wideToGbk(Win(download));
    EXPECT_TRUE(clientcfg::ChangeEncryptedFile(
        UserSetPath(), [&](const char* plain) {
          return clientcfg::WriteDownPartPath(plain, "DownPartPath", path.c_str()) &&
                 clientcfg::WritePartFileName(plain, clientcfg::kCadCATIA, Job(download));
        }));
  }
  static std::wstring ActiveFullName(CatiaDriver& driver) {
    pc::ComPtr<cat::Document> active;
    driver.Application()->get_ActiveDocument(active.put());
    pc::Bstr name;
    if (active) active->get_FullName(name.put());
    return name.str();
  }
  static size_t CallCount(const std::string& prefix) {
    size_t n = 0;
    for (const auto& c : sim::running()->calls())
      if (c.rfind(prefix, 0) == 0) ++n;
    return n;
  }
};

}  // namespace

TEST_F(CatiaDriverTest, TargetsAreTheRootsOfOpenAssembliesAndActivateByExactName) {
  sim::Model* catia = Catia(true);
  fs::create_directories(assemblies() / "one");
  fs::create_directories(assemblies() / "two");
  catia->newProduct(L"Gearbox", Win(assemblies() / "one"));
  catia->newPart(L"Loose");
  catia->newProduct(L"Gearbox", Win(assemblies() / "two"));
  catia->newProduct(L"Frame");
  auto driver = Attached();

  std::vector<wchar_t*> table(260, nullptr);
  int count = -1;
  ASSERT_EQ(driver->CollectInsertTargets(&count, table.data()), 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::wstring(table[0]), L"Gearbox");
  EXPECT_EQ(std::wstring(table[1]), L"Gearbox");
  EXPECT_EQ(std::wstring(table[2]), L"Frame");
  for (wchar_t* name : table) pc::freeString(name);

  // Two roots of one name: the first in collection order is activated.
  wchar_t gearbox[] = L"Gearbox";
  wchar_t* chosen = gearbox;
  EXPECT_EQ(driver->ActivateInsertTarget(&chosen), 0);
  EXPECT_EQ(ActiveFullName(*driver), Win(assemblies() / "one" / "Gearbox.CATProduct"));
  // A name that differs only in letter case is not found, and the flow
  // gives "nothing inserted".
  wchar_t upper[] = L"GEARBOX";
  chosen = upper;
  EXPECT_EQ(driver->ActivateInsertTarget(&chosen), 2);
  const std::string userSet = pb::wideToGbk(UserSetPath());
  EXPECT_EQ(driverflow::RunInsertion(catiadrive::CatiaDriverSpec(), nullptr, "CATIA.Application", L"",
                                     userSet.c_str(), &chosen),
            -2);
  // Arguments missing, or no application.
  EXPECT_EQ(driver->CollectInsertTargets(nullptr, table.data()), 1);
  EXPECT_EQ(driver->ActivateInsertTarget(nullptr), 1);
  driver->ReleaseApplication();
  EXPECT_EQ(driver->CollectInsertTargets(&count, table.data()), 1);
  EXPECT_EQ(driver->OpenLibPart(), 0);
  EXPECT_EQ(driver->InsertLibPart(), 1);
}

TEST_F(CatiaDriverTest, OnlyTheFirst260DocumentsAreLooked) {
  sim::Model* catia = Catia(true);
  for (int i = 0; i < 260; ++i) catia->newProduct(L"A" + std::to_wstring(i));
  catia->newProduct(L"Late");
  auto driver = Attached();
  std::vector<wchar_t*> table(260, nullptr);
  int count = 0;
  ASSERT_EQ(driver->CollectInsertTargets(&count, table.data()), 0);
  EXPECT_EQ(count, 260);
  EXPECT_EQ(std::wstring(table[259]), L"A259");
  for (wchar_t* name : table) pc::freeString(name);
  wchar_t late[] = L"Late";
  wchar_t* chosen = late;
  EXPECT_EQ(driver->ActivateInsertTarget(&chosen), 2);
}

TEST_F(CatiaDriverTest, SavedModelGoesWhereTheSaveRulesSay) {
  struct Case {
    const char* name;
    bool insert;             // into a saved assembly; else opened on its own
    const char* sample;
    std::wstring saveType;
    std::string saveAdd;     // under the test folder; "" none
    int result;
    std::string saved;       // under the test folder; "" nothing saved
  } cases[] = {
      // Opened on its own: always the save folder, whatever the save type.
      {"part alone, save folder", false, kBolt, L"LocalAssembly", "parts", 0, "parts/P100_C8.CATPart"},
      {"part alone, folder with two backslashes", false, kBolt, L"CustomLocal", "parts\\\\", 0,
       "parts/P100_C8.CATPart"},
      // Save type 0 without a folder: beside the download, never the drive's root.
      {"part alone, no folder", false, kBolt, L"LocalAssembly", "", 0, "downloads/P100_C8.CATPart"},
      // A product on its own with save type 0 is saved too.
      {"product alone, no folder", false, kBearing, L"LocalAssembly", "", 0,
       "downloads/P100_C8/P100_C8.CATProduct"},
      {"product alone, net folder", false, kBearing, L"CustomNet", "parts", 0, "parts/P100_C8/P100_C8.CATProduct"},
      // A save folder that does not exist, or none with another save type.
      {"part alone, missing folder", false, kBolt, L"CustomLocal", "missing", -1, ""},
      {"part alone, custom type without folder", false, kBolt, L"CustomLocal", "", -1, ""},
      // Inserted: beside the assembly with save type 0, else the save folder.
      {"part inserted, type 0", true, kBolt, L"LocalAssembly", "parts", 0, "assemblies/P100_C8.CATPart"},
      {"part inserted, type 1", true, kBolt, L"CustomLocal", "parts", 0, "parts/P100_C8.CATPart"},
      {"product inserted, type 0", true, kBearing, L"LocalAssembly", "", 0,
       "assemblies/P100_C8/P100_C8.CATProduct"},
  };
  fs::create_directories(saveFolder());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring saveAdd = c.saveAdd.empty() ? L"" : Win(root()) + L"\\" + pb::utf8ToWide(c.saveAdd);
    const fs::path download = Prepare(c.sample, c.saveType, saveAdd);
    sim::Model* catia = Catia(true);
    if (c.insert) catia->newProduct(L"Gearbox", Win(assemblies()));
    auto driver = Attached();
    const int result = c.insert ? driver->InsertLibPart() : driver->OpenLibPart();
    EXPECT_EQ(result, c.result);
    const auto saved = catia->savedFiles();
    if (c.saved.empty()) {
      EXPECT_EQ(saved.size(), c.insert ? 1u : 0u);
    } else {
      ASSERT_FALSE(saved.empty());
      EXPECT_EQ(saved.back(), Win(root() / c.saved));
      EXPECT_TRUE(fs::exists(root() / c.saved));
    }
    driver.reset();
    sim::uninstall();
    fs::remove_all(downloads());
    fs::create_directories(downloads());
    fs::remove_all(saveFolder());
    fs::create_directories(saveFolder());
    fs::remove_all(assemblies());
    fs::create_directories(assemblies());
  }
}

TEST_F(CatiaDriverTest, SavingToTheDocumentsOwnFileInAnotherCaseSavesInPlace) {
  fs::create_directories(saveFolder());
  Prepare(kBolt, L"CustomLocal", Win(saveFolder()));
  Catia(true);
  auto driver = Attached();
  ASSERT_EQ(driver->OpenLibPart(), 0);
  EXPECT_EQ(CallCount("Document.SaveAs"), 1u);
  clientcfg::CadUserSettings settings = driver->Settings();
  settings.PartFileName = L"p100_c8";
  driver->SetSettings(settings);
  pc::ComPtr<cat::Document> active;
  driver->Application()->get_ActiveDocument(active.put());
  pc::ComPtr<cat::PartDocument> part = active.as<cat::PartDocument>();
  ASSERT_TRUE(part);
  EXPECT_TRUE(driver->SavePartDocument(part.get(), L"", true));
  EXPECT_EQ(CallCount("Document.SaveAs"), 1u);
  EXPECT_EQ(CallCount("Document.Save("), 1u);
}

TEST_F(CatiaDriverTest, FailedSaveIsReportedAfterAnInsertion) {
  const fs::path download = Prepare(kBolt, L"LocalAssembly", L"");
  sim::Model* catia = Catia(true);
  catia->newProduct(L"Gearbox", Win(assemblies()));
  catia->failNext("Document.SaveAs", pc::E_ACCESSDENIED);
  auto driver = Attached();
  EXPECT_EQ(driver->InsertLibPart(), -1);
  const std::wstring path = Win(assemblies() / "P100_C8.CATPart");
  EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{L"保存文件\"" + path + L"\"失败，请用户自行保存。"});
  // The part is in the assembly all the same; unsaved, it keeps its download.
  EXPECT_EQ(State()["documents"][0]["root"]["children"].size(), 1u);
  EXPECT_TRUE(fs::exists(download));
}

TEST_F(CatiaDriverTest, UnusableFileNamesAreRefusedAndTheDownloadStays) {
  // Double-byte characters, path characters, and a character without a GBK
  // form (which the settings file could not even hold).
  const std::wstring names[] = {L"零件A", L"a\\b", L"a/b", L"C:x", L"bolt\U0001F600", L"a*b", L".."};
  const fs::path download = Prepare(kBolt, L"LocalAssembly", L"");
  Catia(true);
  for (const std::wstring& name : names) {
    SCOPED_TRACE(pb::wideToUtf8(name));
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    auto driver = Attached();
    clientcfg::CadUserSettings settings;
    settings.SaveType = clientcfg::kSaveLocalAssembly;
    settings.DownPartPath = Win(download);
    settings.PartFileName = name;
    driver->SetSettings(settings);
    EXPECT_EQ(driver->OpenLibPart(), 6);
    EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{L"文件名 \"" + name + L"\" 含有特殊字符，无法导入！"});
    EXPECT_EQ(CallCount("Documents.Open"), 0u);
    EXPECT_TRUE(fs::exists(download));
  }
}

TEST_F(CatiaDriverTest, NeverConfirmedNameGivesEachPartItsDownloadsName) {
  for (const char* as : {"bolt_a.stp", "bolt_b.stp"}) Prepare(kBolt, L"LocalAssembly", L"", L"", as);
  sim::Model* catia = Catia(true);
  for (const char* as : {"bolt_a.stp", "bolt_b.stp"}) {
    WriteFiles(Job(downloads() / as), L"LocalAssembly", L"", L"");
    StoreDownPath(downloads() / as);
    auto driver = Attached();
    ASSERT_EQ(driver->Settings().FileName, L"");  // not read yet
    EXPECT_EQ(driver->OpenLibPart(), 0);
    EXPECT_EQ(driver->Settings().FileName, L"uninitialized");
  }
  const auto saved = catia->savedFiles();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0], Win(downloads() / "bolt_a.CATPart"));
  EXPECT_EQ(saved[1], Win(downloads() / "bolt_b.CATPart"));
}

TEST_F(CatiaDriverTest, DownloadStaysWhenTheModelDidNotGetIn) {
  struct Case {
    const char* name;
    bool garbage;          // a download that CATIA cannot open
    bool failAdd;          // adding the component fails
    int result;
    std::wstring message;
  } cases[] = {
      {"not opened", true, false, -1, L"打开标准件文件失败！"},
      {"component not added", false, true, 2, L"在当前产品\"Gearbox\"中插入标准件失败！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    const fs::path download = Prepare(kBolt, L"LocalAssembly", L"");
    if (c.garbage) std::ofstream(download) << "not a model";
    sim::Model* catia = Catia(true);
    catia->newProduct(L"Gearbox", Win(assemblies()));
    if (c.failAdd) catia->failNext("Products.AddComponent", pc::E_FAIL);
    auto driver = Attached();
    EXPECT_EQ(driver->InsertLibPart(), c.result);
    EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{c.message});
    EXPECT_TRUE(fs::exists(download));
    // Only the receiving assembly stays open, unchanged and not saved again.
    const json state = State();
    EXPECT_EQ(state["documents"].size(), 1u);
    EXPECT_EQ(state["documents"][0]["root"]["children"].size(), 0u);
    EXPECT_EQ(catia->savedFiles().size(), 1u);
    driver.reset();
    sim::uninstall();
  }
  // Opened on its own, a download that CATIA cannot open stays as well.
  const fs::path download = Prepare(kBolt, L"LocalAssembly", L"");
  std::ofstream(download) << "not a model";
  Catia(true);
  EXPECT_EQ(Attached()->OpenLibPart(), 6);
  EXPECT_TRUE(fs::exists(download));
}

TEST_F(CatiaDriverTest, ReceivingProductAndItsChecksBeforeOpening) {
  struct Case {
    const char* name;
    bool saved;                 // the assembly was saved
    std::wstring saveType;
    std::vector<std::wstring> select;  // empty: nothing selected
    bool face;                  // a face selected instead
    int result;
    std::wstring message;
    const char* parent;         // where the part went
  } cases[] = {
      {"nothing selected", true, L"LocalAssembly", {}, false, 0, L"", "Gearbox"},
      {"sub-assembly selected", true, L"LocalAssembly", {L"Drive"}, false, 0, L"", "Drive.1"},
      {"face selected", true, L"LocalAssembly", {}, true, -1, L"请在结构树上选择一个产品以容纳所插入的标准件！", nullptr},
      {"never saved, type 0", false, L"LocalAssembly", {}, false, 2, L"插入零件需先保存当前产品: Gearbox", nullptr},
      {"never saved, type 1", false, L"CustomLocal", {}, false, 0, L"", "Gearbox"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    fs::create_directories(saveFolder());
    const fs::path download = Prepare(kBolt, c.saveType, Win(saveFolder()));
    sim::Model* catia = Catia(true);
    catia->newProduct(L"Gearbox", c.saved ? Win(assemblies()) : L"");
    catia->addComponent({}, L"Drive");
    if (!c.select.empty()) catia->select(c.select);
    if (c.face) catia->selectFace(L"Face.7");
    auto driver = Attached();
    EXPECT_EQ(driver->InsertLibPart(), c.result);
    // The placement prompt is the only message of a good insertion.
    std::vector<std::wstring> expected{c.message.empty() ? L"请选择一个点、线或面对象来放置模型" : c.message};
    EXPECT_EQ(MessageTexts(), expected);
    EXPECT_EQ(fs::exists(download), c.parent == nullptr);
    if (c.parent) {
      const json* parent = nullptr;
      const json state = State();
      const json& root = state["documents"][0]["root"];
      parent = root["name"] == c.parent ? &root : &root["children"][0];
      ASSERT_EQ((*parent)["name"], c.parent);
      EXPECT_EQ((*parent)["children"].back()["partNumber"], "P100_C8");
    } else {
      EXPECT_EQ(CallCount("Documents.Open"), 0u);
    }
    driver.reset();
    sim::uninstall();
  }
}

TEST_F(CatiaDriverTest, PlacementTakesThePickedPointOrKeepsThePosition) {
  struct Case {
    const char* name;
    bool emptyAssembly;
    bool pick;            // false: Escape
    int count;            // elements picked
    const char* position;
  } cases[] = {
      {"picked point", false, true, 1, "[1,0,0,0,1,0,0,0,1,12.5,-3,40]"},
      {"escape", false, false, 1, "[1,0,0,0,1,0,0,0,1,0,0,0]"},
      {"two elements picked", false, true, 2, "[1,0,0,0,1,0,0,0,1,0,0,0]"},
      {"empty assembly, no prompt", true, true, 1, "[1,0,0,0,1,0,0,0,1,0,0,0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    Prepare(kBolt, L"LocalAssembly", L"");
    sim::Model* catia = Catia(true);
    catia->newProduct(L"Gearbox", Win(assemblies()));
    if (!c.emptyAssembly) catia->addComponent({}, L"Housing");
    if (c.pick) catia->queuePick({true, c.count, {12.5, -3, 40}, L"Face.2"});
    auto driver = Attached();
    EXPECT_EQ(driver->InsertLibPart(), 0);
    const json state = State();
    EXPECT_EQ(state["documents"][0]["root"]["children"].back()["position"], json::parse(c.position));
    EXPECT_EQ(MessageTexts().size(), c.emptyAssembly ? 0u : 1u);
    EXPECT_EQ(CallCount("Selection.SelectElement"), c.emptyAssembly ? 0u : 1u);
    // The new component ends selected and pickable again.
    EXPECT_EQ(state["documents"][0]["selection"], json::array({"P100_C8.1"}));
    driver.reset();
    sim::uninstall();
  }
}

TEST_F(CatiaDriverTest, AttributesBecomeUserPropertiesBeforeThePartNumberIsSet) {
  // A model of ours that already has a property named like a mapping.
  const fs::path download = downloads() / "held.CATPart";
  std::ofstream(download) << R"({"format":"kvx-catia-document","kind":"part",
      "root":{"partNumber":"Held","properties":[{"name":"名称","value":"old"}]}})";
  WriteFiles(Job(download));
  StoreDownPath(download);
  ASSERT_TRUE(catalogue::WriteAttributeMapping(
      CustomBomPath(), {{L"零件名称", L"名称", L"new"}, {L"标准代号", L"标准", L"S1"}, {L"标记", L"标准", L"S2"},
                        {L"备注", L"备注", L""}}));
  Catia(true);
  EXPECT_EQ(Attached()->OpenLibPart(), 0);
  const json state = State();
  const json& root = state["documents"][0]["root"];
  json properties = json::parse(R"([{"name":"名称","value":"new"},{"name":"标准","value":"S2"},
                                    {"name":"备注","value":""}])");
  properties.push_back({{"name", "VantorPartKey"}, {"value", pb::wideToUtf8(clientcfg::PartKeyOf(Job(download)))}});
  EXPECT_EQ(root["properties"], properties);
  EXPECT_EQ(root["partNumber"], "P100_C8");
  // Every property call comes before the part number is set.
  const auto calls = sim::running()->calls();
  size_t lastProperty = 0, partNumber = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].rfind("Parameter", 0) == 0) lastProperty = i;
    if (calls[i].rfind("Product.PartNumber", 0) == 0) partNumber = i;
  }
  EXPECT_GT(lastProperty, 0u);
  EXPECT_LT(lastProperty, partNumber);

  // An empty mapping writes the part's key alone; a failed property write
  // stops the walk but not the opening.
  struct Case {
    const char* name;
    std::vector<catalogue::Attribute> mapping;
    unsigned failingCreate;  // 0: none
    const char* properties;
  } cases[] = {
      {"empty mapping", {}, 0, ""},
      {"second write fails", {{L"a", L"甲", L"1"}, {L"b", L"乙", L"2"}, {L"c", L"丙", L"3"}}, 2,
       R"([{"name":"甲","value":"1"}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::uninstall();
    fs::remove(downloads() / "P100_C8.CATPart");  // another part's, from above
    const fs::path bolt = Prepare(kBolt, L"LocalAssembly", L"");
    ASSERT_TRUE(catalogue::WriteAttributeMapping(CustomBomPath(), c.mapping));
    sim::Model* catia = Catia(true);
    if (c.failingCreate) catia->failCall("Parameters.CreateString", c.failingCreate, pc::E_FAIL);
    EXPECT_EQ(Attached()->OpenLibPart(), 0);
    const json state = State();
    const json& opened = state["documents"][0]["root"];
    const json key = {{{"name", "VantorPartKey"}, {"value", pb::wideToUtf8(clientcfg::PartKeyOf(Job(bolt)))}}};
    EXPECT_EQ(opened["properties"], *c.properties ? json::parse(c.properties) : key);
    EXPECT_EQ(opened["partNumber"], "P100_C8");
  }
}
