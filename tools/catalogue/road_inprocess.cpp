// The in-process road: the simulated CAD runs in this process (with the
// user's assembly open, or not running yet), the scripted user answers the
// dialogs, and the catalogue loads the driver by its Windows name and calls
// its export once per part; then it prints what the CAD holds.
#include <fstream>
#include <iostream>

#include "cad/insertui/insert_dlg.h"
#include "cad/insertui/setting_dlg.h"
#include "platform/base/module.h"
#include "platform/ui/scripted_user.h"
#include "tools/catalogue/road.h"

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pu = platform::ui;
using json = nlohmann::json;

namespace catalogue {

namespace {

using InsertFunction = int (*)();

void StartCad(const Options& o, const CadEntry& cad) {
  cad.inProcess->start(o, fs::absolute(o.work));
  std::cout << cad.displayName << ": " << (o.notRunning ? "not running" : "running");
  if (!o.assembly.empty() && !o.notRunning)
    std::cout << " with assembly " << o.assembly << cad.inProcess->assemblyType << " open";
  std::cout << "\n";
}

// The user, as a script: the settings confirmed as shown.
void ScriptUser(const Options& o) {
  pu::ScriptedUser::activate();
  pu::ScriptedUser::setDialogTimeout(5000);
  if (!o.pictures.empty()) {
    fs::create_directories(o.pictures);
    pu::ScriptedUser::setPictureFolder(fs::absolute(o.pictures).string());
  }
  pu::ScriptedUser::answerDialog(
      {insertui::IDD_SETTING_DLG, "CSettingDlg", {pu::DialogAction::press(insertui::IDC_SETTING_OK)}});
}

// The insert-option answer for one part: 0 opens it on its own, K the K-th
// listed target.
void AnswerInsertDialog(const Options& o) {
  const int choice = o.target <= 0 ? insertui::IDC_INSERT_OPEN_ALONE : insertui::IDC_FIRST_TARGET_RADIO + o.target - 1;
  pu::ScriptedUser::answerDialog({insertui::IDD_INSERT_DLG,
                                  "CInsertDlg",
                                  {pu::DialogAction::pickRadio(choice),
                                   pu::DialogAction::press(insertui::IDC_INSERT_CONFIRM)}});
}

InsertFunction LoadExport(const InProcessCad& cad) {
  void* driver = pb::loadLibrary(cad.driver);
  auto insert = driver ? reinterpret_cast<InsertFunction>(pb::getProcAddress(driver, cad.exportName)) : nullptr;
  if (!insert) std::cerr << "catalogue: cannot load " << cad.exportName << ": " << pb::lastLibraryError() << "\n";
  return insert;
}

// One insertion per part, in one session of the CAD; the settings files are
// written before the first only. The first failing export's result (0 when
// all succeeded); none when a part could not be prepared.
std::optional<int> InsertParts(const Options& o, const CadEntry& cad, InsertFunction insert, std::vector<fs::path>& downloads) {
  int result = 0;
  for (size_t i = 0; i < o.parts.size(); ++i) {
    const Prepared prepared = PrepareInsertion(o, cad, ResolvePart(cad, o.parts[i]), i == 0);
    if (prepared.download.empty()) return std::nullopt;
    downloads.push_back(prepared.download);
    if (o.pick && cad.inProcess->queuePick) cad.inProcess->queuePick(o);
    AnswerInsertDialog(o);
    const int inserted = insert();
    std::cout << "\n" << cad.inProcess->exportName << "() returned " << inserted << "\n\n";
    if (inserted != 0 && result == 0) result = inserted;
  }
  return result;
}

void PrintDialogs() {
  std::cout << "Dialogs shown:\n";
  for (const auto& d : pu::ScriptedUser::dialogs())
    std::cout << "    " << (d.className.empty() ? "dialog" : d.className) << " (template " << d.templateId
              << "), ended " << d.result << (d.picture.empty() ? "" : ", picture " + d.picture) << "\n";
  for (const auto& m : pu::ScriptedUser::messageBoxes())
    std::cout << "    message box \"" << U8(m.text) << "\" (" << U8(m.caption) << ")\n";
}

void PrintCad(const Options& o, const CadEntry& cad) {
  if (const std::optional<json> state = cad.inProcess->state()) {
    cad.inProcess->printModel((*state)["model"]);
    if (!o.state.empty()) std::ofstream(o.state) << state->dump(2) << "\n";
  } else {
    std::cout << cad.displayName << " is not running\n";
  }
}

}  // namespace

int RunInProcess(const Options& o, const CadEntry& cad) {
  StartCad(o, cad);
  ScriptUser(o);
  const InsertFunction insert = LoadExport(*cad.inProcess);
  if (!insert) {
    cad.inProcess->uninstall();
    return 1;
  }
  std::vector<fs::path> downloads;
  const std::optional<int> result = InsertParts(o, cad, insert, downloads);
  if (!result) {
    cad.inProcess->uninstall();
    return 1;
  }
  PrintDialogs();
  PrintCad(o, cad);
  for (const fs::path& download : downloads) PrintDownload(download, fs::exists(download));
  cad.inProcess->uninstall();
  return *result == 0 ? 0 : 3;
}

}  // namespace catalogue
