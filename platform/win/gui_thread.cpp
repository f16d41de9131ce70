// The process's GUI thread: the Qt application, calls carried to it, and the
// sleep hook that keeps its events flowing while the system waits on it.
#include "platform/win/gui_thread.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/base/clock.h"

namespace platform::win {
namespace {

std::once_flag gOnce;
std::atomic<bool> gHaveGuiThread{false};
std::thread::id gGuiThreadId;

// The dedicated GUI thread, when the first thread to need one was not the
// main thread.
std::thread* gDedicated = nullptr;
std::atomic<bool> gStopping{false};

int gArgc = 1;
char gArg0[] = "vantor";
char* gArgv[] = {gArg0, nullptr};

bool onMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

void chooseDefaultPlatform() {
  // Without a display and without a chosen platform Qt aborts.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

QApplication* makeApplication() {
  chooseDefaultPlatform();
  auto* app = new QApplication(gArgc, gArgv);
  app->setQuitOnLastWindowClosed(false);
  return app;
}

// At process exit: end the dedicated thread's loop and let it delete the
// application before the libraries' own statics go away.
void stopDedicatedThread() {
  if (!gDedicated) return;
  gStopping = true;
  if (auto* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  if (std::this_thread::get_id() == gDedicated->get_id()) {
    gDedicated->detach();
  } else {
    gDedicated->join();
  }
  delete gDedicated;
  gDedicated = nullptr;
}

void startDedicatedThread() {
  std::mutex m;
  std::condition_variable cv;
  bool ready = false;
  gDedicated = new std::thread([&] {
    QApplication* app = makeApplication();
    {
      std::lock_guard lock(m);
      gGuiThreadId = std::this_thread::get_id();
      ready = true;
    }
    cv.notify_all();
    // The loop runs for the rest of the process, also when some code quits it.
    while (!gStopping) app->exec();
    delete app;
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return ready; });
  std::atexit(stopDedicatedThread);
}

void installSleepHook() {
  platform::base::setSleepHook([](uint32_t realMilliseconds) {
    if (!isGuiThread()) return false;
    pumpEvents(realMilliseconds);
    return true;
  });
}

}  // namespace

void ensureGuiThread() {
  std::call_once(gOnce, [] {
    if (auto* app = QCoreApplication::instance()) {
      // A host program made the application itself: its thread is the GUI thread.
      if (app->thread() == QThread::currentThread()) {
        gGuiThreadId = std::this_thread::get_id();
      } else {
        std::mutex m;
        std::condition_variable cv;
        bool ready = false;
        QMetaObject::invokeMethod(app, [&] {
          std::lock_guard lock(m);
          gGuiThreadId = std::this_thread::get_id();
          ready = true;
          cv.notify_all();
        }, Qt::QueuedConnection);
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return ready; });
      }
      if (auto* gui = qobject_cast<QApplication*>(app)) gui->setQuitOnLastWindowClosed(false);
    } else if (onMainThread()) {
      // Lives for the rest of the process; the main thread pumps it in its
      // own loops.
      makeApplication();
      gGuiThreadId = std::this_thread::get_id();
    } else {
      startDedicatedThread();
    }
    gHaveGuiThread = true;
    installSleepHook();
  });
}

bool isGuiThread() {
  if (gHaveGuiThread) return std::this_thread::get_id() == gGuiThreadId;
  auto* app = QCoreApplication::instance();
  return app && app->thread() == QThread::currentThread();
}

void runOnGuiThread(const std::function<void()>& fn) {
  ensureGuiThread();
  if (isGuiThread()) {
    fn();
    return;
  }
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::exception_ptr error;
  postToGuiThread([&] {
    try {
      fn();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(m);
    done = true;
    cv.notify_all();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return done; });
  if (error) std::rethrow_exception(error);
}

void postToGuiThread(std::function<void()> fn) {
  ensureGuiThread();
  // Once the application is gone (process exit) nothing runs any more.
  if (auto* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void pumpEvents(unsigned milliseconds) {
  if (!isGuiThread()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  if (milliseconds == 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(std::chrono::milliseconds(milliseconds), Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace platform::win
