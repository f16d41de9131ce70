// Inspection of controls and pictures of windows.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>

#include "platform/ui/controls.h"
#include "platform/ui/window_probe.h"
#include "platform/ui/resources.h"
#include "tests/support/pictures.h"
#include "tests/support/testsupport.h"

using namespace platform::ui;

// The window is shown before the probes so the label can report itself visible. The hidden label
// stays invisible and disabled, and with no bitmap id set it reports 0.
TEST(Inspect, ControlInfoAndPictureOfAWindow) {
  QWidget window;
  window.resize(60, 40);
  window.setStyleSheet(QStringLiteral("background: rgb(0, 128, 255)"));
  auto* label = new QLabel(QStringLiteral("提示"), &window);
  label->setGeometry(5, 6, 30, 12);
  setControlId(label, 16045);
  setShownBitmapId(label, 16022);
  auto* hidden = new QLabel(&window);
  hidden->hide();
  hidden->setEnabled(false);
  window.show();

  const ControlInfo info = inspectControl(label);
  EXPECT_EQ(info.id, 16045);
  EXPECT_EQ(info.text, L"提示");
  // The rect is the geometry set on the label, relative to its parent window.
  EXPECT_EQ(info.rect, QRect(5, 6, 30, 12));
  EXPECT_TRUE(info.visible);
  EXPECT_TRUE(info.enabled);
  EXPECT_EQ(info.bitmapId, 16022);
  EXPECT_FALSE(inspectControl(hidden).visible);
  EXPECT_FALSE(inspectControl(hidden).enabled);
  EXPECT_EQ(inspectControl(hidden).bitmapId, 0);
  EXPECT_EQ(findControl(&window, 16045), label);

  kvxtest::TempDir dir;
  const std::string path = kvxtest::picturePath(dir, "window.png");
  // The saved picture has the window's 60 by 40 size. Its bottom-right pixel lies outside the
  // label and shows the style sheet's background.
  ASSERT_TRUE(savePicture(&window, path));
  QImage saved(QString::fromStdString(path));
  ASSERT_EQ(saved.size(), QSize(60, 40));
  EXPECT_EQ(saved.pixel(59, 39), qRgb(0, 128, 255));
  window.hide();
}

TEST(Resources, BitmapsAndCursorsByModuleAndId) {
  int made = 0;
  // The factory counts its calls. Two loads leave made at 1, so the image is made once and kept.
  registerBitmap("testmodule", 300, [&] {
    ++made;
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(qRgb(1, 2, 3));
    return image;
  });
  EXPECT_TRUE(hasBitmap("testmodule", 300));
  EXPECT_FALSE(hasBitmap("othermodule", 300));
  QImage first = loadBitmap("testmodule", 300);
  first.fill(Qt::black);  // a copy: the resource stays as it is
  const QImage second = loadBitmap("testmodule", 300);
  EXPECT_EQ(second.size(), QSize(7, 5));
  // The image is registered as ARGB32 but loads as RGB32 with its colour intact.
  EXPECT_EQ(second.format(), QImage::Format_RGB32);
  EXPECT_EQ(second.pixel(0, 0), qRgb(1, 2, 3));
  EXPECT_EQ(made, 1);
  // An id with no registration in the module gives a null image.
  EXPECT_TRUE(loadBitmap("testmodule", 301).isNull());

  registerCursor("testmodule", 400, Qt::PointingHandCursor);
  ASSERT_TRUE(loadCursor("testmodule", 400));
  EXPECT_EQ(loadCursor("testmodule", 400)->shape(), Qt::PointingHandCursor);
  // An unregistered cursor id gives nothing.
  EXPECT_FALSE(loadCursor("testmodule", 401));
  // The help program's link cursor.
  ASSERT_TRUE(loadCursor("winhlp32.exe", 106));
}
