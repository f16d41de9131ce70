// The cursor position as the system's controls read it (GetCursorPos,
// GetMessagePos): the screen position of the last mouse event that reached the
// application, or one set explicitly (SetCursorPos; tests move the "mouse"
// with it on the offscreen platform, whose cursor never moves by itself).
#pragma once
#include <QPoint>
#include "platform/ui/platformui_export.h"

namespace platform::ui {

PLATFORMUI_API QPoint cursorPos();
PLATFORMUI_API void setCursorPos(const QPoint& screenPos);
// Starts following the application's mouse events (idempotent; GUI thread).
PLATFORMUI_API void trackCursor();

}  // namespace platform::ui
