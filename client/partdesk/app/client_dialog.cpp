/*
 * Gives the small dialogs one look. initDialog fixes the size from the Face, rounds the corners,
 * adds the bitmap close button and sets the drag band. paintEvent draws the background, side lines
 * and title into an off-screen canvas, lets the subclass's PaintMore add its parts, then copies
 * the result to the window in one step. MakePushButton makes buttons from the shared button
 * bitmaps.
 */
#include "client/partdesk/app/client_dialog.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "client/partdesk/app/dialog_resources.h"
#include "client/partdesk/ui/bmp_btn.h"
#include "client/partdesk/ui/drawing.h"
#include "platform/ui/frameless.h"
#include "platform/ui/painting.h"
#include "platform/ui/resources.h"

namespace pu = platform::ui;

namespace {
// WS_CHILD | WS_VISIBLE | BS_OWNERDRAW
constexpr uint32_t kOwnerDrawnChild = 0x5000000B;
}  // namespace

CClientDialog::CClientDialog(const pu::DialogTemplate& dialogTemplate, std::string className, Face face,
                             QWidget* parent)
    : pu::Dialog(dialogTemplate, std::move(className), parent), m_face(std::move(face)) {
  // Each constructor calls it, but it registers only once, so the bitmaps are registered before
  // any dialog loads one.
  RegisterDialogResources();
}

void CClientDialog::initDialog() {
  setFixedSize(m_face.client);
  SetRoundRegion(this, 7, 7);
  const int r = m_face.client.width();
  m_close = new CBmpBtn;
  // Subtracting (1, 1) turns the exclusive corner into Qt's inclusive one: on a 414-wide face the
  // button covers x 372 to 408 and y 1 to 18, 37 x 18 like the close bitmap.
  m_close->Create(L"", kOwnerDrawnChild, QRect(QPoint(r - 42, 1), QPoint(r - 5, 19) - QPoint(1, 1)), this,
                  IDC_CLOSE_BUTTON);
  m_close->SetBitmaps(IDB_CLOSE, IDB_CLOSE_HOT, IDB_CLOSE);
  pu::setCaptionBand(this, 5, 25);
}

void CClientDialog::CentreOnDesktop() {
  QRect frame(QPoint(0, 0), m_face.client);
  // With no primary screen the dialog goes to (0, 0).
  if (QScreen* screen = QGuiApplication::primaryScreen()) frame.moveCenter(screen->geometry().center());
  move(frame.topLeft());
}

void CClientDialog::paintEvent(QPaintEvent*) {
  const int w = width(), h = height();
  pu::MemoryCanvas canvas(QSize(w, h));
  QPainter& dc = canvas.painter();
  // White first, so whatever the background bitmap does not cover stays white.
  dc.fillRect(QRect(0, 0, w, h), Qt::white);
  BlitBitmap(dc, QPoint(0, 0), pu::loadBitmap(kDialogModule, m_face.background));
  dc.setPen(QPen(Qt::black, 1));
  // LineTo leaves out the end point.
  dc.drawLine(0, m_face.lineTop, 0, h - 12);
  dc.drawLine(w - 1, m_face.lineTop, w - 1, h - 12);
  dc.setFont(pu::namedFont(L"宋体", 13, 700));
  dc.setPen(Qt::white);
  pu::drawText(dc, QRect(QPoint(10, 5), QPoint(150, 23) - QPoint(1, 1)), m_face.title,
               pu::DT_VCENTER | pu::DT_SINGLELINE);
  PaintMore(dc);
  QPainter window(this);
  window.drawImage(QPoint(0, 0), canvas.image());
}

CBmpBtn* MakePushButton(pu::Dialog& dialog, int id, const std::wstring& caption, const QRect& rect) {
  auto* button = new CBmpBtn;
  button->Create(caption, kOwnerDrawnChild, rect, &dialog, id);
  button->SetBitmaps(IDB_BUTTON, IDB_BUTTON_HOT, IDB_BUTTON);
  return button;
}
