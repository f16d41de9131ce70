// The whole road in one process: the catalogue side's job and settings
// files, the simulated CATIA, the export InsertPartToCatia and the dialogs
// answered by the scripted user.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/part_file_name.h"
#include "cad/drivers/catiadrive/catiadrive.h"
#include "cad/insertui/insert_dlg.h"
#include "cad/insertui/setting_dlg.h"
#include "cad/insertui/wait_dlg.h"
#include "catia_road_fixture.h"
#include "platform/cad/catia/catia_interfaces.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/win/gui_thread.h"

using namespace catiatest;

namespace {

// Plays the user who reads the message hint and closes it: its text and
// code, from the hint that is open on the GUI thread.
class MessageHintReader {
 public:
  MessageHintReader()
      : thread_([this] {
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (!done_ && std::chrono::steady_clock::now() < until) {
            bool closed = false;
            platform::win::runOnGuiThread([&] {
              for (pu::Dialog* d : pu::Dialog::openDialogs()) {
                auto* hint = dynamic_cast<insertui::CWaitDlg*>(d);
                if (!hint || hint->IsWaitMode() || !hint->isVisible()) continue;
                text_ = hint->itemText(insertui::IDC_WAIT_TEXT);
                code_ = hint->GetErrorCode();
                hint->endDialog(1);
                closed = true;
              }
            });
            if (closed) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~MessageHintReader() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::wstring text() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return text_;
  }
  const std::wstring& code() const { return code_; }

 private:
  std::atomic<bool> done_{false};
  std::wstring text_, code_;
  std::thread thread_;
};

// The product of the tree with that name, or null.
const json* FindProduct(const json& product, const std::string& name) {
  if (product.value("name", "") == name) return &product;
  for (const auto& child : product["children"])
    if (const json* found = FindProduct(child, name)) return found;
  return nullptr;
}

}  // namespace

TEST_F(CatiaRoad, InsertsIntoTheSelectedSubAssemblyOfTheChosenAssembly) {
  const fs::path download = Download(kBolt);
  WriteFiles(Job(download));
  sim::Model* catia = Catia(true);
  // Two assemblies open, a part document beside them; the second assembly
  // has a sub-assembly selected.
  catia->newProduct(L"Frame", Win(assemblies()));
  catia->newPart(L"Loose");
  catia->newProduct(L"Gearbox", Win(assemblies()));
  catia->addComponent({}, L"Housing");
  catia->addComponent({}, L"Drive");
  catia->addComponent({L"Drive"}, L"Shaft");
  ASSERT_TRUE(catia->select({L"Drive"}));
  catia->queuePick({true, 1, {5, 6, 7}, L"Face.3"});
  ChooseTarget(2);

  EXPECT_EQ(InsertPartToCatia(), 0);

  EXPECT_EQ(DialogClasses(), std::vector<std::string>{"CInsertDlg"});
  const json state = State();
  EXPECT_TRUE(state["visible"].get<bool>());
  EXPECT_EQ(state["activeDocument"], "Gearbox.CATProduct");
  // The part document opened from the download is closed again.
  ASSERT_EQ(state["documents"].size(), 3u);
  const json& gearbox = state["documents"][2];
  const json* drive = FindProduct(gearbox["root"], "Drive.1");
  ASSERT_NE(drive, nullptr);
  ASSERT_EQ((*drive)["children"].size(), 2u);
  const json& bolt = (*drive)["children"][1];
  EXPECT_EQ(bolt["name"], "P100_C8.1");
  EXPECT_EQ(bolt["partNumber"], "P100_C8");
  // The catalogue attributes and the part's key, as user properties of the
  // reference product.
  json properties = json::parse(R"([{"name":"名称","value":"六角头螺栓"},
                                    {"name":"标准","value":"GB/T 5782"},
                                    {"name":"编号","value":""}])");
  properties.push_back({{"name", "VantorPartKey"}, {"value", pb::wideToUtf8(clientcfg::PartKeyOf(Job(download)))}});
  EXPECT_EQ(bolt["properties"], properties);
  // Placed at the picked point with its orientation kept.
  EXPECT_EQ(bolt["position"], json::parse("[1,0,0,0,1,0,0,0,1,5,6,7]"));
  // Saved beside the assembly under the composed name; the download is gone.
  const fs::path saved = assemblies() / "P100_C8.CATPart";
  EXPECT_TRUE(fs::exists(saved));
  EXPECT_EQ(json::parse(std::ifstream(saved))["root"]["partNumber"], "P100_C8");
  EXPECT_EQ(state["savedFiles"].back(), pb::wideToUtf8(Win(saved)));
  EXPECT_FALSE(fs::exists(download));
  // The settings hold the download's path; no plain copy is left behind.
  EXPECT_EQ(UserSettings().DownPartPath, Win(download));
  EXPECT_TRUE(WorkingCopiesLeft().empty());
  EXPECT_EQ(state["documents"][2]["selection"], json::parse(R"(["P100_C8.1"])"));
}

TEST_F(CatiaRoad, FirstRunMakesTheSettingsAndShowsTheSettingsDialogOnce) {
  WriteFiles(Job(Download(kBolt)), L"");
  sim::Model* catia = Catia(true);
  catia->newProduct(L"Gearbox", Win(assemblies()));
  pu::ScriptedUser::answerDialog(
      {insertui::IDD_SETTING_DLG, "CSettingDlg", {pu::DialogAction::press(insertui::IDC_SETTING_CANCEL)}});
  ChooseTarget(0);
  // Cancelling the settings dialog does not stop the insertion; opened on
  // its own, the part goes beside its download (save type 0, no folder).
  EXPECT_EQ(InsertPartToCatia(), 0);
  EXPECT_EQ(DialogClasses(), (std::vector<std::string>{"CSettingDlg", "CInsertDlg"}));
  EXPECT_TRUE(fs::exists(downloads() / "GB_T_5782_M8x40.CATPart"));

  // The next call does not show it again.
  pu::ScriptedUser::reset();
  pu::ScriptedUser::activate();
  WriteFiles(Job(Download(kBearing)), L"");
  ChooseTarget(0);
  EXPECT_EQ(InsertPartToCatia(), 0);
  EXPECT_EQ(DialogClasses(), std::vector<std::string>{"CInsertDlg"});
  EXPECT_TRUE(fs::exists(downloads() / "GB_T_276_6205" / "GB_T_276_6205.CATProduct"));
  EXPECT_TRUE(WorkingCopiesLeft().empty());
}

TEST_F(CatiaRoad, NoDocumentOpensThePartOnItsOwnWithoutAsking) {
  const fs::path download = Download(kBearing);
  WriteFiles(Job(download), L"CustomLocal", Win(saveFolder()));
  fs::create_directories(saveFolder());
  Catia(true);
  EXPECT_EQ(InsertPartToCatia(), 0);
  EXPECT_TRUE(DialogClasses().empty());
  const json state = State();
  ASSERT_EQ(state["documents"].size(), 1u);
  // A STEP file that CATIA opens as a product: saved in a sub-folder named
  // like the file, and left open as the user's document.
  EXPECT_EQ(state["documents"][0]["kind"], "product");
  EXPECT_EQ(state["documents"][0]["root"]["children"].size(), 3u);
  EXPECT_TRUE(fs::exists(saveFolder() / "P100_C8" / "P100_C8.CATProduct"));
  EXPECT_FALSE(fs::exists(download));
}

TEST_F(CatiaRoad, CancelledInsertDialogInsertsNothingButKeepsTheSettingsWritten) {
  const fs::path download = Download(kBolt);
  WriteFiles(Job(download));
  sim::Model* catia = Catia(true);
  catia->newProduct(L"Gearbox", Win(assemblies()));
  pu::ScriptedUser::answerDialog(
      {insertui::IDD_INSERT_DLG, "CInsertDlg", {pu::DialogAction::press(insertui::IDC_INSERT_CLOSE)}});
  EXPECT_EQ(InsertPartToCatia(), -2);
  EXPECT_EQ(State()["documents"][0]["root"]["children"].size(), 0u);
  EXPECT_TRUE(fs::exists(download));
  EXPECT_EQ(UserSettings().DownPartPath, Win(download));
}

TEST_F(CatiaRoad, CatiaStartedByTheWaitHintIsWaitedForOnce) {
  WriteFiles(Job(Download(kBolt)), L"LocalAssembly", Win(saveFolder()));
  fs::create_directories(saveFolder());
  // Not running: the wait hint starts the job's program, which registers
  // after its start-up delay, during the polls.
  Catia(false, kProgram, 6000);
  const uint32_t start = pb::tickCount();
  EXPECT_EQ(InsertPartToCatia(), 0);
  EXPECT_GE(pb::tickCount() - start, 6000u);
  EXPECT_EQ(sim::startCount(), 1);
  // The wait hint showed its text while the program started.
  bool waitHintShown = false;
  for (const auto& shown : pu::ScriptedUser::shownDialogs())
    if (shown.className == "CWaitDlg" && shown.texts.count(insertui::IDC_WAIT_TEXT))
      waitHintShown = waitHintShown || shown.texts.at(insertui::IDC_WAIT_TEXT) == L"正在启动CATIA，请稍候...";
  EXPECT_TRUE(waitHintShown);
  const auto opens = pb::shellOpenRecords();
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].file, kProgram);
  // CATIA started empty: the part was opened on its own.
  EXPECT_TRUE(fs::exists(saveFolder() / "P100_C8.CATPart"));
}

TEST_F(CatiaRoad, UnavailableCatiaGivesItsCodeAndFour) {
  struct Case {
    const char* name;
    bool registered;   // the ProgID is known (CATIA installed)
    bool waitHint;     // the wait hint ran and started the program
  } cases[] = {
      {"not installed", false, false},
      {"never registering", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pb::clearShellOpenRecords();
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    // A program path that nothing runs: the program never registers.
    WriteFiles(Job(Download(kBolt), c.registered ? kProgId : L"CATIA.Missing"));
    Catia(false, L"");
    MessageHintReader reader;
    const uint32_t start = pb::tickCount();
    EXPECT_EQ(InsertPartToCatia(), 4);
    const uint32_t waited = pb::tickCount() - start;
    EXPECT_EQ(reader.text(), L"启动CATIA失败，请重试！");
    EXPECT_EQ(reader.code(), L"0517");
    // 51 polls, each miss followed by 1500 ms, the last one included.
    if (c.waitHint) {
      EXPECT_GE(waited, 51u * 1500u);
    }
    EXPECT_EQ(pb::shellOpenRecords().size(), c.waitHint ? 1u : 0u);
    EXPECT_EQ(sim::startCount(), 0);
  }
}

TEST_F(CatiaRoad, ComErrorOutsideTheHandledPlacesEndsTheCallWithMinusOne) {
  const fs::path download = Download(kBolt);
  WriteFiles(Job(download));
  sim::Model* catia = Catia(true);
  catia->newProduct(L"Gearbox", Win(assemblies()));
  // The listing's walk over the documents fails: the error stays inside the
  // library.
  catia->failNext("Documents.Item", platform::com::E_UNEXPECTED);
  EXPECT_EQ(InsertPartToCatia(), -1);
  EXPECT_TRUE(DialogClasses().empty());
  EXPECT_TRUE(fs::exists(download));
  EXPECT_TRUE(WorkingCopiesLeft().empty());
}

// Two different parts inserted into one assembly in one CATIA session, the
// settings not confirmed in between: each component keeps its own part and
// its own file. After the first insertion its component stays selected; a
// part cannot take components, so the assembly's root takes the second one.
TEST_F(CatiaRoad, TwoDifferentPartsInOneSessionEachKeepTheirOwnFile) {
  struct Case {
    const char* name;
    std::wstring fileName;     // the confirmed name ("" never confirmed)
    bool clearSelection;       // the user clears the selection in between
    std::string first, second;  // the names the two parts are saved under
  } cases[] = {
      {"never confirmed, component still selected", L"", false, "GB_T_5782_M8x40", "GB_T_6170_M8"},
      {"confirmed for the first part, component still selected", L"P100_C8", false, "P100_C8", "P200_C10"},
      {"confirmed for the first part, nothing selected", L"P100_C8", true, "P100_C8", "P200_C10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshSession();

    const fs::path bolt = Download(kBolt);
    WriteFiles(Job(bolt), L"LocalAssembly", {}, c.fileName);
    sim::Model* catia = Catia(true);
    catia->newProduct(L"Gearbox", Win(assemblies()));
    ChooseTarget(1);
    ASSERT_EQ(InsertPartToCatia(), 0);
    EXPECT_EQ(State()["documents"][0]["selection"], json::array({c.first + ".1"}));

    // The catalogue writes the next job only; the settings stay as they were.
    const fs::path nut = Download(kBolt, "GB_T_6170_M8.stp");
    clientcfg::CadInsertInfo job = Job(nut);
    job.PartName = L"P200";
    job.ConfigName = L"C10";
    job.StandardCode = L"S300";
    job.Mark = L"M10";
    ASSERT_TRUE(clientcfg::WriteInsertJob(job));
    if (c.clearSelection) {
      ASSERT_TRUE(catia->select({}));
    }
    ChooseTarget(1);
    ASSERT_EQ(InsertPartToCatia(), 0);

    const json state = State();
    ASSERT_EQ(state["documents"].size(), 1u);
    const json& children = state["documents"][0]["root"]["children"];
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]["partNumber"], c.first);
    EXPECT_EQ(children[1]["partNumber"], c.second);
    EXPECT_TRUE(children[0]["children"].empty());
    for (const std::string& name : {c.first, c.second}) {
      const fs::path saved = assemblies() / (name + ".CATPart");
      ASSERT_TRUE(fs::exists(saved)) << name;
      EXPECT_EQ(json::parse(std::ifstream(saved))["root"]["partNumber"], name);
    }
    EXPECT_FALSE(fs::exists(bolt));
    EXPECT_FALSE(fs::exists(nut));
  }
}

// A part the naming gives no name of its own, or one it cannot tell from the
// part before: each component keeps its own file, the first part inserted
// again its own.
TEST_F(CatiaRoad, NoPartIsSavedOverAnother) {
  for (const NamingCase& c : NamingCases()) {
    SCOPED_TRACE(c.name);
    FreshSession();

    const auto jobOf = [](const CataloguePart& part, const fs::path& download) {
      return RoadFixture::Job(part, L"CATIA", download, kProgram, kProgId);
    };
    WriteFiles(jobOf(kCapScrew, Download(kBolt, "GB70_M8x20.stp")), L"LocalAssembly", {}, c.fileName);
    StoreNaming(UserSetPath(), 6, c);
    sim::Model* catia = Catia(true);
    catia->newProduct(L"Gearbox", Win(assemblies()));
    ChooseTarget(1);
    ASSERT_EQ(InsertPartToCatia(), 0);
    ASSERT_TRUE(clientcfg::WriteInsertJob(jobOf(c.second, Download(kBolt, c.secondDownload + ".stp"))));
    ChooseTarget(1);
    ASSERT_EQ(InsertPartToCatia(), 0);
    ASSERT_TRUE(clientcfg::WriteInsertJob(jobOf(kCapScrew, Download(kBolt, "GB70_M8x20.stp"))));
    ChooseTarget(1);
    ASSERT_EQ(InsertPartToCatia(), 0);

    const json children = State()["documents"][0]["root"]["children"];
    ASSERT_EQ(children.size(), 3u);
    const std::string first = pb::wideToUtf8(c.first), second = pb::wideToUtf8(c.secondName);
    EXPECT_EQ(children[0]["partNumber"], first);
    EXPECT_EQ(children[1]["partNumber"], second);
    EXPECT_EQ(children[2]["partNumber"], first);
    for (const std::string& name : {first, second}) {
      const fs::path saved = assemblies() / (name + ".CATPart");
      ASSERT_TRUE(fs::exists(saved)) << name;
      EXPECT_EQ(json::parse(std::ifstream(saved))["root"]["partNumber"], name);
    }
  }
}

// A save folder shared with other users: a file under the name the naming
// gives is taken over only when it holds this same part.
TEST_F(CatiaRoad, AFileOfTheNameIsTakenOverOnlyWhenItHoldsThisPart) {
  for (const SharedFolderCase& c : SharedFolderCases()) {
    SCOPED_TRACE(c.name);
    FreshSession();
    sim::Model* catia = Catia(true);
    catia->newProduct(L"Gearbox", Win(assemblies()));
    // Inserts the part with settings made for this insertion alone.
    const auto insert = [&](const CataloguePart& part, const std::string& download) {
      WriteFiles(RoadFixture::Job(part, L"CATIA", Download(kBolt, download + ".stp"), kProgram, kProgId),
                 L"LocalAssembly", {}, L"A-XYZ");
      StoreNaming(UserSetPath(), clientcfg::kCadCATIA, FixedTextNaming());
      ChooseTarget(1);
      ASSERT_EQ(InsertPartToCatia(), 0);
    };
    const fs::path named = assemblies() / "A-XYZ.CATPart";
    PlaceBefore(c, named, insert, [&] { std::ofstream(named) << "a part of unknown content"; });
    const std::string before = Snapshot(named);
    ASSERT_FALSE(before.empty());
    insert(kHexNut, "GB6170_M8");

    const bool reused = c.before == InFolder::ThisPart;
    const std::string own = reused ? "A-XYZ" : "GB6170_M8";
    const json children = State()["documents"][0]["root"]["children"];
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(children.back()["partNumber"], own);
    ASSERT_TRUE(fs::exists(assemblies() / (own + ".CATPart")));
    EXPECT_EQ(json::parse(std::ifstream(assemblies() / (own + ".CATPart")))["root"]["partNumber"], own);
    if (reused) {
      EXPECT_FALSE(fs::exists(assemblies() / "GB6170_M8.CATPart"));
    } else {
      EXPECT_EQ(Snapshot(named), before);
    }
    EXPECT_TRUE(FilesOfExtension(assemblies(), ".stp").empty());
  }
}

// The user opens the settings from the insert-option dialog and picks
// another naming mode: the part is named by that mode.
TEST_F(CatiaRoad, ModeChosenInTheInsertOptionDialogNamesThePart) {
  const fs::path bolt = Download(kBolt);
  WriteFiles(Job(bolt), L"LocalAssembly", {}, L"S200_C8");
  StoreNaming(UserSetPath(), 6, {"", 2, L"S200_C8", {}, "", L"", L""});
  sim::Model* catia = Catia(true);
  catia->newProduct(L"Gearbox", Win(assemblies()));
  ChooseTargetAfterPickingMode(1, 0);
  ASSERT_EQ(InsertPartToCatia(), 0);
  const json children = State()["documents"][0]["root"]["children"];
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0]["partNumber"], "P100_C8");
  EXPECT_TRUE(fs::exists(assemblies() / "P100_C8.CATPart"));
}

// A part that cannot be saved, opened on its own or inserted into an
// assembly: the save folder's hint and its code, -1, and the download kept,
// since the part lives only in an unsaved document.
TEST_F(CatiaRoad, PartThatCannotBeSavedKeepsTheDownload) {
  struct Case {
    const char* name;
    std::wstring saveType;
    bool folderGiven;   // SaveAdd names a folder that does not exist
    bool intoAssembly;  // inserted into a saved assembly (else opened on its own)
  } cases[] = {
      {"custom folder missing", L"CustomLocal", true, false},
      {"no custom folder", L"CustomLocal", false, false},
      {"network folder missing", L"CustomNet", true, false},
      {"custom folder missing, into an assembly", L"CustomLocal", true, true},
      {"network folder missing, into an assembly", L"CustomNet", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::uninstall();
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    const fs::path download = Download(kBolt);
    WriteFiles(Job(download), c.saveType, c.folderGiven ? Win(root() / "no such folder") : L"");
    sim::Model* catia = Catia(true);
    if (c.intoAssembly) {
      catia->newProduct(L"Gearbox", Win(assemblies()));
      ChooseTarget(1);
    }
    MessageHintReader reader;
    EXPECT_EQ(InsertPartToCatia(), -1);
    EXPECT_EQ(reader.text(), L"保存类型或路径错误，请重置！");
    EXPECT_EQ(reader.code(), L"0518");
    EXPECT_TRUE(fs::exists(download));
    const json state = State();
    if (c.intoAssembly) {
      // The component is in the assembly; only the seeded assembly was saved.
      EXPECT_EQ(state["documents"][0]["root"]["children"].size(), 1u);
      EXPECT_EQ(state["savedFiles"].size(), 1u);
    } else {
      EXPECT_TRUE(state["savedFiles"].empty());
    }
  }
}

// A bolt, a bearing (which opens as a product of three parts) and a washer
// into one assembly in one session. Each insertion leaves its component
// selected; that is not the user's choice of receiver, so the next part
// goes to the assembly's root, also after the bearing, which could take
// components. A product the user selects in between receives the next part.
TEST_F(CatiaRoad, AComponentLeftSelectedByTheLastInsertionDoesNotReceiveTheNext) {
  struct Case {
    const char* name;
    bool userSelectsDrive;  // the user selects the sub-assembly Drive before the washer
  } cases[] = {
      {"the bearing left selected", false},
      {"the user selects a sub-assembly", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::uninstall();
    fs::remove_all(assemblies());
    fs::create_directories(assemblies());
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();

    sim::Model* catia = Catia(true);
    catia->newProduct(L"Gearbox", Win(assemblies()));
    catia->addComponent({}, L"Drive");
    const std::pair<std::string, std::string> parts[] = {
        {kBolt, "GB_T_5782_M8x40.stp"}, {kBearing, "GB_T_276_6205.stp"}, {kBolt, "GB_T_97_1_8.stp"}};
    for (const auto& [sample, as] : parts) {
      SCOPED_TRACE(as);
      if (as == "GB_T_97_1_8.stp" && c.userSelectsDrive) {
        ASSERT_TRUE(catia->select({L"Drive"}));
      }
      const fs::path download = Download(sample, as);
      WriteFiles(Job(download), L"LocalAssembly", {}, L"");
      catia->queuePick({false});
      ChooseTarget(1);
      ASSERT_EQ(InsertPartToCatia(), 0);
      EXPECT_FALSE(fs::exists(download));
    }

    const json state = State();
    ASSERT_EQ(state["documents"].size(), 1u);
    const json& root = state["documents"][0]["root"];
    const json* bearing = FindProduct(root, "GB_T_276_6205.1");
    ASSERT_NE(bearing, nullptr);
    EXPECT_EQ((*bearing)["children"].size(), 3u) << "the bearing's own parts only";
    const json* drive = FindProduct(root, "Drive.1");
    ASSERT_NE(drive, nullptr);
    const json& washerParent = c.userSelectsDrive ? *drive : root;
    ASSERT_FALSE(washerParent["children"].empty());
    EXPECT_EQ(washerParent["children"].back()["partNumber"], "GB_T_97_1_8");
    EXPECT_EQ(root["children"].size(), c.userSelectsDrive ? 3u : 4u);
    // Saved beside the assembly, not in the bearing's sub-folder.
    EXPECT_TRUE(fs::exists(assemblies() / "GB_T_97_1_8.CATPart"));
    EXPECT_FALSE(fs::exists(assemblies() / "GB_T_276_6205" / "GB_T_97_1_8.CATPart"));
    EXPECT_TRUE(fs::exists(assemblies() / "GB_T_276_6205" / "GB_T_276_6205.CATProduct"));
  }
}

// The bearing inserted in one CATIA session is left selected; CATIA is closed
// with the assembly saved. In a later session the user opens the assembly,
// selects the bearing and inserts a washer: the record of the earlier
// session does not count, and the bearing the user selected receives it.
TEST_F(CatiaRoad, ARecordOfAnEarlierSessionDoesNotOverrideTheUsersSelection) {
  namespace pc = platform::com;
  namespace cat = platform::cad::catia;
  sim::Model* catia = Catia(true);
  catia->newProduct(L"Gearbox", Win(assemblies()));
  WriteFiles(Job(Download(kBearing, "GB_T_276_6205.stp")), L"LocalAssembly", {}, L"");
  catia->queuePick({false});
  ChooseTarget(1);
  ASSERT_EQ(InsertPartToCatia(), 0);

  pc::ScopedInitialize com;
  const auto Application = [] {
    pc::CLSID clsid;
    pc::ComPtr<pc::IUnknown> running;
    EXPECT_EQ(pc::clsidFromProgId(kProgId, &clsid), pc::S_OK);
    EXPECT_EQ(pc::getActiveObject(clsid, running.put()), pc::S_OK);
    return running.as<cat::Application>();
  };
  {
    pc::ComPtr<cat::Document> gearbox;
    ASSERT_EQ(Application()->get_ActiveDocument(gearbox.put()), pc::S_OK);
    ASSERT_EQ(gearbox->Save(), pc::S_OK);
  }
  sim::stop();
  catia = &sim::start();
  {
    pc::ComPtr<cat::Documents> documents;
    ASSERT_EQ(Application()->get_Documents(documents.put()), pc::S_OK);
    pc::ComPtr<cat::Document> opened;
    pc::Bstr path(Win(assemblies() / "Gearbox.CATProduct"));
    ASSERT_EQ(documents->Open(path.get(), opened.put()), pc::S_OK);
  }
  ASSERT_TRUE(catia->select({L"GB_T_276_6205.1"}));
  WriteFiles(Job(Download(kBolt, "GB_T_97_1_8.stp")), L"LocalAssembly", {}, L"");
  catia->queuePick({false});
  ChooseTarget(1);
  ASSERT_EQ(InsertPartToCatia(), 0);

  const json state = State();
  const json& root = state["documents"][0]["root"];
  const json* bearing = FindProduct(root, "GB_T_276_6205.1");
  ASSERT_NE(bearing, nullptr) << state.dump(1);
  ASSERT_EQ((*bearing)["children"].size(), 4u) << root.dump(1);
  EXPECT_EQ((*bearing)["children"].back()["partNumber"], "GB_T_97_1_8");
  EXPECT_EQ(root["children"].size(), 1u);
}
