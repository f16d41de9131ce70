/*
 * Implements the three-page settings dialog for save options, naming modes and custom part-library
 * attributes. initDialog builds the bitmap buttons, the page strip, the attribute list page and
 * the naming grid, then fills them from the user-settings record that ReadUserSetFile decrypts and
 * reads. Most user actions mark the dialog dirty, which enables both Apply buttons. Apply writes
 * only the current page, OK writes all three, and switching pages while dirty either saves the old
 * page or reloads everything from the file. Each template button has a bitmap twin with a
 * different id, and command sends both to the same handler.
 */
#include "cad/insertui/setting_dlg.h"

#include <memory>

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <tinyxml.h>

#include "cad/clientcfg/cad_folders.h"
#include "cad/clientcfg/custom_bom.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/clientcfg/xml_text.h"
#include "cad/insertui/attribute_list_page.h"
#include "cad/insertui/bmp_btn.h"
#include "cad/insertui/bmp_tab.h"
#include "cad/insertui/insertui_resources.h"
#include "cad/insertui/my_cug.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/ui/colours.h"
#include "platform/ui/controls.h"
#include "platform/ui/file_pickers.h"
#include "platform/ui/frameless.h"
#include "platform/ui/message_box.h"
#include "platform/ui/painting.h"

namespace pb = platform::base;
namespace pu = platform::ui;

namespace insertui {

namespace {

constexpr const wchar_t* kCaption = L"Vantor";

// Every message box here has no owner and offers only an OK button.
void Tell(const wchar_t* text) { pu::messageBox(nullptr, text, kCaption, pu::MB_OK); }

// Black text on the dialog's own surface, with nothing filled behind it.
void DrawTransparent(QWidget* control) {
  if (!control) return;
  control->setAutoFillBackground(false);
  control->setAttribute(Qt::WA_TranslucentBackground);
  QPalette palette = control->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  control->setPalette(palette);
}

// An address inside insertui, for its module path.
void ModuleAnchor() {}

}  // namespace

// The template is built once, on the first call, and the same object is returned on every later
// call.
const pu::DialogTemplate& SettingDlgTemplate() {
  static const pu::DialogTemplate t = [] {
    using pu::ControlKind;
    pu::DialogTemplate d;
    d.id = IDD_SETTING_DLG;
    d.cx = 369;
    d.cy = 204;
    d.frameless = true;
    // The six CAD combo boxes and seven CAD labels of the original template
    // were never shown or read; they are left out.
    d.controls = {
        {pu::IDOK, ControlKind::PushButton, L"确定", 210, 174, 42, 14, false, 0},
        {pu::IDCANCEL, ControlKind::PushButton, L"取消", 258, 174, 42, 14, false, 0},
        {IDC_APPLY, ControlKind::PushButton, L"应用", 308, 174, 42, 14, false, 0},
        {IDC_SAVE_LOCAL_ASSEMBLY, ControlKind::RadioButton, L"保存在零件隶属装配体的相同路径下", 89, 33, 180, 10,
         false, pu::kStyleGroup},
        {IDC_SAVE_CUSTOM_LOCAL, ControlKind::RadioButton, L"保存在本地指定目录下", 89, 63, 180, 10, false, 0},
        {IDC_SAVE_CUSTOM_NET, ControlKind::RadioButton, L"保存在网络共享目录下", 89, 108, 180, 10, false, 0},
        {IDC_LOCAL_FOLDER, ControlKind::Edit, L"", 100, 81, 200, 14, false, pu::kStyleGroup},
        {IDC_NET_FOLDER, ControlKind::Edit, L"", 100, 124, 200, 14, false, 0},
        {IDC_BROWSE_LOCAL, ControlKind::PushButton, L"浏览", 307, 81, 42, 14, false, 0},
        {IDC_BROWSE_NET, ControlKind::PushButton, L"浏览", 307, 124, 42, 14, false, 0},
        {IDC_RESTORE, ControlKind::PushButton, L"全部恢复默认设置", 24, 174, 72, 14, false, 0},
        {IDC_ADD_ATTRIBUTE, ControlKind::PushButton, L"增加", 92, 145, 42, 14, false, 0},
        {IDC_DELETE_ATTRIBUTE, ControlKind::PushButton, L"删除", 140, 145, 42, 14, false, 0},
        {IDC_ATTRIBUTE_LIST, ControlKind::ListView, L"", 264, 27, 60, 50, false,
         pu::kStyleSingleSel | pu::kStyleEditLabels},
        {IDC_UNUSED_GROUP, ControlKind::GroupBox, L"", 79, 18, 282, 147, false, 0},
        {IDC_ADD_MODE, ControlKind::PushButton, L"增加命名方式", 89, 102, 60, 14, false, 0},
        {IDC_DELETE_MODE, ControlKind::PushButton, L"删除命名方式", 161, 102, 60, 14, false, 0},
        {IDC_MODE_COMBO, ControlKind::DropList, L"", 140, 147, 57, 65, false, 0},
        {IDC_NAMING_FRAME, ControlKind::GroupBox, L"", 83, 25, 282, 96, false, 0},
        {IDC_PAGE_TITLE, ControlKind::Static, L"", 82, 19, 68, 8, true, 0},
        {IDC_MODE_LABEL, ControlKind::Static, L"选择命名方式", 86, 149, 54, 8, true, 0},
    };
    return d;
  }();
  return t;
}

// The incoming narrow strings are GBK and are converted to wide strings here. The part fields are
// kept for composing a file name when the naming page is saved.
CSettingDlg::CSettingDlg(const char* userSetXml, const char* customBomXml, int cadType, const char* partName,
                         const char* configName, const char* standardCode, const char* mark)
    : pu::Dialog(SettingDlgTemplate(), "CSettingDlg"),
      m_strUserSetXml(pb::gbkToWide(userSetXml)),
      m_strCustomBomXml(pb::gbkToWide(customBomXml)),
      m_nCadType(cadType),
      m_part{pb::gbkToWide(partName), pb::gbkToWide(configName), pb::gbkToWide(standardCode), pb::gbkToWide(mark)} {
  // Resources are registered before any part of the dialog loads a bitmap.
  RegisterResources();
  // The default attribute file is found from insertui's own module path, located through the
  // address of ModuleAnchor, together with the CAD type.
  m_strDefaultBomXml =
      clientcfg::DefaultBomFilePath(pb::modulePathOf(reinterpret_cast<const void*>(&ModuleAnchor)), cadType);
}

// The grid and the list are children of the dialog and go with it; the page
// object lets go of the list's rows first.
CSettingDlg::~CSettingDlg() { m_attributes.reset(); }

// ---- dialog data ----

void CSettingDlg::TakeData() {
  // Copies the controls into the members, while PutData does the reverse. Both cover only the save
  // type and the two folder edits.
  m_nSaveType = radioValue(IDC_SAVE_LOCAL_ASSEMBLY);
  m_strLocalFolder = itemText(IDC_LOCAL_FOLDER);
  m_strNetFolder = itemText(IDC_NET_FOLDER);
}

void CSettingDlg::PutData() {
  setRadioValue(IDC_SAVE_LOCAL_ASSEMBLY, m_nSaveType);
  // Setting an edit's text notifies EN_CHANGE, which nothing here listens to.
  setItemText(IDC_LOCAL_FOLDER, m_strLocalFolder);
  setItemText(IDC_NET_FOLDER, m_strNetFolder);
}

void CSettingDlg::ShowControl(int id, bool shown) {
  for (QWidget* w : pu::findControls(this, id)) w->setVisible(shown);
}

void CSettingDlg::EnableControl(int id, bool enabled) {
  for (QWidget* w : pu::findControls(this, id)) w->setEnabled(enabled);
}

// Both Apply buttons follow the dirty flag. The bitmap one is also shown or hidden, while the
// template one is only enabled or disabled.
void CSettingDlg::SetDirty() {
  m_bDirty = true;
  EnableControl(IDC_APPLY, true);
  EnableControl(IDC_SETTING_APPLY, true);
  ShowControl(IDC_SETTING_APPLY, true);
}

void CSettingDlg::ClearDirty() {
  m_bDirty = false;
  EnableControl(IDC_APPLY, false);
  EnableControl(IDC_SETTING_APPLY, false);
  ShowControl(IDC_SETTING_APPLY, false);
}

// ---- initialisation ----

void CSettingDlg::MakeButtons() {
  // Rectangles are in pixels from the dialog's edges, most measured up from the bottom. They
  // therefore rely on the fixed size that initDialog sets before calling this.
  const int l = 0, t = 0, r = width(), h = height();
  struct Spec {
    int id;
    const wchar_t* text;
    int normal, hover, pressed;
    QRect rect;
  };
  const Spec specs[] = {
      {IDC_SETTING_CLOSE, L"", IDB_CLOSE, IDB_CLOSE_HOVER, IDB_CLOSE, QRect(r - 41, t + 1, 36, 22)},
      {IDC_SETTING_RESTORE, L"全部恢复默认设置", IDB_WIDE_BUTTON, IDB_WIDE_BUTTON_HOVER, IDB_WIDE_BUTTON,
       QRect(l + 15, h - 35, 122, 25)},
      {IDC_SETTING_OK, L"确定", IDB_BUTTON, IDB_BUTTON_HOVER, IDB_BUTTON_HOVER, QRect(l + 323, h - 35, 60, 25)},
      {IDC_SETTING_CANCEL, L"取消", IDB_BUTTON, IDB_BUTTON_HOVER, IDB_BUTTON_HOVER, QRect(l + 398, h - 35, 60, 25)},
      {IDC_SETTING_APPLY, L"应用", IDB_BUTTON, IDB_BUTTON_HOVER, IDB_BUTTON_HOVER, QRect(l + 473, h - 35, 60, 25)},
      {IDC_SETTING_BROWSE_LOCAL, L"浏览", IDB_BUTTON, IDB_BUTTON_HOVER, IDB_BUTTON_HOVER,
       QRect(l + 465, h - 189, 60, 25)},
      {IDC_SETTING_BROWSE_NET, L"浏览", IDB_BUTTON, IDB_BUTTON_HOVER, IDB_BUTTON_HOVER,
       QRect(l + 465, h - 119, 60, 25)},
      {IDC_SETTING_ADD_ATTRIBUTE, L"增加", IDB_SMALL_BUTTON, IDB_SMALL_BUTTON_HOVER, IDB_SMALL_BUTTON_HOVER,
       QRect(l + 125, h - 75, 58, 23)},
      {IDC_SETTING_DELETE_ATTRIBUTE, L"删除", IDB_SMALL_BUTTON, IDB_SMALL_BUTTON_HOVER, IDB_SMALL_BUTTON_HOVER,
       QRect(l + 200, h - 75, 58, 23)},
      {IDC_SETTING_ADD_MODE, L"增加命名方式", IDB_MODE_BUTTON, IDB_MODE_BUTTON_HOVER, IDB_MODE_BUTTON_HOVER,
       QRect(l + 130, h - 153, 90, 23)},
      {IDC_SETTING_DELETE_MODE, L"删除命名方式", IDB_MODE_BUTTON, IDB_MODE_BUTTON_HOVER, IDB_MODE_BUTTON_HOVER,
       QRect(l + 238, h - 153, 90, 23)},
  };
  for (const Spec& s : specs) {
    auto* button = new CBmpBtn;
    button->Create(s.text, 0x5000000B, s.rect, this, s.id);
    // Each button gets normal, hover and pressed bitmaps. The close and restore buttons show their
    // normal image when pressed; the others show the hover image.
    button->SetBitmaps(s.normal, s.hover, s.pressed);
    m_buttons.push_back(button);
  }
}

// A missing user-settings file is made with the CAD's defaults; then the
// file is read into the record.
void CSettingDlg::ReadUserSetFile() {
  if (!pb::fileExists(m_strUserSetXml)) {
    clientcfg::CreateEncryptedFile(m_strUserSetXml, [this](const char* plain) {
      return clientcfg::WriteDefaultUserSet(plain, m_nCadType);
    });
  }
  // The record is reset before reading, so fields the file lacks keep the record's defaults rather
  // than values left from an earlier read, such as one before a restore.
  m_userSet = clientcfg::CadUserSettings{};
  clientcfg::ReadEncryptedFile(m_strUserSetXml, [this](const char* plain) {
    // The callback returns true whatever the read found.
    clientcfg::ReadUserSettings(plain, m_userSet, m_nCadType);
    return true;
  });
}

void CSettingDlg::SetSaveTypeFromRecord() {
  // Only the edit that matches the saved type takes the saved folder; the other edit keeps
  // whatever text it had. Any other type falls back to saving beside the assembly.
  switch (m_userSet.SaveType) {
    case clientcfg::kSaveCustomLocal:
      m_strLocalFolder = m_userSet.SaveFolder;
      m_nSaveType = clientcfg::kSaveCustomLocal;
      break;
    case clientcfg::kSaveCustomNet:
      m_strNetFolder = m_userSet.SaveFolder;
      m_nSaveType = clientcfg::kSaveCustomNet;
      break;
    default:
      m_nSaveType = clientcfg::kSaveLocalAssembly;
      break;
  }
  PutData();
}

void CSettingDlg::initDialog() {
  pu::setColourKey(this, pu::kColourKey);
  pu::setCaptionBand(this, 1, 26);
  move(0, 0);
  setFixedSize(kSettingDlgWidth, kSettingDlgHeight);
  QRect frame(0, 0, kSettingDlgWidth, kSettingDlgHeight);
  // Without a screen the dialog stays at 0,0. Otherwise the fixed-size frame is centred on the
  // screen's available area.
  if (QScreen* screen = this->screen()) frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
  MakeButtons();
  // The two labels get no background, so the painted white surface shows behind their text.
  for (int id : {IDC_PAGE_TITLE, IDC_MODE_LABEL}) DrawTransparent(control(id));

  ReadUserSetFile();
  m_grid = new CMyCug;
  // The modes are handed over before CreateGrid below, so the grid's first layout can make one row
  // per mode.
  m_grid->Modes() = m_userSet.NamingModes;

  m_tab = new CBmpTab;
  // QRect with two points takes inclusive corners, so subtracting (1,1) turns the exclusive corner
  // (117,3000) into a strip 117 wide and 2974 high, starting at y 26.
  pu::createChild(m_tab, pu::WS_CHILD | pu::WS_VISIBLE, L"", QRect(QPoint(0, 26), QPoint(117, 3000) - QPoint(1, 1)),
                  this, IDC_PAGE_STRIP);
  m_tab->LoadItemBitmaps();
  m_tab->InsertItem(0, kSaveOptionsItem);
  m_tab->InsertItem(1, kNamingItem);
  m_tab->InsertItem(2, kAttributeItem);
  m_tab->SetCurSel(0);
  // Made after the buttons, it lies below them (the restore button overlaps it).
  m_tab->lower();

  // The attribute list, filled from the CAD's file or the default one.
  const QFont gridFont = control(IDC_ADD_ATTRIBUTE)->font();
  m_list = new CDictListCtrl;
  // The template list view is taken over by the CDictListCtrl. It also receives both attribute
  // delete buttons so that it can switch them on and off.
  subclassControl(IDC_ATTRIBUTE_LIST, m_list);
  m_list->SetDeleteButtons(control(IDC_DELETE_ATTRIBUTE), control(IDC_SETTING_DELETE_ATTRIBUTE));
  // The page calls SetDirty for each change it makes. The destructor resets it before the list
  // goes away.
  m_attributes = std::make_unique<AttributeListPage>(m_list, [this] { SetDirty(); });
  m_attributes->SetUp(rect());
  m_attributes->Fill(m_strCustomBomXml, m_strDefaultBomXml);
  // No row is selected yet, so both attribute delete buttons start disabled.
  m_list->EnableDeleteButtons(false);

  // The naming-mode grid, hidden until its page shows.
  m_grid->setFont(gridFont);
  const int l = 0, t = 0, r = width(), b = height();
  // Given the fixed size, the grid runs from (125,48) to three pixels short of the right edge and
  // 163 short of the bottom, both exclusive.
  m_grid->CreateGrid(pu::WS_CHILD | pu::WS_VISIBLE, QRect(QPoint(l + 125, t + 48), QPoint(r - 3, b - 163) - QPoint(1, 1)),
                     this, IDC_NAMING_GRID);
  // With fewer than 4 modes both mode delete buttons start disabled, and the bitmap one hidden.
  UpdateDeleteModeButtons();

  SetSaveTypeFromRecord();
  // Enables and shows the folder controls of the saved type. This also marks the dialog dirty,
  // which ClearDirty below undoes.
  RunRadioPath();

  // The chosen mode; a file that chose none opens with the second mode.
  if (auto* combo = control<QComboBox>(IDC_MODE_COMBO)) {
    FillModeCombo(combo);
    // ChooseNumber is one-based: 3 selects index 2, and 0 or less selects index 1.
    combo->setCurrentIndex(m_userSet.ChooseNumber >= 1 ? m_userSet.ChooseNumber - 1 : 1);
  }
  onNotify(IDC_ATTRIBUTE_LIST, pu::LVN_ITEMCHANGED, [this](pu::NMHDR& header) {
    // A list-view notification begins with its header, so the cast hands the page the full
    // item-changed data.
    m_attributes->OnItemChanged(reinterpret_cast<pu::NMLISTVIEW&>(header));
    return pu::LRESULT{0};
  });

  // RunRadioPath and FillModeCombo both call SetDirty, so the flag is cleared here. The dialog
  // then opens clean, with Apply disabled.
  ClearDirty();
  // The first page is shown, matching SetCurSel(0) on the strip.
  ShowSaveOptionsPage();
  PutData();
}

// ---- commands ----

void CSettingDlg::command(int id, int code) {
  // Each template button and its bitmap twin reach the same handler.
  if (code == pu::BN_CLICKED) {
    switch (id) {
      case IDC_SETTING_CLOSE:
      case IDC_SETTING_CANCEL:
        cancel();
        return;
      case IDC_SETTING_OK:
        ok();
        return;
      case IDC_SETTING_APPLY:
      case IDC_APPLY:
        OnApply();
        return;
      case IDC_SETTING_RESTORE:
      case IDC_RESTORE:
        OnRestore();
        return;
      case IDC_SAVE_LOCAL_ASSEMBLY:
        OnRadioLocalAssembly();
        return;
      case IDC_SAVE_CUSTOM_LOCAL:
        OnRadioCustomLocal();
        return;
      case IDC_SAVE_CUSTOM_NET:
        OnRadioCustomNet();
        return;
      case IDC_SETTING_BROWSE_LOCAL:
      case IDC_BROWSE_LOCAL:
        OnBrowse(true);
        return;
      case IDC_SETTING_BROWSE_NET:
      case IDC_BROWSE_NET:
        OnBrowse(false);
        return;
      case IDC_SETTING_ADD_ATTRIBUTE:
      case IDC_ADD_ATTRIBUTE:
        m_attributes->Add();
        return;
      case IDC_SETTING_DELETE_ATTRIBUTE:
      case IDC_DELETE_ATTRIBUTE:
        m_attributes->Delete();
        return;
      case IDC_SETTING_ADD_MODE:
      case IDC_ADD_MODE:
        OnAddNamingMode();
        return;
      case IDC_SETTING_DELETE_MODE:
      case IDC_DELETE_MODE:
        OnDeleteNamingMode();
        return;
      default:
        break;
    }
  }
  // Opening the drop list refills it from the current mode list. This clears the selection and
  // marks the dialog dirty.
  if (code == pu::CBN_DROPDOWN && id == IDC_MODE_COMBO) {
    OnModeComboDropDown();
    return;
  }
  pu::Dialog::command(id, code);
}

pu::LRESULT CSettingDlg::message(unsigned msg, pu::WPARAM wParam, pu::LPARAM lParam, bool& handled) {
  if (msg == WM_BMPTAB_SELECT) {
    handled = true;
    // lParam carries the text of the chosen strip item, not its index.
    return OnPageSelected(reinterpret_cast<const wchar_t*>(lParam));
  }
  if (msg == WM_NAMING_CELL_CHANGED) {
    handled = true;
    SetDirty();
    return 0;
  }
  if (msg == WM_ATTRIBUTE_CELL_CHANGED) {
    handled = true;
    // wParam and lParam give the row and column of the changed attribute cell.
    m_attributes->OnCellChanged(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
  }
  return pu::Dialog::message(msg, wParam, lParam, handled);
}

void CSettingDlg::ok() {
  TakeData();
  // Each writer only when the one before succeeded; the dialog stays open
  // unless all three did.
  if (!SaveFileOptions() || !SaveNamingModes() || !SaveAttributeList()) return;
  endDialog(pu::IDOK);
}

void CSettingDlg::cancel() { endDialog(pu::IDCANCEL); }

// Replays the radio handler for m_nSaveType so that the folder controls match it. Every handler
// marks the dialog dirty.
void CSettingDlg::RunRadioPath() {
  switch (m_nSaveType) {
    case clientcfg::kSaveCustomLocal:
      OnRadioCustomLocal();
      break;
    case clientcfg::kSaveCustomNet:
      OnRadioCustomNet();
      break;
    default:
      OnRadioLocalAssembly();
      break;
  }
}

void CSettingDlg::OnRadioLocalAssembly() {
  // TakeData comes first so that a folder typed into either edit survives, since PutData at the
  // end writes both edits back from the members.
  TakeData();
  for (int id : {IDC_LOCAL_FOLDER, IDC_NET_FOLDER, IDC_BROWSE_LOCAL, IDC_BROWSE_NET}) EnableControl(id, false);
  ShowControl(IDC_LOCAL_FOLDER, false);
  ShowControl(IDC_NET_FOLDER, false);
  for (int id : {IDC_SETTING_BROWSE_LOCAL, IDC_SETTING_BROWSE_NET}) {
    ShowControl(id, false);
    EnableControl(id, false);
  }
  SetDirty();
  PutData();
}

void CSettingDlg::OnRadioCustomLocal() {
  TakeData();
  for (int id : {IDC_LOCAL_FOLDER, IDC_SETTING_BROWSE_LOCAL}) {
    EnableControl(id, true);
    ShowControl(id, true);
  }
  for (int id : {IDC_NET_FOLDER, IDC_SETTING_BROWSE_NET}) {
    EnableControl(id, false);
    ShowControl(id, false);
  }
  SetDirty();
  PutData();
}

void CSettingDlg::OnRadioCustomNet() {
  TakeData();
  for (int id : {IDC_NET_FOLDER, IDC_SETTING_BROWSE_NET}) {
    EnableControl(id, true);
    ShowControl(id, true);
  }
  for (int id : {IDC_LOCAL_FOLDER, IDC_SETTING_BROWSE_LOCAL}) {
    EnableControl(id, false);
    ShowControl(id, false);
  }
  SetDirty();
  PutData();
}

void CSettingDlg::OnBrowse(bool local) {
  TakeData();
  // The reference decides which member the picker starts from and which one it updates.
  std::wstring& folder = local ? m_strLocalFolder : m_strNetFolder;
  std::wstring picked;
  // A cancelled picker leaves the folder as it was, yet the dialog is still marked dirty below.
  if (pu::browseForFolder(this, folder, picked)) folder = picked;
  PutData();
  SetDirty();
}

bool CSettingDlg::ApplyCurrentPage() {
  // Writes only the page that is showing; an unknown page counts as success.
  switch (m_nCurrentPage) {
    case kSaveOptionsPage:
      return SaveFileOptions();
    case kNamingPage:
      return SaveNamingModes();
    case kAttributePage:
      return SaveAttributeList();
    default:
      return true;
  }
}

void CSettingDlg::OnApply() {
  TakeData();
  // A page whose write failed stays dirty, so its Apply stays offered and a
  // page switch still asks.
  if (ApplyCurrentPage()) ClearDirty();
}

void CSettingDlg::OnRestore() {
  // Everything is reread from the user-settings file, so unsaved edits are lost on every page, not
  // only the current one.
  m_grid->Modes().clear();
  ReadUserSetFile();
  m_grid->Modes() = m_userSet.NamingModes;
  SetSaveTypeFromRecord();
  RunRadioPath();
  // The new layout leaves the grid hidden, and ShowPage then shows it again if the naming page is
  // current.
  m_grid->Layout();
  ShowPage(m_nCurrentPage);
  // Here a file that chose no mode leaves the combo without a selection.
  if (auto* combo = control<QComboBox>(IDC_MODE_COMBO)) {
    FillModeCombo(combo);
    combo->setCurrentIndex(m_userSet.ChooseNumber - 1);
  }
  m_attributes->Reload(m_strCustomBomXml, m_strDefaultBomXml);
  // Reloaded rows start unselected, so both attribute delete buttons are disabled.
  m_list->EnableDeleteButtons(false);
  UpdateDeleteModeButtons();
  ClearDirty();
  PutData();
}

// The three default modes are never deleted.
void CSettingDlg::UpdateDeleteModeButtons() {
  // With 4 or more modes the buttons are left untouched; this method only ever disables them.
  if (NamingModeCount() >= 4) return;
  EnableControl(IDC_DELETE_MODE, false);
  EnableControl(IDC_SETTING_DELETE_MODE, false);
  ShowControl(IDC_SETTING_DELETE_MODE, false);
}

// ---- pages ----

pu::LRESULT CSettingDlg::OnPageSelected(const wchar_t* itemText) {
  // The guard is false while a switch is being handled, so a selection notice that arrives
  // meanwhile returns at once. Every path out of this method sets the guard back to true.
  if (!m_bSwitchGuard) return 0;
  m_bSwitchGuard = false;
  const std::wstring text = itemText ? itemText : L"";
  // An item text that matches no page keeps the current page.
  int page = m_nCurrentPage;
  if (text == kSaveOptionsItem) page = kSaveOptionsPage;
  else if (text == kNamingItem) page = kNamingPage;
  else if (text == kAttributeItem) page = kAttributePage;
  if (m_bDirty) {
    if (pu::messageBox(nullptr, L"内容已更改，是否保存？", kCaption, pu::MB_OKCANCEL) == pu::IDOK) {
      TakeData();
      if (!ApplyCurrentPage()) {
        // The old page could not be written: it stays, with its edits.
        m_tab->SetCurSel(m_nCurrentPage);
        m_bSwitchGuard = true;
        return 0;
      }
      ClearDirty();
    } else {
      // Declining to save reloads every page from the file before switching.
      OnRestore();
    }
  }
  m_nCurrentPage = page;
  ShowPage(page);
  m_bSwitchGuard = true;
  return 0;
}

void CSettingDlg::ShowPage(int page) {
  switch (page) {
    case kNamingPage:
      ShowNamingPage();
      break;
    case kAttributePage:
      ShowAttributePage();
      break;
    default:
      ShowSaveOptionsPage();
      break;
  }
}

void CSettingDlg::SetPageTitle(const wchar_t* title) {
  setItemText(IDC_PAGE_TITLE, title);
  // Hidden and shown again so that it repaints over the dialog's surface.
  ShowControl(IDC_PAGE_TITLE, false);
  ShowControl(IDC_PAGE_TITLE, true);
}

void CSettingDlg::ShowSaveOptionsPage() {
  SetPageTitle(L"保存选项");
  for (int id : {IDC_SAVE_LOCAL_ASSEMBLY, IDC_SAVE_CUSTOM_LOCAL, IDC_SAVE_CUSTOM_NET}) ShowControl(id, true);
  // The folder edit for the saved type is reloaded from the record, so an unsaved folder typed
  // earlier is dropped.
  if (m_nSaveType == clientcfg::kSaveCustomLocal) m_strLocalFolder = m_userSet.SaveFolder;
  else if (m_nSaveType == clientcfg::kSaveCustomNet) m_strNetFolder = m_userSet.SaveFolder;
  PutData();
  RunRadioPath();
  // RunRadioPath marks the dialog dirty, but merely showing the page must not, so the flag is
  // cleared again.
  ClearDirty();
  for (int id : {IDC_SETTING_ADD_MODE, IDC_SETTING_DELETE_MODE, IDC_NAMING_FRAME, IDC_MODE_COMBO, IDC_MODE_LABEL,
                 IDC_SETTING_ADD_ATTRIBUTE, IDC_SETTING_DELETE_ATTRIBUTE, IDC_ATTRIBUTE_LIST})
    ShowControl(id, false);
  if (m_grid) m_grid->hide();
}

void CSettingDlg::ShowNamingPage() {
  SetPageTitle(L"命名方式");
  for (int id : {IDC_SAVE_LOCAL_ASSEMBLY, IDC_SAVE_CUSTOM_LOCAL, IDC_SAVE_CUSTOM_NET, IDC_LOCAL_FOLDER,
                 IDC_NET_FOLDER, IDC_BROWSE_LOCAL, IDC_BROWSE_NET, IDC_SETTING_BROWSE_LOCAL,
                 IDC_SETTING_BROWSE_NET})
    ShowControl(id, false);
  // Only the bitmap mode buttons are shown here; the template add and delete buttons are left as
  // they are.
  for (int id : {IDC_SETTING_ADD_MODE, IDC_SETTING_DELETE_MODE, IDC_NAMING_FRAME, IDC_MODE_COMBO, IDC_MODE_LABEL})
    ShowControl(id, true);
  if (m_grid) m_grid->show();
  for (int id : {IDC_ADD_ATTRIBUTE, IDC_DELETE_ATTRIBUTE, IDC_SETTING_ADD_ATTRIBUTE, IDC_SETTING_DELETE_ATTRIBUTE,
                 IDC_ATTRIBUTE_LIST})
    ShowControl(id, false);
}

void CSettingDlg::ShowAttributePage() {
  SetPageTitle(L"自定义零件库属性");
  for (int id : {IDC_SAVE_LOCAL_ASSEMBLY, IDC_SAVE_CUSTOM_LOCAL, IDC_SAVE_CUSTOM_NET, IDC_LOCAL_FOLDER,
                 IDC_NET_FOLDER, IDC_BROWSE_LOCAL, IDC_BROWSE_NET, IDC_SETTING_BROWSE_LOCAL,
                 IDC_SETTING_BROWSE_NET, IDC_ADD_MODE, IDC_DELETE_MODE, IDC_SETTING_ADD_MODE,
                 IDC_SETTING_DELETE_MODE, IDC_NAMING_FRAME, IDC_MODE_COMBO, IDC_MODE_LABEL})
    ShowControl(id, false);
  if (m_grid) m_grid->hide();
  for (int id : {IDC_SETTING_ADD_ATTRIBUTE, IDC_SETTING_DELETE_ATTRIBUTE, IDC_ATTRIBUTE_LIST}) ShowControl(id, true);
}

// Zero before the grid exists.
int CSettingDlg::NamingModeCount() const { return m_grid ? static_cast<int>(m_grid->Modes().size()) : 0; }

// Also marks the dialog dirty, since a refill drops the current selection.
void CSettingDlg::FillModeCombo(QComboBox* combo) {
  if (!combo || !m_grid) return;
  insertui::FillModeCombo(combo, m_grid->Modes());
  SetDirty();
}

void CSettingDlg::OnModeComboDropDown() { FillModeCombo(control<QComboBox>(IDC_MODE_COMBO)); }

void CSettingDlg::OnAddNamingMode() {
  AddNamingMode(*m_grid, control(IDC_DELETE_MODE), control(IDC_SETTING_DELETE_MODE));
  SetDirty();
}

void CSettingDlg::OnDeleteNamingMode() {
  DeleteNamingMode(*m_grid, control(IDC_DELETE_MODE), control(IDC_SETTING_DELETE_MODE));
  SetDirty();
}

int CSettingDlg::GetChosenModeIndex() const {
  auto* combo = control<QComboBox>(IDC_MODE_COMBO);
  // -1 when the combo is missing or nothing is selected. SaveNamingModes then keeps the record's
  // file name.
  return combo ? combo->currentIndex() : -1;
}

// ---- writers ----

bool CSettingDlg::SaveFileOptions() {
  std::string saveType, saveAdd;
  switch (m_nSaveType) {
    // Saving beside the assembly stores no folder, so SaveAdd is written empty.
    case clientcfg::kSaveLocalAssembly:
      saveType = "LocalAssembly";
      m_userSet.SaveFolder.clear();
      break;
    case clientcfg::kSaveCustomLocal:
    case clientcfg::kSaveCustomNet: {
      const bool local = m_nSaveType == clientcfg::kSaveCustomLocal;
      saveType = local ? "CustomLocal" : "CustomNet";
      m_userSet.SaveFolder = local ? m_strLocalFolder : m_strNetFolder;
      // Missing levels are made one after the other from the top.
      clientcfg::MakeDirTree(m_userSet.SaveFolder);
      // The check comes after MakeDirTree, so a folder that could not be created, or a path that
      // names a file, fails with a message.
      if (!pb::isFolder(m_userSet.SaveFolder)) {
        Tell(local ? L"本地保存路径不存在，请重新输入。" : L"网络保存路径不存在，请重新输入。");
        return false;
      }
      // The folder is written to the file GBK-encoded.
      saveAdd = pb::wideToGbk(m_userSet.SaveFolder.c_str());
      break;
    }
    default:
      Tell(L"请设置\"文件保存选项\"");
      return false;
  }
  // The record takes the new type before the file is written, so it holds the type even when the
  // write below fails.
  m_userSet.SaveType = m_nSaveType;

  clientcfg::WorkingCopy copy(m_strUserSetXml);
  // Without a working-copy path the save fails with no message.
  if (!copy.ansiPath()) return false;
  copy.Decrypt();
  TiXmlDocument document;
  // Only a load failure shows a message; the missing-element and write failures below are silent.
  if (!clientcfg::LoadXmlFile(document, copy.ansiPath())) {
    Tell(L"配置文件被破坏，请修复。");
    return false;
  }
  // A file without the root "Set", "FileSaveOption" or its two texts cannot
  // take the save options: that is a failed save, not a saved one.
  TiXmlElement* root = document.FirstChildElement("Set");
  TiXmlElement* saveOption = clientcfg::FirstElementNamed(root, "FileSaveOption");
  TiXmlElement* typeElement = clientcfg::FirstElementNamed(saveOption, "SaveType");
  TiXmlElement* addElement = clientcfg::FirstElementNamed(saveOption, "SaveAdd");
  if (!typeElement || !addElement) return false;
  clientcfg::SetChildText(typeElement, saveType.c_str());
  clientcfg::SetChildText(addElement, saveAdd.c_str());
  if (!clientcfg::SaveXmlFile(document, copy.ansiPath())) return false;
  // A failed encryption keeps the edited copy and fails the save.
  return copy.Encrypt() == 0;
}

bool CSettingDlg::SaveNamingModes() {
  return insertui::SaveNamingModes(GetChosenModeIndex(), m_grid->Modes(), m_part, m_userSet, m_strUserSetXml,
                                   m_nCadType);
}

bool CSettingDlg::SaveAttributeList() { return m_attributes->SaveAttributeList(m_strCustomBomXml); }

// ---- painting ----

void CSettingDlg::paintEvent(QPaintEvent*) {
  const int w = width(), h = height();
  // Everything is drawn into an off-screen image first and copied to the window with a single
  // drawImage.
  pu::MemoryCanvas canvas(QSize(w, h));
  QPainter& dc = canvas.painter();
  dc.fillRect(QRect(0, 26, w, h - 11), Qt::white);
  // Subtracting (1,1) from the exclusive corner makes the title band exactly w wide and 26 high.
  pu::tileBitmap(dc, LoadBitmap(IDB_SETTING_TITLE), QRect(QPoint(0, 0), QPoint(w, 26) - QPoint(1, 1)));
  dc.setFont(pu::defaultGuiFont());
  dc.setPen(Qt::white);
  pu::drawText(dc, QRect(QPoint(10, 4), QPoint(150, 23) - QPoint(1, 1)), L"设置", pu::DT_SINGLELINE | pu::DT_VCENTER);
  // The bottom band is sized by the fixed dialog width, not the current width.
  pu::tileBitmap(dc, LoadBitmap(IDB_SETTING_BOTTOM),
                 QRect(QPoint(0, h - 47), QPoint(kSettingDlgWidth, h) - QPoint(1, 1)));
  // The left panel, once, cut at x 118.
  const QImage panel = LoadBitmap(IDB_LEFT_PANEL);
  // The source rectangle is cut to the image's own width when that is narrower than 118.
  dc.drawImage(QPoint(0, 26), panel, QRect(0, 0, std::min(118, panel.width()), panel.height()));
  dc.setPen(QPen(Qt::black, 1));
  // LineTo leaves out the end point.
  dc.drawLine(w - 1, 25, w - 1, h - 12);
  dc.drawLine(0, 25, 0, h - 12);
  const QImage& picture = canvas.image();
  QPainter window(this);
  window.drawImage(QPoint(0, 0), picture);
}

}  // namespace insertui
