// CBmpBtn: a push button drawn from three bitmaps (normal, hover, pressed)
// over a copy of the surface behind it, with a hover state and a hand cursor.
#pragma once
#include <cstdint>
#include <string_view>

#include <QAbstractButton>
#include <QBasicTimer>
#include <QImage>

#include "platform/ui/colours.h"

namespace insertui {

class CBmpBtn : public QAbstractButton {
 public:
  enum DrawState : int { kNormal = 16, kHover = 32, kPressed = 48, kDisabled = 64 };

  explicit CBmpBtn(QWidget* parent = nullptr);

  // Creates the button as a child control (style 0x5000000B: WS_CHILD,
  // WS_VISIBLE, BS_OWNERDRAW); clicks reach the parent as WM_COMMAND with id.
  bool Create(std::wstring_view text, uint32_t style, const QRect& rect, QWidget* parent, int id);
  // Loads the three bitmaps from insertui's resources and clears the
  // transparent colour.
  void SetBitmaps(int normalId, int hoverId, int pressedId);

  int GetState() const { return m_nState; }
  bool IsHover() const { return m_bHover; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void CaptureBackground();
  void StateFromDrawFlags();
  void Draw(QPainter& painter);

  QImage m_bgCopy;                   // the surface behind the button
  bool m_bBgPending = true;          // the background is still to be captured
  int m_nState = kNormal;
  QImage m_bmpNormal, m_bmpHover, m_bmpPressed;
  int m_idNormal = 0, m_idHover = 0, m_idPressed = 0;
  bool m_bHover = false;
  platform::ui::COLORREF m_crTransparent = 0;  // 0: none
  bool m_bDirectDraw = false;        // draw the state as set, not from the draw flags
  QBasicTimer m_timer;               // timer 1, 10 ms while the mouse is over
};

}  // namespace insertui
