// The hint window: its message forms and layout, the wait hint with its
// launch target, closing it from another thread and another process, and
// replacing a running hint.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "cad/insertui/hint_exports.h"
#include "cad/insertui/insertui_resources.h"
#include "cad/insertui/picture_ex.h"
#include "cad/insertui/wait_dlg.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/process.h"
#include "platform/base/text.h"
#include "platform/ui/colours.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frameless.h"
#include "platform/ui/window_probe.h"
#include "tests/support/child_process.h"
#include "tests/support/pictures.h"
#include "tests/support/qt_wait.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"
#include "tests/support/testsupport.h"

namespace pb = platform::base;
namespace pu = platform::ui;
namespace pw = platform::win;
using insertui::CWaitDlg;
using kvxtest::pumpUntil;

namespace {

// The hint's waits run fast, the platform clock at 1/50, and its shell only
// records what it would open: in this program and in the peers it starts.
class HintEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("KVX_CLOCK_SCALE", "0.02", 1);
    ::setenv("KVX_SHELL_RECORD_ONLY", "1", 1);
  }
};
[[maybe_unused]] ::testing::Environment* const kHintEnvironment =
    ::testing::AddGlobalTestEnvironment(new HintEnvironment);

CWaitDlg* ShownHint() {
  for (pu::Dialog* dialog : pu::Dialog::openDialogs()) {
    if (auto* hint = dynamic_cast<CWaitDlg*>(dialog)) return hint;
  }
  return nullptr;
}

pw::HWND FlaggedWindow() {
  pw::HWND window = nullptr;
  FindFlaggedWindow(insertui::kWaitDlgProperty, &window);
  return window;
}

// Runs `inspect` on the message hint once it shows, then closes it with OK.
void WhenMessageHintShows(std::function<void(CWaitDlg&)> inspect) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, inspect] {
    CWaitDlg* hint = ShownHint();
    if (!hint || !hint->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    inspect(*hint);
    pw::sendMessage(hint->GetWindowHandle(), insertui::WM_WAITDLG_CLOSE);
  });
  poll->start(5);
}

// Pixels near a colour (text is drawn smoothed, so its edges blend).
int CountPixels(const QImage& image, const QRect& rect, pu::COLORREF colour) {
  int n = 0;
  const QRect r = rect.intersected(image.rect());
  const QColor want = pu::toQColor(colour);
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor got(image.pixel(x, y));
      if (std::abs(got.red() - want.red()) < 40 && std::abs(got.green() - want.green()) < 40 &&
          std::abs(got.blue() - want.blue()) < 40)
        ++n;
    }
  return n;
}

std::string PicturePath(const char* name) {
  static const kvxtest::TempDir pictures;
  return kvxtest::picturePath(pictures, name);
}

class HintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pb::clearShellOpenRecords();
    ASSERT_EQ(nullptr, insertui::CurrentHint());
  }
  void TearDown() override {
    // Whatever a failed test left open goes before the next test.
    CommonHintDeleteWnd("1");
    pumpUntil([] { return !ShownHint(); }, 2000);
  }
  // Waits on the GUI thread until the wait hint's window is flagged.
  static bool WaitForWaitHint() {
    return pumpUntil([] { return FlaggedWindow() != nullptr && ShownHint(); });
  }
};

TEST_F(HintTest, MessageFormsShowTheirPictureAndCode) {
  struct Case {
    const char* name;
    const char* okFlag;
    const char* errorCode;
    int bitmap;
    bool codeShown;
    std::wstring code;
    int textTop;
  } cases[] = {
      {"success", "1", "0517", insertui::IDB_OK_MARK, false, L"0517", 208 - 120},
      {"failure with code", "", "0517", insertui::IDB_ERROR_MARK, true, L"0517", 208 - 126},
      {"null flag and code", nullptr, nullptr, insertui::IDB_ERROR_MARK, true, L"0932", 208 - 126},
      {"empty code", nullptr, "", insertui::IDB_ERROR_MARK, true, L"", 208 - 126},
  };
  const std::string text = pb::utf8ToGbk("零件插入失败");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool inspected = false;
    WhenMessageHintShows([&](CWaitDlg& hint) {
      inspected = true;
      EXPECT_FALSE(hint.IsWaitMode());
      EXPECT_EQ(QSize(350, 208), hint.size());
      EXPECT_EQ(hint.GetWindowHandle(), FlaggedWindow());
      EXPECT_EQ(0x1BCB, pw::getProperty(hint.GetWindowHandle(), L"MyWaitDLg"));

      const pu::ControlInfo message = pu::inspectControl(hint.control(insertui::IDC_WAIT_TEXT));
      EXPECT_EQ(L"零件插入失败", message.text);
      EXPECT_EQ(QRect(101, c.textTop, 200, 30), message.rect);
      const pu::ControlInfo code = pu::inspectControl(hint.control(insertui::IDC_WAIT_CODE));
      const pu::ControlInfo label = pu::inspectControl(hint.control(insertui::IDC_WAIT_CODE_LABEL));
      EXPECT_EQ(c.codeShown, code.visible);
      EXPECT_EQ(c.codeShown, label.visible);
      EXPECT_EQ(c.code, code.text);
      EXPECT_EQ(L"错误码：", label.text);
      auto* codeLabel = hint.control<QLabel>(insertui::IDC_WAIT_CODE);
      EXPECT_EQ(QColor(254, 0, 0), codeLabel->palette().color(QPalette::WindowText));

      // The picture: an owner-drawn button at (60, 73), 34 x 37, showing the mark.
      bool pictureFound = false;
      for (QWidget* child : hint.findChildren<QWidget*>()) {
        const pu::ControlInfo info = pu::inspectControl(child);
        if (info.rect == QRect(60, 208 - 135, 34, 37)) {
          pictureFound = true;
          EXPECT_EQ(c.bitmap, info.bitmapId);
        }
      }
      EXPECT_TRUE(pictureFound);
      const pu::ControlInfo ok = pu::inspectControl(hint.control(insertui::IDC_WAIT_OK));
      EXPECT_EQ(QRect(270, 168, 60, 25), ok.rect);
      EXPECT_TRUE(ok.visible);
      EXPECT_EQ(QRect(309, 1, 36, 22), pu::inspectControl(hint.control(insertui::IDC_WAIT_CLOSE)).rect);

      // The band from y 1 to 26 drags the window, nothing else does.
      EXPECT_FALSE(pu::inCaptionBand(&hint, 0));
      EXPECT_TRUE(pu::inCaptionBand(&hint, 1));
      EXPECT_TRUE(pu::inCaptionBand(&hint, 26));
      EXPECT_FALSE(pu::inCaptionBand(&hint, 27));

      const QImage picture = pu::grabWindow(&hint);
      // The title band, the white body, the side lines and the red code.
      EXPECT_EQ(pu::toPixel(pu::RGB(255, 255, 255)) & 0xFFFFFF, picture.pixel(175, 60) & 0xFFFFFF);
      EXPECT_EQ(0u, picture.pixel(0, 100) & 0xFFFFFF);
      EXPECT_EQ(0u, picture.pixel(349, 100) & 0xFFFFFF);
      const QImage band = insertui::LoadBitmap(insertui::IDB_HINT_TITLE);
      EXPECT_EQ(band.pixel(200, 2) & 0xFFFFFF, picture.pixel(200, 2) & 0xFFFFFF);
      EXPECT_EQ(c.codeShown && !c.code.empty(), CountPixels(picture, code.rect, pu::RGB(254, 0, 0)) > 0);
      EXPECT_GT(CountPixels(picture, QRect(5, 6, 145, 17), pu::RGB(190, 190, 190)), 0);  // "提示"
      if (c.bitmap == insertui::IDB_ERROR_MARK && c.code == L"0517") {
        EXPECT_TRUE(pu::savePicture(&hint, PicturePath("hint_failure.png")));
      }
    });
    EXPECT_EQ(0, CommonHintCreateWnd(text.c_str(), c.name[0] == 'e' ? "" : nullptr, c.okFlag, c.errorCode, L""));
    EXPECT_TRUE(inspected);
    // The ended message hint stays current, without a window, until it is freed.
    EXPECT_NE(nullptr, insertui::CurrentHint());
    EXPECT_EQ(nullptr, FlaggedWindow());
    const uint32_t before = pb::tickCount();
    EXPECT_EQ(0, CommonHintDeleteWnd(""));
    EXPECT_LT(pb::tickCount() - before, 1100u);  // freed at once, no round slept
    EXPECT_EQ(nullptr, insertui::CurrentHint());
  }
  EXPECT_TRUE(pb::shellOpenRecords().empty());
}

TEST_F(HintTest, WaitHintStartsItsTargetOnceAndClosesWithinOneRound) {
  // An animation beside the test program, where the hint looks for it.
  std::wstring folder = pb::programPath();
  folder = pb::folderOf(folder);
  const std::wstring gif = folder + L"\\Waiting.gif";
  kvxtest::GifBuilder builder(32, 32, {qRgb(255, 255, 255), qRgb(40, 120, 220), qRgb(200, 200, 200), qRgb(0, 0, 0)});
  builder.loop();
  for (int step = 0; step < 4; ++step) {
    kvxtest::GifFrameParams frame;
    frame.width = frame.height = 32;
    frame.pixels.assign(32 * 32, 0);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const int dx = x - 16, dy = y - 16, d2 = dx * dx + dy * dy;
        if (d2 >= 100 && d2 <= 196) {
          const int quadrant = (dx >= 0 ? 0 : 1) + (dy >= 0 ? 0 : 2);
          frame.pixels[y * 32 + x] = quadrant == step ? 1 : 2;
        }
      }
    builder.frame(frame);
  }
  ASSERT_TRUE(pb::writeFileAtomically(gif, builder.bytes()));

  const std::string text = pb::utf8ToGbk("正在启动CAD程序，请稍候...");
  EXPECT_EQ(0, CommonHintCreateWnd(text.c_str(), "wait", "", nullptr, L"C:\\Program Files\\CAD\\cad.exe"));
  ASSERT_TRUE(WaitForWaitHint());
  CWaitDlg* hint = ShownHint();
  EXPECT_TRUE(hint->IsWaitMode());
  EXPECT_EQ(L"", hint->GetErrorCode());
  const pu::ControlInfo picture = pu::inspectControl(hint->GetPicture());
  EXPECT_EQ(QRect(159, 46, 32, 32), picture.rect);
  EXPECT_TRUE(picture.visible);
  EXPECT_EQ(insertui::IDC_WAIT_PICTURE, picture.id);
  EXPECT_TRUE(hint->GetPicture()->IsGIF());
  EXPECT_FALSE(pu::inspectControl(hint->control(insertui::IDC_WAIT_CODE)).visible);
  ASSERT_TRUE(pumpUntil([] { return !pb::shellOpenRecords().empty(); }));
  pw::pumpEvents(50);
  const auto launched = pb::shellOpenRecords();
  ASSERT_EQ(1u, launched.size());
  EXPECT_EQ(L"C:\\Program Files\\CAD\\cad.exe", launched[0].file);
  ASSERT_TRUE(pumpUntil([hint] { return hint->GetPicture()->GetFramesDrawn() >= 2; }));
  EXPECT_TRUE(pu::savePicture(hint, PicturePath("hint_wait.png")));

  // Deleted from another thread while this (GUI) thread goes on. The clock
  // runs slower here, so that a busy machine still fits the close into a round.
  pb::setClockScale(0.25);
  std::atomic<bool> done{false};
  std::atomic<uint32_t> elapsed{0};
  std::thread deleter([&] {
    const uint32_t start = pb::tickCount();
    EXPECT_EQ(0, CommonHintDeleteWnd("wait"));
    elapsed = pb::tickCount() - start;
    done = true;
  });
  EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
  deleter.join();
  EXPECT_LT(elapsed.load(), 2 * 1100u);  // one WM_WAITDLG_CLOSE, one round
  EXPECT_GE(elapsed.load(), 1000u);
  pb::setClockScale(0.02);
  EXPECT_EQ(nullptr, insertui::CurrentHint());
  EXPECT_EQ(nullptr, FlaggedWindow());
  EXPECT_EQ(1u, pb::shellOpenRecords().size());
  pb::deleteFile(gif);
}

TEST_F(HintTest, WaitHintWithoutTargetStartsNothing) {
  EXPECT_EQ(0, CommonHintCreateWnd("wait", "1", nullptr, nullptr, L""));
  ASSERT_TRUE(WaitForWaitHint());
  pw::pumpEvents(50);
  EXPECT_TRUE(pb::shellOpenRecords().empty());
  EXPECT_EQ(0, CommonHintDeleteWnd("1"));
  EXPECT_EQ(nullptr, insertui::CurrentHint());
}

TEST_F(HintTest, DeletingWithoutAHintReturnsAtOnce) {
  const uint32_t before = pb::tickCount();
  EXPECT_EQ(0, CommonHintDeleteWnd("1"));
  EXPECT_EQ(0, CommonHintDeleteWnd(""));
  EXPECT_EQ(0, CommonHintDeleteWnd(nullptr));
  EXPECT_LT(pb::tickCount() - before, 1100u);
}

TEST_F(HintTest, ReplacingARunningWaitHintClosesItFirst) {
  // A second wait hint: the first is closed before the new one shows.
  EXPECT_EQ(0, CommonHintCreateWnd("first", "1", nullptr, nullptr, L""));
  ASSERT_TRUE(WaitForWaitHint());
  // The first hint is watched by a guard, not by its address: the second
  // may be made where the freed first one was.
  QPointer<CWaitDlg> first = ShownHint();
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(0, CommonHintCreateWnd("second", "1", nullptr, nullptr, L""));
  ASSERT_TRUE(pumpUntil([&first] {
    CWaitDlg* shown = ShownHint();
    return first.isNull() && shown && shown->GetText() == L"second";
  }));
  EXPECT_EQ(1u, pu::Dialog::openDialogs().size());

  // A message hint (empty flag) replacing a running wait hint: the wait hint
  // is closed by its window and freed by its own thread, never under it.
  bool inspected = false;
  WhenMessageHintShows([&](CWaitDlg& hint) {
    inspected = true;
    EXPECT_FALSE(hint.IsWaitMode());
    EXPECT_EQ(1u, pu::Dialog::openDialogs().size());
  });
  EXPECT_EQ(0, CommonHintCreateWnd("message", "", "1", nullptr, L""));
  EXPECT_TRUE(inspected);
  EXPECT_EQ(0, CommonHintDeleteWnd(""));

  // A direct delete with the empty flag while a wait hint runs closes it too.
  EXPECT_EQ(0, CommonHintCreateWnd("third", "1", nullptr, nullptr, L""));
  ASSERT_TRUE(WaitForWaitHint());
  EXPECT_EQ(0, CommonHintDeleteWnd(""));
  EXPECT_EQ(nullptr, insertui::CurrentHint());
  EXPECT_TRUE(pumpUntil([] { return !ShownHint(); }));
}

TEST_F(HintTest, DeletingBeforeTheWindowExistsWaitsForIt) {
  // The delete starts at once from another thread; the window appears only
  // when this GUI thread runs, and the next round closes it.
  EXPECT_EQ(0, CommonHintCreateWnd("early", "1", nullptr, nullptr, L""));
  std::atomic<bool> done{false};
  std::thread deleter([&] {
    CommonHintDeleteWnd("1");
    done = true;
  });
  EXPECT_TRUE(pumpUntil([&] { return done.load(); }, 10000));
  deleter.join();
  EXPECT_EQ(nullptr, insertui::CurrentHint());
}

TEST_F(HintTest, AMessageHintCalledFromAnotherThreadRunsOnTheGuiThread) {
  // The caller is not the GUI thread: it waits while the hint shows there,
  // and runs no event loop of its own.
  std::atomic<QThread*> callerThread{nullptr};
  bool inspected = false;
  WhenMessageHintShows([&](CWaitDlg& hint) {
    inspected = true;
    EXPECT_TRUE(pw::isGuiThread());
    EXPECT_EQ(hint.thread(), QThread::currentThread());
    ASSERT_NE(nullptr, callerThread.load());
    EXPECT_EQ(nullptr, QAbstractEventDispatcher::instance(callerThread.load()));
    EXPECT_EQ(L"0517", hint.GetErrorCode());
  });
  std::atomic<bool> done{false};
  std::atomic<int> result{-1};
  std::thread caller([&] {
    callerThread = QThread::currentThread();
    result = CommonHintCreateWnd("failed", "", "", "0517", L"");
    done = true;
  });
  EXPECT_TRUE(pumpUntil([&] { return done.load(); }, 10000));
  caller.join();
  EXPECT_EQ(0, result.load());
  EXPECT_TRUE(inspected);
  EXPECT_NE(nullptr, insertui::CurrentHint());  // stays current after it ended
  EXPECT_EQ(0, CommonHintDeleteWnd(""));
  EXPECT_EQ(nullptr, insertui::CurrentHint());
}

TEST_F(HintTest, AMessageHintIsNeverFreedWhileItsModalCallRuns) {
  // A delete from a third thread as soon as the hint is current, before or
  // while its dialog shows: the dialog is closed, and freed once its caller
  // is back.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::atomic<int> finished{0};
    std::atomic<int> created{-1}, deleted{-1};
    std::thread caller([&] {
      created = CommonHintCreateWnd("message", "", "1", nullptr, L"");
      ++finished;
    });
    std::thread deleter([&] {
      while (!insertui::CurrentHint()) std::this_thread::yield();
      deleted = CommonHintDeleteWnd("");
      ++finished;
    });
    EXPECT_TRUE(pumpUntil([&] { return finished.load() == 2; }, 10000));
    caller.join();
    deleter.join();
    EXPECT_EQ(0, created.load());
    EXPECT_EQ(0, deleted.load());
    EXPECT_EQ(nullptr, insertui::CurrentHint());
    EXPECT_TRUE(pumpUntil([] { return !ShownHint(); }));
  }

  // A wait hint replacing a message hint from inside that hint's own modal
  // loop (a nested request while it shows): the message hint is closed and
  // left to its caller, which frees it when its modal call returns.
  std::atomic<int> inner{-1};
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, &inner] {
    CWaitDlg* shown = ShownHint();
    if (!shown || !shown->isVisible() || shown->IsWaitMode()) return;
    poll->stop();
    poll->deleteLater();
    inner = CommonHintCreateWnd("nested wait", "1", nullptr, nullptr, L"");
  });
  poll->start(5);
  EXPECT_EQ(0, CommonHintCreateWnd("outer message", "", "1", nullptr, L""));
  EXPECT_EQ(0, inner.load());
  ASSERT_TRUE(WaitForWaitHint());
  CWaitDlg* current = insertui::CurrentHint();
  ASSERT_NE(nullptr, current);
  EXPECT_TRUE(current->IsWaitMode());
  EXPECT_EQ(0, CommonHintDeleteWnd("1"));
  EXPECT_EQ(nullptr, insertui::CurrentHint());
}

const std::string kPeer = kvxtest::binPath("insertui_hint_peer");

TEST_F(HintTest, AnotherProcessFindsTheHintAndClosesIt) {
  EXPECT_EQ(0, CommonHintCreateWnd("wait", "1", nullptr, nullptr, L""));
  ASSERT_TRUE(WaitForWaitHint());
  kvxtest::ChildProcess peer(kPeer, {"find"});
  ASSERT_TRUE(peer.started());
  EXPECT_EQ(0, peer.wait(20000, [] { pw::pumpEvents(1); }));
  // The hint ended through WM_WAITDLG_CLOSE and its thread freed it.
  EXPECT_TRUE(pumpUntil([] { return insertui::CurrentHint() == nullptr; }));
  EXPECT_EQ(nullptr, FlaggedWindow());
}

TEST_F(HintTest, DeleteClosesThisProcesssHintNotAnotherProcesssWindow) {
  EXPECT_EQ(0, CommonHintCreateWnd("ours", "1", nullptr, nullptr, L""));
  ASSERT_TRUE(WaitForWaitHint());
  // Another process shows a flagged window above ours.
  kvxtest::TempDir temp;
  const std::string marker = temp.str() + "/closed";
  kvxtest::ChildProcess peer(kPeer, {"flag", marker, "4000"});
  ASSERT_TRUE(peer.started());
  const int pid = peer.pid();
  ASSERT_TRUE(pumpUntil([pid] {
    pw::HWND top = FlaggedWindow();
    return top && pw::windowProcessId(top) == pid;
  }, 10000));
  EXPECT_EQ(0, CommonHintDeleteWnd("1"));
  EXPECT_EQ(nullptr, insertui::CurrentHint());
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(FindFlaggedWindowTest, NoSuchWindowGivesOneAndNull) {
  pw::HWND found = reinterpret_cast<pw::HWND>(0x1234);
  EXPECT_EQ(1, FindFlaggedWindow(L"NoWindowCarriesThisProperty", &found));
  EXPECT_EQ(nullptr, found);

  pw::OwnedWindow below([](pw::HWND h, pw::UINT m, pw::WPARAM w, pw::LPARAM l) {
    return pw::defaultWindowProc(h, m, w, l);
  });
  pw::OwnedWindow above([](pw::HWND h, pw::UINT m, pw::WPARAM w, pw::LPARAM l) {
    return pw::defaultWindowProc(h, m, w, l);
  });
  pw::setProperty(below.get(), L"SomeFlag", 1);
  pw::setProperty(above.get(), L"SomeFlag", 0);  // zero counts as not flagged
  EXPECT_EQ(0, FindFlaggedWindow(L"SomeFlag", &found));
  EXPECT_EQ(below.get(), found);
}

}  // namespace
