// insertui's hint exports: show a hint (CommonHintCreateWnd), close it
// (CommonHintDeleteWnd), and find a top-level window by a property
// (FindFlaggedWindow). Narrow texts are ANSI (GBK); the launch target is wide.
//
// Each process has one current hint. A wait hint runs on a hint thread of its
// own, which deletes it when it ends; a message hint runs modally on the
// caller's thread and stays the current hint until CommonHintDeleteWnd with
// an empty wait flag (or the next CommonHintCreateWnd) frees it.
#pragma once
#include <string>

#include "platform/win/window.h"
#include "cad/insertui/insertui_export.h"

// 0 when a hint was made (in message mode after the user closed it); 1 when
// the hint could not be made. A non-empty waitFlag selects the wait mode;
// okFlag non-empty means success; errorCode null shows "0932".
extern "C" INSERTUI_API int CommonHintCreateWnd(const char* text, const char* waitFlag, const char* okFlag,
                                   const char* errorCode, std::wstring launchTarget);
// Closes or frees this process's current hint; always 0. A wait hint is
// closed with WM_WAITDLG_CLOSE and left to its thread, polled every 1100 ms
// (platform clock) for at most 60 rounds.
extern "C" INSERTUI_API int CommonHintDeleteWnd(const char* waitFlag);
// 0 with *found set to the first top-level window (Z order, every process)
// whose property is non-zero; 1 with *found null when there is none.
extern "C" int FindFlaggedWindow(const std::wstring& propertyName, platform::win::HWND* found);

namespace insertui {

// The two thread procedures: the hint thread runs the wait hint and deletes
// it; the launch thread opens the launch target through the shell.
unsigned HintDialogThread(void* hint);
unsigned LaunchTargetThread(void* dialog);

// The current hint, for tests and the exports (null when none).
class CWaitDlg;
CWaitDlg* CurrentHint();

}  // namespace insertui
