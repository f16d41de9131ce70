// Controls of a dialog: known by id (GetDlgItem), their text, their
// notifications to the parent (WM_COMMAND), child controls made at run time,
// and the bitmap an owner-drawn control shows now (for inspection by tests).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QRect>
#include "platform/ui/platformui_export.h"

class QWidget;

namespace platform::ui {

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// ---- ids ----
PLATFORMUI_API void setControlId(QWidget* control, int id);
// The control's id; 0 when it has none (IDC_STATIC of a template stays -1).
PLATFORMUI_API int controlId(const QWidget* control);
// The first descendant of `parent` with that id (GetDlgItem), or nullptr.
PLATFORMUI_API QWidget* findControl(const QWidget* parent, int id);
PLATFORMUI_API std::vector<QWidget*> findControls(const QWidget* parent, int id);

// ---- text ----
// GetWindowText / SetWindowText of a control: a label's, button's, group
// box's or edit's text, an editable combo box's edit text, a window's title.
PLATFORMUI_API std::wstring windowText(const QWidget* control);
PLATFORMUI_API void setWindowText(QWidget* control, std::wstring_view text);

// ---- notifications ----
constexpr int BN_CLICKED = 0;
constexpr int CBN_SELCHANGE = 1;
constexpr int CBN_DROPDOWN = 7;  // a combo box's list is about to open
constexpr int LBN_SELCHANGE = 1;
constexpr int EN_CHANGE = 0x0300;

// Sends WM_COMMAND (id, code) for the control to the nearest ancestor that
// handles messages, as a Windows control notifies its parent.
PLATFORMUI_API void notifyParent(QWidget* control, int code);
// Connects a standard control's signals to notifyParent: clicks of buttons,
// edits' changes, combo and list selections. Idempotent.
PLATFORMUI_API void wireNotifications(QWidget* control);

// ---- child controls made at run time ----
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t BS_OWNERDRAW = 0x0000000B;
constexpr uint32_t SS_NOTIFY = 0x00000100;

// CreateWindow of a child control: parent, id, rectangle (pixels), text,
// shown when the style has WS_VISIBLE, disabled with WS_DISABLED; its
// notifications reach the parent.
PLATFORMUI_API void createChild(QWidget* control, uint32_t style, std::wstring_view text, const QRect& rect,
                 QWidget* parent, int id);

// ---- inspection ----
// The resource id of the bitmap that an owner-drawn control shows now; 0 none.
PLATFORMUI_API void setShownBitmapId(QWidget* control, int bitmapId);
PLATFORMUI_API int shownBitmapId(const QWidget* control);

}  // namespace platform::ui
