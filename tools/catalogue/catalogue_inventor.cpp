/*
 * Runs one insertion through the simulated Inventor inside this process. It copies the source
 * model into a download and writes the insert job, the attribute mapping and, when a save type is
 * given, the user settings. It then installs the simulated Inventor, starts it unless told not to
 * (optionally with an assembly and its occurrences), and registers scripted answers for the
 * settings and insert dialogs. Next it loads inventordrive.dll and calls InsertPartToIvt. Finally
 * it prints the dialogs, the message boxes and Inventor's documents, and reports whether the
 * download is still there. Once install has run, both return paths call uninstall.
 */
#include "tools/catalogue/catalogue_inventor.h"

#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "cad/clientcfg/cad_type.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/cad/inventor/inventor.h"
#include "tools/catalogue/catalogue_side.h"
#include "platform/ui/scripted_user.h"

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pu = platform::ui;
namespace ivt = platform::cad::inventor;
using json = nlohmann::json;

namespace catalogue {

namespace {

// The simulated Inventor as the catalogue's job names it.
constexpr const wchar_t* kInventorProgId = L"Inventor.Application";
constexpr const wchar_t* kInventorProgram = L"C:\\CAD\\Inventor\\Bin\\Inventor.exe";
constexpr uint32_t kInventorStartupMs = 4000;

std::string U8(const std::wstring& text) { return pb::wideToUtf8(text); }
std::wstring W(const std::string& utf8) { return pb::utf8ToWide(utf8); }

// Prints the "documents", "activeDocument" and "savedFiles" of the model JSON that Inventor
// reports. Fields read with value() fall back to empty text, false or 0 when they are missing.
void PrintDocuments(const json& model) {
  std::cout << "Inventor holds " << model["documents"].size()
            << " document(s), active: " << model.value("activeDocument", "") << "\n";
  for (const auto& d : model["documents"]) {
    // A document's full file name is shown only when it is marked saved; otherwise "not saved" is
    // printed.
    std::cout << "  " << d.value("type", "") << " " << d.value("displayName", "") << "  ["
              << (d.value("saved", false) ? d.value("fullFileName", "") : std::string("not saved")) << "]\n";
    // Documents without an "occurrences" key fall back to an empty array, so nothing is printed
    // for them.
    for (const auto& o : d.value("occurrences", json::array()))
      std::cout << "      occurrence " << o.value("name", "") << " of " << o.value("document", "") << "\n";
    for (const auto& p : d["userProperties"])
      std::cout << "      property " << p.value("name", "") << " = " << p.value("value", "") << "  (id "
                << p.value("id", 0) << ")\n";
  }
  std::cout << "Files saved by Inventor:\n";
  for (const auto& f : model["savedFiles"]) std::cout << "    " << f.get<std::string>() << "\n";
}

}  // namespace

int RunInventor(const InventorRun& run) {
  // ---- the download ----
  const fs::path download = CopyDownload(run.work, run.source);
  // An empty path means the copy failed, which gives exit code 1 as the header states.
  if (download.empty()) return 1;

  // ---- the insert job and the settings files ----
  clientcfg::CadInsertInfo job;
  job.CADName = L"Inventor";
  job.DownPath = WindowsPath(download);
  job.ExeIndex = kInventorProgram;
  job.ProgID = kInventorProgId;
  job.PartID = run.partId;
  job.PartName = run.partName;
  job.ConfigName = run.configName;
  job.StandardCode = run.standardCode;
  job.Mark = run.mark;
  // The part parameters are fixed at d = 8 and l = 40, whatever part is inserted.
  job.Parameters = {{L"d", L"8"}, {L"l", L"40"}};
  const std::vector<Attribute> attributes{
      {L"零件名称", L"名称", run.partName},
      {L"标准代号", L"标准", run.standardCode},
      {L"标记", L"标记", run.mark},
  };
  const auto files = clientcfg::CadSettingsFileNames(clientcfg::kCadInventor);
  const std::wstring userSetPath = SettingsFilePath(files.userSetFile);
  // The settings file is deleted first, so a run with a negative saveType really starts with no
  // user settings and the driver goes down its first-run path.
  pb::deleteFile(userSetPath);
  // Because of the short-circuiting &&, the attribute mapping is not written when the insert job
  // fails.
  bool written = clientcfg::WriteInsertJob(job) && WriteAttributeMapping(SettingsFilePath(files.customBomFile), attributes);
  if (run.saveType >= 0) {
    static const wchar_t* kSaveTypes[] = {L"LocalAssembly", L"CustomLocal", L"CustomNet"};
    UserSettings settings;
    settings.cadType = clientcfg::kCadInventor;
    // The modulo keeps the index inside the three names, so 0, 1 and 2 select directly and 4
    // selects "CustomLocal". Negative values never reach this line because of the check above.
    settings.saveType = kSaveTypes[run.saveType % 3];
    // An empty save folder is written as empty text instead of being passed through WindowsPath.
    settings.saveFolder = run.saveFolder.empty() ? L"" : WindowsPath(run.saveFolder);
    settings.fileName = W(run.fileName);
    written = written && WriteUserSettings(userSetPath, settings);
  }
  if (!written) {
    std::cerr << "catalogue: cannot write the insert job or the settings files\n";
    return 1;
  }
  std::cout << "Insert job (IstCADInfo.xml, encrypted in " << U8(pb::parentFolder(userSetPath)) << "):\n"
            << "    CADName " << U8(job.CADName) << ", ProgID " << U8(job.ProgID) << ", ExeIndex " << U8(job.ExeIndex)
            << "\n    part " << U8(job.PartName) << " " << U8(job.ConfigName) << " (" << U8(job.StandardCode)
            << ", mark " << U8(job.Mark) << ")\n    DownPath " << U8(job.DownPath) << "\n";

  // ---- Inventor, running with the user's assembly or not running yet ----
  ivt::install({kInventorProgId, kInventorProgram, kInventorStartupMs});
  // With notRunning set, Inventor is installed but not started, so the driver finds no running
  // instance.
  if (!run.notRunning) {
    ivt::Model& model = ivt::start();
    if (!run.assembly.empty()) {
      const fs::path assemblies = run.work / "assemblies";
      fs::create_directories(assemblies);
      // The assembly is created in work/assemblies and becomes the document that each component is
      // added to as an occurrence.
      model.newDocument(ivt::Model::kAssembly, W(run.assembly), WindowsPath(assemblies));
      for (const auto& c : run.components) model.addOccurrence(W(c));
    }
  }
  std::cout << "Inventor: " << (run.notRunning ? "not running" : "running");
  if (!run.assembly.empty() && !run.notRunning) std::cout << " with assembly " << run.assembly << ".iam open";
  std::cout << "\n";

  // ---- the user, as a script ----
  pu::ScriptedUser::activate();
  pu::ScriptedUser::setDialogTimeout(5000);
  if (!run.pictures.empty()) {
    fs::create_directories(run.pictures);
    pu::ScriptedUser::setPictureFolder(fs::absolute(run.pictures).string());
  }
  // The settings dialog (template 16001) is answered by pressing 1252. The insert dialog (16000)
  // picks radio 16003 for a target of 0 or less, otherwise 2124 + target − 1 (target 2 gives
  // 2125), and then presses 1249.
  pu::ScriptedUser::answerDialog({16001, "CSettingDlg", {pu::DialogAction::press(1252)}});
  pu::ScriptedUser::answerDialog(
      {16000, "CInsertDlg",
       {pu::DialogAction::pickRadio(run.target <= 0 ? 16003 : 2124 + run.target - 1), pu::DialogAction::press(1249)}});

  // ---- the road: the catalogue calls the driver's export ----
  void* driver = pb::loadLibrary(L"inventordrive.dll");
  // A failed library load leaves insert as nullptr, so one error path covers both a missing DLL
  // and a missing export.
  auto insert = driver ? reinterpret_cast<int (*)()>(pb::getProcAddress(driver, "InsertPartToIvt")) : nullptr;
  if (!insert) {
    std::cerr << "catalogue: cannot load InsertPartToIvt: " << pb::lastLibraryError() << "\n";
    ivt::uninstall();
    return 1;
  }
  const int result = insert();

  // ---- what happened ----
  std::cout << "\nInsertPartToIvt() returned " << result << "\n";
  std::cout << "Dialogs shown:\n";
  for (const auto& d : pu::ScriptedUser::dialogs())
    std::cout << "    " << (d.className.empty() ? "dialog" : d.className) << " (template " << d.templateId
              << "), ended " << d.result << (d.picture.empty() ? "" : ", picture " + d.picture) << "\n";
  for (const auto& m : pu::ScriptedUser::messageBoxes())
    std::cout << "    message box \"" << U8(m.text) << "\" (" << U8(m.caption) << ")\n";
  // running() can return null, for example when Inventor was never started; in that case there is
  // no model to print.
  if (ivt::Model* model = ivt::running()) {
    const json state = json::parse(model->stateJson());
    PrintDocuments(state["model"]);
    // The whole state, not just its "model" part, is written to the file, indented by two spaces.
    if (!run.state.empty()) std::ofstream(run.state) << state.dump(2) << "\n";
  } else {
    std::cout << "Inventor is not running\n";
  }
  std::cout << "Download " << download.string() << (fs::exists(download) ? " is still there" : " was removed")
            << "\n";
  ivt::uninstall();
  // Any non-zero result from the export becomes exit code 3.
  return result == 0 ? 0 : 3;
}

}  // namespace catalogue
