// A second process for the window tests. It makes one hidden window per
// "--window NAME=VALUE" argument, with that property, prints "window <hex>"
// for each and then "ready", and reports on stdout what its windows receive.
// WM_CLOSE ends it.
#include <QApplication>
#include <QDialog>

#include <cstdio>
#include <string>

#include "platform/win/gui_thread.h"
#include "platform/win/tests/peer_messages.h"
#include "platform/win/window.h"

using namespace platform::win;

namespace {
QDialog* gModal = nullptr;

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const std::string gui = isGuiThread() ? "1" : "0";
  switch (message) {
    case peer::kAdd:
      say("sent " + std::to_string(wParam) + " " + std::to_string(lParam) + " gui=" + gui);
      return static_cast<LRESULT>(wParam) + lParam + (isGuiThread() ? 1000 : 0);
    case peer::kPosted:
      say("posted " + std::to_string(wParam) + " " + std::to_string(lParam) + " gui=" + gui);
      return 0;
    case WM_COPYDATA: {
      auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      std::string hex;
      char buf[4];
      for (uint32_t i = 0; i < cds->cbData; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", static_cast<const unsigned char*>(cds->lpData)[i]);
        hex += buf;
      }
      say("copydata " + std::to_string(cds->dwData) + " " + (hex.empty() ? "-" : hex) + " gui=" + gui);
      return cds->cbData;
    }
    case peer::kModal: {
      say("modal-begin");
      QDialog dialog;
      gModal = &dialog;
      dialog.exec();
      gModal = nullptr;
      say("modal-end");
      return 0;
    }
    case peer::kInModal:
      if (gModal) {
        gModal->done(0);
        return 77;
      }
      return 1;
    case peer::kCallBack:
      return sendMessage(reinterpret_cast<HWND>(wParam), peer::kAnswer, 5, 0) + 1;
    case WM_CLOSE:
      say("close");
      QCoreApplication::quit();
      return 0;
    default:
      return defaultWindowProc(window, message, wParam, lParam);
  }
}
}  // namespace

int main(int argc, char** argv) {
  ensureGuiThread();
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) != "--window") continue;
    std::string spec = argv[++i];
    size_t eq = spec.find('=');
    std::wstring name(spec.begin(), spec.begin() + static_cast<long>(eq));
    HWND h = createWindow(handle);
    setProperty(h, name, std::stol(spec.substr(eq + 1)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "window %lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(h)));
    say(buf);
  }
  say("ready");
  return QApplication::exec();
}
