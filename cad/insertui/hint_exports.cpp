#include "cad/insertui/hint_exports.h"

#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "cad/insertui/wait_dlg.h"
#include "platform/base/clock.h"
#include "platform/base/process.h"
#include "platform/base/trace.h"
#include "platform/win/gui_thread.h"

namespace pb = platform::base;
namespace pw = platform::win;

namespace insertui {

namespace {

// The module's current hint and launch target, shared by the caller's thread
// and the hint's two threads. The lock only guards the hand-over; nothing
// waits while holding it.
std::mutex g_hintMutex;
CWaitDlg* g_pWaitDlg = nullptr;
std::wstring g_launchTarget;
// The message hint whose modal call runs (or is about to run) for its caller.
// That caller owns it until the modal call has returned: a delete meanwhile
// closes it and takes it out of the current slot, and the caller frees it.
CWaitDlg* g_pModalHint = nullptr;

constexpr int kDeleteAttempts = 60;
constexpr uint32_t kDeleteRoundMs = 1100;

// Frees a hint object on the GUI thread, where its window lives. An
// exception from its destruction is caught and ignored.
void FreeHint(CWaitDlg* hint) {
  if (!hint) return;
  try {
    pw::runOnGuiThread([hint] { delete hint; });
  } catch (...) {
  }
}

// Takes the hint out of the current slot if it is still there.
void ClearCurrent(CWaitDlg* hint) {
  std::lock_guard lock(g_hintMutex);
  if (g_pWaitDlg == hint) g_pWaitDlg = nullptr;
}

}  // namespace

CWaitDlg* CurrentHint() {
  std::lock_guard lock(g_hintMutex);
  return g_pWaitDlg;
}

unsigned HintDialogThread(void* argument) {
  CWaitDlg* hint = static_cast<CWaitDlg*>(argument);
  if (hint) {
    pb::trace(L"***wait - CreateWnd ThreadProc Domodal Pre");
    hint->RunFromThread();
    pb::trace(L"***wait - CreateWnd ThreadProc Domodal over");
  }
  // This thread owns its wait hint: it frees it, and clears the current slot
  // only when that still names it. Both happen in one step on the GUI
  // thread, so a hint seen as current is never one already freed.
  if (hint) {
    try {
      pw::runOnGuiThread([hint] {
        ClearCurrent(hint);
        delete hint;
      });
    } catch (...) {
      ClearCurrent(hint);
    }
  }
  return 0;
}

unsigned LaunchTargetThread(void* /*dialog*/) {
  std::wstring target;
  {
    std::lock_guard lock(g_hintMutex);
    target = g_launchTarget;
  }
  if (target.empty()) return 0;
  // The shell takes the wide path as it is; nothing is reported.
  pb::shellOpen(target);
  return 0;
}

}  // namespace insertui

using insertui::CWaitDlg;

extern "C" int CommonHintDeleteWnd(const char* waitFlag) {
  // A running hint is closed before it is freed and an ended one is freed at
  // once, so the flag no longer decides between the two.
  (void)waitFlag;
  for (int attempt = 0;; ++attempt) {
    CWaitDlg* hint = nullptr;
    pw::HWND window = nullptr;
    bool running = false;
    {
      std::lock_guard lock(insertui::g_hintMutex);
      hint = insertui::g_pWaitDlg;
      if (!hint || attempt >= insertui::kDeleteAttempts) return 0;
      if (hint == insertui::g_pModalHint && hint->HasEnded()) {
        // Its modal call has not returned yet (this delete may run inside
        // it): it leaves the current slot and its caller frees it.
        insertui::g_pWaitDlg = nullptr;
        return 0;
      }
      // A wait hint belongs to its thread until that thread frees it; a
      // message hint runs while its modal call lasts.
      running = hint->IsWaitMode() || hint == insertui::g_pModalHint || hint->IsShowing();
      window = hint->GetWindowHandle();
      if (!running) insertui::g_pWaitDlg = nullptr;
    }
    if (!running) {
      // An ended message hint is freed whatever the flag: it has no window
      // left to close.
      insertui::FreeHint(hint);
      return 0;
    }
    // This process's own hint window, never another process's.
    if (window) pw::sendMessage(window, insertui::WM_WAITDLG_CLOSE, 0, 0);
    pb::sleep(insertui::kDeleteRoundMs);
    if (!insertui::CurrentHint()) return 0;
  }
}

extern "C" int CommonHintCreateWnd(const char* text, const char* waitFlag, const char* okFlag,
                                   const char* errorCode, std::wstring launchTarget) {
  if (insertui::CurrentHint()) CommonHintDeleteWnd(waitFlag);

  CWaitDlg* hint = nullptr;
  try {
    hint = pw::callOnGuiThread<CWaitDlg*>(
        [&]() -> CWaitDlg* { return new (std::nothrow) CWaitDlg(text, waitFlag, okFlag, errorCode); });
  } catch (const std::exception&) {
    hint = nullptr;
  }
  const bool waitMode = waitFlag && *waitFlag;
  {
    std::lock_guard lock(insertui::g_hintMutex);
    insertui::g_pWaitDlg = hint;
    if (hint) insertui::g_launchTarget = launchTarget;
    if (hint && !waitMode) insertui::g_pModalHint = hint;
  }
  if (!hint) return 1;

  if (waitMode) {
    pb::trace(L"***wait - CreateWnd ThreadProc Pre");
    std::thread(insertui::HintDialogThread, static_cast<void*>(hint)).detach();
  } else {
    // Modal for the caller (the dialog runs on the GUI thread, where its
    // window lives). The object stays the current hint, unless a delete took
    // it out while the modal call ran: then it is freed here.
    hint->doModal();
    bool detached = false;
    {
      std::lock_guard lock(insertui::g_hintMutex);
      if (insertui::g_pModalHint == hint) insertui::g_pModalHint = nullptr;
      detached = insertui::g_pWaitDlg != hint;
    }
    if (detached) insertui::FreeHint(hint);
  }
  return 0;
}
