// Windows and their messages.
//
// A window here is a handle with a message handler and named integer
// properties. Every window belongs to its process's GUI thread (gui_thread.h):
// its handler always runs there. Hidden message windows are made with
// createWindow; a dialog made with Qt registers itself the same way and keeps
// the handle. Windows are top-level and hidden as far as this layer knows;
// they take part in the desktop's Z order, newest on top.
//
// Windows, their Z order and their properties are visible to every process of
// the user: each process with windows keeps a small file in the runtime
// folder (platform::base::runtimeFolderHost) and listens on a local socket
// there. Entries of processes that ended are ignored and removed by the next
// reader. Messages to a window of the same process go straight to the GUI
// thread; messages to another process go over its socket. The runtime folder
// must belong to the user with mode 0700, else no window is made (the trace
// says why).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>
#include "platform/win/platformwin_export.h"

namespace platform::win {

struct WindowHandleTag;
using HWND = WindowHandleTag*;
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_USER = 0x0400;

// The data of WM_COPYDATA: a tag and bytes. The receiver's handler gets a
// pointer to it as lParam (valid during the call) and the sending window as
// wParam.
struct COPYDATASTRUCT {
  uintptr_t dwData;
  uint32_t cbData;
  void* lpData;
};

// A window's message handler (its window procedure), run on the GUI thread.
using MessageHandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// ---- windows ------------------------------------------------------------------

// Creates a window of this process, on top of the Z order, owned by the GUI
// thread (which is made if needed). Null when the handler is empty or when
// other processes could not reach the window (runtime folder refused or not
// writable, socket path too long): the trace says why. A window whose
// registration goes later (the folder removed) is registered again once the
// runtime folder is back.
PLATFORMWIN_API HWND createWindow(MessageHandler handler);
// Destroys a window of this process: its handler gets WM_DESTROY (on the GUI
// thread), then the handle stops being a window and its properties go.
// Messages posted to it and not yet handled are dropped. False for a handle
// that is not a window of this process.
PLATFORMWIN_API bool destroyWindow(HWND window);
// The answer of a window that does not handle a message: WM_CLOSE destroys
// the window; every other message gives 0.
PLATFORMWIN_API LRESULT defaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Owns a window of this process for a scope.
class OwnedWindow {
 public:
  OwnedWindow() = default;
  explicit OwnedWindow(MessageHandler handler) : window_(createWindow(std::move(handler))) {}
  ~OwnedWindow() { reset(); }
  OwnedWindow(OwnedWindow&& other) noexcept : window_(std::exchange(other.window_, nullptr)) {}
  OwnedWindow& operator=(OwnedWindow&& other) noexcept {
    if (this != &other) {
      reset();
      window_ = std::exchange(other.window_, nullptr);
    }
    return *this;
  }
  void reset() {
    if (window_) destroyWindow(std::exchange(window_, nullptr));
  }
  HWND get() const { return window_; }
  explicit operator bool() const { return window_ != nullptr; }

 private:
  HWND window_ = nullptr;
};

// ---- the desktop and the Z order ---------------------------------------------------

inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_CHILD = 5;

PLATFORMWIN_API HWND desktopWindow();
// GW_CHILD of the desktop: the top-level window on top of the Z order.
// GW_HWNDNEXT of a window: the one below it. Null when there is none.
PLATFORMWIN_API HWND getWindow(HWND window, UINT command);
PLATFORMWIN_API bool isWindow(HWND window);
// All top-level windows of every process of the user, top first.
PLATFORMWIN_API std::vector<HWND> topLevelWindows();
// The process that owns the window; 0 when it is not a window.
PLATFORMWIN_API int windowProcessId(HWND window);

// ---- properties ----------------------------------------------------------------------

// Sets a named property on a window of this process (other processes read
// it). False for a handle that is not a window of this process.
PLATFORMWIN_API bool setProperty(HWND window, std::wstring_view name, intptr_t value);
// The property's value on a window of any process; 0 when absent.
PLATFORMWIN_API intptr_t getProperty(HWND window, std::wstring_view name);
// Removes the property from a window of this process and returns its value.
PLATFORMWIN_API intptr_t removeProperty(HWND window, std::wstring_view name);

// ---- messages ---------------------------------------------------------------------------

// Runs the window's handler on its GUI thread and returns its result; the
// caller waits without a time limit. While a GUI thread waits, messages sent to
// its own windows are still handled. A handle that is not a window, or whose
// process ends, answers 0. WM_COPYDATA carries its COPYDATASTRUCT across
// processes; other parameters pass as numbers.
PLATFORMWIN_API LRESULT sendMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Sends with a time limit (real milliseconds): true with the handler's result
// in *result when it came back in time; false (and *result 0) when the
// handle is not a window, its process ends or the limit passes first. The
// message may still be handled after the limit. A send from the window's own
// GUI thread is a direct call and has no limit.
PLATFORMWIN_API bool sendMessageTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, unsigned timeoutMs,
                        LRESULT* result);

// Queues the message for the window's GUI thread without waiting for the
// handler; true exactly when it was queued. False when the posted queue of
// the window's process holds 10,000 messages. To another process the post
// waits until that process has queued it and said so (a full listening
// backlog is waited out), at most 250 ms of real time: a process that takes
// nothing (stopped, or its receiving thread hung) gets it refused, and then
// never queues it; a process that is gone refuses it at once.
// onDropped runs (once) when the message will never reach the handler: the
// handle is not a window, the queue is full, the window goes before the
// message is handled, or the process ends first. A posted record is freed
// there. To a window of another process only the numbers travel, so
// onDropped runs once the message is on its way. WM_COPYDATA cannot be
// posted, and a receiver drops any posted WM_COPYDATA that reaches it.
PLATFORMWIN_API bool postMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                 std::function<void()> onDropped = {});

// Posts a heap record as lParam. The handler takes it over (and deletes it);
// when the message is dropped the record is deleted here.
template <class T>
bool postRecord(HWND window, UINT message, WPARAM wParam, std::unique_ptr<T> record) {
  T* raw = record.release();
  return postMessage(window, message, wParam, reinterpret_cast<LPARAM>(raw), [raw] { delete raw; });
}

// WM_COPYDATA with a tag and bytes, sent from `from` (may be null).
PLATFORMWIN_API LRESULT sendCopyData(HWND window, HWND from, uintptr_t tag, std::span<const uint8_t> bytes = {});

}  // namespace platform::win
