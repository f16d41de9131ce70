// The private messages that partdesk's threads post to the main window, and
// the process-wide link to that window. The threads never touch the window:
// they post, and only while a window is set. A record posted with a message
// is a heap object that the window takes over and frees.
#pragma once
#include <cstdint>
#include <memory>

#include "client/partdesk/core/app_entry.h"

constexpr uint32_t WM_CLIENT_APPITEM = 0x502;        // wparam 0 + new AppEntry, or wparam result + 0
constexpr uint32_t WM_CLIENT_SERVERCHANGED = 0x503;  // 0, 0
constexpr uint32_t WM_CLIENT_DOWNLOADBEGIN = 0x505;  // 0, the worker's copy of the application id
constexpr uint32_t WM_CLIENT_DOWNLOADEND = 0x506;    // as for 0x505

// What the main window offers to the threads: posting a message without
// waiting. The window's own implementation posts to its handle through the
// platform's window messages.
class MainWindowPort {
 public:
  virtual ~MainWindowPort() = default;
  // True when the message was queued to the window.
  virtual bool Post(uint32_t message, intptr_t wparam, intptr_t lparam) = 0;
};

// Sets (or, with null, clears) the process-wide main window. Clearing waits
// for posts that are under way, so the port can go away afterwards.
void SetMainWindow(MainWindowPort* window);
bool IsMainWindowSet();
// Posts when a window is set; false otherwise.
bool PostToMainWindow(uint32_t message, intptr_t wparam, intptr_t lparam);
// Posts WM_CLIENT_APPITEM with the entry, which the window then owns; when
// nothing could be posted the entry is freed here.
bool PostAppEntry(std::unique_ptr<AppEntry> entry);
