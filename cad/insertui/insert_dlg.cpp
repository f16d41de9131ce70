/*
 * Builds and runs the insert-options dialog. A frameless template supplies OK, a settings button,
 * a group box, a label and the first radio. initDialog then adds bitmap buttons and one radio per
 * caller target, up to 25, and resizes the window to fit. All radios share one group keyed on
 * IDC_INSERT_OPEN_ALONE: value 0 opens the part alone and k picks target k. ok turns that value
 * into a pointer into the caller's table. The settings buttons hide the dialog while a CSettingDlg
 * runs. paintEvent draws the bands and side lines off-screen.
 */
#include "cad/insertui/insert_dlg.h"

#include <QPainter>
#include <QScreen>

#include "cad/insertui/bmp_btn.h"
#include "cad/insertui/insertui_resources.h"
#include "cad/insertui/setting_dlg.h"
#include "platform/ui/colours.h"
#include "platform/ui/controls.h"
#include "platform/ui/frameless.h"
#include "platform/ui/painting.h"

namespace pu = platform::ui;

namespace insertui {

namespace {

// Null becomes an empty string, so the settings dialog always gets valid c_str pointers.
std::string Copy(const char* text) { return text ? std::string(text) : std::string(); }

// Moves a window to 0, 0 with the given size, then centres it on its screen.
void PlaceCentred(QWidget* window, int width, int height) {
  window->move(0, 0);
  window->setFixedSize(width, height);
  QRect frame(0, 0, width, height);
  // The frame is centred on the screen's available area; with no screen the window stays at 0, 0.
  if (QScreen* screen = window->screen()) frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

// Black text on the dialog's own surface.
void DrawTransparent(QWidget* control) {
  if (!control) return;
  control->setAutoFillBackground(false);
  // Turning off auto-fill and using a translucent background let the dialog's own painting show
  // behind the control's text.
  control->setAttribute(Qt::WA_TranslucentBackground);
  QPalette palette = control->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::ButtonText, Qt::black);
  control->setPalette(palette);
}

}  // namespace

const pu::DialogTemplate& InsertDlgTemplate() {
  // Built once, on the first call, and shared by every dialog.
  static const pu::DialogTemplate t = [] {
    pu::DialogTemplate d;
    d.id = IDD_INSERT_DLG;
    d.cx = 236;
    d.cy = 158;
    d.frameless = true;
    d.controls = {
        {pu::IDOK, pu::ControlKind::PushButton, L"确定", 47, 133, 50, 14, false, 0},
        {IDC_INSERT_SETTING, pu::ControlKind::PushButton, L"设置", 126, 133, 50, 14, false, 0},
        {IDC_INSERT_GROUP, pu::ControlKind::GroupBox, L"请选择：", 7, 20, 220, 100, false, 0},
        {IDC_INSERT_LABEL, pu::ControlKind::Static, L"请选择：", 32, 23, 53, 9, true, 0},
        {IDC_INSERT_OPEN_ALONE, pu::ControlKind::RadioButton, L"直接打开零部件", 60, 42, 153, 10, true,
         pu::kStyleGroup},
    };
    return d;
  }();
  return t;
}

CRadioEX::CRadioEX(int position, QWidget* parent) : QRadioButton(parent), m_nPosition(position) {}

CInsertDlg::CInsertDlg(int* count, wchar_t** targets, const char* userSetXml, const char* customBomXml,
                       int cadType, const char* partName, const char* configName,
                       const char* standardCode, const char* mark)
    : pu::Dialog(InsertDlgTemplate(), "CInsertDlg"),
      m_nCount(count ? *count : 0),
      m_pTargets(targets),
      m_userSetXml(Copy(userSetXml)),
      m_customBomXml(Copy(customBomXml)),
      m_nCadType(cadType),
      m_partName(Copy(partName)),
      m_configName(Copy(configName)),
      m_standardCode(Copy(standardCode)),
      m_mark(Copy(mark)) {
  RegisterResources();
}

// The radios are children of the dialog and go with it.
CInsertDlg::~CInsertDlg() = default;

void CInsertDlg::PlaceButtons(int l, int r, int h) {
  // The buttons take the first radio's font so they match the controls. The dialog font is the
  // fallback when that radio is missing.
  const QFont font = control(IDC_INSERT_OPEN_ALONE) ? control(IDC_INSERT_OPEN_ALONE)->font() : this->font();
  // At the base size 350 x 250 this puts confirm at 75,210 and settings at 200,210, both 60 x 25.
  m_btnConfirm->setGeometry(l + 75, h - 40, 60, 25);
  m_btnSetting->setGeometry(r - 150, h - 40, 60, 25);
  m_btnConfirm->setFont(font);
  m_btnSetting->setFont(font);
}

void CInsertDlg::initDialog() {
  // The base initialisation checks the first radio (value 0).
  setRadioValue(IDC_INSERT_OPEN_ALONE, m_nRadio);
  pu::setColourKey(this, pu::kColourKey);
  pu::setCaptionBand(this, 1, 26);
  // The window starts at 350 x 250, the size it keeps when there are no targets.
  PlaceCentred(this, kInsertDlgWidth, kInsertDlgHeight);
  int l = 0, t = 0, r = width();
  int h = height() - t;

  m_btnClose = new CBmpBtn;
  // Subtracting (1, 1) turns the exclusive right/bottom edge into QRect's inclusive corner. At
  // width 350 this gives 309,1 to 344,22, a 36 x 22 button.
  m_btnClose->Create(L"", 0x5000000B, QRect(QPoint(r - 41, t + 1), QPoint(r - 5, t + 23) - QPoint(1, 1)),
                     this, IDC_INSERT_CLOSE);
  m_btnClose->SetBitmaps(IDB_CLOSE, IDB_CLOSE_HOVER, IDB_CLOSE);
  m_btnConfirm = new CBmpBtn;
  // Confirm and settings are created in the title band; PlaceButtons then moves them to the
  // bottom.
  m_btnConfirm->Create(L"确认", 0x5000000B, QRect(QPoint(r - 65, t + 1), QPoint(r - 5, t + 26) - QPoint(1, 1)),
                       this, IDC_INSERT_CONFIRM);
  m_btnConfirm->SetBitmaps(IDB_BUTTON, IDB_BUTTON_HOVER, IDB_BUTTON_HOVER);
  m_btnSetting = new CBmpBtn;
  m_btnSetting->Create(L"设置", 0x5000000B, QRect(QPoint(r - 65, t + 1), QPoint(r - 5, t + 26) - QPoint(1, 1)),
                       this, IDC_INSERT_SETTING_BTN);
  m_btnSetting->SetBitmaps(IDB_BUTTON, IDB_BUTTON_HOVER, IDB_BUTTON_HOVER);
  PlaceButtons(l, r, h);

  DrawTransparent(control(IDC_INSERT_LABEL));
  DrawTransparent(control(IDC_INSERT_OPEN_ALONE));

  // The first names of the caller's table, at most 25.
  for (int i = 0; i < m_nCount && i < kMaxShownTargets; ++i) {
    const wchar_t* name = m_pTargets ? m_pTargets[i] : nullptr;
    m_shownNames.emplace_back(name ? name : L"");
  }
  if (m_shownNames.empty()) return;  // "直接打开零部件" alone, 350 x 250

  const QFont font = control(IDC_INSERT_OPEN_ALONE)->font();
  for (int i = 0; i < static_cast<int>(m_shownNames.size()); ++i) {
    auto* radio = new CRadioEX(i, this);
    radio->setText(QString::fromStdWString(m_shownNames[static_cast<size_t>(i)]));
    pu::setControlId(radio, IDC_FIRST_TARGET_RADIO + i);
    // Radio 0 spans 90,92 to 317,107 (228 x 16), and each following radio sits 25 px lower.
    radio->setGeometry(QRect(QPoint(90, 92 + 25 * i), QPoint(318, 108 + 25 * i) - QPoint(1, 1)));
    radio->setFont(font);
    DrawTransparent(radio);
    // One group with radio 16003: it is value 0, the targets 1 to n.
    addToRadioGroup(IDC_INSERT_OPEN_ALONE, radio);
    radio->show();
    m_radios.push_back(radio);
  }

  const int n = static_cast<int>(m_shownNames.size());
  // The height follows the count: one target gives 208, and three give 108 + 50 + 100 = 258.
  PlaceCentred(this, kInsertDlgWidth, 108 + 25 * (n - 1) + 100);
  r = width();
  h = height() - t;

  // The template's controls move to the new bottom, and PlaceButtons puts the bitmap buttons at
  // the same height.
  if (QWidget* setting = control(IDC_INSERT_SETTING)) setting->setGeometry(r - 150, h - 40, 70, 25);
  if (QWidget* okButton = control(pu::IDOK)) okButton->setGeometry(l + 75, h - 40, 70, 25);
  if (QWidget* label = control(IDC_INSERT_LABEL)) label->setGeometry(42, 40, 355, h - 75);
  PlaceButtons(l, r, h);
}

void CInsertDlg::command(int id, int code) {
  // Only clicks on the three bitmap ids and the template's settings button are handled here.
  // Everything else, the template's OK included, goes to the base dialog.
  if (code == pu::BN_CLICKED) {
    switch (id) {
      case IDC_INSERT_CONFIRM:
        ok();
        return;
      case IDC_INSERT_SETTING:
      case IDC_INSERT_SETTING_BTN:
        OnSetting();
        return;
      case IDC_INSERT_CLOSE:
        cancel();
        return;
      default:
        break;
    }
  }
  pu::Dialog::command(id, code);
}

void CInsertDlg::ok() {
  m_nRadio = radioValue(IDC_INSERT_OPEN_ALONE);
  // Value 0 (or no radio at all) opens the part on its own; value k names the
  // caller's k-th entry, never one beyond the shown names.
  if (m_nRadio >= 1 && m_nRadio <= static_cast<int>(m_shownNames.size()) && m_pTargets) {
    // This is the caller's own table entry, not a copy, so it stays valid only as long as the
    // caller's table does.
    m_pResult = m_pTargets[m_nRadio - 1];
  } else {
    m_pResult = nullptr;
  }
  setRadioValue(IDC_INSERT_OPEN_ALONE, m_nRadio);
  endDialog(pu::IDOK);
}

void CInsertDlg::cancel() { endDialog(pu::IDCANCEL); }

void CInsertDlg::OnSetting() {
  // The settings dialog gets pointers into this dialog's strings, which outlive it because it is
  // local to this call.
  CSettingDlg settings(m_userSetXml.c_str(), m_customBomXml.c_str(), m_nCadType, m_partName.c_str(),
                       m_configName.c_str(), m_standardCode.c_str(), m_mark.c_str());
  // Hidden, not closed: the modal run of this dialog goes on and its radio
  // choice stays. (QDialog's own hide would end the modal run.)
  QWidget::setVisible(false);
  settings.doModal();
  // Shown again once the settings dialog closes, with the radio choice unchanged.
  QWidget::setVisible(true);
}

void CInsertDlg::paintEvent(QPaintEvent*) {
  const int w = width(), h = height();
  // Everything is painted into a memory canvas, which is copied to the window in one drawImage at
  // the end.
  pu::MemoryCanvas canvas(QSize(w, h));
  QPainter& dc = canvas.painter();
  // The white body starts below the 26 px title band; the part of its height that runs past the
  // bottom is clipped, and the bottom band is drawn over it.
  dc.fillRect(QRect(0, 26, w, h - 11), Qt::white);
  pu::tileBitmap(dc, LoadBitmap(IDB_INSERT_TITLE), QRect(QPoint(0, 0), QPoint(w, 26) - QPoint(1, 1)));
  // The bottom band is 46 px tall and always 350 wide, the dialog's fixed width.
  pu::tileBitmap(dc, LoadBitmap(IDB_INSERT_BOTTOM), QRect(QPoint(0, h - 46), QPoint(kInsertDlgWidth, h) - QPoint(1, 1)));
  dc.setFont(pu::defaultGuiFont());
  dc.setPen(Qt::white);
  pu::drawText(dc, QRect(QPoint(10, 4), QPoint(150, 23) - QPoint(1, 1)), L"插入选项",
               pu::DT_SINGLELINE | pu::DT_VCENTER);
  dc.setPen(QPen(Qt::black, 1));
  // LineTo leaves out the end point.
  dc.drawLine(w - 1, 25, w - 1, h - 12);
  dc.drawLine(0, 25, 0, h - 12);
  const QImage& picture = canvas.image();
  QPainter window(this);
  window.drawImage(QPoint(0, 0), picture);
}

}  // namespace insertui
