// WM_NOTIFY between the system's controls and their parents: the header that
// every notification starts with, the list control's codes and records, and
// reflection (a parent first offers a control's notification back to the
// control itself, which may handle it and answer for the parent).
#pragma once
#include <cstdint>

#include <QPoint>

#include "platform/ui/messages.h"
#include "platform/ui/platformui_export.h"

class QWidget;

namespace platform::ui {

constexpr unsigned WM_NOTIFY = 0x004E;

// Every notification begins with this header; lParam of WM_NOTIFY points at
// it and wParam is the control's id.
struct NMHDR {
  QWidget* hwndFrom = nullptr;  // the control the notification is about
  uintptr_t idFrom = 0;
  unsigned code = 0;
};

// ---- codes (their Windows values, negative numbers as unsigned) ----
constexpr unsigned NM_CLICK = static_cast<unsigned>(-2);
constexpr unsigned NM_DBLCLK = static_cast<unsigned>(-3);
constexpr unsigned NM_RETURN = static_cast<unsigned>(-4);
constexpr unsigned NM_RCLICK = static_cast<unsigned>(-5);
constexpr unsigned LVN_ITEMCHANGING = static_cast<unsigned>(-100);
constexpr unsigned LVN_ITEMCHANGED = static_cast<unsigned>(-101);
constexpr unsigned LVN_KEYDOWN = static_cast<unsigned>(-155);
constexpr unsigned LVN_BEGINLABELEDITW = static_cast<unsigned>(-175);
constexpr unsigned LVN_ENDLABELEDITW = static_cast<unsigned>(-176);

// ---- list items ----
constexpr unsigned LVIF_TEXT = 0x0001;
constexpr unsigned LVIF_PARAM = 0x0004;
constexpr unsigned LVIF_STATE = 0x0008;

constexpr unsigned LVIS_FOCUSED = 0x0001;
constexpr unsigned LVIS_SELECTED = 0x0002;
constexpr unsigned LVIS_STATEIMAGEMASK = 0xF000;
// The state image of a check box: 1 unchecked, 2 checked.
constexpr unsigned INDEXTOSTATEIMAGEMASK(unsigned i) { return i << 12; }

struct LVITEMW {
  unsigned mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  unsigned state = 0;
  unsigned stateMask = 0;
  wchar_t* pszText = nullptr;
  int cchTextMax = 0;
  int iImage = 0;
  LPARAM lParam = 0;
};

// LVN_ITEMCHANGING, LVN_ITEMCHANGED.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  unsigned uNewState = 0;
  unsigned uOldState = 0;
  unsigned uChanged = 0;
  QPoint ptAction;
  LPARAM lParam = 0;
};

// NM_CLICK, NM_DBLCLK of a list.
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  unsigned uNewState = 0;
  unsigned uOldState = 0;
  unsigned uChanged = 0;
  QPoint ptAction;
  LPARAM lParam = 0;
  unsigned uKeyFlags = 0;
};

// LVN_BEGINLABELEDITW, LVN_ENDLABELEDITW: item.pszText is null when an edit
// was cancelled.
struct NMLVDISPINFOW {
  NMHDR hdr;
  LVITEMW item;
};

// LVN_KEYDOWN: the virtual key.
struct NMLVKEYDOWN {
  NMHDR hdr;
  uint16_t wVKey = 0;
  unsigned flags = 0;
};

// A control that handles its own notifications when its parent reflects
// them (ON_NOTIFY_REFLECT): true when handled, with the answer for the
// parent in `result`.
class PLATFORMUI_API NotifyReflector {
 public:
  virtual ~NotifyReflector() = default;
  virtual bool reflectNotify(NMHDR& header, LRESULT& result) = 0;
};

// Offers a notification to the control it is about (header.hwndFrom), as a
// parent does before its own handlers. True when the control handled it.
PLATFORMUI_API bool reflectNotify(NMHDR& header, LRESULT& result);

// Sends WM_NOTIFY to `parent` and returns its answer. A parent that handles
// no messages still reflects the notification to the control.
PLATFORMUI_API LRESULT sendNotify(QWidget* parent, NMHDR& header);

}  // namespace platform::ui
