// A second process for the window tests. It makes one hidden window per
// "--window NAME=VALUE" argument, with that property, prints "window <hex>"
// for each (0 when none could be made) and then "ready", and reports on
// stdout what its windows receive. WM_CLOSE ends it.
//
// "--exhaust-files" then, at SIGUSR1, uses up its file descriptors, prints
// "exhausted", and gives them back at a second SIGUSR1 ("freed"). kBlock holds its GUI thread until
// SIGUSR2.
#include <QApplication>
#include <QDialog>

#include <sys/resource.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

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
      if (cds->cbData > 64) {
        say("copydata " + std::to_string(cds->dwData) + " " + std::to_string(cds->cbData) + " bytes gui=" + gui);
        return cds->cbData;
      }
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
    case peer::kBlock: {
      // The GUI thread handles nothing until SIGUSR2 (blocked in every thread).
      say("blocked");
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, SIGUSR2);
      int sig = 0;
      sigwait(&set, &sig);
      say("unblocked");
      return 0;
    }
    case peer::kSetChanged:
      setProperty(window, L"Changed", static_cast<intptr_t>(wParam));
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

// At a first SIGUSR1 uses up the descriptors, until a second (blocked in
// every thread, taken here). The test is served once before it sends the
// first, so every thread of the peer has started by then: a thread that
// first ran with no descriptor left would find the sanitizers' own checks
// failing.
void exhaustFiles() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGUSR1);
  int sig = 0;
  sigwait(&set, &sig);
  rlimit limit{64, 64};
  ::setrlimit(RLIMIT_NOFILE, &limit);
  std::vector<int> held;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
  say("exhausted");
  sigwait(&set, &sig);
  for (int fd : held) ::close(fd);
  say("freed");
}

int main(int argc, char** argv) {
  bool exhaust = false;
  for (int i = 1; i < argc; ++i) exhaust = exhaust || std::string(argv[i]) == "--exhaust-files";
  // Taken by sigwait only, in whichever thread waits for them.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGUSR2);
  if (exhaust) sigaddset(&set, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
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
  if (exhaust) std::thread(exhaustFiles).detach();
  return QApplication::exec();
}
