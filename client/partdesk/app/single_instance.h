// One partdesk per user: the first start owns the named mutex and flags its
// main window; a later start finds the flagged window, asks it to come
// forward with WM_COPYDATA and the tag below, and quits.
#pragma once
#include <cstdint>

#include "platform/win/window.h"

inline constexpr const wchar_t* kRunOnceMutexName = L"VantorPartLibRunOnce";
inline constexpr const wchar_t* kMainWindowFlag = L"Vantor_PartLib_Flag";
inline constexpr uintptr_t ClientActivateTag = 20130320;  // 0x1332A10

// True when another instance runs: the flagged window found (if any) has
// been sent the activation tag, and the caller ends its own dialog. False
// when this process now owns the mutex (kept until the process ends).
// `self` is this process's main window, left out of the search.
bool CheckSingleInstance(platform::win::HWND self);
// Releases the mutex and removes the flag from the window (from no window
// when null). Traces whether the release worked.
void ReleaseSingleInstance(platform::win::HWND window);

// One formatted line (at most 298 characters) to the debugger output.
void ClientTrace(const wchar_t* format, ...);
