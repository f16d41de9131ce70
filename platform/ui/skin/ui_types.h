// The skin kit's small types: rectangles in window client pixels (right and
// bottom exclusive, as the window system counts them), the events a control
// gets, the notifications a window gets, and the three interfaces a window
// implements to host a skin (notifier, message filter, builder callback).
#pragma once
#include <cstdint>
#include <string>

#include <QPoint>
#include <QRect>

#include "platform/ui/skin/platformskin_export.h"
#include "platform/win/window.h"

namespace platform::ui::skin {

using platform::win::LPARAM;
using platform::win::LRESULT;
using platform::win::WPARAM;

class CControlUI;

struct RECT {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(QPoint p) const { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; }
  QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
  static RECT fromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
  bool operator==(const RECT&) const = default;
};
// IntersectRect: false (and an empty result) when they do not meet.
PLATFORMSKIN_API bool IntersectRect(RECT& out, const RECT& a, const RECT& b);

// Window messages the kit takes (the values of the window system).
inline constexpr unsigned WM_SIZE = 0x0005;
inline constexpr unsigned WM_PAINT = 0x000F;
inline constexpr unsigned WM_SETCURSOR = 0x0020;
inline constexpr unsigned WM_KEYDOWN = 0x0100;
inline constexpr unsigned WM_KEYUP = 0x0101;
inline constexpr unsigned WM_CHAR = 0x0102;
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
inline constexpr unsigned WM_RBUTTONDOWN = 0x0204;
inline constexpr unsigned WM_RBUTTONUP = 0x0205;
inline constexpr unsigned WM_MOUSEWHEEL = 0x020A;
inline constexpr unsigned WM_MOUSEHOVER = 0x02A1;
inline constexpr unsigned WM_MOUSELEAVE = 0x02A3;
inline constexpr unsigned WM_CONTEXTMENU = 0x007B;
inline constexpr unsigned WM_PRINTCLIENT = 0x0318;
inline constexpr int WHEEL_DELTA = 120;
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;

constexpr LPARAM MAKELPARAM(int low, int high) {
  return static_cast<LPARAM>(static_cast<uint32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }
constexpr int LOWORD(WPARAM w) { return static_cast<int>(w & 0xFFFF); }
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<int16_t>((w >> 16) & 0xFFFF); }

// Events a control gets from its paint manager.
enum UIEVENT : int {
  UIEVENT__FIRST = 1,
  UIEVENT__KEYBEGIN,
  UIEVENT_KEYDOWN,
  UIEVENT_KEYUP,
  UIEVENT_CHAR,
  UIEVENT__KEYEND,
  UIEVENT__MOUSEBEGIN,
  UIEVENT_MOUSEMOVE,
  UIEVENT_MOUSELEAVE,
  UIEVENT_MOUSEENTER,
  UIEVENT_MOUSEHOVER,
  UIEVENT_BUTTONDOWN,
  UIEVENT_BUTTONUP,
  UIEVENT_RBUTTONDOWN,
  UIEVENT_DBLCLICK,
  UIEVENT_CONTEXTMENU,
  UIEVENT_SCROLLWHEEL,
  UIEVENT__MOUSEEND,
  UIEVENT_KILLFOCUS,
  UIEVENT_SETFOCUS,
  UIEVENT_WINDOWSIZE,
  UIEVENT_SETCURSOR,
  UIEVENT_TIMER,
  UIEVENT__LAST,
};

struct TEventUI {
  int Type = 0;
  CControlUI* pSender = nullptr;
  uint32_t dwTimestamp = 0;
  QPoint ptMouse;
  wchar_t chKey = 0;
  uint16_t wKeyState = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// A notification to the window's notifiers: "windowinit", "click",
// "itemclick", "itemactivate", "scroll", ... with the control it is about.
struct TNotifyUI {
  std::wstring sType;
  CControlUI* pSender = nullptr;
  uint32_t dwTimestamp = 0;
  QPoint ptMouse;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class PLATFORMSKIN_API INotifyUI {
 public:
  virtual void Notify(TNotifyUI& msg) = 0;
 protected:
  ~INotifyUI() = default;
};

// A filter sees every message the paint manager is handed, before the kit;
// bHandled true stops the kit's own handling and makes the result the answer.
class PLATFORMSKIN_API IMessageFilterUI {
 public:
  virtual LRESULT MessageHandler(unsigned uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
 protected:
  ~IMessageFilterUI() = default;
};

// Asked by the dialog builder for every element tag that the kit does not
// know; returns a new control (the builder's tree owns it) or null.
class PLATFORMSKIN_API IDialogBuilderCallback {
 public:
  virtual CControlUI* CreateControl(const wchar_t* pstrClass) = 0;
 protected:
  ~IDialogBuilderCallback() = default;
};

// Control flags.
inline constexpr unsigned UIFLAG_TABSTOP = 0x01;
inline constexpr unsigned UIFLAG_SETCURSOR = 0x02;
inline constexpr unsigned UIFLAG_WANTRETURN = 0x04;

// FindControl flags.
inline constexpr unsigned UIFIND_ALL = 0x0;
inline constexpr unsigned UIFIND_VISIBLE = 0x1;
inline constexpr unsigned UIFIND_ENABLED = 0x2;
inline constexpr unsigned UIFIND_HITTEST = 0x4;
inline constexpr unsigned UIFIND_TOP_FIRST = 0x8;
inline constexpr unsigned UIFIND_ME_FIRST = 0x8000;

// Button state bits.
inline constexpr unsigned UISTATE_FOCUSED = 0x01;
inline constexpr unsigned UISTATE_SELECTED = 0x02;
inline constexpr unsigned UISTATE_DISABLED = 0x04;
inline constexpr unsigned UISTATE_HOT = 0x08;
inline constexpr unsigned UISTATE_PUSHED = 0x10;
inline constexpr unsigned UISTATE_READONLY = 0x20;
inline constexpr unsigned UISTATE_CAPTURED = 0x40;

// Text styles (the window system's DrawText flags).
inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
inline constexpr unsigned DT_VCENTER = 0x0004;
inline constexpr unsigned DT_BOTTOM = 0x0008;
inline constexpr unsigned DT_WORDBREAK = 0x0010;
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_NOPREFIX = 0x0800;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;

}  // namespace platform::ui::skin
