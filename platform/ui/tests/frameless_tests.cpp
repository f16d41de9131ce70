// Borderless windows: the colour key's mask and the caption band.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include "platform/ui/frameless.h"
#include "platform/ui/painting.h"
#include "tests/support/qt_wait.h"

using namespace platform::ui;

namespace {

// A window that paints white with its four corner pixels in the key colour.
class KeyedWindow : public QWidget {
 public:
  // At 40 x 30 the key-coloured corners are (0,0), (39,0), (0,29) and (39,29), which the mask test
  // checks.
  KeyedWindow() { resize(40, 30); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QColor key = toQColor(kColourKey);
    for (QPoint corner : {QPoint(0, 0), QPoint(width() - 1, 0), QPoint(0, height() - 1),
                          QPoint(width() - 1, height() - 1)})
      p.fillRect(QRect(corner, QSize(1, 1)), key);
    // One step away from the key stays visible.
    p.fillRect(QRect(10, 10, 1, 1), QColor(254, 0, 0));
  }
};

}  // namespace

TEST(ColourKey, OnlyPixelsExactlyInTheKeyColourAreLeftOut) {
  QImage picture(4, 3, QImage::Format_RGB32);
  picture.fill(Qt::white);
  picture.setPixel(0, 0, qRgb(255, 0, 0));
  picture.setPixel(1, 0, qRgb(254, 0, 0));
  picture.setPixel(2, 0, qRgb(255, 0, 1));
  // With the default key, only the pure red pixel at (0,0) is left out. (254,0,0) and (255,0,1)
  // each differ in one channel by one step and stay.
  const QRegion region = opaqueRegion(picture);
  EXPECT_FALSE(region.contains(QPoint(0, 0)));
  EXPECT_TRUE(region.contains(QPoint(1, 0)));
  EXPECT_TRUE(region.contains(QPoint(2, 0)));
  EXPECT_TRUE(region.contains(QPoint(3, 2)));
  // Another key.
  EXPECT_FALSE(opaqueRegion(picture, RGB(255, 255, 255)).contains(QPoint(3, 2)));
  EXPECT_TRUE(opaqueRegion(picture, RGB(255, 255, 255)).contains(QPoint(0, 0)));
}

TEST(ColourKey, WindowMaskFollowsWhatItPaints) {
  KeyedWindow window;
  setColourKey(&window);
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
  window.show();
  // The mask is set after the window paints, so events are pumped until it appears.
  ASSERT_TRUE(kvxtest::pumpUntil([&] { return !window.mask().isEmpty(); }));
  const QRegion mask = window.mask();
  EXPECT_FALSE(mask.contains(QPoint(0, 0)));
  EXPECT_FALSE(mask.contains(QPoint(39, 29)));
  EXPECT_TRUE(mask.contains(QPoint(1, 0)));
  EXPECT_TRUE(mask.contains(QPoint(10, 10)));
  EXPECT_TRUE(mask.contains(QPoint(20, 15)));

  // A resize recomputes it for the new size.
  window.resize(60, 50);
  // After the resize, (59,49) is the new key corner and is left out. (39,29) is now plain white
  // interior and is included.
  ASSERT_TRUE(kvxtest::pumpUntil([&] { return !window.mask().contains(QPoint(59, 49)) &&
                                              window.mask().contains(QPoint(39, 29)); }));
  window.hide();
}

TEST(CaptionBand, PressInTheBandDragsTheWindowAndElsewhereNot) {
  QWidget window;
  window.setWindowFlag(Qt::FramelessWindowHint);
  window.setGeometry(100, 100, 200, 100);
  auto* button = new QPushButton(&window);
  button->setGeometry(150, 2, 30, 20);
  setCaptionBand(&window, 1, 26);
  window.show();
  // The predicate never holds, so this only lets pending show and layout events run until the
  // limit.
  kvxtest::pumpUntil([] { return false; }, 20);

  // The band covers rows 1 through 26 inclusive, so row 0 and row 27 are outside it.
  EXPECT_FALSE(inCaptionBand(&window, 0));
  EXPECT_TRUE(inCaptionBand(&window, 1));
  EXPECT_TRUE(inCaptionBand(&window, 26));
  EXPECT_FALSE(inCaptionBand(&window, 27));

  auto drag = [&](QPoint from, QPoint by) {
    // Press, move and release carry global positions offset by the same delta, so a drag from the
    // band moves the window by exactly that delta.
    const QPointF global = window.mapToGlobal(QPointF(from));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + by), global + QPointF(by), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(from + by), global + QPointF(by), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
  };
  const QPoint start = window.pos();
  // The press at y = 10 lies in the band, so the window moves by (30,15).
  drag(QPoint(20, 10), QPoint(30, 15));
  EXPECT_EQ(window.pos(), start + QPoint(30, 15));
  const QPoint moved = window.pos();
  drag(QPoint(20, 40), QPoint(30, 15));  // below the band
  EXPECT_EQ(window.pos(), moved);
  window.hide();
}

TEST(Painting, TileBitmapCopiesAlongTheTopAndCutsTheLast) {
  QImage tile(10, 4, QImage::Format_RGB32);
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 4; ++y) tile.setPixel(x, y, qRgb(x * 20, y * 50, 7));
  QImage target(40, 20, QImage::Format_RGB32);
  target.fill(Qt::black);
  {
    QPainter p(&target);
    // The width 25 gives two whole tiles and a third cut to 5 columns. The full 4 tile rows are
    // drawn from y = 2, so rows 2 to 5 change.
    tileBitmap(p, tile, QRect(3, 2, 25, 1));  // the bottom of the rectangle is not used
  }
  for (int x = 0; x < 40; ++x) {
    for (int y = 0; y < 20; ++y) {
      const bool inside = x >= 3 && x < 28 && y >= 2 && y < 6;
      // The column wraps every 10 px from x = 3. For example, x = 27 takes tile column (27-3)%10 =
      // 4, the last column of the cut copy.
      const QRgb expected = inside ? tile.pixel((x - 3) % 10, y - 2) : qRgb(0, 0, 0);
      ASSERT_EQ(target.pixel(x, y), expected) << x << "," << y;
    }
  }
}

TEST(Painting, NamedFontsAndSystemColours) {
  // The family becomes the CJK family whatever name is asked, and weight 700 maps to QFont::Bold.
  const QFont song = namedFont(L"宋体", 13, 700);
  EXPECT_EQ(song.family(), cjkFamily());
  EXPECT_EQ(song.pixelSize(), 13);
  EXPECT_EQ(song.weight(), QFont::Bold);
  // A negative size still maps the family the same way.
  EXPECT_EQ(namedFont(L"MS Shell Dlg", -11).family(), cjkFamily());
  EXPECT_EQ(defaultGuiFont().family(), cjkFamily());
  EXPECT_EQ(cjkFamily(), QStringLiteral("WenQuanYi Zen Hei"));  // installed by setup

  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  // RGB packs red in the lowest byte, so (1,2,3) is 0x030201.
  EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
  EXPECT_EQ(fromQColor(toQColor(RGB(9, 8, 7))), RGB(9, 8, 7));
}

TEST(Painting, MemoryCanvasStartsFilledAndKeepsItsDrawing) {
  MemoryCanvas canvas(QSize(5, 4), RGB(10, 20, 30));
  canvas.painter().fillRect(QRect(1, 1, 2, 2), Qt::white);
  const QImage& image = canvas.image();
  // The pixel outside the drawn square keeps the fill colour given to the constructor.
  EXPECT_EQ(image.pixel(0, 0), qRgb(10, 20, 30));
  EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
  EXPECT_EQ(image.size(), QSize(5, 4));
}
