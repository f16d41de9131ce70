// proeplug against the simulated Pro/ENGINEER in this process: the saved
// copy's name, the insertion into an assembly (native and STEP downloads, a
// file already in the way, the placement, the attributes, local and network
// saves), opening a part on its own, the settings it refuses, the version
// warning and the window-position file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cad/insertui/insert_dlg.h"
#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/part_file_name.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/proeplug/hidden_proe_dialog.h"
#include "cad/proeplug/proe_part_file_process.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/module.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/cad/proe/proesim.h"
#include "platform/cad/proe/protk.h"
#include "tools/catalogue/catalogue_side.h"
#include "platform/ui/message_box.h"
#include "platform/ui/scripted_user.h"
#include "platform/win/window.h"
#include "tests/support/cad_road.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pu = platform::ui;
using json = nlohmann::json;
using proeplug::CHiddenProEDialog;

std::wstring Win(const fs::path& host) { return pb::fromHostPath(host.string()); }
// Parameters as the state lists them: [name, value] arrays in order.
json Pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
  json out = json::array();
  for (const auto& [name, value] : pairs) out.push_back(json::array({name, value}));
  return out;
}

TEST(SavedCopyName, StemAndExtensionTable) {
  struct Case {
    const wchar_t* download;
    const wchar_t* fileName;
    bool step;
    const wchar_t* stem;
    const wchar_t* extensionPart;
  } cases[] = {
      // The length test sees "M10x1"; the copy is still "M10x1.5.prt".
      {L"D:\\dl\\abc.prt", L"M10x1.5", false, L"M10x1", L".5.prt"},
      {L"D:\\dl\\abc.prt", L"nut", false, L"", L"nut.prt"},
      {L"D:\\dl\\bolt.STEP", L"M10x1.5", true, L"M10x1.5", L".STEP"},
      {L"D:\\dl\\bolt.Stp", L"bolt", true, L"bolt", L".Stp"},
      {L"D:\\dl\\bolt.step.zip", L"bolt", false, L"", L"bolt.zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(pb::wideToUtf8(c.download) + " " + pb::wideToUtf8(c.fileName));
    const auto n = proeplug::WorkOutSavedCopyName(c.download, c.fileName);
    EXPECT_EQ(c.step, n.step);
    EXPECT_EQ(c.stem, n.stem);
    EXPECT_EQ(c.extensionPart, n.extensionPart);
  }
  // A download without "." takes the whole path as its extension.
  EXPECT_EQ(L"D:\\dl\\part", proeplug::WorkOutSavedCopyName(L"D:\\dl\\part", L"a").downloadExtension);
}

TEST(VersionWarning, Table) {
  struct Case {
    const char* version;
    bool warns;
  } cases[] = {
      {"Wildfire 2.0", true}, {"Wildfire 3.0", false}, {"1.0", false}, {"2.0", false}, {"24", false},
      {".5", false},          // the first "." at index 0: no check
      {"Wildfire", true},     // no digits in "ire"
      {"3.0", false},         {"Wildfire 1.5", true}, {"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(c.warns, proeplug::VersionNeedsWarning(c.version));
  }
}

class ProeInsert : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kvxtest::CadRoad::RegisterWindowsOutsideRoads(); }
  void SetUp() override {
    proesim::reset();
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    pu::ScriptedUser::setDialogTimeout(3000);
    for (const char* folder : {"downloads", "assemblies", "work", "parts"}) fs::create_directories(Host(folder));
    ASSERT_TRUE(catalogue::WriteAttributeMapping(Bom(), {{L"零件名称", L"名称", L"六角螺母"},
                                                         {L"标准代号", L"标准", L"GB_T 6170-2015"}}));
  }
  void TearDown() override {
    pu::ScriptedUser::reset();
    proesim::reset();
  }

  fs::path Host(const std::string& name) const { return road_.root().path() / name; }
  std::wstring Bom() const { return road_.settingsFile(L"ProeCustomBom.xml"); }
  std::wstring UserSet() const { return road_.settingsFile(L"ProEUserSet.xml"); }
  std::string Ansi(const std::wstring& path) const { return pb::wideToGbk(path); }

  // GEARBOX, saved in assemblies/, current, its box up to x = 100.
  void SeedAssembly(bool saved = true) {
    json gearbox = json::object();
    gearbox["name"] = "GEARBOX";
    gearbox["type"] = "asm";
    gearbox["outline"] = json::array({json::array({0, 0, 0}), json::array({100, 60, 40})});
    gearbox["folder"] = pb::wideToUtf8(Win(Host("assemblies")));
    gearbox["saved"] = saved;
    gearbox["current"] = true;
    json model = json::object();
    model["workingFolder"] = pb::wideToUtf8(Win(Host("work")));
    model["models"] = json::array({gearbox});
    proesim::simulation().seed(json::object({{"model", model}}));
  }
  // A sample (or a part file with the given outline) in downloads/ under `as`.
  std::wstring Download(const std::string& sample, const std::string& as) const {
    fs::copy_file(kvxtest::sourcePath(sample), Host("downloads") / as, fs::copy_options::overwrite_existing);
    return Win(Host("downloads") / as);
  }
  std::wstring PartFile(const fs::path& where, double lowX, double highX) const {
    json part = {{"format", "kvx-proe-model"},
                 {"name", "any"},
                 {"type", "prt"},
                 {"outline", {{lowX, 0, 0}, {highX, 10, 10}}},
                 {"parameters", json::array()},
                 {"components", json::array()}};
    std::ofstream(where) << part.dump();
    return Win(where);
  }
  void WriteSettings(const std::wstring& saveType, const std::wstring& saveFolder, const std::wstring& fileName,
                     const std::wstring& downPath) {
    catalogue::UserSettings s;
    s.cadType = clientcfg::kCadProE;
    s.saveType = saveType;
    s.saveFolder = saveFolder;
    s.fileName = fileName;
    s.chooseNumber = 0;  // no mode picked: the stored name names the part
    ASSERT_TRUE(catalogue::WriteUserSettings(UserSet(), s));
    // What the insertion stores first: the download's path and the name the
    // naming gives the part downloaded there.
    const std::string down = pb::wideToGbk(downPath);
    clientcfg::CadInsertInfo job;
    job.DownPath = downPath;
    key_ = pb::wideToUtf8(clientcfg::PartKeyOf(job));
    ASSERT_TRUE(clientcfg::ChangeEncryptedFile(
        UserSet(), [&](const char* plain) {
          return clientcfg::WriteDownPartPath(plain, "DownPartPath", down.c_str()) &&
                 clientcfg::WritePartFileName(plain, clientcfg::kCadProE, job);
        }));
  }
  // The attributes the part is given: the mapped ones, then its key.
  json WithKey(json pairs) const {
    pairs.push_back(json::array({"VantorPartKey", key_}));
    return pairs;
  }
  std::string key_;  // of the part the settings were last written for
  int Insert(const wchar_t* target = L"GEARBOX") {
    CHiddenProEDialog dialog;
    return dialog.RunInsertion(Ansi(Bom()).c_str(), Ansi(UserSet()).c_str(), &target);
  }
  // The insert message, the part inserted into the first listed assembly.
  static int InsertThroughTheMessage() {
    pu::ScriptedUser::answerDialog({insertui::IDD_INSERT_DLG,
                                    "CInsertDlg",
                                    {pu::DialogAction::pickRadio(insertui::IDC_FIRST_TARGET_RADIO),
                                     pu::DialogAction::press(insertui::IDC_INSERT_CONFIRM)}});
    CHiddenProEDialog dialog;
    return dialog.OnInsertPartMessage(0, 0);
  }
  int Open() {
    CHiddenProEDialog dialog;
    return dialog.RunInsertion(Ansi(Bom()).c_str(), Ansi(UserSet()).c_str(), nullptr);
  }
  static json Model() { return proesim::simulation().state()["model"]; }
  static json ModelNamed(const std::string& name) {
    const json model = Model();
    for (const auto& m : model["models"])
      if (m["name"] == name) return m;
    return json();
  }
  static std::vector<std::string> ProMessages() {
    std::vector<std::string> out;
    const json model = Model();
    for (const auto& m : model["messages"]) out.push_back(m["text"]);
    return out;
  }

  kvxtest::CadRoad road_;
};

TEST_F(ProeInsert, NativePartIsSavedBesideTheAssemblyUnderTheConfirmedName) {
  SeedAssembly();
  const std::wstring download = Download("platform/cad/proe/samples/hexnut.prt", "abc.prt");
  WriteSettings(L"LocalAssembly", L"", L"M10x1.5", download);
  ASSERT_EQ(0, Insert());

  const json gearbox = ModelNamed("GEARBOX");
  ASSERT_EQ(1u, gearbox["components"].size());
  const json& component = gearbox["components"][0];
  EXPECT_EQ("M10x1.5", component["model"]);
  // The nut spans x -5..5: moved by 105 it starts where the assembly ends.
  EXPECT_DOUBLE_EQ(105.0, component["matrix"][12].get<double>());
  EXPECT_DOUBLE_EQ(110.0, gearbox["fullOutline"][1][0].get<double>());
  const json part = ModelNamed("M10x1.5");
  EXPECT_EQ(WithKey(Pairs({{"名称", "六角螺母"}, {"标准", "GB_T 6170-2015"}})), part["parameters"]);
  // Saved into the assembly's folder; the download and its moved copy are gone.
  const json saved = Model()["savedFiles"];
  ASSERT_EQ(2u, saved.size());  // the seeded assembly, then the part
  EXPECT_EQ(pb::wideToUtf8(Win(Host("assemblies") / "M10x1.5.prt.1")), saved[1]);
  EXPECT_TRUE(fs::exists(Host("assemblies") / "M10x1.5.prt.1"));
  EXPECT_FALSE(fs::exists(Host("assemblies") / "M10x1.5.prt"));
  EXPECT_FALSE(fs::exists(Host("downloads") / "abc.prt"));
  // The working folder is back.
  EXPECT_EQ(pb::wideToUtf8(Win(Host("work"))) + "\\", Model()["workingFolder"]);
  EXPECT_TRUE(ProMessages().empty());

  // The same part again: the load answers that the model is in session
  // (-22), which counts as loaded, and a second component is added.
  WriteSettings(L"LocalAssembly", L"", L"M10x1.5", Download("platform/cad/proe/samples/hexnut.prt", "abc.prt"));
  ASSERT_EQ(0, Insert());
  const json again = ModelNamed("GEARBOX")["components"];
  ASSERT_EQ(2u, again.size());
  EXPECT_EQ("M10x1.5", again[1]["model"]);
  EXPECT_DOUBLE_EQ(115.0, again[1]["matrix"][12].get<double>()) << "beside the assembly with the first nut";
}

// A name never confirmed in the settings dialog: the part keeps its
// download's own name, as on every road.
TEST_F(ProeInsert, NameNeverConfirmedIsTheDownloadsOwn) {
  SeedAssembly();
  WriteSettings(L"LocalAssembly", L"", L"uninitialized ", Download("platform/cad/proe/samples/hexnut.prt", "abc.prt"));
  ASSERT_EQ(0, Insert());
  const json components = ModelNamed("GEARBOX")["components"];
  ASSERT_EQ(1u, components.size());
  EXPECT_EQ("abc", components[0]["model"]);
  EXPECT_TRUE(fs::exists(Host("assemblies") / "abc.prt.1"));
  EXPECT_TRUE(ProMessages().empty());
}

TEST_F(ProeInsert, PlacementPutsThePartBesideTheAssemblyFromEitherSide) {
  struct Case {
    const char* name;
    double low, high;
  } cases[] = {{"left of the end", -5, 5}, {"inside", 40, 50}, {"far right", 150, 160}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    proesim::reset();
    SeedAssembly();
    const std::wstring download = PartFile(Host("downloads") / "p.prt", c.low, c.high);
    WriteSettings(L"CustomLocal", Win(Host("parts")), L"P1", download);
    ASSERT_EQ(0, Insert());
    const json gearbox = ModelNamed("GEARBOX");
    ASSERT_EQ(1u, gearbox["components"].size());
    // The part's lowest x lies at the assembly's highest x: it spans 100 to 100 + width.
    EXPECT_DOUBLE_EQ(100.0, gearbox["components"][0]["matrix"][12].get<double>() + c.low);
    EXPECT_DOUBLE_EQ(100.0 + c.high - c.low, gearbox["fullOutline"][1][0].get<double>());
  }
}

TEST_F(ProeInsert, StepDownloadInCapitalsIsImportedAndItsLogDeleted) {
  SeedAssembly();
  const std::wstring download = Download("tools/catalogue/samples/GB_T_5782_M8x40.stp", "bolt.STEP");
  WriteSettings(L"CustomLocal", Win(Host("parts")), L"GB_T5782_M8x40", download);
  ASSERT_EQ(0, Insert());

  const auto imports = proesim::simulation().callsOf("ProIntfimportModelCreate");
  ASSERT_EQ(1u, imports.size());
  EXPECT_EQ(pb::wideToUtf8(Win(Host("parts") / "GB_T5782_M8x40.STEP")), imports[0].arguments["path"]);
  EXPECT_EQ("GB_T5782_M8x40", imports[0].arguments["name"]);
  EXPECT_EQ(0u, proesim::simulation().callCount("ProMdlLoad"));
  EXPECT_EQ("GB_T5782_M8x40", ModelNamed("GEARBOX")["components"][0]["model"]);
  EXPECT_TRUE(fs::exists(Host("parts") / "GB_T5782_M8x40.prt.1"));
  for (const char* gone : {"GB_T5782_M8x40.STEP", "GB_T5782_M8x40.log"})
    EXPECT_FALSE(fs::exists(Host("parts") / gone)) << gone;
  EXPECT_FALSE(fs::exists(Host("downloads") / "bolt.STEP"));
}

// The same STEP part a second time in one session: the import refuses a
// second model of the name, and the model in session is used again, as a
// native part's load does.
TEST_F(ProeInsert, TheSameStepPartAgainAddsAComponentOfTheModelInSession) {
  SeedAssembly();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const std::wstring download = Download("tools/catalogue/samples/GB_T_5782_M8x40.stp", "GB_T_5782_M8x40.stp");
    WriteSettings(L"CustomLocal", Win(Host("parts")), L"BOLT_M8", download);
    ASSERT_EQ(0, Insert());
    EXPECT_TRUE(ProMessages().empty());
    EXPECT_FALSE(fs::exists(Host("downloads") / "GB_T_5782_M8x40.stp"));
    for (const char* gone : {"BOLT_M8.stp", "BOLT_M8.log"}) EXPECT_FALSE(fs::exists(Host("parts") / gone)) << gone;
  }
  const json components = ModelNamed("GEARBOX")["components"];
  ASSERT_EQ(2u, components.size());
  EXPECT_EQ("BOLT_M8", components[0]["model"]);
  EXPECT_EQ("BOLT_M8", components[1]["model"]);
  size_t bolts = 0;
  const json model = Model();
  for (const auto& m : model["models"]) bolts += m["name"] == "BOLT_M8";
  EXPECT_EQ(1u, bolts) << "one model in session for both components";
  EXPECT_TRUE(fs::exists(Host("parts") / "BOLT_M8.prt.2")) << "saved again with the second component";
  EXPECT_EQ(WithKey(Pairs({{"名称", "六角螺母"}, {"标准", "GB_T 6170-2015"}})), ModelNamed("BOLT_M8")["parameters"]);

  // Opened on its own once more, the model in session is shown.
  const std::wstring download = Download("tools/catalogue/samples/GB_T_5782_M8x40.stp", "GB_T_5782_M8x40.stp");
  WriteSettings(L"LocalAssembly", L"", L"BOLT_M8", download);
  ASSERT_EQ(0, Open());
  EXPECT_TRUE(ProMessages().empty());
  EXPECT_EQ("BOLT_M8", Model()["windows"].back()["model"]);
  EXPECT_FALSE(fs::exists(Host("downloads") / "GB_T_5782_M8x40.stp"));
}

// A model of the part's name in session that is not this part (the user's
// own model, or another catalogue part that a fixed-text naming gave the
// same name) is left as it is: the part takes the next name of its sequence
// (its download's own name), and inserted again it is that model again. The model in session is this part when it
// holds this insertion's catalogue attributes.
TEST_F(ProeInsert, AModelOfTheNameInSessionThatIsAnotherPartMakesTheNameTaken) {
  struct Case {
    const char* name;
    std::string sample, download;
    bool otherCataloguePart;  // A-XYZ is a bolt inserted before, else the user's own model
  } cases[] = {
      {"the user's model, STEP download", "tools/catalogue/samples/GB_T_5782_M8x40.stp", "washer.stp", false},
      {"the user's model, part download", "platform/cad/proe/samples/hexnut.prt", "washer.prt", false},
      {"a bolt inserted before under the name", "tools/catalogue/samples/GB_T_5782_M8x40.stp", "washer.stp", true},
  };
  const auto washer = Pairs({{"名称", "六角螺母"}, {"标准", "GB_T 6170-2015"}});
  const auto bolt = Pairs({{"名称", "六角头螺栓"}, {"标准", "GB_T 5782"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    proesim::reset();
    fs::remove_all(Host("parts"));
    fs::create_directories(Host("parts"));
    SeedAssembly();
    json boltParameters = json::array();  // the parameters the bolt was given
    if (c.otherCataloguePart) {
      ASSERT_TRUE(catalogue::WriteAttributeMapping(Bom(), {{L"零件名称", L"名称", L"六角头螺栓"},
                                                           {L"标准代号", L"标准", L"GB_T 5782"}}));
      WriteSettings(L"CustomLocal", Win(Host("parts")), L"A-XYZ",
                    Download("tools/catalogue/samples/GB_T_5782_M8x40.stp", "bolt.stp"));
      ASSERT_EQ(0, Insert());
      boltParameters = WithKey(bolt);
      ASSERT_TRUE(catalogue::WriteAttributeMapping(Bom(), {{L"零件名称", L"名称", L"六角螺母"},
                                                           {L"标准代号", L"标准", L"GB_T 6170-2015"}}));
    } else {
      json own = {{"name", "A-XYZ"}, {"type", "prt"}, {"outline", {{0, 0, 0}, {20, 20, 20}}}};
      proesim::simulation().seed({{"model", {{"models", json::array({own})}}}});
    }
    const std::string next = fs::path(c.download).stem().string();  // the download's own name
    const json before = ModelNamed("A-XYZ");
    const size_t componentsBefore = ModelNamed("GEARBOX")["components"].size();
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(round);
      WriteSettings(L"CustomLocal", Win(Host("parts")), L"A-XYZ", Download(c.sample, c.download));
      ASSERT_EQ(0, Insert());
      EXPECT_FALSE(fs::exists(Host("downloads") / c.download));
    }
    // The model of the name is as it was, and no component was added of it.
    EXPECT_EQ(before, ModelNamed("A-XYZ"));
    EXPECT_EQ(boltParameters, ModelNamed("A-XYZ")["parameters"]);
    const json components = ModelNamed("GEARBOX")["components"];
    ASSERT_EQ(componentsBefore + 2, components.size());
    EXPECT_EQ(next, components[componentsBefore]["model"]);
    EXPECT_EQ(next, components[componentsBefore + 1]["model"]) << "the same part again is the same model";
    EXPECT_EQ(WithKey(washer), ModelNamed(next)["parameters"]);
    EXPECT_TRUE(fs::exists(Host("parts") / (next + ".prt.1")));
    for (const std::string& gone : {next + ".stp", next + ".prt", next + ".log"})
      EXPECT_FALSE(fs::exists(Host("parts") / gone)) << gone;
    EXPECT_TRUE(ProMessages().empty());
  }

  // Opened on its own, the part does not take the user's model either.
  proesim::reset();
  json own = {{"name", "A-XYZ"}, {"type", "prt"}};
  proesim::simulation().seed({{"model", {{"models", json::array({own})}}}});
  WriteSettings(L"LocalAssembly", L"", L"A-XYZ", Download("tools/catalogue/samples/GB_T_5782_M8x40.stp", "w.stp"));
  ASSERT_EQ(0, Open());
  EXPECT_EQ("w", Model()["windows"].back()["model"]);
  EXPECT_TRUE(ModelNamed("A-XYZ")["parameters"].empty());
  EXPECT_EQ(WithKey(washer), ModelNamed("w")["parameters"]);
}

// A file of the name that is not this part's (the user's own NUT.prt) is
// neither loaded nor deleted: the part goes in under its download's name.
TEST_F(ProeInsert, AFileInTheWayThatIsNotThisPartsStaysWhole) {
  for (const bool saveFails : {false, true}) {
    SCOPED_TRACE(saveFails ? "save fails" : "saved");
    proesim::reset();
    SeedAssembly();
    fs::remove(Host("parts") / "abc.prt.1");
    const std::wstring download = Download("platform/cad/proe/samples/hexnut.prt", "abc.prt");
    const std::wstring users = PartFile(Host("parts") / "NUT.prt", 0, 20);  // the user's own NUT.prt
    std::string before, after;
    ASSERT_TRUE(pb::readFile(users, before));
    WriteSettings(L"CustomLocal", Win(Host("parts")), L"NUT", download);
    if (saveFails) proesim::simulation().failCall("ProMdlSave", 1);
    ASSERT_EQ(0, Insert());
    EXPECT_EQ("abc", ModelNamed("GEARBOX")["components"][0]["model"]);
    EXPECT_FALSE(fs::exists(Host("downloads") / "abc.prt"));
    EXPECT_EQ(!saveFails, fs::exists(Host("parts") / "abc.prt.1"));
    EXPECT_FALSE(fs::exists(Host("parts") / "NUT.prt.1"));
    ASSERT_TRUE(pb::readFile(users, after));
    EXPECT_EQ(after, before);
  }
}

TEST_F(ProeInsert, AMoveThatFailsIsReportedAndNothingIsInserted) {
  SeedAssembly();
  const std::wstring download = Download("platform/cad/proe/samples/hexnut.prt", "abc.prt");
  WriteSettings(L"CustomLocal", Win(Host("no such folder")), L"NUT", download);
  EXPECT_EQ(2, Insert());
  EXPECT_TRUE(ModelNamed("GEARBOX")["components"].empty());
  EXPECT_EQ(0u, proesim::simulation().callCount("ProMdlLoad"));
  EXPECT_TRUE(fs::exists(Host("downloads") / "abc.prt"));
  ASSERT_EQ(1u, ProMessages().size());
  EXPECT_EQ(pb::wideToUtf8(L"无法移动下载的零件文件" + download + L"，请检查后重试。"), ProMessages()[0]);
}

TEST_F(ProeInsert, RefusedBeforeAnythingMovesTable) {
  struct Case {
    const char* name;
    const wchar_t* saveType;
    const wchar_t* fileName;
    bool assemblySaved;
    bool downloadThere;
    const wchar_t* proMessage;  // or null
    const wchar_t* messageBox;  // or null
  } cases[] = {
      {"save type never confirmed", L"uninitialized ", L"NUT", true, true, proeplug::kConfirmSettingsText, nullptr},
      {"file name is a path", L"LocalAssembly", L"..\\..\\NUT", true, true,
       L"文件名 \"..\\..\\NUT\" 含有特殊字符，无法导入！", nullptr},
      {"assembly never saved", L"LocalAssembly", L"NUT", false, true, proeplug::kSaveAssemblyFirstText, nullptr},
      {"download missing", L"LocalAssembly", L"NUT", true, false, nullptr, L"指定路径无零件，请检查。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    proesim::reset();
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    SeedAssembly(c.assemblySaved);
    fs::remove(Host("downloads") / "abc.prt");
    std::wstring download = Win(Host("downloads") / "gone.prt");
    if (c.downloadThere) download = Download("platform/cad/proe/samples/hexnut.prt", "abc.prt");
    WriteSettings(c.saveType, L"", c.fileName, download);
    EXPECT_EQ(2, Insert());
    EXPECT_TRUE(ModelNamed("GEARBOX")["components"].empty());
    EXPECT_EQ(c.downloadThere, fs::exists(Host("downloads") / "abc.prt"));
    if (c.proMessage) {
      EXPECT_EQ(std::vector<std::string>{pb::wideToUtf8(c.proMessage)}, ProMessages());
    }
    if (c.messageBox) {
      ASSERT_EQ(1u, pu::ScriptedUser::messageBoxes().size());
      EXPECT_EQ(c.messageBox + download, pu::ScriptedUser::messageBoxes()[0].text);
    }
  }
}

// A download that Pro/ENGINEER cannot load or import is kept where it was,
// the user is told, and neither the insertion nor the opening succeeds.
TEST_F(ProeInsert, ModelThatCannotBeLoadedKeepsTheDownloadAndFails) {
  const auto Listing = [](const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::exists(folder))
      for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::wstring longName(32, L'N');
  struct Case {
    const char* name;
    std::string download;  // the file name in downloads/
    std::string content;   // "" the hexagon nut sample
    std::wstring fileName;
    bool open;             // opened on its own, else inserted into GEARBOX
    bool refusedName = false;  // the name is refused before anything moves
  } cases[] = {
      {"damaged part", "abc.prt", "not a model", L"NUT", false},
      {"damaged STEP file", "abc.stp", "not a STEP file", L"NUT", false},
      {"model name over 31 characters", "abc.prt", "", longName, false},
      {"STEP model name over 31 characters", "abc.stp", "ISO-10303-21;", longName, false, true},
      {"damaged part opened on its own", "abc.prt", "not a model", L"NUT", true},
      {"damaged STEP file opened on its own", "abc.stp", "not a STEP file", L"NUT", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    proesim::reset();
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    SeedAssembly();
    for (const char* old : {"abc.prt", "abc.stp"}) fs::remove(Host("downloads") / old);
    std::wstring download = Download("platform/cad/proe/samples/hexnut.prt", c.download);
    if (!c.content.empty()) std::ofstream(Host("downloads") / c.download, std::ios::binary) << c.content;
    const std::string before = kvxtest::readTextFile((Host("downloads") / c.download).string());
    const std::vector<std::string> listing = Listing(Host("assemblies"));
    const size_t windows = Model()["windows"].size();
    WriteSettings(L"LocalAssembly", L"", c.fileName, download);

    EXPECT_EQ(c.open ? 1 : 2, c.open ? Open() : Insert());
    EXPECT_TRUE(ModelNamed("GEARBOX")["components"].empty());
    EXPECT_EQ(windows, Model()["windows"].size());
    ASSERT_TRUE(fs::exists(Host("downloads") / c.download));
    EXPECT_EQ(before, kvxtest::readTextFile((Host("downloads") / c.download).string()));
    EXPECT_EQ(std::vector<std::string>{c.refusedName ? pb::wideToUtf8(proeplug::kNameTooLongText)
                                                     : pb::wideToUtf8(L"无法装入下载的零件文件" + download + L"，请检查后重试。")},
              ProMessages());
    // No copy is left in the assembly's folder or the temporary folder.
    EXPECT_EQ(listing, Listing(Host("assemblies")));
    EXPECT_TRUE(Listing(Host("temp")).empty());
  }
}

// A part that the assembly does not take is not inserted: the download goes
// back where it was and the insertion fails.
TEST_F(ProeInsert, APartTheAssemblyRefusesKeepsTheDownloadAndFails) {
  for (const char* download : {"abc.prt", "abc.stp"}) {
    SCOPED_TRACE(download);
    proesim::reset();
    SeedAssembly();
    const std::string sample = std::string(download) == "abc.prt" ? "platform/cad/proe/samples/hexnut.prt"
                                                                   : "tools/catalogue/samples/GB_T_5782_M8x40.stp";
    const std::wstring path = Download(sample, download);
    WriteSettings(L"CustomLocal", Win(Host("parts")), L"NUT", path);
    proesim::simulation().failCall("ProAsmcompAssemble", 1);
    EXPECT_EQ(2, Insert());
    EXPECT_TRUE(ModelNamed("GEARBOX")["components"].empty());
    EXPECT_TRUE(fs::exists(Host("downloads") / download));
    EXPECT_TRUE(fs::is_empty(Host("parts")));
    fs::remove(Host("downloads") / download);
  }
}

TEST_F(ProeInsert, NoCurrentAssemblyIsRefused) {
  json shaft = json::object({{"name", "SHAFT"}, {"type", "prt"}, {"current", true}});
  proesim::simulation().seed(json::object({{"model", json::object({{"models", json::array({shaft})}})}}));
  WriteSettings(L"LocalAssembly", L"", L"NUT", Download("platform/cad/proe/samples/hexnut.prt", "abc.prt"));
  CHiddenProEDialog dialog;
  EXPECT_EQ(2, dialog.InsertLibPart(Ansi(Bom()).c_str(), Ansi(UserSet()).c_str()));
  ASSERT_EQ(1u, pu::ScriptedUser::messageBoxes().size());
  EXPECT_EQ(proeplug::kOpenAssemblyFirstText, pu::ScriptedUser::messageBoxes()[0].text);
  // An assembly that is not in session cannot be chosen.
  EXPECT_EQ(-2, Insert(L"NOSUCH"));
}

TEST_F(ProeInsert, ParametersAreBoundedAndAnExistingOneIsOverwritten) {
  SeedAssembly();
  ProMdl assembly = nullptr;
  ASSERT_EQ(kProOk, ProMdlCurrentGet(&assembly));
  ProModelitem owner;
  ASSERT_EQ(kProOk, ProMdlToModelitem(assembly, &owner));
  const std::wstring longValue(100, L'v');
  EXPECT_EQ(1, proeplug::SetModelItemStringParam(&owner, L"名称", L"旧"));
  EXPECT_EQ(1, proeplug::SetModelItemStringParam(&owner, L"名称", L"新"));
  EXPECT_EQ(1, proeplug::SetModelItemStringParam(&owner, L"LONG", longValue.c_str()));
  EXPECT_EQ(1, proeplug::SetModelItemStringParam(&owner, std::wstring(31, L'n').c_str(), L"x"));
  EXPECT_EQ(0, proeplug::SetModelItemStringParam(&owner, std::wstring(32, L'n').c_str(), L"x"));
  EXPECT_EQ(Pairs({{"名称", "新"}, {"LONG", std::string(79, 'v')}, {std::string(31, 'n'), "x"}}),
            ModelNamed("GEARBOX")["parameters"]);
}

TEST_F(ProeInsert, NetworkSaveFolderIsReachedThroughAMappedDrive) {
  kvxtest::TempDir shares;
  fs::create_directories(shares.path() / "srv" / "parts" / "std");
  pb::setUncRoot(shares.str());
  SeedAssembly();
  WriteSettings(L"CustomNet", L"\\\\srv\\parts\\std\\", L"NUT",
                Download("platform/cad/proe/samples/hexnut.prt", "abc.prt"));
  ASSERT_EQ(0, Insert());
  EXPECT_TRUE(fs::exists(shares.path() / "srv" / "parts" / "std" / "NUT.prt.1"));
  const auto changes = proesim::simulation().callsOf("ProDirectoryChange");
  ASSERT_EQ(2u, changes.size());
  EXPECT_EQ("Z:", changes[0].arguments["folder"]);
  // The letter was given back.
  EXPECT_EQ(pb::kErrorNotConnected, pb::WNetCancelConnectionW(L"Z:", true));

  // Every letter taken: the part is inserted, not saved, and nothing is said.
  proesim::reset();
  SeedAssembly();
  for (wchar_t d = L'A'; d <= L'Z'; ++d)
    if (d != L'C') pb::setDriveRoot(d, shares.str());
  WriteSettings(L"CustomNet", L"\\\\srv\\parts\\std", L"NUT2",
                Download("platform/cad/proe/samples/hexnut.prt", "abc.prt"));
  EXPECT_EQ(0, Insert());
  for (wchar_t d = L'A'; d <= L'Z'; ++d)
    if (d != L'C') pb::setDriveRoot(d, "");
  EXPECT_EQ(1u, ModelNamed("GEARBOX")["components"].size());
  EXPECT_FALSE(fs::exists(shares.path() / "srv" / "parts" / "std" / "NUT2.prt.1"));
  EXPECT_EQ(0u, proesim::simulation().callCount("ProMdlSave"));
  EXPECT_TRUE(ProMessages().empty());

  // A network folder that does not exist: the download cannot go there,
  // which is said before anything is loaded.
  proesim::reset();
  SeedAssembly();
  const std::wstring download = Download("platform/cad/proe/samples/hexnut.prt", "abc.prt");
  WriteSettings(L"CustomNet", L"\\\\srv\\parts\\gone", L"NUT3", download);
  EXPECT_EQ(2, Insert());
  EXPECT_EQ(std::vector<std::string>{pb::wideToUtf8(L"无法移动下载的零件文件" + download + L"，请检查后重试。")}, ProMessages());
  EXPECT_TRUE(ModelNamed("GEARBOX")["components"].empty());
  pb::setUncRoot("");
}

TEST_F(ProeInsert, APartOpenedOnItsOwnGetsAWindowAndTheTemporaryFilesGo) {
  const std::wstring download =
      Download("tools/catalogue/samples/GB_T_5782_M8x40.stp", "GB_T_5782_M8x40.stp");
  WriteSettings(L"LocalAssembly", L"", L"BOLT", download);
  ASSERT_EQ(0, Open());
  const json model = Model();
  ASSERT_EQ(1u, model["windows"].size());
  EXPECT_EQ("BOLT", model["windows"][0]["model"]);
  EXPECT_EQ(model["windows"][0]["id"], model["currentWindow"]);
  EXPECT_EQ(WithKey(Pairs({{"名称", "六角螺母"}, {"标准", "GB_T 6170-2015"}})), ModelNamed("BOLT")["parameters"]);
  EXPECT_TRUE(model["savedFiles"].empty());  // saved by the user later
  EXPECT_FALSE(fs::exists(Host("downloads") / "GB_T_5782_M8x40.stp"));
  EXPECT_TRUE(fs::is_empty(Host("temp"))) << "the temporary copy and the import log are gone";
}

TEST_F(ProeInsert, OpeningReportsFailureAndKeepsTheDownloadWhenItCannotMove) {
  const std::wstring download = Download("platform/cad/proe/samples/hexnut.prt", "abc.prt");
  WriteSettings(L"LocalAssembly", L"", L"NUT", download);
  // A file where the temporary folder goes: the copy cannot be put there.
  fs::remove_all(Host("temp"));
  std::ofstream(Host("temp")) << "not a folder";
  EXPECT_EQ(1, Open());
  EXPECT_TRUE(fs::exists(Host("downloads") / "abc.prt"));
  EXPECT_EQ(0u, proesim::simulation().callCount("ProMdlLoad"));
  fs::remove(Host("temp"));
  fs::create_directories(Host("temp"));

  // A download that is gone is a failure too.
  fs::remove(Host("downloads") / "abc.prt");
  EXPECT_EQ(2, Open());
}

TEST_F(ProeInsert, WindowRectangleIsKeptInTheUsersPositionFile) {
  const std::wstring file = proeplug::PositionFilePath();
  EXPECT_EQ(road_.settingsFile(L"proeaddin_vtr.ini"), file);
  {
    // No stored rectangle: the right fifth of the work area.
    CHiddenProEDialog dialog;
    ASSERT_TRUE(dialog.Create());
    const proeplug::WindowRect r = dialog.GetWindowRect();
    EXPECT_EQ((4 * r.right) / 5, r.left);
    EXPECT_GT(r.right, 0);
    dialog.MoveWindow({10, 20, 110, 220});
  }
  proeplug::WindowRect stored;
  ASSERT_TRUE(pb::getProfileStruct(L"ProEBackGround", L"POSITION", &stored, sizeof stored, file));
  EXPECT_EQ(10, stored.left);
  EXPECT_EQ(220, stored.bottom);
  {
    CHiddenProEDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(10, dialog.GetWindowRect().left);
    EXPECT_EQ(220, dialog.GetWindowRect().bottom);
    // Minimised at the end: the stored rectangle stays.
    dialog.MoveWindow({30, 40, 50, 60});
    dialog.Minimize();
  }
  ASSERT_TRUE(pb::getProfileStruct(L"ProEBackGround", L"POSITION", &stored, sizeof stored, file));
  EXPECT_EQ(10, stored.left);
}

// The module as Pro/ENGINEER starts and ends it.
TEST_F(ProeInsert, StartUpWarnsOldVersionsAndFlagsTheHiddenWindow) {
  using Initialize = int (*)(int, char**, char*, char*, wchar_t*);
  using Terminate = void (*)();
  void* module = pb::loadLibrary(L"proeplug");
  ASSERT_NE(nullptr, module) << pb::lastLibraryError();
  auto initialize = reinterpret_cast<Initialize>(pb::getProcAddress(module, "user_initialize"));
  auto terminate = reinterpret_cast<Terminate>(pb::getProcAddress(module, "user_terminate"));
  ASSERT_TRUE(initialize && terminate);
  auto flagged = [] {
    int n = 0;
    for (auto w : platform::win::topLevelWindows())
      if (platform::win::getProperty(w, proeplug::kProEWindowProperty) == 1) ++n;
    return n;
  };
  struct Case {
    const char* version;
    bool warns;
  } cases[] = {{"Wildfire 2.0", true}, {"Wildfire 3.0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    proesim::reset();
    SeedAssembly();
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    std::string version = c.version, build = "x";
    wchar_t error[80] = {};
    ASSERT_EQ(0, initialize(0, nullptr, version.data(), build.data(), error));
    EXPECT_EQ(1, flagged());
    const auto boxes = pu::ScriptedUser::messageBoxes();
    ASSERT_EQ(c.warns ? 1u : 0u, boxes.size());
    if (c.warns) {
      EXPECT_EQ(L"Vantor零件库", boxes[0].caption);
      EXPECT_EQ(pu::MB_ICONWARNING, boxes[0].type);
      EXPECT_NE(std::wstring::npos, boxes[0].text.find(L"低于Wildfire 3.0的版本"));
    }
    // Pro/ENGINEER's window with the current model is active again.
    EXPECT_EQ(1u, proesim::simulation().callCount("ProWindowActivate"));
    terminate();
    EXPECT_EQ(0, flagged());
    EXPECT_TRUE(pb::fileExists(proeplug::PositionFilePath()));
  }
}

// Two different parts through the insert message, the settings confirmed
// for the first only: each component is its own part in its own file.
TEST_F(ProeInsert, TwoDifferentPartsEachKeepTheirOwnFile) {
  SeedAssembly();
  catalogue::UserSettings settings;
  settings.cadType = clientcfg::kCadProE;
  settings.fileName = L"NUT_M10";
  settings.chooseNumber = 1;  // part name, "_", configuration
  ASSERT_TRUE(catalogue::WriteUserSettings(UserSet(), settings));
  const std::pair<const wchar_t*, const wchar_t*> parts[] = {{L"NUT", L"M10"}, {L"THIN", L"M12"}};
  for (const auto& [partName, configName] : parts) {
    clientcfg::CadInsertInfo job;
    job.CADName = L"Pro/ENGINEER";
    job.DownPath = Download("platform/cad/proe/samples/hexnut.prt", "abc.prt");
    job.PartName = partName;
    job.ConfigName = configName;
    ASSERT_TRUE(clientcfg::WriteInsertJob(job));
    EXPECT_EQ(0, InsertThroughTheMessage());
  }
  const json components = ModelNamed("GEARBOX")["components"];
  ASSERT_EQ(2u, components.size());
  EXPECT_EQ("NUT_M10", components[0]["model"]);
  EXPECT_EQ("THIN_M12", components[1]["model"]);
  EXPECT_TRUE(fs::exists(Host("assemblies") / "NUT_M10.prt.1"));
  EXPECT_TRUE(fs::exists(Host("assemblies") / "THIN_M12.prt.1"));
  EXPECT_FALSE(fs::exists(Host("downloads") / "abc.prt"));
}

// A part the naming gives no name of its own, or one it cannot tell from the
// part before, through the insert message: each component is its own part in
// its own file, and the first part inserted again is the first part.
TEST_F(ProeInsert, NoPartIsSavedOverAnother) {
  using Road = kvxtest::RoadFixture;
  for (const Road::NamingCase& c : Road::NamingCases()) {
    SCOPED_TRACE(c.name);
    proesim::reset();
    fs::remove_all(Host("assemblies"));
    fs::create_directories(Host("assemblies"));
    SeedAssembly();
    catalogue::UserSettings settings;
    settings.cadType = clientcfg::kCadProE;
    ASSERT_TRUE(catalogue::WriteUserSettings(UserSet(), settings));
    Road::StoreNaming(UserSet(), clientcfg::kCadProE, c);
    const std::pair<Road::CataloguePart, std::string> parts[] = {
        {Road::kCapScrew, "GB70_M8x20"}, {c.second, c.secondDownload}, {Road::kCapScrew, "GB70_M8x20"}};
    for (const auto& [part, download] : parts) {
      ASSERT_TRUE(clientcfg::WriteInsertJob(Road::Job(
          part, L"Pro/ENGINEER", Host("downloads") / (download + ".prt"), L"", L"")));
      Download("platform/cad/proe/samples/hexnut.prt", download + ".prt");
      EXPECT_EQ(0, InsertThroughTheMessage());
    }
    const json components = ModelNamed("GEARBOX")["components"];
    const std::string first = pb::wideToUtf8(c.first), second = pb::wideToUtf8(c.secondName);
    ASSERT_EQ(3u, components.size());
    EXPECT_EQ(first, components[0]["model"]);
    EXPECT_EQ(second, components[1]["model"]);
    EXPECT_EQ(first, components[2]["model"]);
    EXPECT_TRUE(fs::exists(Host("assemblies") / (first + ".prt.1")));
    EXPECT_TRUE(fs::exists(Host("assemblies") / (second + ".prt.1")));
    EXPECT_TRUE(ProMessages().empty());
  }
}

// A save folder shared with other users: a model file under the name the
// naming gives (any version) is taken over only when it holds this same part.
TEST_F(ProeInsert, AModelFileOfTheNameIsTakenOverOnlyWhenItHoldsThisPart) {
  using Road = kvxtest::RoadFixture;
  for (const Road::SharedFolderCase& c : Road::SharedFolderCases()) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Host("assemblies"));
    fs::create_directories(Host("assemblies"));
    // Inserts the part in a session of its own, with settings made for this
    // insertion alone.
    const auto insert = [&](const Road::CataloguePart& part, const std::string& download) {
      proesim::reset();
      SeedAssembly();
      catalogue::UserSettings settings;
      settings.cadType = clientcfg::kCadProE;
      ASSERT_TRUE(catalogue::WriteUserSettings(UserSet(), settings));
      Road::StoreNaming(UserSet(), clientcfg::kCadProE, Road::FixedTextNaming());
      ASSERT_TRUE(clientcfg::WriteInsertJob(
          Road::Job(part, L"Pro/ENGINEER", Host("downloads") / (download + ".prt"), L"", L"")));
      Download("platform/cad/proe/samples/hexnut.prt", download + ".prt");
      EXPECT_EQ(0, InsertThroughTheMessage());
    };
    const fs::path named = Host("assemblies") / "A-XYZ.prt.1";
    Road::PlaceBefore(c, named, insert, [&] { std::ofstream(named) << "a model of unknown content"; });
    const std::string before = Road::Snapshot(named);
    ASSERT_FALSE(before.empty());
    insert(Road::kHexNut, "GB6170_M8");

    const bool reused = c.before == Road::InFolder::ThisPart;
    const json components = ModelNamed("GEARBOX")["components"];
    ASSERT_EQ(1u, components.size());
    EXPECT_EQ(reused ? "A-XYZ" : "GB6170_M8", components[0]["model"]);
    EXPECT_EQ(!reused, fs::is_regular_file(Host("assemblies") / "GB6170_M8.prt.1"));
    if (!reused) EXPECT_EQ(Road::Snapshot(named), before);
    EXPECT_TRUE(ProMessages().empty());
  }
}

// The user opens the settings from the insert-option dialog and picks
// another naming mode: the part is named by that mode.
TEST_F(ProeInsert, ModeChosenInTheInsertOptionDialogNamesThePart) {
  using Road = kvxtest::RoadFixture;
  SeedAssembly();
  catalogue::UserSettings settings;
  settings.cadType = clientcfg::kCadProE;
  ASSERT_TRUE(catalogue::WriteUserSettings(UserSet(), settings));
  Road::StoreNaming(UserSet(), clientcfg::kCadProE, {"", 2, L"GB6170_M10", {}, "", L"", L""});
  ASSERT_TRUE(clientcfg::WriteInsertJob(Road::Job({L"1", L"NUT", L"M10", L"GB6170", L"M10"}, L"Pro/ENGINEER",
                                                  Host("downloads") / "abc.prt", L"", L"")));
  Download("platform/cad/proe/samples/hexnut.prt", "abc.prt");
  Road::ChooseTargetAfterPickingMode(1, 0);
  CHiddenProEDialog dialog;
  EXPECT_EQ(0, dialog.OnInsertPartMessage(0, 0));
  const json components = ModelNamed("GEARBOX")["components"];
  ASSERT_EQ(1u, components.size());
  EXPECT_EQ("NUT_M10", components[0]["model"]);
}

}  // namespace
