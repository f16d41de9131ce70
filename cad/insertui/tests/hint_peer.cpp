// Another process on the same desktop as the hint tests.
//   hint_peer find             finds the window flagged "MyWaitDLg" and sends it
//                              WM_WAITDLG_CLOSE; exit 0 when found, 1 when not
//   hint_peer flag <file> <ms> shows a window of its own flagged "MyWaitDLg",
//                              prints "ready", writes <file> when it receives
//                              WM_WAITDLG_CLOSE, and ends after <ms>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <QElapsedTimer>

#include "cad/insertui/hint_exports.h"
#include "cad/insertui/wait_dlg.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"

namespace pw = platform::win;

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (argc >= 2 && std::strcmp(argv[1], "find") == 0) {
    pw::HWND window = nullptr;
    if (FindFlaggedWindow(insertui::kWaitDlgProperty, &window) != 0 || !window) return 1;
    pw::sendMessage(window, insertui::WM_WAITDLG_CLOSE, 0, 0);
    return 0;
  }
  if (argc >= 4 && std::strcmp(argv[1], "flag") == 0) {
    pw::ensureGuiThread();
    const std::string marker = argv[2];
    pw::OwnedWindow window([marker](pw::HWND hwnd, pw::UINT message, pw::WPARAM w, pw::LPARAM l) {
      if (message == insertui::WM_WAITDLG_CLOSE) {
        std::ofstream(marker) << "closed";
        return pw::LRESULT{0};
      }
      return pw::defaultWindowProc(hwnd, message, w, l);
    });
    pw::setProperty(window.get(), insertui::kWaitDlgProperty, insertui::kWaitDlgPropertyValue);
    std::printf("ready\n");
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < std::atoi(argv[3])) pw::pumpEvents(5);
    return 0;
  }
  return 2;
}
