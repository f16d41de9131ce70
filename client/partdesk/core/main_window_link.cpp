/*
 * Keeps the main window link as one pointer under g_mutex. Posting holds that mutex across the
 * Post call, which is how clearing the window waits out posts under way. PostAppEntry gives up
 * ownership only after a post succeeded.
 */
#include "client/partdesk/core/main_window_link.h"

#include <mutex>

namespace {
std::mutex g_mutex;
MainWindowPort* g_window = nullptr;
}  // namespace

void SetMainWindow(MainWindowPort* window) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_window = window;
}

bool IsMainWindowSet() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_window != nullptr;
}

bool PostToMainWindow(uint32_t message, intptr_t wparam, intptr_t lparam) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_window != nullptr && g_window->Post(message, wparam, lparam);
}

bool PostAppEntry(std::unique_ptr<AppEntry> entry) {
  if (!entry) return false;
  if (PostToMainWindow(WM_CLIENT_APPITEM, 0, reinterpret_cast<intptr_t>(entry.get()))) {
    entry.release();  // the window owns it now
    return true;
  }
  return false;
}
