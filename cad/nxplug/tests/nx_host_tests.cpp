// The UG NX road across real processes: the host program runs the simulated
// NX with nxplug loaded, the launcher nxrunner finds nxplug's window
// ("ZuDOROZAzid") and sends InsertPartMessage; the handling runs in the host
// against NX's session, the scripted user answers the insert-option dialog
// and NX's point dialog, and the session is read from the host's state file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/part_file_name.h"
#include "cad/insertui/insert_dlg.h"
#include "cad/nxplug/hide_dlg.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/cad/host/cad_host.h"
#include "tools/catalogue/catalogue_side.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"
#include "tests/support/cad_road.h"
#include "tests/support/child_process.h"
#include "tests/support/qt_wait.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pc = platform::cad;
namespace pw = platform::win;
using nlohmann::json;

constexpr const char* kBolt = "GB_T_5782_M8x40";

enum class Download { Step, BadStep, Part };

// A download name that fills most of what a file name may hold.
const std::string kLongName(248, 'n');

struct NxCase {
  const char* name;
  std::string download;    // file name in the download folder
  Download content;
  std::string saveType;    // as the user settings hold it
  bool saveFolder;         // SaveAdd names the parts folder (else it is empty)
  bool assembly;           // NX shows the saved assembly Gearbox (else no part is loaded)
  std::vector<std::pair<std::string, std::string>> workAttributes;
  bool twin;               // a part file of the download's name lies in the parts folder
  bool pick;               // the user picks (10, 20, 30), else cancels the point dialog
  // What NX and the folders hold afterwards.
  std::string instance;    // the component added to Gearbox ("" none)
  std::string loadedPart;  // file name of a part loaded with the catalogue attributes ("" none)
  std::vector<std::string> messages;
  bool downloadKept;
  std::vector<std::string> partsFolder;  // sorted
  bool openAlone = false;  // the user chooses to open the part on its own
  std::string failCall{};  // this NX function fails at its first call
  bool targetTaken = false;  // a folder of the download's name is in the parts folder (the part takes the next)
  std::string fileName = "M8x40";  // the file name the settings give (open on its own)
  std::vector<std::string> assembliesFolder{};  // sorted; not looked at when empty
};

void PrintTo(const NxCase& c, std::ostream* os) { *os << c.name; }

class NxRoad : public ::testing::TestWithParam<NxCase> {
 protected:
  void SetUp() override {
    for (const fs::path& p : {downloads(), parts(), assemblies()}) fs::create_directories(p);
  }
  void TearDown() override {
    if (host_) host_->kill();
  }

  fs::path downloads() const { return dir_.path() / "downloads"; }
  // A "-" in the folder: the translator's part is still found beside the STEP file.
  fs::path parts() const { return dir_.path() / "my-parts"; }
  fs::path assemblies() const { return dir_.path() / "assemblies"; }
  static std::string Win(const fs::path& host) { return pb::wideToUtf8(pb::fromHostPath(host.string())); }

  static void WritePart(const fs::path& file, const json& attributes = json::array()) {
    std::ofstream(file) << json{{"kvx-nx-part", 1}, {"attributes", attributes}, {"components", json::array()}}.dump();
  }

  // The job, the settings and the attribute mapping, as the catalogue side
  // writes them; the user settings are not new (no first-run dialog).
  static clientcfg::CadInsertInfo JobOf(const fs::path& download) {
    clientcfg::CadInsertInfo job;
    job.CADName = L"UG NX";
    job.DownPath = pb::fromHostPath(download.string());
    job.PartName = L"六角头螺栓";
    return job;
  }
  void WriteFiles(const NxCase& c, const fs::path& download) {
    ASSERT_TRUE(clientcfg::WriteInsertJob(JobOf(download)));
    const auto files = clientcfg::CadSettingsFileNames(clientcfg::kCadUG);
    ASSERT_TRUE(catalogue::WriteAttributeMapping(catalogue::SettingsFilePath(files.customBomFile),
                                                 {{L"零件ID", L"PARTID", L"100482"}, {L"标记", L"标记", L"M8x40"}}));
    catalogue::UserSettings settings;
    settings.cadType = clientcfg::kCadUG;
    settings.saveType = pb::utf8ToWide(c.saveType);
    settings.saveFolder = c.saveFolder ? pb::fromHostPath(parts().string()) : L"";
    settings.fileName = pb::utf8ToWide(c.fileName);
    settings.chooseNumber = 0;  // no mode picked: the stored name names the part
    ASSERT_TRUE(catalogue::WriteUserSettings(catalogue::SettingsFilePath(files.userSetFile), settings));
  }

  json RunRoad(const NxCase& c) {
    json model = {{"parts", json::array()}, {"pointAnswers", json::array()}};
    if (c.assembly) {
      WritePart(assemblies() / "Gearbox.prt");
      json attributes = json::array();
      for (const auto& [t, v] : c.workAttributes) attributes.push_back({t, v});
      model["parts"].push_back({{"file", Win(assemblies() / "Gearbox.prt")}, {"attributes", attributes}});
    }
    if (c.pick) model["pointAnswers"].push_back({{"pick", {10, 20, 30}}});
    else model["pointAnswers"].push_back({{"cancel", true}});
    json failures = json::array();
    if (!c.failCall.empty()) failures.push_back({{"operation", c.failCall}, {"call", 1}});
    const json dialog = {{"id", insertui::IDD_INSERT_DLG},
                         {"actions",
                          {{{"pick", c.openAlone ? insertui::IDC_INSERT_OPEN_ALONE : insertui::IDC_FIRST_TARGET_RADIO}},
                           {{"press", insertui::IDC_INSERT_CONFIRM}}}}};
    return RunSession(json{{"model", model}, {"failures", failures}}, json::array({dialog}), 1, [](int) {});
  }

  // One NX session in the host: seeded with `seed`, the insert-option dialog
  // answered by `dialogs` in turn, and `insertions` launcher signals, each
  // after `before` wrote its job. The host's state at the end.
  json RunSession(const json& seed, const json& dialogs, int insertions, const std::function<void(int)>& before) {
    const fs::path state = dir_.path() / "state.json", seedFile = dir_.path() / "seed.json",
                   script = dir_.path() / "user.json", errors = dir_.path() / "host-errors.txt";
    std::ofstream(seedFile) << seed.dump();
    std::ofstream(script) << json{{"dialogs", dialogs}, {"log", (dir_.path() / "user.jsonl").string()}}.dump();
    host_ = std::make_unique<kvxtest::ChildProcess>(
        kvxtest::binPath("cadhost"),
        std::vector<std::string>{"--cad", "nx", "--addin", "nxplug", "--state", state.string(), "--seed",
                                 seedFile.string()},
        kvxtest::ChildOptions{.environment = {{"KVX_SCRIPTED_USER", script.string()}}, .errorFile = errors.string()});
    EXPECT_NE(FlaggedWindow(nxplug::kNxWindowProperty), nullptr) << kvxtest::readTextFile(errors.string());

    for (int i = 0; i < insertions; ++i) {
      before(i);
      kvxtest::ChildProcess launcher(kvxtest::binPath("nxrunner"), {"-Kvx_UGNX"},
                                     {.outputFile = (dir_.path() / "launcher.txt").string()});
      const std::optional<int> launcherCode = launcher.wait(60000);
      EXPECT_EQ(launcherCode, std::optional<int>(0));
    }
    if (pw::HWND main = FlaggedWindow(pc::kHostWindowProperty)) pw::sendMessage(main, pw::WM_CLOSE);
    EXPECT_EQ(host_->wait(20000), std::optional<int>(pc::kHostDone)) << kvxtest::readTextFile(errors.string());
    std::ifstream in(state);
    return json::parse(in);
  }

  static pw::HWND FlaggedWindow(const wchar_t* property) {
    pw::HWND found = nullptr;
    kvxtest::pumpUntil(
        [&] {
          for (pw::HWND w : pw::topLevelWindows())
            if (!found && pw::getProperty(w, property) != 0) found = w;
          return found != nullptr;
        },
        20000);
    return found;
  }

  static const json* PartOf(const json& model, const std::string& leaf) {
    for (const auto& p : model["parts"]) {
      const std::string file = p["file"];
      if (file.size() >= leaf.size() && file.compare(file.size() - leaf.size(), leaf.size(), leaf) == 0) return &p;
    }
    return nullptr;
  }
  static size_t CallCount(const json& state, const std::string& operation) {
    size_t n = 0;
    for (const auto& call : state["calls"]) n += call["operation"] == operation;
    return n;
  }

  kvxtest::CadRoad road_;
  kvxtest::TempDir dir_;
  std::unique_ptr<kvxtest::ChildProcess> host_;
};

TEST_P(NxRoad, TheLauncherSignalsTheAddinInTheHost) {
  const NxCase& c = GetParam();
  const fs::path download = downloads() / c.download;
  switch (c.content) {
    case Download::Step:
      fs::copy_file(kvxtest::sourcePath("tools/catalogue/samples/GB_T_5782_M8x40.stp"), download);
      break;
    case Download::BadStep: std::ofstream(download) << "not a STEP file\n"; break;
    case Download::Part: WritePart(download); break;
  }
  // The twin is this part's, from an earlier insertion (it holds the part's
  // key), and carries an old part id, which the insertion replaces.
  if (c.twin)
    WritePart(parts() / (fs::path(c.download).stem().string() + ".prt"),
              json::array({json::array({"PARTID", "1"}),
                           json::array({pb::wideToUtf8(clientcfg::kPartKeyAttribute),
                                        pb::wideToUtf8(clientcfg::PartKeyOf(JobOf(download)))})}));
  if (c.targetTaken) fs::create_directories(parts() / c.download);
  WriteFiles(c, download);

  const json state = RunRoad(c);
  const json& model = state["model"];
  SCOPED_TRACE(model.dump(1));

  // Every NX call was made inside a session, and every session ended.
  EXPECT_EQ(model["callsOutsideSession"], json::array());
  EXPECT_EQ(model["sessionDepth"], 0);
  EXPECT_EQ(model["misuses"], json::array());
  EXPECT_EQ(model["messages"], json(c.messages));
  // The insert-option dialog asks only when NX has parts loaded.
  std::vector<std::string> dialogs;
  std::ifstream log(dir_.path() / "user.jsonl");
  for (std::string line; std::getline(log, line);)
    if (const json r = json::parse(line, nullptr, false); r.is_object() && r.value("event", "") == "shown")
      dialogs.push_back(r.value("class", ""));
  EXPECT_EQ(dialogs, c.assembly ? std::vector<std::string>{"CInsertDlg"} : std::vector<std::string>{});

  if (c.assembly) {
    const json* gearbox = PartOf(model, "Gearbox.prt");
    ASSERT_NE(gearbox, nullptr);
    EXPECT_TRUE(model["display"].get<std::string>().ends_with("Gearbox.prt")) << "the displayed part comes back";
    if (c.instance.empty()) {
      EXPECT_EQ((*gearbox)["components"], json::array());
    } else {
      ASSERT_EQ((*gearbox)["components"].size(), 1u);
      const json& component = (*gearbox)["components"][0];
      EXPECT_EQ(component["instance"], c.instance);
      EXPECT_EQ(component["origin"], json({10, 20, 30}));
      EXPECT_EQ(component["orientation"], json({1, 0, 0, 0, 1, 0}));
      EXPECT_EQ(component["layer"], 1);
    }
    // The user's assembly is never saved by the insertion.
    for (const auto& f : model["savedFiles"]) EXPECT_FALSE(f.get<std::string>().ends_with("Gearbox.prt"));
  }
  if (!c.loadedPart.empty()) {
    const json* part = PartOf(model, c.loadedPart);
    ASSERT_NE(part, nullptr);
    // The mapped attributes and the part's key (the twin had the key first).
    std::map<std::string, std::string> attributes;
    for (const auto& a : (*part)["attributes"]) attributes[a[0]] = a[1];
    EXPECT_EQ(attributes, (std::map<std::string, std::string>{
                              {"PARTID", "100482"},
                              {"标记", "M8x40"},
                              {"VantorPartKey", pb::wideToUtf8(clientcfg::PartKeyOf(JobOf(download)))}}));
    EXPECT_TRUE((*part)["saved"].get<bool>());
    // The part file holds them too.
    const json file = json::parse(kvxtest::readTextFile((parts() / c.loadedPart).string()));
    EXPECT_EQ(file["attributes"], (*part)["attributes"]);
  }

  EXPECT_EQ(fs::exists(download), c.downloadKept);
  std::vector<std::string> inParts;
  for (const auto& entry : fs::directory_iterator(parts())) inParts.push_back(entry.path().filename());
  std::sort(inParts.begin(), inParts.end());
  EXPECT_EQ(inParts, c.partsFolder);
  if (!c.assembliesFolder.empty()) {
    std::vector<std::string> inAssemblies;
    for (const auto& entry : fs::directory_iterator(assemblies())) inAssemblies.push_back(entry.path().filename());
    std::sort(inAssemblies.begin(), inAssemblies.end());
    EXPECT_EQ(inAssemblies, c.assembliesFolder);
  }
  if (c.twin) {
    EXPECT_EQ(CallCount(state, "UF_PART_open"), 0u) << "the part file beside the STEP file is used";
  }
  if (c.content == Download::BadStep) {
    EXPECT_EQ(CallCount(state, "UF_PART_save_as"), 0u) << "nothing was imported, so nothing is saved";
    EXPECT_EQ(CallCount(state, "UF_ATTR_assign"), 0u) << "no attributes without a part";
  }
}

const std::string kName35 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789";  // 35 characters
const std::string kName30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";       // 30 characters

INSTANTIATE_TEST_SUITE_P(
    Cases, NxRoad,
    ::testing::Values(
        // The STEP download becomes an NX part in the save folder; the STEP
        // file, its import log and the translator's part are gone.
        NxCase{"StepInsertedAtThePickedPoint", std::string(kBolt) + ".stp", Download::Step, "CustomLocal", true, true,
               {}, false, true, kBolt, std::string(kBolt) + ".prt", {}, false, {std::string(kBolt) + ".prt"}},
        // Save beside the assembly: the work part's folder.
        NxCase{"SavedBesideTheAssembly", "nut.prt", Download::Part, "LocalAssembly", false, true, {}, false, true,
               "nut", "", {}, false, {}},
        NxCase{"WorkPartWithPartIdIsRefused", std::string(kBolt) + ".stp", Download::Step, "CustomLocal", true, true,
               {{"PARTID", "77"}}, false, true, "", "", {"无法在Vantor零件下插入组件"}, true, {}},
        NxCase{"WorkPartWithChinesePartIdIsRefused", "nut.prt", Download::Part, "CustomLocal", true, true,
               {{"零件ID", "77"}}, false, true, "", "", {"无法在Vantor零件下插入组件"}, true, {}},
        NxCase{"LongNameCutTo28Characters", kName35 + ".prt", Download::Part, "CustomLocal", true, true, {}, false, true,
               kName35.substr(0, 28), kName35 + ".prt", {}, false, {kName35 + ".prt"}},
        NxCase{"ThirtyCharactersKept", kName30 + ".prt", Download::Part, "CustomLocal", true, true, {}, false, true,
               kName30, kName30 + ".prt", {}, false, {kName30 + ".prt"}},
        // A part file of the STEP file's name in the save folder: no import.
        NxCase{"PrtTwinMeansNoImport", std::string(kBolt) + ".stp", Download::Step, "CustomLocal", true, true, {}, true,
               true, kBolt, std::string(kBolt) + ".prt", {}, false, {std::string(kBolt) + ".prt"}},
        // The never-set save type has no folder: the insertion stops and the
        // download stays for another try.
        NxCase{"UninitializedSaveTypeStops", "nut.prt", Download::Part, "uninitialized ", true, true, {}, false, true,
               "", "", {"无法找到保存路径，请检查！"}, true, {}},
        // Cancel in the point dialog: nothing is added; the part file stays
        // in the save folder.
        NxCase{"PointDialogCancelled", "nut.prt", Download::Part, "CustomLocal", true, true, {}, false, false, "", "",
               {}, false, {"nut.prt"}},
        // NX cannot read the STEP file: nothing is saved; the download is
        // kept and no copy of it is left in the save folder.
        NxCase{"FailedStepOpenStops", "bad.stp", Download::BadStep, "CustomLocal", true, true, {}, false, true, "", "",
               {"The file could not be read as a part (1003)"}, true, {}},
        // The same beside the assembly: nothing is left in its folder.
        NxCase{"UnreadableStepLeavesNothingBesideTheAssembly", "broken_part.stp", Download::BadStep, "LocalAssembly",
               false, true, {}, false, true, "", "", {"The file could not be read as a part (1003)"}, true, {}, false,
               "", false, "M8x40", {"Gearbox.prt"}},
        // A part file NX cannot read is not added; it goes back to the download.
        NxCase{"UnreadablePartFileIsGivenBack", "broken.prt", Download::BadStep, "CustomLocal", true, true, {}, false,
               true, "", "", {"The file could not be read as a part (1003)"}, true, {}},
        // The part cannot be saved under its new name: the STEP file stays.
        NxCase{"FailedSaveKeepsTheStepFile", "GB-T-5782.stp", Download::Step, "CustomLocal", true, true, {}, false,
               true, "", "", {"The operation failed (1009)"}, false, {"GB-T-5782.stp"}, false, "UF_PART_save_as"},
        // Opened on its own, a part NX cannot open gets no attributes, and
        // the user's work part is not saved in its place.
        NxCase{"FailedOpenWritesNoAttributes", "bad.prt", Download::BadStep, "CustomLocal", true, true, {}, false, true,
               "", "", {"The file could not be read as a part (1003)"}, true, {}, true},
        // The save folder is the download folder: the download is the target
        // and is not deleted from under the insertion.
        NxCase{"SaveFolderIsTheDownloadFolder", "nut.prt", Download::Part, "CustomLocal", false, true, {}, false, true,
               "nut", "", {}, true, {}},
        // No part loaded: no insert-option dialog; the part opens on its own
        // under the settings' file name.
        NxCase{"NoPartLoadedOpensOnItsOwn", std::string(kBolt) + ".stp", Download::Step, "CustomLocal", true, false,
               {}, false, false, "", "M8x40.prt", {}, false, {"M8x40.prt"}},
        // The download cannot be copied to the save folder: it is kept. (A
        // folder at the download's long name, and the next name, with the
        // key's digits, is longer than the file system takes.)
        NxCase{"ACopyThatFailsKeepsTheDownload", kLongName + ".prt", Download::Part, "CustomLocal", true, true, {},
               false, true, "", "", {"无法找到保存路径，请检查！"}, true, {kLongName + ".prt"}, false, "", true},
        // Opened on its own under the name of a loaded part: refused; the
        // download is in the save folder already.
        NxCase{"SameNameLoadedIsNotOpened", "nut.prt", Download::Part, "CustomLocal", true, true, {}, false, true, "",
               "", {"内存中已有同名零件，打开失败！"}, false, {"Gearbox.prt"}, true, "", false, "Gearbox"},
        // A "-" in the STEP file's name: the translator's part has "_" there.
        NxCase{"DashesInTheStepName", "GB-T-5782.stp", Download::Step, "CustomLocal", true, true, {}, false, true,
               "GB-T-5782", "GB-T-5782.prt", {}, false, {"GB-T-5782.prt"}}),
    [](const ::testing::TestParamInfo<NxCase>& info) { return std::string(info.param.name); });

// Several parts in one NX session, each inserted through the launcher: the
// job, the attribute mapping (the part's id as "PARTID") and the user
// settings (once) as the catalogue side writes them.
class NxSession : public NxRoad {
 protected:
  using Road = kvxtest::RoadFixture;
  struct Insertion {
    Road::CataloguePart part;
    std::string download;  // file name in the download folder
  };

  // With `assembly`, NX holds the assembly Gearbox and every part goes into
  // it; without, every part is opened on its own.
  json Run(const std::vector<Insertion>& insertions, bool assembly, int chooseNumber, const std::wstring& fileName) {
    json model = {{"parts", json::array()}, {"pointAnswers", json::array()}};
    json dialogs = json::array();
    if (assembly) {
      WritePart(assemblies() / "Gearbox.prt");
      model["parts"].push_back({{"file", Win(assemblies() / "Gearbox.prt")}, {"attributes", json::array()}});
    }
    for (size_t i = 0; i < insertions.size(); ++i) {
      model["pointAnswers"].push_back({{"pick", {10.0 * static_cast<double>(i), 0, 0}}});
      dialogs.push_back({{"id", insertui::IDD_INSERT_DLG},
                         {"actions",
                          {{{"pick", assembly ? insertui::IDC_FIRST_TARGET_RADIO : insertui::IDC_INSERT_OPEN_ALONE}},
                           {{"press", insertui::IDC_INSERT_CONFIRM}}}}});
    }
    const auto files = clientcfg::CadSettingsFileNames(clientcfg::kCadUG);
    const std::wstring userSet = catalogue::SettingsFilePath(files.userSetFile);
    catalogue::UserSettings settings;
    settings.cadType = clientcfg::kCadUG;
    settings.saveType = L"CustomLocal";
    settings.saveFolder = pb::fromHostPath(parts().string());
    EXPECT_TRUE(catalogue::WriteUserSettings(userSet, settings));
    Road::StoreNaming(userSet, clientcfg::kCadUG, {"", chooseNumber, fileName, {}, "", L"", L""});
    return RunSession(json{{"model", model}}, dialogs, static_cast<int>(insertions.size()), [&](int i) {
      const Insertion& insertion = insertions[static_cast<size_t>(i)];
      const fs::path download = downloads() / insertion.download;
      fs::copy_file(kvxtest::sourcePath("tools/catalogue/samples/GB_T_5782_M8x40.stp"), download,
                    fs::copy_options::overwrite_existing);
      ASSERT_TRUE(clientcfg::WriteInsertJob(Road::Job(insertion.part, L"UG NX", download, L"", L"")));
      ASSERT_TRUE(catalogue::WriteAttributeMapping(catalogue::SettingsFilePath(files.customBomFile),
                                                   {{L"零件ID", L"PARTID", insertion.part.partId}}));
    });
  }

  // The part files in the save folder, each with its part id.
  std::map<std::string, std::string> PartFiles() const {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(parts())) {
      if (!entry.is_regular_file()) {
        out[entry.path().filename().string()] = "(not a file)";
        continue;
      }
      const json file = json::parse(kvxtest::readTextFile(entry.path().string()), nullptr, false);
      std::string id;
      if (file.is_object())
        for (const auto& attribute : file["attributes"])
          if (attribute[0] == "PARTID") id = attribute[1];
      out[entry.path().filename().string()] = id;
    }
    return out;
  }
};

// Two catalogues' downloads of one file name, then the first again: the
// second is its own part file, never the first part's, and the first part
// inserted again is the first part's file.
TEST_F(NxSession, DifferentPartsWithOneDownloadNameEachGetTheirOwnPartFile) {
  const Road::CataloguePart a{L"7", L"法兰", L"DN50", L"JB_T 81", L""};
  const Road::CataloguePart b{L"8", L"轴承座", L"P205", L"JB_T 2561", L""};
  const json state = Run({{a, "model.stp"}, {b, "model.stp"}, {a, "model.stp"}}, true, 2, L"JB_T 81_DN50");
  const json& model = state["model"];
  SCOPED_TRACE(model.dump(1));
  EXPECT_EQ(model["messages"], json::array());
  const json* gearbox = PartOf(model, "Gearbox.prt");
  ASSERT_NE(gearbox, nullptr);
  std::vector<std::string> instances;
  for (const auto& component : (*gearbox)["components"]) instances.push_back(component["instance"]);
  // The second's name carries its key's first digits.
  const std::string second =
      "model_" + pb::wideToUtf8(clientcfg::PartKeyOf(Road::Job(b, L"UG NX", downloads() / "model.stp", L"", L"")))
                     .substr(0, clientcfg::kPartKeyInName);
  EXPECT_EQ(instances, (std::vector<std::string>{"model", second, "model"}));
  EXPECT_EQ(PartFiles(), (std::map<std::string, std::string>{{"model.prt", "7"}, {second + ".prt", "8"}}));
}

// A save folder shared with other users: a part file of the download's name
// is taken only when it holds this same part; another user's part (both
// downloaded as model.stp), a part file of unknown content and a folder of
// the name stay whole.
TEST_F(NxSession, APartFileOfTheNameIsTakenOnlyWhenItHoldsThisPart) {
  const Road::CataloguePart washer = Road::kHexNut;
  const Road::NamingCase naming = Road::FixedTextNaming();
  for (const Road::SharedFolderCase& c : Road::SharedFolderCases()) {
    SCOPED_TRACE(c.name);
    fs::remove_all(parts());
    fs::create_directories(parts());
    // Each session writes the settings afresh: another user, or the same
    // user after a reset.
    const fs::path named = parts() / "model.prt";
    Road::PlaceBefore(
        c, named,
        [&](const Road::CataloguePart& part, const std::string&) {
          Run({{part, "model.stp"}}, true, naming.chooseNumber, naming.fileName);
        },
        [&] { WritePart(named, json::array({json::array({"PARTID", "1"})})); });
    const std::string before = Road::Snapshot(named);
    ASSERT_FALSE(before.empty());
    const json state = Run({{washer, "model.stp"}}, true, naming.chooseNumber, naming.fileName);
    EXPECT_EQ(state["model"]["messages"], json::array());

    const std::map<std::string, std::string> files = PartFiles();
    if (c.before == Road::InFolder::ThisPart) {
      EXPECT_EQ(files, (std::map<std::string, std::string>{{"model.prt", "100483"}}));
      continue;
    }
    EXPECT_EQ(Road::Snapshot(named), before);
    EXPECT_TRUE(Road::FilesOfExtension(parts(), ".stp").empty());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(std::prev(files.end())->second, "100483");
    EXPECT_EQ(std::prev(files.end())->first.rfind("model_", 0), 0u);
  }
}

// Opened on its own: a part the naming gives no name of its own, or one it
// cannot tell from the part before, opens under a name of its own; the first
// part again finds itself loaded, as any part of a loaded name does.
TEST_F(NxSession, NoPartOpenedOnItsOwnIsSavedOverAnother) {
  for (const Road::NamingCase& c : Road::NamingCases()) {
    SCOPED_TRACE(c.name);
    fs::remove_all(parts());
    fs::create_directories(parts());
    const json state = Run({{Road::kCapScrew, "GB70_M8x20.stp"}, {c.second, c.secondDownload + ".stp"},
                            {Road::kCapScrew, "GB70_M8x20.stp"}},
                           false, c.chooseNumber, c.fileName);
    EXPECT_EQ(state["model"]["messages"], json::array({"内存中已有同名零件，打开失败！"}));
    EXPECT_EQ(PartFiles(),
              (std::map<std::string, std::string>{{pb::wideToUtf8(c.first) + ".prt", "100482"},
                                                  {pb::wideToUtf8(c.secondName) + ".prt", pb::wideToUtf8(c.second.partId)}}));
  }
}

}  // namespace

namespace {

// The same part twice in one NX session, its part file deleted in between or
// the save folder changed: NX holds the part loaded from the first time, and
// the second time adds another component of it, leaving no copy of the
// download behind.
TEST_F(NxSession, TheSamePartAgainWithItsFileGoneAddsAComponentOfTheLoadedPart) {
  struct Case {
    const char* name;
    bool folderChanged;  // else the part file is deleted
    bool otherPartFirst;  // the first insertion is another catalogue part of the same download name
  } cases[] = {{"its part file deleted", false, false},
               {"the save folder changed", true, false},
               {"another part loaded under the name", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path other = dir_.path() / "other-parts";
    for (const fs::path& p : {parts(), other}) {
      fs::remove_all(p);
      fs::create_directories(p);
    }
    WritePart(assemblies() / "Gearbox.prt");
    const json model = {{"parts", json::array({{{"file", Win(assemblies() / "Gearbox.prt")}}})},
                        {"pointAnswers", json::array({{{"pick", {0, 0, 0}}}, {{"pick", {10, 0, 0}}}})}};
    const json dialog = {{"id", insertui::IDD_INSERT_DLG},
                         {"actions", {{{"pick", insertui::IDC_FIRST_TARGET_RADIO}}, {{"press", insertui::IDC_INSERT_CONFIRM}}}}};
    const auto files = clientcfg::CadSettingsFileNames(clientcfg::kCadUG);
    const auto WriteSettings = [&](const fs::path& saveFolder) {
      catalogue::UserSettings settings;
      settings.cadType = clientcfg::kCadUG;
      settings.saveType = L"CustomLocal";
      settings.saveFolder = pb::fromHostPath(saveFolder.string());
      ASSERT_TRUE(catalogue::WriteUserSettings(catalogue::SettingsFilePath(files.userSetFile), settings));
    };
    WriteSettings(parts());
    const fs::path download = downloads() / "GB_T_5782_M8x40.stp";
    const json state = RunSession(json{{"model", model}}, json::array({dialog, dialog}), 2, [&](int i) {
      if (i == 1 && c.folderChanged) WriteSettings(other);
      if (i == 1 && !c.folderChanged) fs::remove(parts() / "GB_T_5782_M8x40.prt");
      // Settings written anew keep no record of the names given: only the
      // session tells that the loaded part of the name is another part.
      if (i == 1 && c.otherPartFirst) WriteSettings(parts());
      fs::copy_file(kvxtest::sourcePath("tools/catalogue/samples/GB_T_5782_M8x40.stp"), download,
                    fs::copy_options::overwrite_existing);
      const Road::CataloguePart& part = i == 0 && c.otherPartFirst ? Road::kHexNut : Road::kCapScrew;
      ASSERT_TRUE(clientcfg::WriteInsertJob(Road::Job(part, L"UG NX", download, L"", L"")));
      ASSERT_TRUE(catalogue::WriteAttributeMapping(catalogue::SettingsFilePath(files.customBomFile),
                                                   {{L"零件ID", L"PARTID", part.partId}}));
    });
    const json& nx = state["model"];
    SCOPED_TRACE(nx.dump(1));
    EXPECT_EQ(nx["messages"], json::array());
    const json* gearbox = PartOf(nx, "Gearbox.prt");
    ASSERT_NE(gearbox, nullptr);
    const std::string partFile = Win(parts() / "GB_T_5782_M8x40.prt");
    ASSERT_EQ((*gearbox)["components"].size(), 2u);
    if (c.otherPartFirst) {
      // The nut keeps the name; the screw is a part of its own beside it.
      EXPECT_EQ((*gearbox)["components"][0]["file"], partFile);
      const std::string second = (*gearbox)["components"][1]["file"];
      EXPECT_NE(second, partFile);
      EXPECT_TRUE(second.starts_with(Win(parts() / "GB_T_5782_M8x40_"))) << second;
      EXPECT_TRUE(fs::exists(pb::toHostPath(pb::gbkToWide(second)))) << second;
    } else {
      for (const auto& component : (*gearbox)["components"]) EXPECT_EQ(component["file"], partFile);
    }
    // Nothing of the download is left: not the download, no STEP copy.
    EXPECT_FALSE(fs::exists(download));
    for (const fs::path& folder : {parts(), other})
      for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().extension(), ".stp") << entry.path();
    EXPECT_TRUE(fs::is_empty(other));
  }
}

}  // namespace
