/*
 * Paints an owner-drawn button from up to three bitmaps and a caption onto a copy of the parent's
 * surface under it, then puts that on the window in one draw. The current look lives in m_look. A
 * normal paint derives it from focus, pressed, hover and enabled state. Mouse moves and the 10 ms
 * timer set it themselves and raise m_directDraw, so the paint that follows keeps their choice.
 * The timer polls the tracked cursor position and ends the hover once the cursor is outside the
 * button.
 */
#include "platform/ui/bitmap_button.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include "platform/ui/controls.h"
#include "platform/ui/cursor_pos.h"
#include "platform/ui/painting.h"
#include "platform/ui/resources.h"

namespace platform::ui {

BitmapButton::BitmapButton(const BitmapButtonBuild& build, QWidget* parent)
    : QAbstractButton(parent), m_build(build), m_textColour(build.textColour) {
  // WM_ERASEBKGND erases nothing: every paint covers the whole button.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt sends mouse moves only while a mouse button is held, so the hot look
  // would never appear on a plain hover.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  if (build.cursorId != 0) {
    if (auto cursor = loadCursor(build.module, build.cursorId)) setCursor(*cursor);
  }
  // Starts the application-wide cursor tracking that the hover timer reads through cursorPos().
  trackCursor();
}

BitmapButton::~BitmapButton() = default;

bool BitmapButton::Create(std::wstring_view text, uint32_t style, const QRect& rect, QWidget* parent, int id) {
  createChild(this, style, text, rect, parent, id);
  return true;
}

// A bitmap that fails to load stays null, and Draw then uses its bitmap-less look; the ids are
// kept so Draw can report which one is shown.
void BitmapButton::SetBitmaps(int normalId, int hotId, int pressedId) {
  m_normal = loadBitmap(m_build.module, normalId);
  m_hot = loadBitmap(m_build.module, hotId);
  m_pressed = loadBitmap(m_build.module, pressedId);
  m_idNormal = normalId;
  m_idHot = hotId;
  m_idPressed = pressedId;
  update();
}

// The owner-draw call's look: without focus normal; focused and pressed
// pressed; focused and hovered hot; focused otherwise unchanged; disabled
// over all.
void BitmapButton::LookFromItemState() {
  if (!hasFocus()) m_look = kNormal;
  else if (isDown()) m_look = kPressed;
  else if (m_hover) m_look = kHot;
  if (!isEnabled()) m_look = kDisabled;
}

void BitmapButton::paintEvent(QPaintEvent*) {
  // A repaint from mouseMoveEvent or timerEvent has already chosen m_look. Recomputing it here
  // would turn the hot look of an unfocused button back to normal. The flag holds for one paint
  // only.
  if (!m_directDraw) LookFromItemState();
  m_directDraw = false;
  QPainter painter(this);
  Draw(painter);
}

void BitmapButton::Draw(QPainter& painter) {
  // Into a memory bitmap of the client size over what lies behind the
  // button, then to the window in one copy.
  QImage canvas;
  // The canvas has the current size and is filled white, so any area beyond the first kept surface
  // shows white, for example after the button grows; the 1x1 minimum keeps the canvas non-null
  // when the button has no size.
  if (m_build.backgroundOnce) {
    if (!m_backgroundTaken) {
      m_background = parentSurfaceUnder(*this);
      m_backgroundTaken = true;
    }
    canvas = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter(&canvas).drawImage(QPoint(0, 0), m_background);
  } else {
    canvas = parentSurfaceUnder(*this);
  }
  const QRect client = rect();
  const std::wstring caption = text().toStdWString();
  int shownId = 0;
  {
    QPainter dc(&canvas);
    dc.setFont(defaultGuiFont());
    dc.setPen(m_textColour != 0 ? toQColor(m_textColour) : QColor(Qt::black));
    auto frame = [&] {
      dc.save();
      dc.setPen(toQColor(m_build.frameColour));
      dc.setBrush(Qt::NoBrush);
      // Shrinking by one pixel keeps the one-pixel outline inside the client area: 0..79 by 0..23
      // for an 80x24 button.
      dc.drawRect(client.adjusted(0, 0, -1, -1));
      dc.restore();
    };
    const unsigned centred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (m_build.plainLooks) {
      const QImage* bitmap = nullptr;
      int id = 0;
      switch (m_look) {
        case kNormal: bitmap = &m_normal; id = m_idNormal; break;
        case kHot: bitmap = &m_hot; id = m_idHot; break;
        case kPressed: bitmap = &m_pressed; id = m_idPressed; break;
        default: break;  // disabled: the surface behind, nothing over it
      }
      if (bitmap) {
        if (!bitmap->isNull()) dc.drawImage(QPoint(0, 0), *bitmap);
        // The look's id is reported even when its bitmap failed to load.
        shownId = id;
        drawText(dc, client, caption, centred);
      }
    } else switch (m_look) {
      case kNormal:
        if (!m_normal.isNull()) {
          dc.drawImage(QPoint(0, 0), m_normal);
          shownId = m_idNormal;
          if (!caption.empty()) drawText(dc, client, caption, centred);
        } else {
          drawText(dc, client, caption, DT_VCENTER | DT_SINGLELINE);
        }
        break;
      case kHot:
        if (!m_hot.isNull()) {
          dc.drawImage(QPoint(0, 0), m_hot);
          shownId = m_idHot;
          drawText(dc, client, caption, centred);
        } else {
          frame();
          drawText(dc, client, caption, DT_VCENTER | DT_SINGLELINE);
        }
        break;
      case kPressed:
        if (!m_pressed.isNull()) {
          dc.drawImage(QPoint(0, 0), m_pressed);
          shownId = m_idPressed;
          drawText(dc, client, caption, centred);
        } else {
          frame();
          // The pressed caption is not centred but set 2 pixels right of and below the top-left
          // corner.
          drawText(dc, client.adjusted(2, 2, 0, 0), caption, DT_SINGLELINE);
        }
        break;
      case kDisabled:
        if (!m_normal.isNull()) {
          dc.drawImage(QPoint(0, 0), m_normal);
          shownId = m_idNormal;
        }
        if (!caption.empty()) {
          dc.setPen(toQColor(RGB(0x80, 0x80, 0x80)));
          drawText(dc, client, caption, centred);
        }
        break;
      default:
        break;
    }
  }
  // Records the resource id now on screen (0 when none), which tests read through shownBitmapId.
  setShownBitmapId(this, shownId);
  painter.drawImage(QPoint(0, 0), canvas);
}

void BitmapButton::mouseMoveEvent(QMouseEvent* event) {
  if (m_look != kDisabled) {
    m_hover = true;
    m_look = kHot;
    // Starting the timer again on each move restarts it, so polling continues while the cursor is
    // over the button.
    m_timer.start(10, this);
    m_directDraw = true;
    // repaint() paints at once, so this paint uses up the direct-draw flag and a later, unrelated
    // paint does not.
    repaint();
  }
  QAbstractButton::mouseMoveEvent(event);
}

void BitmapButton::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_timer.timerId()) {
    QAbstractButton::timerEvent(event);
    return;
  }
  if (m_look == kDisabled) {
    m_timer.stop();
  } else if (!rect().contains(mapFromGlobal(cursorPos()))) {
    m_look = kNormal;
    m_hover = false;
    m_timer.stop();
  }
  // Each tick repaints even while the look stays hot, so a hovered button is redrawn every 10 ms.
  m_directDraw = true;
  repaint();
}

}  // namespace platform::ui
