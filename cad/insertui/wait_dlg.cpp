/*
 * Builds and runs the hint dialog from a frameless template with fixed controls. The constructor
 * picks wait mode or message mode from its C-string arguments. initDialog lays out bitmap buttons,
 * tags the window with a property, and shows either an animation (starting a detached launch
 * thread) or a success/error mark. done removes the property and sets the ended flag.
 * RunFromThread shows the dialog on the GUI thread and blocks on a promise that the finished
 * signal fulfils. paintEvent draws the whole frame into a memory canvas first.
 */
#include "cad/insertui/wait_dlg.h"

#include <future>
#include <memory>

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include "cad/insertui/bmp_btn.h"
#include "cad/insertui/hint_exports.h"
#include "cad/insertui/insertui_resources.h"
#include "cad/insertui/picture_ex.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/ui/colours.h"
#include "platform/ui/controls.h"
#include "platform/ui/frameless.h"
#include "platform/ui/painting.h"
#include "platform/win/gui_thread.h"

namespace pu = platform::ui;
namespace pw = platform::win;

namespace insertui {

const pu::DialogTemplate& WaitDlgTemplate() {
  // The immediately invoked lambda runs once for this static local, so every call returns the same
  // template.
  static const pu::DialogTemplate t = [] {
    pu::DialogTemplate d;
    d.id = IDD_WAIT_DLG;
    d.cx = 235;
    d.cy = 135;
    d.frameless = true;
    d.controls = {
        {pu::IDOK, pu::ControlKind::PushButton, L"OK", 43, 106, 50, 14, false, 0},
        {pu::IDCANCEL, pu::ControlKind::PushButton, L"Cancel", 111, 106, 50, 14, false, 0},
        {IDC_WAIT_PICTURE, pu::ControlKind::Frame, L"", 69, 15, 57, 26, false, 0},
        {IDC_WAIT_TEXT, pu::ControlKind::Static, L"Static", 68, 62, 140, 24, true, 0},
        {IDC_WAIT_CODE_LABEL, pu::ControlKind::Static, L"错误码：", 67, 68, 36, 25, false, 0},
        {IDC_WAIT_CODE, pu::ControlKind::Static, L"Static", 104, 68, 124, 24, false, 0},
    };
    return d;
  }();
  return t;
}

// A non-null, non-empty waitFlag alone chooses wait mode, and okFlag and errorCode are then
// ignored. For example, ("x", "1", nullptr, nullptr) gives wait mode with an empty code, while
// ("x", "", "1", nullptr) gives message mode with m_okMark '1' and code L"0932".
CWaitDlg::CWaitDlg(const char* text, const char* waitFlag, const char* okFlag, const char* errorCode)
    : pu::Dialog(WaitDlgTemplate(), "CWaitDlg") {
  RegisterResources();
  m_strText = platform::base::gbkToWide(text);
  if (waitFlag && *waitFlag) {
    m_bWaitMode = true;
    m_okMark = 0;
    m_strErrorCode.clear();
  } else {
    m_bWaitMode = false;
    // A null or empty okFlag leaves the mark 0, which initDialog shows as failure.
    m_okMark = okFlag ? okFlag[0] : 0;
    m_strErrorCode = errorCode ? platform::base::gbkToWide(errorCode) : std::wstring(L"0932");
  }
}

CWaitDlg::~CWaitDlg() = default;

pw::LRESULT CWaitDlg::message(unsigned message, pw::WPARAM wParam, pw::LPARAM lParam, bool& handled) {
  // The close message ends the dialog as OK only while it is visible; either way it counts as
  // handled and returns 0.
  if (message == WM_WAITDLG_CLOSE) {
    handled = true;
    if (isVisible()) ok();
    return 0;
  }
  // Swallowing WM_CLOSE means the system close never ends the dialog.
  if (message == pw::WM_CLOSE) {
    handled = true;
    return 0;
  }
  return pu::Dialog::message(message, wParam, lParam, handled);
}

void CWaitDlg::StyleStatic(int id, bool red) {
  if (auto* label = control<QLabel>(id)) {
    // Black (or the code's red, one step away from the colour key) on a
    // transparent background.
    label->setAutoFillBackground(false);
    // With no background fill, the white body that paintEvent draws shows through the label.
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, red ? pu::toQColor(pu::RGB(254, 0, 0)) : QColor(Qt::black));
    label->setPalette(palette);
  }
}

void CWaitDlg::initDialog() {
  pu::setColourKey(this, pu::kColourKey);
  // 350 x 208 at 0, 0, then centred on the screen.
  resize(kWaitDlgWidth, kWaitDlgHeight);
  setFixedSize(kWaitDlgWidth, kWaitDlgHeight);
  QRect frame(0, 0, kWaitDlgWidth, kWaitDlgHeight);
  // Without a screen the frame stays at 0,0.
  if (QScreen* screen = this->screen()) frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
  // The 26 matches the height of the title band that paintEvent tiles.
  pu::setCaptionBand(this, 1, 26);

  const int l = 0, t = 0, r = kWaitDlgWidth;
  const int h = kWaitDlgHeight;

  m_btnClose = new CBmpBtn;
  // The close button sits at the top right: x = 350 - 41 = 309, size 36 x 22.
  m_btnClose->Create(L"", 0x5000000B, QRect(r - 41, t + 1, 36, 22), this,
                     IDC_WAIT_CLOSE);
  m_btnClose->SetBitmaps(IDB_CLOSE, IDB_CLOSE_HOVER, IDB_CLOSE);

  m_btnOk = new CBmpBtn;
  m_btnOk->Create(L"确定", 0x5000000B, QRect(r - 65, t + 1, 60, 25), this,
                  IDC_WAIT_OK);
  m_btnOk->SetBitmaps(IDB_BUTTON, IDB_BUTTON_HOVER, IDB_BUTTON_HOVER);
  // This overrides the creation rectangle and moves the OK button to the bottom right: x = 350 -
  // 80 = 270, y = 208 - 40 = 168.
  m_btnOk->setGeometry(r - 80, h - 40, 60, 25);

  // The property is removed again in done.
  pw::setProperty(hwnd(), kWaitDlgProperty, kWaitDlgPropertyValue);

  StyleStatic(IDC_WAIT_TEXT, false);
  StyleStatic(IDC_WAIT_CODE_LABEL, false);
  StyleStatic(IDC_WAIT_CODE, true);

  if (m_bWaitMode) {
    // "Waiting.gif" beside the program that loaded insertui.
    const std::wstring folder = platform::base::folderOf(platform::base::programPath());
    m_picture = new CPictureEx(kInsertUiPicture);
    // The picture takes over the template's frame control, and its geometry is then overridden to
    // 159,46 at 32 x 32.
    subclassControl(IDC_WAIT_PICTURE, m_picture);
    // If the GIF fails to load, the picture is still placed and shown, but without an animation.
    if (m_picture->LoadFromFile(folder + L"\\Waiting.gif")) m_picture->ShowPicture();
    m_picture->m_link.clear();
    m_picture->setGeometry(159, 46, 32, 32);
    m_picture->show();
    m_picture->SetBackground(pu::RGB(255, 255, 255));

    // Only the thread's id is kept; the thread is detached, so nothing joins it.
    std::thread launch(LaunchTargetThread, static_cast<void*>(this));
    m_launchThreadId = launch.get_id();
    launch.detach();
  } else {
    // Any non-zero mark counts as success.
    const bool success = m_okMark != 0;
    CBmpBtn* picture = new CBmpBtn;
    picture->Create(L"", 0x5000000B, QRect(l + 60, h - 135, 34, 37), this, 0);
    const int bitmap = success ? IDB_OK_MARK : IDB_ERROR_MARK;
    picture->SetBitmaps(bitmap, bitmap, bitmap);
    picture->setGeometry(l + 60, h - 135, 34, 37);
    if (QWidget* message = control(IDC_WAIT_TEXT)) {
      // The text sits at y = 208 - 120 = 88 on success and at 208 - 126 = 82 on failure.
      message->setGeometry(l + 101, success ? h - 120 : h - 126, 200, 30);
    }
    if (success) {
      m_okPicture = picture;
    } else {
      m_errorPicture = picture;
      // The code and its label are shown only for failure.
      if (QWidget* code = control(IDC_WAIT_CODE)) code->show();
      if (QWidget* label = control(IDC_WAIT_CODE_LABEL)) label->show();
    }
  }

  // The dialog data into the controls.
  setItemText(IDC_WAIT_TEXT, m_strText);
  // In wait mode the code is empty.
  setItemText(IDC_WAIT_CODE, m_strErrorCode);
}

void CWaitDlg::showEvent(QShowEvent* event) {
  pu::Dialog::showEvent(event);
  // The flag is atomic so that other threads can poll IsShowing.
  m_bShowing = true;
}

void CWaitDlg::UpdateDataFromControls() {
  // OK copies the controls back into the strings before ending; cancel does not.
  m_strText = itemText(IDC_WAIT_TEXT);
  m_strErrorCode = itemText(IDC_WAIT_CODE);
}

void CWaitDlg::command(int id, int code) {
  if (code == pu::BN_CLICKED && id == IDC_WAIT_CLOSE) {
    cancel();
    return;
  }
  if (code == pu::BN_CLICKED && id == IDC_WAIT_OK) {
    ok();
    return;
  }
  pu::Dialog::command(id, code);
}

void CWaitDlg::ok() {
  UpdateDataFromControls();
  endDialog(pu::IDOK);
}

void CWaitDlg::cancel() { endDialog(pu::IDCANCEL); }

void CWaitDlg::done(int result) {
  // The window stops carrying the property before it goes.
  pw::removeProperty(hwnd(), kWaitDlgProperty);
  m_bShowing = false;
  // Both flags are set before the base done runs, so pollers see the end as early as possible.
  m_bEnded = true;
  pu::Dialog::done(result);
}

int CWaitDlg::RunFromThread() {
  // The promise is shared with the connected lambda, so it outlives this call. If it is destroyed
  // unset, get throws future_error, which gives -1.
  auto finished = std::make_shared<std::promise<int>>();
  std::future<int> result = finished->get_future();
  pw::runOnGuiThread([this, finished] {
    connect(this, &QDialog::finished, this, [finished](int r) { finished->set_value(r); },
            Qt::SingleShotConnection);
    // Modeless, show returns at once, and only the calling thread blocks, on result.get().
    setModal(false);
    show();
  });
  try {
    return result.get();
  } catch (const std::future_error&) {
    return -1;  // the dialog went without ending
  }
}

void CWaitDlg::paintEvent(QPaintEvent*) {
  const int w = width(), h = height();
  pu::MemoryCanvas canvas(QSize(w, h));
  QPainter& dc = canvas.painter();
  dc.fillRect(QRect(0, 26, w, h - 11), Qt::white);
  // The title band covers rows 0 to 25. The bottom band covers the last 46 rows, 162 to 207 at
  // height 208, and overlays the white body.
  pu::tileBitmap(dc, LoadBitmap(IDB_HINT_TITLE), QRect(QPoint(0, 0), QPoint(w, 26) - QPoint(1, 1)));
  pu::tileBitmap(dc, LoadBitmap(IDB_HINT_BOTTOM), QRect(QPoint(0, h - 46), QPoint(w, h) - QPoint(1, 1)));
  dc.setFont(pu::namedFont(L"宋体", 13, 700));
  dc.setPen(pu::toQColor(pu::RGB(190, 190, 190)));
  pu::drawText(dc, QRect(QPoint(5, 6), QPoint(150, 23) - QPoint(1, 1)), L"提示",
               pu::DT_SINGLELINE | pu::DT_VCENTER);
  dc.setPen(QPen(Qt::black, 1));
  // LineTo leaves out the end point.
  dc.drawLine(w - 1, 25, w - 1, h - 12);
  dc.drawLine(0, 25, 0, h - 12);
  const QImage& picture = canvas.image();
  QPainter window(this);
  // The finished canvas reaches the window in a single draw.
  window.drawImage(QPoint(0, 0), picture);
}

}  // namespace insertui
