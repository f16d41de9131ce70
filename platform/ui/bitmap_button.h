// BitmapButton: an owner-drawn push button painted from three bitmaps of a
// module's resources (normal, hot, pressed) with a hover look: a mouse move
// over it shows the hot bitmap at once, and a 10 ms timer restores the
// normal one once the cursor has left. Each deliverable builds it with the
// look of its own windows (BitmapButtonBuild).
#pragma once
#include <string>

#include <QAbstractButton>
#include <QBasicTimer>
#include <QImage>

#include "platform/ui/colours.h"
#include "platform/ui/platformui_export.h"

namespace platform::ui {

struct BitmapButtonBuild {
  const char* module;      // the resource module of the bitmaps and the cursor
  int cursorId;            // the cursor shown over the button (0: none)
  COLORREF textColour;     // caption colour (0: black, the canvas's own)
  COLORREF frameColour;    // frame of the bitmap-less hot and pressed looks
  // The surface behind the button is copied at its first paint and kept
  // (a button moved later shows its first place), rather than at every
  // paint.
  bool backgroundOnce;
  // Every look but the disabled one shows its bitmap, when it has one, and
  // the caption centred; the disabled look shows only the surface behind.
  // Otherwise the bitmap-less looks draw a frame and a plain caption, and
  // the disabled look the normal bitmap with a grey caption.
  bool plainLooks;
};

class PLATFORMUI_API BitmapButton : public QAbstractButton {
 public:
  enum ButtonLook : int { kNormal = 16, kHot = 32, kPressed = 48, kDisabled = 64 };
  // The same values under names that a derived class's own names leave free.
  static constexpr int kNormalLook = kNormal, kHotLook = kHot, kPressedLook = kPressed, kDisabledLook = kDisabled;

  BitmapButton(const BitmapButtonBuild& build, QWidget* parent = nullptr);
  ~BitmapButton() override;

  // Creates the button as a child control (WS_CHILD, WS_VISIBLE,
  // BS_OWNERDRAW); clicks reach the parent as WM_COMMAND with the id.
  bool Create(std::wstring_view text, uint32_t style, const QRect& rect, QWidget* parent, int id);
  void SetBitmaps(int normalId, int hotId, int pressedId);
  void SetTextColour(COLORREF colour) { m_textColour = colour; update(); }

  int GetLook() const { return m_look; }
  bool IsHover() const { return m_hover; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void LookFromItemState();
  void Draw(QPainter& painter);

  BitmapButtonBuild m_build;
  QImage m_background;        // the surface kept by a backgroundOnce build
  bool m_backgroundTaken = false;
  int m_look = kNormal;
  bool m_hover = false;
  bool m_directDraw = false;
  COLORREF m_textColour;
  QImage m_normal, m_hot, m_pressed;
  int m_idNormal = 0, m_idHot = 0, m_idPressed = 0;
  QBasicTimer m_timer;  // timer 1, 10 ms while the cursor is over it
};

}  // namespace platform::ui
