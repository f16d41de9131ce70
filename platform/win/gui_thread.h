// The process's one GUI thread and its Qt application.
//
// The first thread that needs a window makes the Qt application (offscreen
// when there is no display; quit-on-last-window-closed off). If that thread is
// the process's main thread it becomes the GUI thread and pumps events in its
// own loops (a host program's loop, modal dialogs, platform::base::sleep);
// otherwise a dedicated GUI thread is started that runs Qt's event loop for
// the rest of the process. Windows, dialogs and message handlers live on it.
#pragma once
#include <functional>
#include "platform/win/platformwin_export.h"

namespace platform::win {

// Makes sure the Qt application and the GUI thread exist.
PLATFORMWIN_API void ensureGuiThread();
PLATFORMWIN_API bool isGuiThread();

// Runs fn on the GUI thread and waits for it; a direct call when already on it
// (a blocking cross-thread call from the GUI thread itself would deadlock).
PLATFORMWIN_API void runOnGuiThread(const std::function<void()>& fn);
template <class R>
R callOnGuiThread(const std::function<R()>& fn) {
  R result{};
  runOnGuiThread([&] { result = fn(); });
  return result;
}
// Queues fn to the GUI thread without waiting.
PLATFORMWIN_API void postToGuiThread(std::function<void()> fn);

// Processes the GUI thread's events for about `milliseconds` (real time).
// Only on the GUI thread; elsewhere it simply sleeps.
PLATFORMWIN_API void pumpEvents(unsigned milliseconds);

}  // namespace platform::win
