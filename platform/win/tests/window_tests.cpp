// Windows, properties and messages inside one process. The main thread is the
// GUI thread (the GUI test main of tests/support).
#include <gtest/gtest.h>

#include <QDialog>
#include <QEventLoop>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/base/clock.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"

using namespace platform::win;

namespace {

constexpr UINT kPing = WM_USER + 0x1F5;  // 0x5F5
constexpr UINT kRecord = WM_USER + 0x102;

// Marks its flag when deleted, for posted records.
struct Record {
  explicit Record(bool* deleted) : deleted(deleted) {}
  ~Record() { *deleted = true; }
  bool* deleted;
};

}  // namespace

TEST(Window, PropertiesAndLifetime) {
  std::vector<UINT> seen;
  HWND w = createWindow([&](HWND h, UINT m, WPARAM wp, LPARAM lp) {
    seen.push_back(m);
    return defaultWindowProc(h, m, wp, lp);
  });
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(isWindow(w));
  EXPECT_EQ(windowProcessId(w), ::getpid());

  EXPECT_EQ(getProperty(w, L"ZoDARAutoCADFlag"), 0);
  EXPECT_TRUE(setProperty(w, L"ZoDARAutoCADFlag", 0x457));
  EXPECT_TRUE(setProperty(w, L"名 with space%", -5));
  EXPECT_EQ(getProperty(w, L"ZoDARAutoCADFlag"), 0x457);
  EXPECT_EQ(getProperty(w, L"名 with space%"), -5);
  EXPECT_EQ(getProperty(w, L"zodarautocadflag"), 0);  // names are exact
  EXPECT_EQ(removeProperty(w, L"名 with space%"), -5);
  EXPECT_EQ(getProperty(w, L"名 with space%"), 0);
  EXPECT_EQ(removeProperty(w, L"名 with space%"), 0);

  EXPECT_FALSE(setProperty(desktopWindow(), L"x", 1));
  EXPECT_FALSE(setProperty(nullptr, L"x", 1));
  EXPECT_TRUE(isWindow(desktopWindow()));
  EXPECT_FALSE(isWindow(nullptr));

  // WM_CLOSE left to the default destroys the window, which hears WM_DESTROY.
  EXPECT_EQ(sendMessage(w, WM_CLOSE), 0);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(isWindow(w));
  EXPECT_EQ(getProperty(w, L"ZoDARAutoCADFlag"), 0);
  EXPECT_EQ(sendMessage(w, kPing), 0);
  EXPECT_FALSE(destroyWindow(w));
  EXPECT_EQ(createWindow(nullptr), nullptr);
}

TEST(Window, ZOrderNewestFirst) {
  OwnedWindow a([](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });
  OwnedWindow b([](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });
  HWND top = getWindow(desktopWindow(), GW_CHILD);
  EXPECT_EQ(top, b.get());
  EXPECT_EQ(getWindow(top, GW_HWNDNEXT), a.get());
  EXPECT_EQ(getWindow(a.get(), GW_HWNDNEXT), nullptr);
  EXPECT_EQ(getWindow(a.get(), GW_CHILD), nullptr);
  b.reset();
  EXPECT_EQ(getWindow(desktopWindow(), GW_CHILD), a.get());
  EXPECT_EQ(getWindow(b.get(), GW_HWNDNEXT), nullptr);
}

TEST(Window, SendFromAnotherThreadRunsOnTheGuiThread) {
  std::atomic<bool> onGui{false};
  OwnedWindow w([&](HWND, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    onGui = isGuiThread();
    return m == kPing ? static_cast<LRESULT>(wp) * 10 + lp : 0;
  });
  LRESULT result = 0;
  std::thread sender([&] { result = sendMessage(w.get(), kPing, 4, 2); });
  // The GUI thread (this one) handles it while it pumps.
  for (int i = 0; i < 200 && result == 0; ++i) pumpEvents(10);
  sender.join();
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(onGui);
  EXPECT_EQ(sendMessage(w.get(), kPing, 1, 1), 11);  // on the GUI thread: a direct call
}

TEST(Window, MessagesReachAHandlerInsideAModalDialog) {
  // The first message opens a modal dialog in its handler; a message sent
  // from another thread, and one posted, arrive inside that dialog's loop.
  QDialog* modal = nullptr;
  int depthAtSend = -1, depthAtPost = -1;
  OwnedWindow w([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == kPing) {
      QDialog dialog;
      modal = &dialog;
      dialog.exec();
      modal = nullptr;
      return 1;
    }
    if (m == WM_USER + 3) return modal ? 1 : 0;  // is the dialog up?
    if (m == WM_USER + 1) {
      depthAtSend = modal ? 1 : 0;
      return 5;
    }
    if (m == WM_USER + 2) {
      depthAtPost = modal ? 1 : 0;
      if (modal) modal->done(0);
    }
    return 0;
  });
  LRESULT fromThread = 0;
  std::thread other([&] {
    // Waits until the dialog runs, then sends and posts.
    while (!sendMessage(w.get(), WM_USER + 3)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    fromThread = sendMessage(w.get(), WM_USER + 1);
    postMessage(w.get(), WM_USER + 2);
  });
  EXPECT_EQ(sendMessage(w.get(), kPing), 1);
  other.join();
  EXPECT_EQ(fromThread, 5);
  EXPECT_EQ(depthAtSend, 1);
  EXPECT_EQ(depthAtPost, 1);
}

TEST(Window, PostedRecordsAreHandledOrFreed) {
  bool handledDeleted = false, droppedDeleted = false, strayDeleted = false;
  int handled = 0;
  OwnedWindow w([&](HWND, UINT m, WPARAM, LPARAM lp) -> LRESULT {
    if (m == kRecord) {
      ++handled;
      delete reinterpret_cast<Record*>(lp);  // the window owns what it is posted
    }
    return 0;
  });
  EXPECT_TRUE(postRecord(w.get(), kRecord, 0, std::make_unique<Record>(&handledDeleted)));
  EXPECT_FALSE(handledDeleted);  // not handled before the loop runs
  pumpEvents(20);
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(handledDeleted);

  // The window goes before its message is handled: the record is freed.
  EXPECT_TRUE(postRecord(w.get(), kRecord, 0, std::make_unique<Record>(&droppedDeleted)));
  w.reset();
  pumpEvents(20);
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(droppedDeleted);

  // Not a window at all: refused, and the record is freed at once.
  EXPECT_FALSE(postRecord(w.get(), kRecord, 0, std::make_unique<Record>(&strayDeleted)));
  EXPECT_TRUE(strayDeleted);
  bool copyDropped = false;
  EXPECT_FALSE(postMessage(desktopWindow(), WM_COPYDATA, 0, 0, [&] { copyDropped = true; }));
  EXPECT_TRUE(copyDropped);
}

TEST(Window, CopyDataWithinTheProcess) {
  uintptr_t tag = 0;
  std::string bytes;
  HWND fromSeen = nullptr;
  OwnedWindow w([&](HWND, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m != WM_COPYDATA) return 0;
    auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    tag = cds->dwData;
    bytes.assign(static_cast<const char*>(cds->lpData), cds->cbData);
    fromSeen = reinterpret_cast<HWND>(wp);
    return 1;
  });
  const uint8_t data[] = {'k', 'v', 0, 'x'};
  EXPECT_EQ(sendCopyData(w.get(), desktopWindow(), 20130320, data), 1);
  EXPECT_EQ(tag, 20130320u);
  EXPECT_EQ(bytes, std::string("kv\0x", 4));
  EXPECT_EQ(fromSeen, desktopWindow());
}

TEST(GuiThread, SleepOnTheGuiThreadKeepsHandlingMessages) {
  int handled = 0;
  OwnedWindow w([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == kPing) ++handled;
    return 0;
  });
  ASSERT_TRUE(isGuiThread());
  postMessage(w.get(), kPing);
  platform::base::sleep(30);
  EXPECT_EQ(handled, 1);

  // Calls carried to the GUI thread from elsewhere come back with their result
  // and their exceptions.
  std::atomic<bool> done{false};
  std::thread t([&] {
    EXPECT_FALSE(isGuiThread());
    EXPECT_EQ(callOnGuiThread<int>([] { return isGuiThread() ? 7 : 0; }), 7);
    EXPECT_THROW(runOnGuiThread([] { throw std::runtime_error("x"); }), std::runtime_error);
    done = true;
  });
  while (!done) pumpEvents(5);
  t.join();
}
