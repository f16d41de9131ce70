/*
 * Runs the SolidWorks road in one process. It copies the model as the download, writes the insert
 * job, the attribute mapping and, when a save type is given, the user settings. It then installs
 * the simulated SolidWorks, starting it with an assembly unless it is meant to be not running. The
 * user's dialog answers are queued with the scripted user before swdrive.dll's InsertPartToSw is
 * called, because the driver's dialogs are answered from that queue. Afterwards it prints the
 * dialogs, message boxes and SolidWorks' model. Every exit after install calls sw::uninstall.
 */
#include "tools/catalogue/catalogue_sldworks.h"

#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "cad/clientcfg/cad_type.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/cad/sldworks/sldworks.h"
#include "platform/cad/sldworks/sldworks_interfaces.h"
#include "tools/catalogue/catalogue_side.h"
#include "platform/ui/scripted_user.h"

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pu = platform::ui;
namespace sw = platform::cad::sldworks;
using json = nlohmann::json;

namespace catalogue {

namespace {

// The simulated SolidWorks as the catalogue's job names it.
constexpr const wchar_t* kSolidWorksProgId = L"SldWorks.Application";
// Both the job's ExeIndex and the install record use this path.
constexpr const wchar_t* kSolidWorksProgram = L"C:\\CAD\\SolidWorks\\SLDWORKS.exe";
constexpr uint32_t kSolidWorksStartupMs = 4000;

std::string U8(const std::wstring& text) { return pb::wideToUtf8(text); }
std::wstring W(const std::string& utf8) { return pb::utf8ToWide(utf8); }

// Any type other than assembly or part prints as "drawing", including the 0 used when "type" is
// missing.
const char* TypeName(int type) {
  return type == sw::kDocAssembly ? "assembly" : type == sw::kDocPart ? "part" : "drawing";
}

// Expects "documents" and "saved" arrays, and a three-number "position" for each component.
void PrintDocuments(const json& model) {
  std::cout << "SolidWorks holds " << model["documents"].size()
            << " document(s), active: " << model.value("active", "") << "\n";
  for (const auto& d : model["documents"]) {
    const std::string path = d.value("pathName", "");
    std::cout << "  " << TypeName(d.value("type", 0)) << " " << d.value("title", "") << "  ["
              << (path.empty() ? std::string("not saved") : path) << "]\n";
    for (const auto& c : d.value("components", json::array())) {
      const auto& at = c["position"];
      std::cout << "      component " << c.value("path", "") << " at (" << at[0].get<double>() << ", "
                << at[1].get<double>() << ", " << at[2].get<double>() << ")\n";
      std::string text;
      // A component's path is read as a file holding the part's JSON, so its own properties print
      // under it.
      if (pb::readFile(W(c.value("path", "")), text)) {
        // With exceptions off, bad text parses to a discarded value. is_object then skips it,
        // leaving no property lines.
        const json part = json::parse(text, nullptr, false);
        if (part.is_object())
          for (const auto& p : part.value("properties", json::array()))
            std::cout << "          property " << p.value("name", "") << " = " << p.value("value", "") << "\n";
      }
    }
    for (const auto& p : d.value("properties", json::array()))
      std::cout << "      property " << p.value("name", "") << " = " << p.value("value", "") << "\n";
  }
  std::cout << "Files saved by SolidWorks:\n";
  for (const auto& f : model["saved"]) std::cout << "    " << f.get<std::string>() << "\n";
}

}  // namespace

int RunSolidWorks(const SolidWorksRun& run) {
  // ---- the download ----
  const fs::path download = CopyDownload(run.work, run.source);
  // 1 means the road could not be set up; nothing is installed yet, so there is nothing to undo.
  if (download.empty()) return 1;

  // ---- the insert job and the settings files ----
  clientcfg::CadInsertInfo job;
  job.CADName = L"SolidWorks";
  job.DownPath = WindowsPath(download);
  job.ExeIndex = kSolidWorksProgram;
  job.ProgID = kSolidWorksProgId;
  job.PartID = run.partId;
  job.PartName = run.partName;
  job.ConfigName = run.configName;
  job.StandardCode = run.standardCode;
  job.Mark = run.mark;
  // These parameters are fixed whatever the part is.
  job.Parameters = {{L"d", L"8"}, {L"l", L"40"}};
  const std::vector<Attribute> attributes{
      {L"零件名称", L"名称", run.partName},
      {L"标准代号", L"标准", run.standardCode},
      {L"标记", L"标记", run.mark},
  };
  const auto files = clientcfg::CadSettingsFileNames(clientcfg::kCadSolidWorks);
  const std::wstring userSetPath = SettingsFilePath(files.userSetFile);
  // The old user settings are always removed first. With saveType -1 no file is written, which is
  // how a first run looks.
  pb::deleteFile(userSetPath);
  bool written = clientcfg::WriteInsertJob(job) && WriteAttributeMapping(SettingsFilePath(files.customBomFile), attributes);
  if (run.saveType >= 0) {
    static const wchar_t* kSaveTypes[] = {L"LocalAssembly", L"CustomLocal", L"CustomNet"};
    UserSettings settings;
    settings.cadType = clientcfg::kCadSolidWorks;
    // Wraps the index into the three names: 0 gives LocalAssembly, 1 CustomLocal, and 4 also gives
    // CustomLocal.
    settings.saveType = kSaveTypes[run.saveType % 3];
    // An empty folder stays empty, because WindowsPath would otherwise turn it into the current
    // directory.
    settings.saveFolder = run.saveFolder.empty() ? L"" : WindowsPath(run.saveFolder);
    settings.fileName = W(run.fileName);
    written = written && WriteUserSettings(userSetPath, settings);
  }
  if (!written) {
    std::cerr << "catalogue: cannot write the insert job or the settings files\n";
    return 1;
  }
  // The settings folder is shown as the user settings file's parent, where the job is written as
  // well.
  std::cout << "Insert job (IstCADInfo.xml, encrypted in " << U8(pb::parentFolder(userSetPath)) << "):\n"
            << "    CADName " << U8(job.CADName) << ", ProgID " << U8(job.ProgID) << ", ExeIndex " << U8(job.ExeIndex)
            << "\n    part " << U8(job.PartName) << " " << U8(job.ConfigName) << " (" << U8(job.StandardCode)
            << ", mark " << U8(job.Mark) << ")\n    DownPath " << U8(job.DownPath) << "\n";

  // ---- SolidWorks, running with the user's assembly or not running yet ----
  sw::install({kSolidWorksProgId, 20, kSolidWorksProgram, kSolidWorksStartupMs});
  // When notRunning is set, SolidWorks is installed but never started, so the driver finds no
  // running instance.
  if (!run.notRunning) {
    sw::Model& model = sw::start();
    if (!run.assembly.empty()) {
      const fs::path assemblies = run.work / "assemblies";
      fs::create_directories(assemblies);
      // The assembly is created under the Windows form of <work>/assemblies, made above if
      // missing.
      model.newDocument(sw::kDocAssembly, W(run.assembly), WindowsPath(assemblies));
    }
  }
  std::cout << "SolidWorks: " << (run.notRunning ? "not running" : "running");
  if (!run.assembly.empty() && !run.notRunning) std::cout << " with assembly " << run.assembly << ".sldasm open";
  std::cout << "\n";

  // ---- the user, as a script ----
  pu::ScriptedUser::activate();
  // A dialog without a matching answer is given up on after 5000 ms.
  pu::ScriptedUser::setDialogTimeout(5000);
  if (!run.pictures.empty()) {
    fs::create_directories(run.pictures);
    pu::ScriptedUser::setPictureFolder(fs::absolute(run.pictures).string());
  }
  // Answers for the two dialogs are registered by template id and class name before the driver can
  // show them.
  pu::ScriptedUser::answerDialog({16001, "CSettingDlg", {pu::DialogAction::press(1252)}});
  pu::ScriptedUser::answerDialog(
      {16000, "CInsertDlg",
       {pu::DialogAction::pickRadio(run.target <= 0 ? 16003 : 2124 + run.target - 1), pu::DialogAction::press(1249)}});

  // ---- the road: the catalogue calls the driver's export ----
  void* driver = pb::loadLibrary(L"swdrive.dll");
  // A failed load skips the lookup, so both failures share the message below.
  auto insert = driver ? reinterpret_cast<int (*)()>(pb::getProcAddress(driver, "InsertPartToSw")) : nullptr;
  if (!insert) {
    std::cerr << "catalogue: cannot load InsertPartToSw: " << pb::lastLibraryError() << "\n";
    sw::uninstall();
    return 1;
  }
  const int result = insert();

  // ---- what happened ----
  std::cout << "\nInsertPartToSw() returned " << result << "\n";
  std::cout << "Dialogs shown:\n";
  // A dialog without a class name prints as "dialog". A picture is named only when one was taken.
  for (const auto& d : pu::ScriptedUser::dialogs())
    std::cout << "    " << (d.className.empty() ? "dialog" : d.className) << " (template " << d.templateId
              << "), ended " << d.result << (d.picture.empty() ? "" : ", picture " + d.picture) << "\n";
  for (const auto& m : pu::ScriptedUser::messageBoxes())
    std::cout << "    message box \"" << U8(m.text) << "\" (" << U8(m.caption) << ")\n";
  // running() is null when SolidWorks was never started or is no longer running.
  if (sw::Model* model = sw::running()) {
    const json state = json::parse(model->stateJson());
    PrintDocuments(state["model"]);
    // The whole state, not only the model, goes to --state, indented by two.
    if (!run.state.empty()) std::ofstream(run.state) << state.dump(2) << "\n";
  } else {
    std::cout << "SolidWorks is not running\n";
  }
  // Shows whether the driver removed the downloaded copy.
  std::cout << "Download " << download.string() << (fs::exists(download) ? " is still there" : " was removed")
            << "\n";
  sw::uninstall();
  // Any non-zero result from the export maps to exit code 3.
  return result == 0 ? 0 : 3;
}

}  // namespace catalogue
