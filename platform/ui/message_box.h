// The message box (MessageBoxW) and the beep (MessageBeep).
#pragma once
#include <string_view>
#include "platform/ui/platformui_export.h"

class QWidget;

namespace platform::ui {

constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;

// Shows a modal message box with OK or OK and Cancel over `owner` (none: no
// owner window) on the GUI thread and returns IDOK or IDCANCEL. While the
// scripted user is active it answers from its queue (IDOK when empty) without
// showing anything; every call is recorded.
PLATFORMUI_API int messageBox(QWidget* owner, std::wstring_view text, std::wstring_view caption, unsigned type = MB_OK);

// MessageBeep: the desktop's beep; recorded by the scripted user.
PLATFORMUI_API void messageBeep(unsigned type = MB_OK);

}  // namespace platform::ui
