// The cursor position as the system's controls read it (GetCursorPos,
// GetMessagePos): the screen position of the last mouse event that reached the
// application, or one set explicitly (SetCursorPos; tests move the "mouse"
// with it on the offscreen platform, whose cursor never moves by itself).
#pragma once
#include <QPoint>

namespace platform::ui {

QPoint cursorPos();
void setCursorPos(const QPoint& screenPos);
// Starts following the application's mouse events (idempotent; GUI thread).
void trackCursor();

}  // namespace platform::ui
