// Messages that the peer program's windows answer (see win_peer.cpp).
#pragma once
#include "platform/win/window.h"

namespace peer {
using platform::win::WM_USER;
constexpr unsigned kAdd = WM_USER + 1;       // sent: wParam + lParam, +1000 on the GUI thread
constexpr unsigned kPosted = WM_USER + 2;    // posted: reported on stdout
constexpr unsigned kModal = WM_USER + 3;     // runs a modal dialog until kInModal
constexpr unsigned kInModal = WM_USER + 4;   // 77 inside the modal dialog (and ends it), else 1
constexpr unsigned kCallBack = WM_USER + 5;  // sends kAnswer to the window in wParam, answers its result + 1
constexpr unsigned kAnswer = WM_USER + 6;
constexpr unsigned kSetChanged = WM_USER + 7;  // sets the property "Changed" to wParam
constexpr unsigned kBlock = WM_USER + 8;       // holds the GUI thread until SIGUSR2
}  // namespace peer
