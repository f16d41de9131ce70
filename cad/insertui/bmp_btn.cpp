#include "cad/insertui/bmp_btn.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include "cad/insertui/draw_transparent_bitmap.h"
#include "cad/insertui/insertui_resources.h"
#include "platform/ui/controls.h"
#include "platform/ui/cursor_pos.h"
#include "platform/ui/painting.h"

namespace insertui {

CBmpBtn::CBmpBtn(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  if (auto cursor = LoadCursor(IDC_HAND)) setCursor(*cursor);
  platform::ui::trackCursor();
}

bool CBmpBtn::Create(std::wstring_view text, uint32_t style, const QRect& rect, QWidget* parent, int id) {
  platform::ui::createChild(this, style, text, rect, parent, id);
  return true;
}

void CBmpBtn::SetBitmaps(int normalId, int hoverId, int pressedId) {
  m_bmpNormal = LoadBitmap(normalId);
  m_bmpHover = LoadBitmap(hoverId);
  m_bmpPressed = LoadBitmap(pressedId);
  m_idNormal = normalId;
  m_idHover = hoverId;
  m_idPressed = pressedId;
  m_crTransparent = 0;
  update();
}

// The first erase copies what the parent has drawn under the button. A button
// moved afterwards keeps showing the old surface.
void CBmpBtn::CaptureBackground() {
  if (!m_bBgPending) return;
  m_bBgPending = false;
  m_bgCopy = platform::ui::parentSurfaceUnder(*this);
}

// The owner-draw call's states: without focus normal; focused and selected
// pressed; focused and hovered hover; focused otherwise unchanged; disabled
// over all.
void CBmpBtn::StateFromDrawFlags() {
  if (!hasFocus()) m_nState = kNormal;
  else if (isDown()) m_nState = kPressed;
  else if (m_bHover) m_nState = kHover;
  if (!isEnabled()) m_nState = kDisabled;
}

void CBmpBtn::paintEvent(QPaintEvent*) {
  CaptureBackground();
  if (!m_bDirectDraw) StateFromDrawFlags();
  m_bDirectDraw = false;
  QPainter painter(this);
  Draw(painter);
}

void CBmpBtn::Draw(QPainter& painter) {
  // Into a memory bitmap of the client size, then to the window.
  QImage picture(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    QPainter dc(&picture);
    dc.drawImage(QPoint(0, 0), m_bgCopy);
  }
  const QImage* bitmap = nullptr;
  int bitmapId = 0;
  switch (m_nState) {
    case kNormal: bitmap = &m_bmpNormal; bitmapId = m_idNormal; break;
    case kHover: bitmap = &m_bmpHover; bitmapId = m_idHover; break;
    case kPressed: bitmap = &m_bmpPressed; bitmapId = m_idPressed; break;
    default: break;  // disabled: the surface behind, nothing over it
  }
  if (bitmap) {
    if (m_crTransparent != 0) {
      DrawTransparentBitmap(rect(), *bitmap, picture, m_crTransparent);
    } else if (!bitmap->isNull()) {
      QPainter dc(&picture);
      dc.drawImage(QPoint(0, 0), *bitmap);
    }
    QPainter dc(&picture);
    dc.setFont(platform::ui::defaultGuiFont());
    dc.setPen(Qt::black);
    platform::ui::drawText(dc, rect(), text().toStdWString(),
                           platform::ui::DT_CENTER | platform::ui::DT_VCENTER | platform::ui::DT_SINGLELINE);
  }
  platform::ui::setShownBitmapId(this, bitmapId);
  painter.drawImage(QPoint(0, 0), picture);
}

void CBmpBtn::mouseMoveEvent(QMouseEvent* event) {
  m_bHover = true;
  m_nState = kHover;
  m_bDirectDraw = true;
  repaint();  // drawn at once, as the state is now
  m_timer.start(10, this);
  QAbstractButton::mouseMoveEvent(event);
}

void CBmpBtn::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_timer.timerId()) {
    QAbstractButton::timerEvent(event);
    return;
  }
  const QPoint at = mapFromGlobal(platform::ui::cursorPos());
  if (!rect().contains(at)) {
    m_nState = kNormal;
    m_bHover = false;
    m_timer.stop();
  }
  m_bDirectDraw = true;
  repaint();
}

}  // namespace insertui
