// A process whose first window is needed on a thread other than the main
// thread gets a dedicated GUI thread, which runs until the process exits.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <thread>

#include "platform/base/clock.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"
#include "tests/support/testsupport.h"

using namespace platform::win;

TEST(DedicatedGuiThread, WindowsLiveOnTheDedicatedThread) {
  kvxtest::TempDir runtime;
  kvxtest::ScopedEnv env("KVX_RUNTIME_DIR", runtime.str());
  std::thread([] { ensureGuiThread(); }).join();
  EXPECT_FALSE(isGuiThread());
  EXPECT_EQ(callOnGuiThread<int>([] { return isGuiThread() ? 1 : 0; }), 1);

  std::atomic<int> handledOnGui{0};
  OwnedWindow w([&](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT {
    if (isGuiThread()) ++handledOnGui;
    return m == WM_USER ? static_cast<LRESULT>(wp) + 1 : 0;
  });
  EXPECT_EQ(sendMessage(w.get(), WM_USER, 41), 42);
  EXPECT_TRUE(postMessage(w.get(), WM_USER + 1));
  // Not the GUI thread: a plain sleep, while the GUI thread goes on by itself.
  platform::base::sleep(50);
  EXPECT_EQ(handledOnGui, 2);
  // The dedicated loop survives a quit from some code on it.
  postToGuiThread([] { QCoreApplication::quit(); });
  EXPECT_EQ(sendMessage(w.get(), WM_USER, 1), 2);
}
