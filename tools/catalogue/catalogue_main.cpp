// The catalogue side as a program: it prepares an insertion of a sample part
// (the download, the insert job, the settings files), runs the road through
// the system's driver for the CAD, answering the dialogs as a scripted user,
// and prints what the CAD holds afterwards.
//
//   catalogue --cad catia --part bolt|bearing|<file> [--part ...] [options]
//   catalogue --cad inventor --part bolt|bearing|<file> [options]
//   catalogue --cad sldworks --part bolt|bearing|<file> [options]
//   catalogue --cad acad --part flange|bracket|<file> [options]
//   catalogue --cad nx --part bolt|bearing|<file> [options]
//   catalogue --cad proe --part bolt|bearing|hexnut|<file> [options]
//
//   --part P             for CATIA may be given more than once: the parts
//                        are inserted one after the other in one session,
//                        the settings confirmed (if at all) for the first
//   --work DIR           host folder for the download and the user's
//                        assemblies (default: the current folder)
//   --assembly NAME      the CAD runs with a saved assembly NAME open
//   --component NAME     ... holding a component NAME (repeatable)
//   --select NAME        ... with that component selected in its tree
//   --target K           the insert-option answer: 0 opens the part on its
//                        own, K the K-th listed assembly (default 1)
//   --save-type 0|1|2    user settings written before (omitted: none yet, so
//   --save-folder DIR    the driver makes them and shows the first-run
//   --file-name NAME     settings dialog)
//   --not-running        CATIA is not running: the wait hint starts it
//   --pick X,Y,Z         the point picked to place the part (default: Escape)
//   --pictures DIR       PNGs of the dialogs shown
//   --state FILE         the CAD's state as JSON
//
// AutoCAD runs as the host program with acadplug loaded (a real process);
// the catalogue starts acadrunner -Kvx_AutoCAD, which signals the add-in,
// and the scripted user in the host answers its dialogs:
//   --new-drawing        "插入到新文件" in the type dialog (default: current)
//   --3d                 "生成3D模型" (default: 2D views)
//   --cancel             Cancel in the type dialog
//   --pick X,Y,Z         the insertion point (default: Escape)
//   --settings-done      user settings written before (no first-run dialog)
//
// CAXA runs as the host program with caxaplug loaded, registered first as
// an installation registers it; the catalogue starts caxarunner -Kvx_CAXA,
// which signals the add-in, and the scripted user in the host answers the
// settings and insert-option dialogs:
//   catalogue --cad caxa --part bolt|bearing|<file> [options]
//   --assembly NAME      the active scene document (default Scene1)
//   --target K           0 opens the part on its own, 1 inserts it into the
//                        active scene (default 1)
//   --settings-done      user settings written before (no first-run dialog)
//   --drop X,Y,Z         afterwards the part is dropped onto the scene at
//                        that point too (CAXA's data-transfer event)
//
// UG NX runs as the host program with nxplug loaded; the catalogue starts
// nxrunner -Kvx_UGNX (catalogue_nx.h). --assembly, --component, --target,
// --save-type, --save-folder, --file-name and --pick (else the point dialog
// is cancelled) as above.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <chrono>
#include <span>

#include <nlohmann/json.hpp>

#include "cad/clientcfg/cad_type.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/cad/catia/catia.h"
#include "tools/catalogue/catalogue_inventor.h"
#include "tools/catalogue/catalogue_nx.h"
#include "tools/catalogue/catalogue_proe.h"
#include "tools/catalogue/catalogue_side.h"
#include "tools/catalogue/catalogue_sldworks.h"
#include "platform/ui/scripted_user.h"
#include "platform/base/process.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pu = platform::ui;
namespace sim = platform::cad::catia;
using json = nlohmann::json;
using catalogue::CopyDownload;
using catalogue::ProgramFolder;
using catalogue::WindowsPath;

namespace {

// The simulated CATIA as the catalogue's job names it.
constexpr const wchar_t* kCatiaProgId = L"CATIA.Application";
constexpr const wchar_t* kCatiaProgram = L"C:\\CAD\\CATIA\\bin\\catia.exe";
constexpr uint32_t kCatiaStartupMs = 4000;

struct Sample {
  const char* file;
  const wchar_t* partId;
  const wchar_t* partName;
  const wchar_t* configName;
  const wchar_t* standardCode;
  const wchar_t* mark;
};
const std::map<std::string, Sample> kSamples{
    {"bolt", {"GB_T_5782_M8x40.stp", L"100482", L"六角头螺栓", L"M8x40", L"GB_T 5782-2000", L"M8x40-8.8"}},
    {"bearing", {"GB_T_276_6205.stp", L"200613", L"深沟球轴承", L"6205", L"GB_T 276-2013", L"6205-2RS"}},
};

struct Options {
  std::string cad, part, work = ".", assembly, select, pictures, state;
  std::vector<std::string> parts;  // every --part, in order; `part` is the first
  std::vector<std::string> components;
  int target = 1;
  int saveType = -1;
  std::string saveFolder, fileName;
  bool notRunning = false;
  bool pick = false;
  double point[3] = {0, 0, 0};
  bool newDrawing = false, threeD = false, cancel = false, settingsDone = false;
  bool drop = false;
  double dropPoint[3] = {0, 0, 0};
};

[[noreturn]] void Usage(const std::string& why) {
  std::cerr << "catalogue: " << why << "\n"
            << "usage: catalogue --cad catia|inventor|sldworks --part bolt|bearing|<file> [--work DIR] [--assembly NAME]\n"
            << "       catalogue --cad acad --part flange|bracket|<file> [--new-drawing] [--3d] [--cancel]\n"
            << "       catalogue --cad caxa --part bolt|bearing|<file> [--assembly NAME] [--target K] [--drop X,Y,Z]\n"
            << "                 [--settings-done] [--pick X,Y,Z] [--pictures DIR] [--state FILE]\n"
            << "       [--component NAME]... [--select NAME] [--target K] [--save-type 0|1|2]\n"
            << "       [--save-folder DIR] [--file-name NAME] [--not-running] [--pick X,Y,Z]\n"
            << "       [--pictures DIR] [--state FILE]\n";
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(a + " needs a value");
      return argv[++i];
    };
    if (a == "--cad") o.cad = value();
    else if (a == "--part") o.parts.push_back(value());
    else if (a == "--work") o.work = value();
    else if (a == "--assembly") o.assembly = value();
    else if (a == "--component") o.components.push_back(value());
    else if (a == "--select") o.select = value();
    else if (a == "--target") o.target = std::atoi(value().c_str());
    else if (a == "--save-type") o.saveType = std::atoi(value().c_str());
    else if (a == "--save-folder") o.saveFolder = value();
    else if (a == "--file-name") o.fileName = value();
    else if (a == "--not-running") o.notRunning = true;
    else if (a == "--new-drawing") o.newDrawing = true;
    else if (a == "--3d") o.threeD = true;
    else if (a == "--cancel") o.cancel = true;
    else if (a == "--settings-done") o.settingsDone = true;
    else if (a == "--pictures") o.pictures = value();
    else if (a == "--state") o.state = value();
    else if (a == "--drop") {
      o.drop = std::sscanf(value().c_str(), "%lf,%lf,%lf", &o.dropPoint[0], &o.dropPoint[1], &o.dropPoint[2]) == 3;
      if (!o.drop) Usage("--drop takes X,Y,Z");
    } else if (a == "--pick") {
      o.pick = std::sscanf(value().c_str(), "%lf,%lf,%lf", &o.point[0], &o.point[1], &o.point[2]) == 3;
      if (!o.pick) Usage("--pick takes X,Y,Z");
    } else Usage("unknown option " + a);
  }
  if (o.cad != "catia" && o.cad != "inventor" && o.cad != "sldworks" && o.cad != "acad" && o.cad != "caxa" &&
      o.cad != "nx" && o.cad != "proe")
    Usage("the CAD is one of: catia, inventor, sldworks, acad, caxa, nx, proe");
  if (o.parts.empty()) Usage("--part is needed");
  if (o.parts.size() > 1 && o.cad != "catia") Usage("--part is given once for this CAD");
  o.part = o.parts.front();
  return o;
}

std::string U8(const std::wstring& text) { return pb::wideToUtf8(text); }
std::wstring W(const std::string& utf8) { return pb::utf8ToWide(utf8); }


void PrintTree(const json& product, int depth) {
  std::cout << std::string(static_cast<size_t>(depth) * 2 + 4, ' ') << product.value("name", "");
  if (product.value("name", "") != product.value("partNumber", ""))
    std::cout << "  (part number " << product.value("partNumber", "") << ")";
  const auto& position = product["position"];
  if (depth > 0 && position.size() == 12)
    std::cout << "  at (" << position[9].get<double>() << ", " << position[10].get<double>() << ", "
              << position[11].get<double>() << ")";
  std::cout << "\n";
  for (const auto& p : product["properties"])
    std::cout << std::string(static_cast<size_t>(depth) * 2 + 8, ' ') << "property " << p.value("name", "") << " = "
              << p.value("value", "") << "\n";
  for (const auto& child : product["children"]) PrintTree(child, depth + 1);
}

}  // namespace

int RunAcad(const Options& o);
int RunCaxa(const Options& o);

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::win::ensureGuiThread();
  if (o.cad == "acad") return RunAcad(o);
  if (o.cad == "caxa") return RunCaxa(o);

  // ---- the download ----
  Sample sample{nullptr, L"000001", L"零件", L"默认", L"", L""};
  fs::path source;
  if (auto found = kSamples.find(o.part); found != kSamples.end()) {
    sample = found->second;
    source = ProgramFolder() / "catalogue_samples" / sample.file;
  } else {
    source = o.part;
  }
  const fs::path work = fs::absolute(o.work);
  if (o.cad == "inventor")
    return catalogue::RunInventor({source, sample.partId, sample.partName, sample.configName, sample.standardCode,
                                   sample.mark, work, o.assembly, o.components, o.target, o.saveType, o.saveFolder,
                                   o.fileName, o.notRunning, o.pictures, o.state});
  if (o.cad == "proe") {
    // Pro/ENGINEER runs in the host program; the catalogue signals proeplug.
    catalogue::ProeRun run{source, sample.partId, sample.partName, sample.configName, sample.standardCode,
                           sample.mark, work, o.assembly, o.target, o.saveType, o.saveFolder, o.fileName,
                           o.pictures, o.state};
    catalogue::UseProeSample(o.part, run);
    return catalogue::RunProe(run);
  }
  if (o.cad == "sldworks")
    return catalogue::RunSolidWorks({source, sample.partId, sample.partName, sample.configName, sample.standardCode,
                                     sample.mark, work, o.assembly, o.components, o.target, o.saveType, o.saveFolder,
                                     o.fileName, o.notRunning, o.pictures, o.state});
  if (o.cad == "nx")
    return catalogue::RunNx({source, sample.partId, sample.partName, sample.configName, sample.standardCode,
                             sample.mark, work, o.assembly, o.components, o.target, o.saveType, o.saveFolder,
                             o.fileName, o.pick, {o.point[0], o.point[1], o.point[2]}, o.pictures, o.state});
  // ---- CATIA, running with the user's session or not running yet ----
  sim::install({kCatiaProgId, kCatiaProgram, kCatiaStartupMs});
  if (!o.notRunning) {
    sim::Model& model = sim::start();
    if (!o.assembly.empty()) {
      const fs::path assemblies = work / "assemblies";
      fs::create_directories(assemblies);
      model.newProduct(W(o.assembly), WindowsPath(assemblies));
      for (const auto& c : o.components) model.addComponent({}, W(c));
      if (!o.select.empty()) model.select({W(o.select)});
    }
  }
  std::cout << "CATIA: " << (o.notRunning ? "not running" : "running");
  if (!o.assembly.empty() && !o.notRunning) std::cout << " with assembly " << o.assembly << " open";
  std::cout << "\n";

  // ---- the user, as a script ----
  pu::ScriptedUser::activate();
  pu::ScriptedUser::setDialogTimeout(5000);
  if (!o.pictures.empty()) {
    fs::create_directories(o.pictures);
    pu::ScriptedUser::setPictureFolder(fs::absolute(o.pictures).string());
  }
  pu::ScriptedUser::answerDialog({1 + 16000, "CSettingDlg", {pu::DialogAction::press(1252)}});

  void* driver = pb::loadLibrary(L"catiadrive.dll");
  auto insert = driver ? reinterpret_cast<int (*)()>(pb::getProcAddress(driver, "InsertPartToCatia")) : nullptr;
  if (!insert) {
    std::cerr << "catalogue: cannot load InsertPartToCatia: " << pb::lastLibraryError() << "\n";
    return 1;
  }

  // ---- one insertion per part, in one CATIA session ----
  int result = 0;
  std::vector<fs::path> downloads;
  for (size_t i = 0; i < o.parts.size(); ++i) {
    if (i > 0) {
      sample = Sample{nullptr, L"000001", L"零件", L"默认", L"", L""};
      if (auto found = kSamples.find(o.parts[i]); found != kSamples.end()) {
        sample = found->second;
        source = ProgramFolder() / "catalogue_samples" / sample.file;
      } else {
        source = o.parts[i];
      }
    }
    const fs::path download = CopyDownload(work, source);
    if (download.empty()) return 1;
    downloads.push_back(download);

    // ---- the insert job and, before the first part, the settings files ----
    clientcfg::CadInsertInfo job;
    job.CADName = L"CATIA";
    job.DownPath = WindowsPath(download);
    job.ExeIndex = kCatiaProgram;
    job.ProgID = kCatiaProgId;
    job.PartID = sample.partId;
    job.PartName = sample.partName;
    job.ConfigName = sample.configName;
    job.StandardCode = sample.standardCode;
    job.Mark = sample.mark;
    job.Parameters = {{L"d", L"8"}, {L"l", L"40"}};
    const std::vector<catalogue::Attribute> attributes{
        {L"零件名称", L"名称", sample.partName},
        {L"标准代号", L"标准", sample.standardCode},
        {L"标记", L"标记", sample.mark},
    };
    const auto files = clientcfg::CadSettingsFileNames(clientcfg::kCadCATIA);
    const std::wstring userSetPath = catalogue::SettingsFilePath(files.userSetFile);
    if (i == 0) pb::deleteFile(userSetPath);
    bool written = clientcfg::WriteInsertJob(job) &&
                   catalogue::WriteAttributeMapping(catalogue::SettingsFilePath(files.customBomFile), attributes);
    if (i == 0 && o.saveType >= 0) {
      static const wchar_t* kSaveTypes[] = {L"LocalAssembly", L"CustomLocal", L"CustomNet"};
      catalogue::UserSettings settings;
      settings.saveType = kSaveTypes[o.saveType % 3];
      settings.saveFolder = o.saveFolder.empty() ? L"" : WindowsPath(o.saveFolder);
      settings.fileName = W(o.fileName);
      written = written && catalogue::WriteUserSettings(userSetPath, settings);
    }
    if (!written) {
      std::cerr << "catalogue: cannot write the insert job or the settings files\n";
      return 1;
    }

    std::cout << "Insert job (IstCADInfo.xml, encrypted in " << U8(pb::parentFolder(userSetPath)) << "):\n"
              << "    CADName " << U8(job.CADName) << ", ProgID " << U8(job.ProgID) << ", ExeIndex "
              << U8(job.ExeIndex) << "\n    part " << U8(job.PartName) << " " << U8(job.ConfigName) << " ("
              << U8(job.StandardCode) << ", mark " << U8(job.Mark) << ")\n    DownPath " << U8(job.DownPath) << "\n";

    if (o.pick) {
      if (sim::Model* model = sim::running()) {
        sim::Pick pick;
        std::copy(o.point, o.point + 3, pick.point);
        model->queuePick(pick);
      }
    }
    pu::ScriptedUser::answerDialog(
        {16000, "CInsertDlg",
         {pu::DialogAction::pickRadio(o.target <= 0 ? 16003 : 2124 + o.target - 1), pu::DialogAction::press(1249)}});

    // ---- the road: the catalogue calls the driver's export ----
    const int inserted = insert();
    std::cout << "\nInsertPartToCatia() returned " << inserted << "\n\n";
    if (inserted != 0 && result == 0) result = inserted;
  }

  // ---- what happened ----
  std::cout << "Dialogs shown:\n";
  for (const auto& d : pu::ScriptedUser::dialogs())
    std::cout << "    " << (d.className.empty() ? "dialog" : d.className) << " (template " << d.templateId
              << "), ended " << d.result << (d.picture.empty() ? "" : ", picture " + d.picture) << "\n";
  for (const auto& m : pu::ScriptedUser::messageBoxes())
    std::cout << "    message box \"" << U8(m.text) << "\" (" << U8(m.caption) << ")\n";

  sim::Model* model = sim::running();
  if (model) {
    const json state = json::parse(model->stateJson());
    const json& m = state["model"];
    std::cout << "CATIA holds " << m["documents"].size() << " document(s), active: " << m.value("activeDocument", "")
              << "\n";
    for (const auto& d : m["documents"]) {
      std::cout << "  " << d.value("kind", "") << " document " << d.value("name", "") << "  ["
                << (d.value("folder", "").empty() ? "not saved" : d.value("fullName", "")) << "]\n";
      PrintTree(d["root"], 0);
    }
    std::cout << "Files saved by CATIA:\n";
    for (const auto& f : m["savedFiles"]) std::cout << "    " << f.get<std::string>() << "\n";
    if (!o.state.empty()) {
      std::ofstream out(o.state);
      out << state.dump(2) << "\n";
    }
  } else {
    std::cout << "CATIA is not running\n";
  }
  for (const fs::path& download : downloads)
    std::cout << "Download " << download.string() << (fs::exists(download) ? " is still there" : " was removed")
              << "\n";
  sim::uninstall();
  return result == 0 ? 0 : 3;
}

// ---- the AutoCAD road -----------------------------------------------------------------

namespace {

const std::map<std::string, Sample> kAcadSamples{
    {"flange", {"flange.sat", L"300117", L"平焊法兰", L"DN50", L"GB_T 9119-2010", L"PL50-1.6"}},
    {"bracket", {"bracket.dwg", L"300245", L"支架", L"A型", L"JB_T 7001", L"BRK-A"}},
};

constexpr platform::win::UINT kHostWriteState = 0x0400 + 0x7A0;  // platform/cad/host: kHostWriteStateMessage
constexpr platform::win::UINT kHostQuit = 0x0400 + 0x7A1;        // kHostQuitMessage

platform::win::HWND FlaggedWindow(const wchar_t* property, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    for (platform::win::HWND w : platform::win::topLevelWindows())
      if (platform::win::getProperty(w, property) != 0) return w;
    platform::win::pumpEvents(20);
  } while (std::chrono::steady_clock::now() < deadline);
  return nullptr;
}

void PrintAcadDocument(const json& doc) {
  std::cout << "  drawing " << doc.value("name", "") << (doc.value("current", false) ? " (current)" : "") << "\n";
  for (const auto& block : doc["blocks"]) {
    const std::string name = block.value("name", "");
    if (name == "*Model_Space") {
      for (const auto& e : block["entities"]) {
        std::cout << "    model space: " << e.value("type", "");
        if (e.contains("block")) std::cout << " of block " << e.value("block", "");
        if (e.contains("position"))
          std::cout << " at (" << e["position"][0].get<double>() << ", " << e["position"][1].get<double>() << ", "
                    << e["position"][2].get<double>() << ")";
        if (e.contains("name")) std::cout << " " << e.value("name", "");
        std::cout << ", layer " << e.value("layer", "");
        if (e.contains("extents"))
          std::cout << ", extents (" << e["extents"][0][0].get<double>() << ", " << e["extents"][0][1].get<double>()
                    << ") to (" << e["extents"][1][0].get<double>() << ", " << e["extents"][1][1].get<double>() << ")";
        std::cout << "\n";
      }
    } else if (name != "*Paper_Space") {
      std::cout << "    block " << name << ": " << block["entities"].size() << " entities\n";
    }
  }
  std::cout << "    layers:";
  for (const auto& l : doc["layers"]) std::cout << " " << l.get<std::string>();
  std::cout << "\n    layouts:";
  for (const auto& l : doc["layouts"]) std::cout << " " << l.get<std::string>();
  std::cout << " (current " << doc.value("currentLayout", "") << ")\n";
}

}  // namespace

int RunAcad(const Options& o) {
  namespace pw = platform::win;
  // ---- the download ----
  fs::path source;
  Sample sample{nullptr, L"000001", L"零件", L"默认", L"", L""};
  if (auto found = kAcadSamples.find(o.part); found != kAcadSamples.end()) {
    sample = found->second;
    source = ProgramFolder() / "catalogue_samples" / sample.file;
  } else {
    source = o.part;
  }
  const fs::path work = fs::absolute(o.work);
  const fs::path download = CopyDownload(work, source);
  if (download.empty()) return 1;

  // ---- the insert job and the settings files ----
  clientcfg::CadInsertInfo job;
  job.CADName = L"AutoCAD";
  job.DownPath = WindowsPath(download);
  job.ExeIndex = WindowsPath(ProgramFolder() / "cadhost");
  job.PartID = sample.partId;
  job.PartName = sample.partName;
  job.ConfigName = sample.configName;
  job.StandardCode = sample.standardCode;
  job.Mark = sample.mark;
  const auto files = clientcfg::CadSettingsFileNames(clientcfg::kCadAutoCAD);
  const std::wstring userSetPath = catalogue::SettingsFilePath(files.userSetFile);
  pb::deleteFile(userSetPath);
  const std::vector<catalogue::Attribute> attributes{
      {L"零件名称", L"名称", sample.partName},
      {L"标准代号", L"标准", sample.standardCode},
  };
  bool written = clientcfg::WriteInsertJob(job) &&
                 catalogue::WriteAttributeMapping(catalogue::SettingsFilePath(files.customBomFile), attributes);
  if (o.settingsDone) {
    catalogue::UserSettings settings;
    settings.cadType = clientcfg::kCadAutoCAD;
    settings.fileName = L"零件名称";
    written = written && catalogue::WriteUserSettings(userSetPath, settings);
  }
  if (!written) {
    std::cerr << "catalogue: cannot write the insert job or the settings files\n";
    return 1;
  }
  std::cout << "Insert job (IstCADInfo.xml, encrypted in " << U8(pb::parentFolder(userSetPath)) << "):\n"
            << "    CADName AutoCAD, part " << U8(job.PartName) << " " << U8(job.ConfigName) << " ("
            << U8(job.StandardCode) << ")\n    DownPath " << U8(job.DownPath) << "\n";

  // ---- the user in AutoCAD, as a script, and AutoCAD's seed ----
  const fs::path session = work / "acad-session";
  fs::create_directories(session);
  json actions = json::array();
  actions.push_back(json::object({{"pick", o.newDrawing ? 101 : 100}}));
  actions.push_back(json::object({{"pick", o.threeD ? 103 : 102}}));
  actions.push_back(json::object({{"press", o.cancel ? 2 : 1}}));
  json settingsAnswer = json::object();
  settingsAnswer["class"] = "CSettingDlg";
  settingsAnswer["actions"] = json::array({json::object({{"press", 1252}})});
  json typeAnswer = json::object();
  typeAnswer["class"] = "CTypeSelDialog";
  typeAnswer["actions"] = actions;
  json script = json::object();
  script["dialogs"] = json::array({settingsAnswer, typeAnswer});
  script["dialogTimeoutMs"] = 5000;
  script["log"] = (session / "user.jsonl").string();
  if (!o.pictures.empty()) {
    fs::create_directories(o.pictures);
    script["pictures"] = fs::absolute(o.pictures).string();
  }
  std::ofstream(session / "user.json") << script.dump(2);
  json seed = {{"model", {{"pointAnswers", json::array()}}}};
  if (o.pick) seed["model"]["pointAnswers"].push_back({{"pick", {o.point[0], o.point[1], o.point[2]}}});
  std::ofstream(session / "seed.json") << seed.dump(2);
  const fs::path statePath = o.state.empty() ? session / "acad-state.json" : fs::absolute(o.state);
  ::setenv("KVX_SCRIPTED_USER", (session / "user.json").c_str(), 1);

  // The catalogue's own window, which hears when acadplug unloads.
  int unloadNotices = 0;
  pw::OwnedWindow catalogueWindow([&](pw::HWND w, pw::UINT m, pw::WPARAM wp, pw::LPARAM lp) -> pw::LRESULT {
    if (m == 0x609) ++unloadNotices;
    return pw::defaultWindowProc(w, m, wp, lp);
  });
  pw::setProperty(catalogueWindow.get(), L"DeZadorazAriroveProgressFlag", 1);

  // ---- AutoCAD with acadplug loaded ----
  const std::wstring host = pb::quoteArgument(WindowsPath(ProgramFolder() / "cadhost")) +
                            L" --cad acad --addin acadplug --seed " +
                            pb::quoteArgument(W((session / "seed.json").string())) + L" --state " +
                            pb::quoteArgument(W(statePath.string()));
  const int hostPid = pb::startProcess(host);
  if (hostPid == 0 || !FlaggedWindow(L"ZoDARAutoCADFlag", 30000)) {
    std::cerr << "catalogue: AutoCAD with acadplug did not come up\n";
    if (hostPid) pb::killProcess(hostPid);
    return 1;
  }
  std::cout << "AutoCAD: running with acadplug loaded\n";

  // ---- the road: the launcher signals the add-in ----
  const int runner = pb::startProcess(pb::quoteArgument(WindowsPath(ProgramFolder() / "acadrunner")) +
                                      L" -Kvx_AutoCAD");
  int runnerCode = -1;
  while (runner && !pb::waitProcess(runner, 0, &runnerCode)) pw::pumpEvents(20);
  std::cout << "acadrunner -Kvx_AutoCAD ended with " << runnerCode << "\n";

  // ---- AutoCAD ends: acadplug unloads and writes the state ----
  int hostCode = -1;
  if (pw::HWND main = FlaggedWindow(L"KvxCadHostWindow", 5000)) pw::postMessage(main, kHostQuit);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!pb::waitProcess(hostPid, 0, &hostCode)) {
    if (std::chrono::steady_clock::now() > deadline) {
      pb::killProcess(hostPid);
      break;
    }
    pw::pumpEvents(20);
  }
  pw::pumpEvents(100);  // the unload notice, posted just before the host ended

  std::cout << "\nDialogs shown in AutoCAD:\n";
  std::ifstream log(session / "user.jsonl");
  for (std::string line; std::getline(log, line);) {
    const json r = json::parse(line, nullptr, false);
    if (r.is_object() && r.value("event", "") == "shown")
      std::cout << "    " << r.value("class", "dialog") << " (template " << r.value("id", 0) << ")\n";
    if (r.is_object() && r.value("event", "") == "messageBox")
      std::cout << "    message box \"" << r.value("text", "") << "\"\n";
  }
  std::ifstream stateIn(statePath);
  const json state = json::parse(stateIn, nullptr, false);
  if (!state.is_object()) {
    std::cerr << "catalogue: AutoCAD wrote no state\n";
    return 3;
  }
  const json& m = state["model"];
  std::cout << "AutoCAD holds " << m["documents"].size() << " drawing(s):\n";
  for (const auto& d : m["documents"]) PrintAcadDocument(d);
  std::cout << "acadplug unloaded: " << unloadNotices << " notice(s) to the catalogue window\n";
  std::cout << "Download " << download.string() << (fs::exists(download) ? " is still there" : " was removed")
            << "\n";
  return hostCode == 0 ? 0 : 3;
}

// ---- the CAXA road --------------------------------------------------------------------

namespace {

constexpr const char* kCaxaAddinServer = "{19A80FCD-5934-423F-8490-EBED822EFAA3}";
constexpr uintptr_t kCaxaRaiseEventTag = 0xCA7A0001;  // platform/cad/caxa: kRaiseEventCopyDataTag

// What caxaplug's part data object saved: the part id, four bytes
// little-endian in hex.
long SavedPartId(const std::string& hex) {
  if (hex.size() != 8) return -1;
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint32_t>(std::stoul(hex.substr(size_t(i) * 2, 2), nullptr, 16));
  return static_cast<int32_t>(v);
}

void PrintCaxaDocument(const json& doc) {
  std::cout << "  " << doc.value("kind", "") << " document " << doc.value("path", "")
            << (doc.value("active", false) ? " (active)" : "") << "\n";
  for (const auto& e : doc["elements"]) {
    const auto& p = e["position"];
    std::cout << "    part " << e.value("name", "") << " from " << e.value("file", "") << " at ("
              << p[0].get<double>() << ", " << p[1].get<double>() << ", " << p[2].get<double>() << ")\n";
    for (const auto& property : e["properties"])
      std::cout << "      property " << property[0].get<std::string>() << " = " << property[1].get<std::string>()
                << "\n";
    for (const auto& d : e["extensionData"])
      std::cout << "      part data object " << d.value("clsid", "") << ": part id " << SavedPartId(d.value("saved", ""))
                << "\n";
  }
}

}  // namespace

int RunCaxa(const Options& o) {
  namespace pw = platform::win;
  // ---- the download ----
  fs::path source;
  Sample sample{nullptr, L"000001", L"零件", L"默认", L"", L""};
  if (auto found = kSamples.find(o.part); found != kSamples.end()) {
    sample = found->second;
    source = ProgramFolder() / "catalogue_samples" / sample.file;
  } else {
    source = o.part;
  }
  const fs::path work = fs::absolute(o.work);
  const fs::path download = CopyDownload(work, source);
  if (download.empty()) return 1;

  // ---- the insert job and the settings files ----
  clientcfg::CadInsertInfo job;
  job.CADName = L"CAXA";
  job.DownPath = WindowsPath(download);
  job.ExeIndex = WindowsPath(ProgramFolder() / "cadhost");
  job.PartID = sample.partId;
  job.PartName = sample.partName;
  job.ConfigName = sample.configName;
  job.StandardCode = sample.standardCode;
  job.Mark = sample.mark;
  const auto files = clientcfg::CadSettingsFileNames(clientcfg::kCadCAXA);
  const std::wstring userSetPath = catalogue::SettingsFilePath(files.userSetFile);
  pb::deleteFile(userSetPath);
  const std::vector<catalogue::Attribute> attributes{
      {L"零件名称", L"名称", sample.partName},
      {L"标准代号", L"标准", sample.standardCode},
      {L"标记", L"标记", sample.mark},
  };
  bool written = clientcfg::WriteInsertJob(job) &&
                 catalogue::WriteAttributeMapping(catalogue::SettingsFilePath(files.customBomFile), attributes);
  if (o.settingsDone) {
    catalogue::UserSettings settings;
    settings.cadType = clientcfg::kCadCAXA;
    settings.fileName = sample.standardCode + std::wstring(L"_") + sample.configName;
    written = written && catalogue::WriteUserSettings(userSetPath, settings);
  }
  if (!written) {
    std::cerr << "catalogue: cannot write the insert job or the settings files\n";
    return 1;
  }
  std::cout << "Insert job (IstCADInfo.xml, encrypted in " << U8(pb::parentFolder(userSetPath)) << "):\n"
            << "    CADName CAXA, part " << U8(job.PartName) << " " << U8(job.ConfigName) << " ("
            << U8(job.StandardCode) << ", mark " << U8(job.Mark) << ")\n    DownPath " << U8(job.DownPath) << "\n";

  // ---- caxaplug installed: its classes registered, as its installation does ----
  void* module = pb::loadLibrary(L"caxaplug.dll");
  auto registerServer = module ? reinterpret_cast<int32_t (*)()>(pb::getProcAddress(module, "DllRegisterServer")) : nullptr;
  const int32_t registered = registerServer ? registerServer() : -1;
  if (registered < 0) {
    std::cerr << "catalogue: cannot register caxaplug: " << pb::lastLibraryError() << "\n";
    return 1;
  }
  std::cout << "caxaplug registered (DllRegisterServer " << registered << ")\n";

  // ---- the user in CAXA, as a script, and CAXA's seed ----
  const fs::path session = work / "caxa-session";
  fs::create_directories(session);
  json settingsAnswer = {{"class", "CSettingDlg"}, {"actions", json::array({json::object({{"press", 1252}})})}};
  json insertAnswer = {{"class", "CInsertDlg"},
                       {"actions", json::array({json::object({{"pick", o.target <= 0 ? 16003 : 2124 + o.target - 1}}),
                                                json::object({{"press", 1249}})})}};
  json script = json::object();
  script["dialogs"] = json::array({settingsAnswer, insertAnswer});
  script["dialogTimeoutMs"] = 5000;
  script["log"] = (session / "user.jsonl").string();
  if (!o.pictures.empty()) {
    fs::create_directories(o.pictures);
    script["pictures"] = fs::absolute(o.pictures).string();
  }
  std::ofstream(session / "user.json") << script.dump(2);
  const std::string scene = o.assembly.empty() ? "Scene1" : o.assembly;
  const fs::path assemblies = work / "assemblies";
  fs::create_directories(assemblies);
  json document = {{"path", U8(WindowsPath(assemblies / (scene + ".ics")))}, {"kind", "scene"}, {"active", true}};
  json seed = {{"model", {{"documents", json::array({document})}}}};
  std::ofstream(session / "seed.json") << seed.dump(2);
  const fs::path statePath = o.state.empty() ? session / "caxa-state.json" : fs::absolute(o.state);
  ::setenv("KVX_SCRIPTED_USER", (session / "user.json").c_str(), 1);

  // The catalogue's own window, which hears when caxaplug unloads.
  int unloadNotices = 0;
  pw::OwnedWindow catalogueWindow([&](pw::HWND w, pw::UINT m, pw::WPARAM wp, pw::LPARAM lp) -> pw::LRESULT {
    if (m == 0x60B) ++unloadNotices;
    return pw::defaultWindowProc(w, m, wp, lp);
  });
  pw::setProperty(catalogueWindow.get(), L"DeZadorazAriroveProgressFlag", 1);

  // ---- CAXA with caxaplug loaded ----
  const std::wstring host = pb::quoteArgument(WindowsPath(ProgramFolder() / "cadhost")) +
                            L" --cad caxa --addin caxaplug --seed " +
                            pb::quoteArgument(W((session / "seed.json").string())) + L" --state " +
                            pb::quoteArgument(W(statePath.string())) + L" -- --server " + W(kCaxaAddinServer);
  const int hostPid = pb::startProcess(host);
  if (hostPid == 0 || !FlaggedWindow(L"MyCADCAXAFlag", 30000)) {
    std::cerr << "catalogue: CAXA with caxaplug did not come up\n";
    if (hostPid) pb::killProcess(hostPid);
    return 1;
  }
  std::cout << "CAXA: running with caxaplug loaded, scene " << scene << " active\n";

  // ---- the road: the launcher signals the add-in ----
  const int runner = pb::startProcess(pb::quoteArgument(WindowsPath(ProgramFolder() / "caxarunner")) + L" -Kvx_CAXA");
  int runnerCode = -1;
  while (runner && !pb::waitProcess(runner, 0, &runnerCode)) pw::pumpEvents(20);
  std::cout << "caxarunner -Kvx_CAXA ended with " << runnerCode << "\n";
  const bool downloadKept = fs::exists(download);

  // ---- the second road: the part dropped onto the scene ----
  pw::HWND main = FlaggedWindow(L"KvxCadHostWindow", 5000);
  if (o.drop && main) {
    std::error_code ec;
    fs::copy_file(source, download, fs::copy_options::overwrite_existing, ec);
    const json request = {{"raise", "drop"},
                          {"arguments", {1, 1, 0}},
                          {"point", {o.dropPoint[0], o.dropPoint[1], o.dropPoint[2]}}};
    const std::string text = request.dump();
    const auto answer = static_cast<int32_t>(pw::sendCopyData(
        main, catalogueWindow.get(), kCaxaRaiseEventTag,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
    std::cout << "The part downloaded again and dropped onto the scene at (" << o.dropPoint[0] << ", " << o.dropPoint[1] << ", "
              << o.dropPoint[2] << "): the add-in answered " << answer << "\n";
  }

  // ---- CAXA ends: caxaplug unloads and the state is written ----
  int hostCode = -1;
  if (main) pw::postMessage(main, kHostQuit);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!pb::waitProcess(hostPid, 0, &hostCode)) {
    if (std::chrono::steady_clock::now() > deadline) {
      pb::killProcess(hostPid);
      break;
    }
    pw::pumpEvents(20);
  }
  pw::pumpEvents(100);  // the unload notice, posted just before the host ended

  std::cout << "\nDialogs shown in CAXA:\n";
  std::ifstream log(session / "user.jsonl");
  for (std::string line; std::getline(log, line);) {
    const json r = json::parse(line, nullptr, false);
    if (r.is_object() && r.value("event", "") == "shown")
      std::cout << "    " << r.value("class", "dialog") << " (template " << r.value("id", 0) << ")\n";
    if (r.is_object() && r.value("event", "") == "messageBox")
      std::cout << "    message box \"" << r.value("text", "") << "\"\n";
  }
  std::ifstream stateIn(statePath);
  const json state = json::parse(stateIn, nullptr, false);
  if (!state.is_object()) {
    std::cerr << "catalogue: CAXA wrote no state\n";
    return 3;
  }
  const json& m = state["model"];
  std::cout << "CAXA holds " << m["documents"].size() << " document(s):\n";
  for (const auto& d : m["documents"]) PrintCaxaDocument(d);
  std::cout << "caxaplug unloaded: " << unloadNotices << " notice(s) to the catalogue window\n";
  std::cout << "Download " << download.string() << (downloadKept ? " is still there" : " was removed") << "\n";
  return hostCode == 0 ? 0 : 3;
}
