// Dialogs, message boxes and file pickers are windows of platform/win: one
// handle, found by the window walk, whose sent and posted messages reach the
// widget's own handler on the GUI thread.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <future>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/file_pickers.h"
#include "platform/ui/message_box.h"
#include "tests/support/qt_wait.h"
#include "platform/ui/top_window.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"

using namespace platform::ui;
namespace pw = platform::win;

namespace {

DialogTemplate smallTemplate() {
  DialogTemplate t;
  t.id = 5101;
  t.cx = 120;
  t.cy = 60;
  t.controls = {
      {IDOK, ControlKind::DefPushButton, L"确定", 10, 40, 42, 14, true, 0},
      {IDCANCEL, ControlKind::PushButton, L"取消", 60, 40, 42, 14, true, 0},
  };
  return t;
}

bool listed(pw::HWND h) {
  auto all = pw::topLevelWindows();
  return std::find(all.begin(), all.end(), h) != all.end();
}

constexpr unsigned kDouble = WM_USER + 0x21;

}  // namespace

TEST(TopWindow, ADialogIsOneWindowOfTheWindowRoad) {
  Dialog dialog(smallTemplate());
  std::atomic<bool> ranOnGui{false};
  dialog.onMessage(kDouble, [&](WPARAM w, LPARAM) {
    ranOnGui = pw::isGuiThread();
    return static_cast<LRESULT>(w) * 2;
  });
  pw::HWND seenInInit = nullptr;
  struct Probe : Dialog {
    using Dialog::Dialog;
    pw::HWND* seen = nullptr;
    void initDialog() override { *seen = hwnd(); }
  };
  EXPECT_EQ(dialog.hwnd(), nullptr);  // none before it starts
  dialog.show();
  const pw::HWND h = dialog.hwnd();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(pw::isWindow(h));
  EXPECT_TRUE(listed(h));
  EXPECT_EQ(windowOf(&dialog), h);
  EXPECT_EQ(widgetOf(h), &dialog);

  // Both roads reach the same handler; from another thread it runs on the GUI thread.
  EXPECT_EQ(sendMessage(&dialog, kDouble, 4), 8);
  EXPECT_EQ(pw::sendMessage(h, kDouble, 5), 10);
  auto fromThread = std::async(std::launch::async, [h] { return pw::sendMessage(h, kDouble, 21); });
  ASSERT_TRUE(kvxtest::pumpUntil([&] { return fromThread.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(fromThread.get(), 42);
  EXPECT_TRUE(ranOnGui);

  // Properties on the handle are the ones other processes read.
  EXPECT_TRUE(pw::setProperty(h, L"DialogFlag", 0x51));
  EXPECT_EQ(pw::getProperty(h, L"DialogFlag"), 0x51);

  // A posted WM_COMMAND (IDOK) ends it; its window goes with it.
  EXPECT_TRUE(pw::postMessage(h, WM_COMMAND, IDOK));
  ASSERT_TRUE(kvxtest::pumpUntil([&] { return !dialog.isVisible(); }));
  EXPECT_EQ(dialog.result(), IDOK);
  EXPECT_EQ(dialog.hwnd(), nullptr);
  EXPECT_FALSE(pw::isWindow(h));
  EXPECT_FALSE(listed(h));

  // A dialog's window exists when its initDialog runs, and again at a new run.
  Probe probe(smallTemplate());
  probe.seen = &seenInInit;
  probe.show();
  EXPECT_NE(seenInInit, nullptr);
  EXPECT_EQ(seenInInit, probe.hwnd());
  probe.endDialog(IDCANCEL);
  probe.show();
  EXPECT_NE(probe.hwnd(), nullptr);
  EXPECT_NE(probe.hwnd(), seenInInit);
  pw::HWND last = probe.hwnd();
  probe.endDialog(IDCANCEL);
  EXPECT_FALSE(pw::isWindow(last));
}

TEST(TopWindow, UnhandledCloseCancelsAModalDialog) {
  Dialog dialog(smallTemplate());
  pw::HWND during = nullptr;
  QTimer::singleShot(0, &dialog, [&] {
    during = dialog.hwnd();
    pw::postMessage(during, pw::WM_CLOSE);
  });
  EXPECT_EQ(dialog.exec(), IDCANCEL);
  EXPECT_NE(during, nullptr);
  EXPECT_FALSE(pw::isWindow(during));
}

TEST(TopWindow, MessageBoxesAndPickersAreWindowsToo) {
  // The newest top-level window while each runs: closed through its handle.
  auto closeNewest = [](const char* kind, bool* found) {
    QTimer::singleShot(0, [kind, found] {
      pw::HWND top = pw::getWindow(pw::desktopWindow(), pw::GW_CHILD);
      QWidget* widget = widgetOf(top);
      *found = widget && widget->inherits(kind);
      pw::postMessage(top, pw::WM_CLOSE);
    });
  };
  bool boxFound = false;
  closeNewest("QMessageBox", &boxFound);
  EXPECT_EQ(messageBox(nullptr, L"text", L"caption", MB_OKCANCEL), IDCANCEL);
  EXPECT_TRUE(boxFound);

  bool pickerFound = false;
  closeNewest("QFileDialog", &pickerFound);
  std::wstring path = L"C:\\";
  EXPECT_FALSE(pickOpenFile(nullptr, L"All (*.*)|*.*||", path));
  EXPECT_TRUE(pickerFound);
}
