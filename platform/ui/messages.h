// Window messages between the system's widgets inside one process: a control
// notifies its parent by sending it a message, which runs the parent's handler
// at once and returns its answer (SendMessage). Messages between processes
// and to registered windows go through platform/win.
#pragma once
#include <cstdint>

#include "platform/win/window.h"
#include "platform/ui/platformui_export.h"

class QWidget;

namespace platform::ui {

// The message types are platform/win's, so a handler serves both roads.
using platform::win::LPARAM;
using platform::win::LRESULT;
using platform::win::WM_USER;
using platform::win::WPARAM;

constexpr unsigned WM_COMMAND = 0x0111;

// A widget that handles messages sent to it.
class PLATFORMUI_API MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  // Returns the message's result; `handled` false lets sendMessage report 0.
  virtual LRESULT windowMessage(unsigned message, WPARAM wParam, LPARAM lParam, bool& handled) = 0;
};

// SendMessage to a widget: runs its handler on the calling (GUI) thread and
// returns the result; 0 when the widget is null or does not handle messages.
PLATFORMUI_API LRESULT sendMessage(QWidget* target, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);

// PostMessage to a widget: queues the message for the GUI thread's loop and
// returns at once; true when queued. A widget that is gone by then never
// gets it.
PLATFORMUI_API bool postMessage(QWidget* target, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);

}  // namespace platform::ui
