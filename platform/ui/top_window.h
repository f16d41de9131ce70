// Top-level windows of platform/ui as platform/win windows: a dialog, a
// message box or a file picker gets a window handle while it exists, so that
// other processes find it (its properties) and messages sent or posted to the
// handle run on the GUI thread, where the widget's own message handler
// (MessageTarget) answers them. Unhandled WM_CLOSE closes the widget (a
// dialog takes it as Cancel); other unhandled messages answer 0.
#pragma once
#include "platform/ui/platformui_export.h"
#include "platform/win/window.h"

class QWidget;

namespace platform::ui {

// Gives the widget its window handle (once; GUI thread) and returns it; the
// handle goes with the widget or at detachWindow. Null when platform/win
// could not make the window (the trace says why): the widget still works
// inside the process.
PLATFORMUI_API platform::win::HWND attachWindow(QWidget* widget);
// Destroys the widget's window handle now, if it has one (GUI thread).
PLATFORMUI_API void detachWindow(QWidget* widget);
// The widget's handle, null when it has none (GUI thread).
PLATFORMUI_API platform::win::HWND windowOf(const QWidget* widget);
// The widget of a handle of this process, null for any other handle (GUI thread).
PLATFORMUI_API QWidget* widgetOf(platform::win::HWND window);

}  // namespace platform::ui
