/*
 * Draws the items stacked top-down, each the size of the normal bitmap, over a one-time copy of
 * the parent's surface. Each paint goes into an off-screen image first and then onto the widget. A
 * left click selects the item under it and sends the selected text to the parent. Mouse moves set
 * the cursor and start a 10 ms timer that tracks the item under the cursor until it leaves every
 * item.
 */
#include "cad/insertui/bmp_tab.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include "cad/insertui/insertui_resources.h"
#include "platform/ui/controls.h"
#include "platform/ui/cursor_pos.h"
#include "platform/ui/messages.h"
#include "platform/ui/painting.h"

namespace insertui {

CBmpTab::CBmpTab(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  platform::ui::trackCursor();
}

void CBmpTab::LoadItemBitmaps() {
  m_bmpNormal = LoadBitmap(IDB_PAGE);
  m_bmpHover = LoadBitmap(IDB_PAGE);
  m_bmpSelected = LoadBitmap(IDB_PAGE_SELECTED);
  update();
}

void CBmpTab::InsertItem(int index, std::wstring_view text) {
  m_items.push_back(Item{index, std::wstring(text), nullptr});
  update();
}

void CBmpTab::SetCurSel(int item) {
  m_nSelected = item;
  update();
}

// With a 100 x 30 bitmap, item 2 is (0, 60) to (100, 90).
QRect CBmpTab::ItemRect(int item) const {
  const int w = m_bmpNormal.width(), h = m_bmpNormal.height();
  return QRect(0, item * h, w, h);
}

int CBmpTab::HitTest(const QPoint& point) const {
  // With no bitmap loaded every rectangle would be zero-sized, so nothing can be hit.
  if (m_bmpNormal.isNull()) return -1;
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
    if (ItemRect(i).contains(point)) return i;
  return -1;
}

void CBmpTab::CaptureBackground() {
  // The copy is taken at the first paint only; later changes of the parent's surface are not
  // picked up.
  if (m_bBgCaptured) return;
  m_bBgCaptured = true;
  m_bgCopy = platform::ui::parentSurfaceUnder(*this);
}

void CBmpTab::paintEvent(QPaintEvent*) {
  CaptureBackground();
  // The image is at least 1 x 1 so it is never empty. White shows wherever the background copy
  // does not reach.
  QImage picture(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    QPainter dc(&picture);
    dc.drawImage(QPoint(0, 0), m_bgCopy);
    dc.setFont(platform::ui::defaultGuiFont());
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
      const QRect r = ItemRect(i);
      const bool selected = i == m_nSelected;
      // The bitmap sits one pixel in, while the text is centred in the full item rectangle. The
      // selected item's text is white.
      dc.drawImage(QPoint(1, r.top()), selected ? m_bmpSelected : m_bmpNormal);
      dc.setPen(selected ? Qt::white : Qt::black);
      platform::ui::drawText(dc, r, m_items[i].text,
                             platform::ui::DT_CENTER | platform::ui::DT_VCENTER | platform::ui::DT_SINGLELINE);
    }
  }
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), picture);
}

void CBmpTab::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const int hit = HitTest(event->position().toPoint());
  if (hit >= 0) m_nSelected = hit;
  // The selected item's text goes to the parent even when nothing new was
  // selected. With no item selected there is no text to send.
  if (m_nSelected >= 0 && m_nSelected < static_cast<int>(m_items.size())) {
    const std::wstring text = m_items[m_nSelected].text;
    // The pointer refers to a local copy of the text that ends with this block.
    platform::ui::sendMessage(parentWidget(), WM_BMPTAB_SELECT, 0,
                              reinterpret_cast<platform::ui::LPARAM>(text.c_str()));
  }
  update();
}

void CBmpTab::mouseMoveEvent(QMouseEvent* event) {
  // Over an item the hand cursor, elsewhere the default one.
  if (HitTest(event->position().toPoint()) >= 0) {
    if (auto cursor = LoadCursor(IDC_HAND)) setCursor(*cursor);
  } else {
    unsetCursor();
  }
  // Each move restarts the timer, so polling goes on while the cursor moves over the strip.
  m_timer.start(10, this);
  update();
}

void CBmpTab::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_timer.timerId()) {
    QWidget::timerEvent(event);
    return;
  }
  m_nHot = HitTest(mapFromGlobal(platform::ui::cursorPos()));
  // Polling stops once the cursor is off every item, until the next mouse move.
  if (m_nHot < 0) m_timer.stop();
  update();
}

}  // namespace insertui
