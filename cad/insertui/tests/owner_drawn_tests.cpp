// The owner-drawn controls: CBmpBtn, DrawTransparentBitmap, CBmpTab and
// CStaticLink.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include "cad/insertui/bmp_btn.h"
#include "cad/insertui/bmp_tab.h"
#include "cad/insertui/draw_transparent_bitmap.h"
#include "cad/insertui/insertui_resources.h"
#include "cad/insertui/static_link.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/ui/controls.h"
#include "platform/ui/cursor_pos.h"
#include "platform/ui/dialog.h"
#include "platform/ui/scripted_user.h"
#include "tests/support/qt_wait.h"
#include "tests/support/testsupport.h"

using namespace insertui;
using platform::ui::RGB;

namespace {

// Compared directly with grabbed pixels: qRgb sets full alpha, and so does a grab converted to
// RGB32.
const QRgb kSurface = qRgb(0, 128, 0);

// A parent that paints a plain surface.
class Surface : public platform::ui::Dialog {
 public:
  // A frameless parent with an empty template, just large enough to hold the controls under test.
  Surface() : Dialog(platform::ui::DialogTemplate{}, "CSurface") { resize(300, 300); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(kSurface));
  }
};

// Buttons count as held only on a press. A move or a release reports none held, as after a real
// release. The global position is derived from the widget, so hit tests in screen coordinates
// agree.
void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &event);
}

// Lets pending repaints and the controls' timers run before a state or picture is checked.
void settle() { platform::win::pumpEvents(30); }

// Converting to RGB32 makes pixel() values comparable with qRgb constants and with loaded bitmaps.
QImage grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The scripted user is reset on both sides, so beep counts and queued answers never carry over
// from one test to the next.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::ScriptedUser::reset();
    platform::ui::ScriptedUser::activate();  // beeps are recorded, not sounded
  }
  void TearDown() override { platform::ui::ScriptedUser::reset(); }
};

}  // namespace

TEST_F(ControlsTest, BmpBtnHoversAtOnceAndReturnsToNormalAfterLeaving) {
  Surface surface;
  auto* button = new CBmpBtn;
  ASSERT_TRUE(button->Create(L"确定", 0x5000000B, QRect(10, 10, 60, 25), &surface, 2950));
  // The third bitmap is the one shown while pressed: the pressed test passes IDB_BUTTON third and
  // then sees IDB_BUTTON.
  button->SetBitmaps(IDB_BUTTON, IDB_BUTTON_HOVER, IDB_CLOSE);
  surface.show();
  settle();
  EXPECT_EQ(platform::ui::controlId(button), 2950);
  EXPECT_TRUE(button->isVisible());
  EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(button->GetState(), CBmpBtn::kNormal);
  EXPECT_EQ(platform::ui::shownBitmapId(button), IDB_BUTTON);
  const QImage normal = LoadBitmap(IDB_BUTTON), hover = LoadBitmap(IDB_BUTTON_HOVER);
  EXPECT_EQ(grab(button).pixel(3, 12), normal.pixel(3, 12));

  // One move event switches the state to hover at once. The bitmap changes only after the repaint
  // that settle() lets run.
  sendMouse(button, QEvent::MouseMove, QPoint(20, 10));
  EXPECT_EQ(button->GetState(), CBmpBtn::kHover);
  EXPECT_TRUE(button->IsHover());
  settle();
  EXPECT_EQ(platform::ui::shownBitmapId(button), IDB_BUTTON_HOVER);
  EXPECT_EQ(grab(button).pixel(3, 12), hover.pixel(3, 12));

  // While the cursor stays over it, the timer keeps the hover state.
  platform::ui::setCursorPos(button->mapToGlobal(QPoint(30, 12)));
  settle();
  EXPECT_EQ(button->GetState(), CBmpBtn::kHover);

  // About 10 ms after the cursor leaves, normal again.
  platform::ui::setCursorPos(button->mapToGlobal(QPoint(200, 200)));
  ASSERT_TRUE(kvxtest::pumpUntil([&] { return button->GetState() == CBmpBtn::kNormal; }, 1000));
  EXPECT_FALSE(button->IsHover());
  settle();
  EXPECT_EQ(platform::ui::shownBitmapId(button), IDB_BUTTON);
  surface.hide();
}

// Focus plus a left press gives the pressed state and the third bitmap. The release sends command
// 2949 to the parent once. Focused and still under the pointer, the button then returns to hover.
TEST_F(ControlsTest, BmpBtnPressedWhenFocusedAndClickReachesParent) {
  Surface surface;
  auto* button = new CBmpBtn;
  button->Create(L"", 0x5000000B, QRect(10, 10, 37, 18), &surface, 2949);
  button->SetBitmaps(IDB_CLOSE, IDB_CLOSE_HOVER, IDB_BUTTON);
  int clicks = 0;
  surface.onCommand(2949, [&] { ++clicks; });
  surface.show();
  settle();
  button->setFocus();
  sendMouse(button, QEvent::MouseMove, QPoint(5, 5));
  sendMouse(button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
  settle();
  EXPECT_TRUE(button->hasFocus());
  EXPECT_EQ(button->GetState(), CBmpBtn::kPressed);
  EXPECT_EQ(platform::ui::shownBitmapId(button), IDB_BUTTON);
  sendMouse(button, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton);
  settle();
  EXPECT_EQ(clicks, 1);
  // Focused, hovered and released: hover.
  EXPECT_EQ(button->GetState(), CBmpBtn::kHover);
  surface.hide();
}

// A disabled button shows no bitmap (id 0) and draws no text: every pixel must equal the parent's
// surface.
TEST_F(ControlsTest, DisabledBmpBtnShowsTheSurfaceBehindItAndNoText) {
  Surface surface;
  auto* button = new CBmpBtn;
  button->Create(L"确定", 0x5000000B, QRect(40, 40, 60, 25), &surface, 1252);
  button->SetBitmaps(IDB_BUTTON, IDB_BUTTON_HOVER, IDB_BUTTON_HOVER);
  button->setEnabled(false);
  surface.show();
  settle();
  EXPECT_EQ(button->GetState(), CBmpBtn::kDisabled);
  EXPECT_EQ(platform::ui::shownBitmapId(button), 0);
  const QImage picture = grab(button);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) ASSERT_EQ(picture.pixel(x, y), kSurface) << x << "," << y;
  surface.hide();
}

// A parent whose every pixel differs, so a copy taken from the wrong place
// shows.
class PatternSurface : public platform::ui::Dialog {
 public:
  PatternSurface() : Dialog(platform::ui::DialogTemplate{}, "CPatternSurface") { resize(200, 200); }
  // Red is x and green is y, so every pixel of the 200 by 200 surface differs: (40, 50) gives
  // qRgb(40, 50, 90).
  static QRgb at(int x, int y) { return qRgb(x, y, (x + y) & 0xFF); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QImage image(size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, at(x, y));
    QPainter(this).drawImage(QPoint(0, 0), image);
  }
};

// The button copies the parent's background at its first erase and keeps that copy: after a move
// to (90, 20) it still shows the patch from (40, 50).
TEST_F(ControlsTest, BmpBtnKeepsTheSurfaceItCapturedAtItsFirstErase) {
  PatternSurface surface;
  auto* button = new CBmpBtn;
  button->Create(L"", 0x5000000B, QRect(40, 50, 60, 25), &surface, 1253);
  button->SetBitmaps(IDB_BUTTON, IDB_BUTTON_HOVER, IDB_BUTTON_HOVER);
  button->setEnabled(false);
  surface.show();
  settle();
  // Checks every button pixel against the pattern, offset by the given origin.
  auto showsSurfaceAt = [&](QPoint origin) {
    const QImage picture = grab(button);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (picture.pixel(x, y) != PatternSurface::at(origin.x() + x, origin.y() + y)) return false;
    return true;
  };
  EXPECT_TRUE(showsSurfaceAt(QPoint(40, 50)));
  // Moved afterwards, it still shows the surface of its first place.
  button->move(90, 20);
  settle();
  EXPECT_TRUE(showsSurfaceAt(QPoint(40, 50)));
  surface.hide();
}

// The 6 by 6 bitmap drawn at (2, 3) puts its blue inside, bitmap pixels 1 to 4, onto target x 3 to
// 6 and y 4 to 7. The magenta border leaves the target as it was. A second draw changes nothing
// more, and the source bitmap itself stays unchanged.
TEST(DrawTransparentBitmapTest, KeyColouredPixelsLeaveTheTargetUnchanged) {
  // A 6 x 6 bitmap with a magenta border around a blue inside.
  QImage bitmap(6, 6, QImage::Format_RGB32);
  bitmap.fill(qRgb(255, 0, 255));
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 5; ++x) bitmap.setPixel(x, y, qRgb(0, 0, 200));
  const QImage original = bitmap.copy();
  QImage target(10, 10, QImage::Format_RGB32);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) target.setPixel(x, y, qRgb(x * 20, y * 20, 90));
  const QImage before = target.copy();

  for (int round = 0; round < 2; ++round) {  // a second draw of the same bitmap is the same
    DrawTransparentBitmap(QRect(2, 3, 6, 6), bitmap, target, RGB(255, 0, 255));
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        const bool inside = x >= 3 && x < 7 && y >= 4 && y < 8;
        ASSERT_EQ(target.pixel(x, y), inside ? qRgb(0, 0, 200) : before.pixel(x, y))
            << "round " << round << " at " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(bitmap, original);
  // A rectangle smaller than the bitmap takes its top-left part.
  QImage small(3, 3, QImage::Format_RGB32);
  small.fill(Qt::white);
  DrawTransparentBitmap(QRect(0, 0, 2, 2), bitmap, small, RGB(255, 0, 255));
  EXPECT_EQ(small.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(small.pixel(1, 1), qRgb(0, 0, 200));
  EXPECT_EQ(small.pixel(2, 2), qRgb(255, 255, 255));
}

// Items are 30 pixels tall and 117 wide in the tab's own coordinates, one pixel short of the tab's
// width. So (116, 89) is item 2, spanning y 60 to 89, while x = 117 hits nothing.
TEST_F(ControlsTest, BmpTabClickSendsTheSelectedItemsText) {
  Surface surface;
  std::vector<std::wstring> sent;
  std::vector<int> selectionWhenSent;
  auto* tab = new CBmpTab(&surface);
  // wParam is 0 and lParam points to the item's text. The selection is recorded at the moment the
  // message arrives, so it shows whether the selection had already changed.
  surface.onMessage(WM_BMPTAB_SELECT, [&](platform::ui::WPARAM w, platform::ui::LPARAM l) {
    EXPECT_EQ(w, 0u);
    sent.emplace_back(reinterpret_cast<const wchar_t*>(l));
    selectionWhenSent.push_back(tab->GetCurSel());
    return platform::ui::LRESULT{0};
  });
  tab->setGeometry(0, 30, 118, 247);
  tab->LoadItemBitmaps();
  tab->InsertItem(0, L" 文件保存选型");
  tab->InsertItem(1, L" 文件命名方式");
  tab->InsertItem(2, L"   自定义零件属性");
  surface.show();
  settle();
  EXPECT_EQ(tab->ItemRect(1), QRect(0, 30, 117, 30));
  EXPECT_EQ(tab->HitTest(QPoint(116, 89)), 2);
  EXPECT_EQ(tab->HitTest(QPoint(117, 10)), -1);

  // y = 45 falls in item 1 (y 30 to 59). The three items end at y 89, so the later press at y =
  // 200 misses them all.
  sendMouse(tab, QEvent::MouseButtonPress, QPoint(50, 45), Qt::LeftButton);
  // Outside every item: the selection stays and its text is sent again.
  sendMouse(tab, QEvent::MouseButtonPress, QPoint(50, 200), Qt::LeftButton);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], L" 文件命名方式");
  EXPECT_EQ(sent[1], L" 文件命名方式");
  EXPECT_EQ(selectionWhenSent, (std::vector<int>{1, 1}));
  EXPECT_EQ(tab->GetCurSel(), 1);

  settle();
  const QImage picture = grab(tab);
  const QImage selected = LoadBitmap(IDB_PAGE_SELECTED), normal = LoadBitmap(IDB_PAGE);
  // Item bitmaps at x = 1; the selected one with white text, the others black.
  EXPECT_EQ(picture.pixel(3, 30 + 2), selected.pixel(2, 2));
  EXPECT_EQ(picture.pixel(3, 2), normal.pixel(2, 2));
  // (The text is antialiased: count light and dark pixels.)
  auto count = [&](int item, auto test) {
    int n = 0;
    for (int y = item * 30; y < item * 30 + 30; ++y)
      for (int x = 1; x < 117; ++x) n += test(qGray(picture.pixel(x, y)));
    return n;
  };
  auto light = [](int gray) { return gray > 220; };
  auto dark = [](int gray) { return gray < 60; };
  EXPECT_GT(count(1, light), 20);  // white text on the blue selected bitmap
  EXPECT_EQ(count(1, dark), 0);
  EXPECT_GT(count(0, dark), 20);   // black text on the normal bitmap
  EXPECT_GT(count(2, dark), 20);

  // The hand cursor over an item only.
  sendMouse(tab, QEvent::MouseMove, QPoint(20, 20));
  EXPECT_EQ(tab->cursor().shape(), Qt::PointingHandCursor);
  sendMouse(tab, QEvent::MouseMove, QPoint(20, 200));
  EXPECT_EQ(tab->cursor().shape(), Qt::ArrowCursor);
  surface.hide();
}

// Unlike a press outside the items while one is selected, a press with no items at all sends no
// message.
TEST_F(ControlsTest, BmpTabWithoutItemsSendsNothing) {
  Surface surface;
  int messages = 0;
  surface.onMessage(WM_BMPTAB_SELECT, [&](platform::ui::WPARAM, platform::ui::LPARAM) {
    ++messages;
    return platform::ui::LRESULT{0};
  });
  auto* tab = new CBmpTab(&surface);
  tab->setGeometry(0, 0, 118, 100);
  tab->LoadItemBitmaps();
  sendMouse(tab, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
  EXPECT_EQ(messages, 0);
}

TEST_F(ControlsTest, StaticLinkOpensItsLinkAndBeepsWhenItCannot) {
  kvxtest::TempDir dir;
  Surface surface;
  auto* link = new CStaticLink(&surface);
  link->setGeometry(0, 0, 80, 20);
  surface.show();
  // Cleared after showing, so only the link's own presses are counted.
  platform::base::clearShellOpenRecords();

  // Empty: nothing.
  sendMouse(link, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
  EXPECT_TRUE(platform::base::shellOpenRecords().empty());
  // An empty link opens nothing, and Navigate() returns 0.
  EXPECT_EQ(link->Navigate(), 0);

  // A file that is not there: opened through the shell, fails, beeps.
  link->m_link = platform::base::fromHostPath(dir.str() + "/missing.txt");
  sendMouse(link, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
  ASSERT_EQ(platform::base::shellOpenRecords().size(), 1u);
  EXPECT_EQ(platform::base::shellOpenRecords()[0].file, link->m_link);
  EXPECT_TRUE(platform::base::shellOpenRecords()[0].parameters.empty());
  EXPECT_EQ(platform::ui::ScriptedUser::beeps(), 1);

  // One that opens: no beep.
  {
    kvxtest::ScopedEnv recordOnly("KVX_SHELL_RECORD_ONLY", "1");
    link->m_link = L"http://example.invalid/part";
    sendMouse(link, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    // A result above 32 counts as opened, so the beep count stays at 1.
    EXPECT_GT(link->Navigate(), 32);
  }
  EXPECT_EQ(platform::ui::ScriptedUser::beeps(), 1);

  // The link cursor over it.
  QEnterEvent enter(QPointF(3, 3), link->mapToGlobal(QPointF(3, 3)), link->mapToGlobal(QPointF(3, 3)));
  QCoreApplication::sendEvent(link, &enter);
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  surface.hide();
}
