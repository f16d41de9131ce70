/*
 * Builds two fixed-size dialogs on the CClientDialog face: one page whose about rows and contact
 * rows sit at the same positions, and a waiting dialog with an animated picture. Each constructor
 * passes its template and Face to the base. Each initDialog calls the base version first, so the
 * size is fixed before its own controls are adjusted, and calls CentreOnDesktop last. CAboutDlg
 * shows one row set chosen by m_mode and fills it from the client config functions. command closes
 * either dialog or opens mail, and PaintMore draws over the face the base has painted.
 */
#include "client/partdesk/app/about_dlg.h"

#include <QPainter>

#include "client/partdesk/app/dialog_resources.h"
#include "client/partdesk/app/picture_ex.h"
#include "client/partdesk/core/client_config.h"
#include "client/partdesk/core/notices.h"
#include "client/partdesk/ui/bmp_btn.h"
#include "client/partdesk/ui/drawing.h"
#include "client/partdesk/ui/hyper_link.h"
#include "platform/base/process.h"
#include "platform/ui/painting.h"
#include "platform/ui/resources.h"

namespace pu = platform::ui;
using pu::ControlKind;

namespace {

// Template 131: the labels and values of both modes on one white page
// (dialog units of "MS Shell Dlg" 8: x 2/3 and y 8/13 of a pixel).
pu::DialogTemplate AboutTemplate() {
  pu::DialogTemplate t;
  t.id = IDD_ABOUT;
  t.cx = 276;
  t.cy = 185;
  // Puts the label at x 30, 60 wide, and its value at x 92, 150 wide, on the same y, so every pair
  // lines up in two columns.
  auto row = [&t](int labelId, const wchar_t* label, int valueId, int y, ControlKind kind) {
    t.controls.push_back({labelId, ControlKind::Static, label, 30, y, 60, 10, false});
    t.controls.push_back({valueId, kind, L"", 92, y, 150, 10, false});
  };
  row(IDC_TEL_LABEL, L"客服电话：", IDC_TEL, 50, ControlKind::Static);
  row(IDC_MAIL_LABEL, L"联系邮箱：", IDC_MAIL, 70, ControlKind::Static);
  row(IDC_QQ_LABEL, L"客 服  QQ：", IDC_QQ, 90, ControlKind::Static);
  // The about rows reuse y 50, 70 and 90 of the contact rows, so the two sets overlap and
  // initDialog must hide one set.
  row(IDC_NAME_LABEL, L"软件名称：", IDC_NAME, 50, ControlKind::Static);
  row(IDC_VERSION_LABEL, L"版  本  号：", IDC_VERSION, 70, ControlKind::Static);
  row(IDC_DATE_LABEL, L"发布日期：", IDC_DATE, 90, ControlKind::Static);
  // The two fixed texts at its foot.
  t.controls.push_back({-1, ControlKind::Static, L"零件库客户端", 58, 152, 120, 10});
  t.controls.push_back({-1, ControlKind::Static, L"版权所有，保留一切权利。", 58, 164, 160, 10});
  return t;
}

pu::DialogTemplate DownloadTemplate() {
  pu::DialogTemplate t;
  t.id = IDD_DOWNLOAD_INFO;
  t.cx = 233;
  t.cy = 128;
  t.controls.push_back({IDC_LOADING_PICTURE, ControlKind::Frame, L"", 30, 49, 32, 30});
  t.controls.push_back({IDC_LOADING_TEXT, ControlKind::Static, L"", 80, 59, 120, 12});
  return t;
}

void SetShown(pu::Dialog& dialog, std::initializer_list<int> ids, bool shown) {
  for (int id : ids)
    if (QWidget* w = dialog.control(id)) w->setVisible(shown);
}

}  // namespace

// ---- CAboutDlg

CAboutDlg::CAboutDlg(int mode, QWidget* parent)
    : CClientDialog(AboutTemplate(), "CAboutDlg",
                    Face{QSize(414, 300), IDB_ABOUT_BACK, 27, mode == kContact ? L"客服" : L"关于"}, parent),
      m_mode(mode) {}

void CAboutDlg::initDialog() {
  CClientDialog::initDialog();
  // Every control sits on white; the link keeps its own colour.
  for (QWidget* w : findChildren<QWidget*>()) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
  }
  // Made after the palette loop, so its colour is left alone; subclassing binds it to the
  // template's IDC_MAIL control, the id command checks for.
  m_link = new CHyperLink;
  subclassControl(IDC_MAIL, m_link);
  m_link->Attach();
  m_link->SetUnderline(1);
  m_link->SetLinkText(GetClientEmail());
  m_link->SetAutoSize(true);
  m_link->FitToText();
  if (m_mode == kAbout) ShowAboutRows();
  else ShowContactRows();
  // Last, so the size the base initDialog fixed is the one that gets centred.
  CentreOnDesktop();
}

void CAboutDlg::ShowAboutRows() {
  SetShown(*this, {IDC_TEL_LABEL, IDC_MAIL_LABEL, IDC_QQ_LABEL, IDC_TEL, IDC_MAIL, IDC_QQ}, false);
  setItemText(IDC_NAME, GetClientName());
  setItemText(IDC_VERSION, GetClientVersion());
  setItemText(IDC_DATE, GetClientDate());
  SetShown(*this, {IDC_NAME_LABEL, IDC_VERSION_LABEL, IDC_DATE_LABEL, IDC_NAME, IDC_VERSION, IDC_DATE}, true);
}

void CAboutDlg::ShowContactRows() {
  SetShown(*this, {IDC_NAME_LABEL, IDC_VERSION_LABEL, IDC_DATE_LABEL, IDC_NAME, IDC_VERSION, IDC_DATE}, false);
  setItemText(IDC_TEL, GetClientTelephone());
  m_link->SetLinkText(GetClientEmail());
  m_link->FitToText();
  setItemText(IDC_QQ, GetClientQQ());
  SetShown(*this, {IDC_TEL_LABEL, IDC_MAIL_LABEL, IDC_QQ_LABEL, IDC_TEL, IDC_MAIL, IDC_QQ}, true);
}

void CAboutDlg::command(int id, int code) {
  // OK and the close button both end with IDOK, so the caller cannot tell them apart.
  if (code == pu::BN_CLICKED && (id == pu::IDOK || id == IDC_CLOSE_BUTTON)) {
    endDialog(pu::IDOK);
    return;
  }
  // Any notification code from the mail control opens mail, and the address is the link's
  // displayed text, so changing that text changes the recipient.
  if (id == IDC_MAIL) {
    // A new mail to the link's address; a failure is not reported.
    platform::base::shellOpen(L"mailto:" + m_link->text().toStdWString());
    return;
  }
  CClientDialog::command(id, code);
}

void CAboutDlg::PaintMore(QPainter& dc) {
  // On the 300-pixel about face the 21-pixel logo spans y 254 to 274, above the line the
  // background draws 11 pixels from the bottom.
  BlitBitmap(dc, QPoint(26, height() - 46), pu::loadBitmap(kDialogModule, IDB_ABOUT_LOGO));
}

// ---- CDownloadInfoDlg

CDownloadInfoDlg::CDownloadInfoDlg(QWidget* parent)
    : CClientDialog(DownloadTemplate(), "CDownloadInfoDlg", Face{QSize(350, 208), IDB_DIALOG_BACK, 26, L"提示"},
                    parent) {}

void CDownloadInfoDlg::initDialog() {
  CClientDialog::initDialog();
  const int r = width(), b = height();
  // Corners are right and bottom exclusive: on the 350 x 208 face the button covers (275, 176) to
  // (334, 196) inclusive, 60 x 21, the push button bitmap's size.
  CBmpBtn* ok = MakePushButton(*this, IDC_OK_BUTTON, L"确定",
                               QRect(QPoint(r - 75, b - 32), QPoint(r - 15, b - 11) - QPoint(1, 1)));
  ok->SetTextColour(0);
  // The button and the template's text control start hidden; PaintMore draws the loading string in
  // their place.
  ok->hide();
  if (QWidget* text = control(IDC_LOADING_TEXT)) text->hide();
  m_picture = new CPictureEx;
  subclassControl(IDC_LOADING_PICTURE, m_picture);
  m_picture->setGeometry(45, 80, 48, 48);
  if (m_picture->LoadGifResource("Gif")) m_picture->StartDrawing();
  CentreOnDesktop();
}

void CDownloadInfoDlg::command(int id, int code) {
  // Close returns IDCANCEL and OK returns IDOK, so a caller can tell a dismissal from a
  // confirmation.
  if (code == pu::BN_CLICKED && id == IDC_CLOSE_BUTTON) {
    endDialog(pu::IDCANCEL);
    return;
  }
  if (code == pu::BN_CLICKED && id == IDC_OK_BUTTON) {
    endDialog(pu::IDOK);
    return;
  }
  CClientDialog::command(id, code);
}

void CDownloadInfoDlg::done(int result) {
  // The picture's window goes with the dialog's, which stops its animation.
  if (m_picture) m_picture->StopAnimation();
  CClientDialog::done(result);
}

void CDownloadInfoDlg::PaintMore(QPainter& dc) {
  dc.setFont(pu::defaultGuiFont());
  dc.setPen(Qt::black);
  pu::drawText(dc, QRect(QPoint(120, 96), QPoint(300, 116) - QPoint(1, 1)), LoadClientString(IDS_LOADING),
               pu::DT_VCENTER | pu::DT_SINGLELINE);
}
