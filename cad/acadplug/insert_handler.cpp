/*
 * Handles an insert request in AutoCAD. HandleInsertPartMessage runs the shared preamble and then
 * InsertPart, which reads the user settings for the download path and cancels any running command.
 * It then asks in the type dialog how to insert, and either hands the part to CInsertViewBlock or
 * deletes the download. g_inserting and InsertIdle make a request that arrives during a modal step
 * or the drag only refresh the display.
 */
#include "cad/acadplug/insert_handler.h"

#include <cwctype>
#include <vector>

#include "cad/acadplug/acad_utils.h"
#include "cad/acadplug/insert_idle.h"
#include "cad/acadplug/insert_view_block.h"
#include "cad/acadplug/part_placement.h"
#include "cad/acadplug/waiting_dlg.h"
#include "cad/clientcfg/ansi_text.h"
#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/insert_job.h"
#include "cad/clientcfg/insert_preamble.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/insertui/setting_exports.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/cad/acad/acadsim.h"
#include "platform/cad/acad/aced.h"
#include "platform/ui/message_box.h"

namespace pb = platform::base;
namespace pu = platform::ui;

namespace {

constexpr int kCadType = clientcfg::kCadAutoCAD;

// True while an insertion runs one of its modal steps (the first-run
// settings dialog, the type dialog, the drag): they handle window messages,
// so a second insert message can arrive meanwhile. That one only records its
// download path.
bool g_inserting = false;

}  // namespace

const pu::DialogTemplate& TypeSelDlgTemplate() {
  // Built once, on the first call, and shared by every dialog. Each radio pair starts with
  // kStyleGroup, so the two pairs toggle separately.
  static const pu::DialogTemplate t = [] {
    pu::DialogTemplate d;
    d.id = IDD_TYPE_SEL;
    d.caption = L"类型选择";
    d.cx = 231;
    d.cy = 143;
    d.frameless = false;
    d.controls = {
        {-1, pu::ControlKind::GroupBox, L"插入选项", 14, 10, 203, 45, true, 0},
        {IDC_INSERT_CURRENT, pu::ControlKind::RadioButton, L"插入到当前文件", 22, 28, 72, 10, true, pu::kStyleGroup},
        {IDC_INSERT_NEW, pu::ControlKind::RadioButton, L"插入到新文件", 137, 28, 64, 10, true, 0},
        {-1, pu::ControlKind::GroupBox, L"生成类型", 15, 63, 203, 45, true, 0},
        {IDC_CREATE_2D, pu::ControlKind::RadioButton, L"生成2D视图", 25, 84, 57, 10, true, pu::kStyleGroup},
        {IDC_CREATE_3D, pu::ControlKind::RadioButton, L"生成3D模型", 137, 84, 57, 10, true, 0},
        {pu::IDOK, pu::ControlKind::DefPushButton, L"确定", 23, 117, 50, 14, true, 0},
        {pu::IDCANCEL, pu::ControlKind::PushButton, L"取消", 93, 117, 50, 14, true, 0},
        {IDC_TYPE_SETTINGS, pu::ControlKind::PushButton, L"设置", 163, 117, 50, 14, true, 0},
    };
    return d;
  }();
  return t;
}

int DrawingKindOf(const std::wstring& path) {
  // A path without an extension is taken whole.
  const std::wstring dotted = pb::extensionOf(path);
  // "C:\part.DWG" gives ".DWG", which is cut to "DWG" and lowered to "dwg", so the result is 1. A
  // bare "dwg" has no extension and is compared whole, also giving 1.
  std::wstring ext = dotted.empty() ? path : dotted.substr(1);
  for (auto& c : ext) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  if (ext == L"dwg") return 1;
  if (ext == L"dxf") return 2;
  return 0;
}

CTypeSelDialog::CTypeSelDialog(const char* userSetPath, const char* customBomPath, const char* partName,
                               const char* configName, const char* standardCode, const char* mark, QWidget* parent)
    : pu::Dialog(TypeSelDlgTemplate(), "CTypeSelDialog", parent),
      m_userSetPath(userSetPath),
      m_customBomPath(customBomPath),
      m_partName(partName),
      m_configName(configName),
      m_standardCode(standardCode),
      m_mark(mark) {
  onCommand(IDC_TYPE_SETTINGS, [this] { OnSettings(); });
}

void CTypeSelDialog::initDialog() {
  uint32_t insertType = 0, createType = 0;
  // The last saved choices are restored. A value of 0 checks the current drawing and 2D views; any
  // other value checks the alternative.
  acadsim::getDialogData(kTypeSelDialogName, L"InSertType", insertType);
  acadsim::getDialogData(kTypeSelDialogName, L"CreateType", createType);
  setChecked(insertType == 0 ? IDC_INSERT_CURRENT : IDC_INSERT_NEW, true);
  setChecked(createType == 0 ? IDC_CREATE_2D : IDC_CREATE_3D, true);
  if (drawingKind != 0) {
    // A drawing file goes in as a block whatever the choice says.
    for (int id : {IDC_CREATE_2D, IDC_CREATE_3D})
      if (QWidget* radio = control(id)) radio->setEnabled(false);
  }
}

void CTypeSelDialog::ok() {
  // Each choice is read only when its radio exists; otherwise the member keeps its value. Both are
  // saved so the next dialog opens with them.
  if (control(IDC_INSERT_CURRENT)) InSertType = isChecked(IDC_INSERT_CURRENT) ? 0 : 1;
  if (control(IDC_CREATE_2D)) CreateType = isChecked(IDC_CREATE_2D) ? 0 : 1;
  acadsim::setDialogData(kTypeSelDialogName, L"InSertType", static_cast<uint32_t>(InSertType));
  acadsim::setDialogData(kTypeSelDialogName, L"CreateType", static_cast<uint32_t>(CreateType));
  pu::Dialog::ok();
}

void CTypeSelDialog::OnSettings() {
  // Opens the shared settings dialog with the borrowed job texts for AutoCAD.
  CommonFristSetting(m_userSetPath, m_customBomPath, kCadType, m_partName, m_configName, m_standardCode, m_mark);
}

int PostCancelCommand() { return acedPostCommand(L"CANCELCMD"); }

void DeleteDownloadedPart(int partFileKind, const std::wstring& path) {
  if (partFileKind == 1) {
    pb::deleteFile(path);
  } else if (partFileKind == 2) {
    std::string ansi;
    // A path without a narrow form cannot be given to the list reader, so nothing is deleted, not
    // even the list.
    if (!clientcfg::AnsiPathOf(path, ansi)) return;
    std::vector<PartPlacement> placements;
    // A list that fails to load leaves placements empty, so only the list itself is deleted.
    // Refused entries carry an empty path and are skipped.
    PartPlacementReader(ansi).LoadPartPlacementXml(placements);
    for (const auto& p : placements)
      if (!p.path.empty()) pb::deleteFile(p.path);
    pb::deleteFile(path);
  }
}

int ACADDialog::InsertPart(const char* userSetPath, const char* customBomPath) {
  if (InsertIdle == 0 || g_inserting) {
    // A part of an earlier insertion is still being placed (or its type
    // dialog is open): this request only refreshes the display.
    RefreshDrawingDisplay();
    return 0;
  }
  int active = 0;
  // A running command is cancelled first. If the variable cannot be read, nothing is posted.
  if (GetIntSysVar(L"cmdactive", active) == 0 && active != 0) PostCancelCommand();

  clientcfg::CadUserSettings settings;
  clientcfg::ReadEncryptedFile(pb::gbkToWide(userSetPath), [&](const char* plain) {
    return clientcfg::ReadUserSettings(plain, settings, kCadType);
  });
  // The download path comes from the decrypted settings. A path naming no file ends the insertion
  // with a message, still returning 0.
  const std::wstring download = settings.DownPartPath;
  if (!pb::fileExists(download)) {
    pb::trace(L"ACADDialog::InsertPart download failed 2");
    pu::messageBox(nullptr, L"下载路径缺少零件，请检查。", L"Vantor", pu::MB_OK);
    return 0;
  }
  const int drawingKind = DrawingKindOf(download);

  // Set before the modal dialog and cleared only after the dialog and the drag have ended, so a
  // request arriving meanwhile takes the refresh branch above.
  g_inserting = true;
  // Pushed around the dialog and the insertion, and popped only after the inner block has
  // destroyed the dialog.
  acDocManagerPtr()->pushResourceHandle(AcadPlugInstance());
  {
    CTypeSelDialog dialog(userSetPath, customBomPath, m_partName, m_configName, m_standardCode, m_mark);
    dialog.drawingKind = drawingKind;
    if (dialog.doModal() == pu::IDOK) {
      // Kind 1 treats the download as a single file; drawingKind then decides between a drawing
      // insert and ACIS import.
      CInsertViewBlock insert(1, download);
      insert.InSertType = dialog.InSertType;
      insert.CreateType = dialog.CreateType;
      insert.drawingKind = drawingKind;
      insert.Run();
    } else {
      DeleteDownloadedPart(1, download);
    }
  }
  acDocManagerPtr()->popResourceHandle();
  g_inserting = false;
  return 0;
}

int RunAcadInsert(const char* customBomPath, const char* userSetPath, const char* partName, const char* configName,
                  const char* standardCode, const char* mark) {
  ACADDialog dialog(partName, configName, standardCode, mark);
  return dialog.InsertPart(userSetPath, customBomPath);
}

int HandleInsertPartMessage() {
  clientcfg::InsertPreambleSteps steps;
  // A cancelled settings dialog does not stop the insertion.
  steps.firstRunDialog = [](const clientcfg::InsertPreamble& p) {
    // The flag covers the settings dialog's message loop, so a second request arriving then only
    // refreshes the display.
    g_inserting = true;
    CommonFristSetting(p.userSetPath(), p.customBomPath(), kCadType, p.partName(), p.configName(), p.standardCode(),
                       p.mark());
    g_inserting = false;
  };
  clientcfg::InsertPreamble preamble;
  // Any non-zero preamble result ends the handling with that value; otherwise the insertion runs
  // with the texts the preamble read.
  if (const int ended = preamble.Run(clientcfg::InsertRoadProfileOf(kCadType), steps); ended != 0) return ended;
  return RunAcadInsert(preamble.customBomPath(), preamble.userSetPath(), preamble.partName(), preamble.configName(),
                       preamble.standardCode(), preamble.mark());
}
