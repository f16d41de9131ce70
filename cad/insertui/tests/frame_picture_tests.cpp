// A borderless dialog drawn the way insertui's windows are: white body, title
// band tiled along the top 26 pixels with the title text, bottom band, side
// lines, bitmap buttons; its picture saved as PNG.
#include <gtest/gtest.h>

#include <QPainter>

#include <cstdlib>

#include "cad/insertui/bmp_btn.h"
#include "cad/insertui/insertui_resources.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frameless.h"
#include "platform/ui/window_probe.h"
#include "platform/ui/painting.h"
#include "tests/support/pictures.h"
#include "tests/support/qt_wait.h"
#include "tests/support/testsupport.h"

using namespace insertui;
using namespace platform::ui;

namespace {

class FramedDialog : public Dialog {
 public:
  FramedDialog() : Dialog(makeTemplate(), "CFramedDlg") {}

 protected:
  static DialogTemplate makeTemplate() {
    DialogTemplate t;
    t.id = 16019;
    t.cx = 235;
    t.cy = 135;
    t.controls = {{16045, ControlKind::Static, L"正在启动程序，请稍候……", 68, 62, 140, 24, true, 0}};
    return t;
  }

  void initDialog() override {
    resize(350, 208);
    setColourKey(this);
    setCaptionBand(this, 1, 26);
    const QRect r = rect();
    auto* close = new CBmpBtn;
    close->Create(L"", 0x5000000B, QRect(r.right() + 1 - 41, 1, 36, 22), this, 2949);
    close->SetBitmaps(IDB_CLOSE, IDB_CLOSE_HOVER, IDB_CLOSE);
    auto* ok = new CBmpBtn;
    ok->Create(L"确定", 0x5000000B, QRect(r.width() - 80, r.height() - 40, 60, 25), this, 2950);
    ok->SetBitmaps(IDB_BUTTON, IDB_BUTTON_HOVER, IDB_BUTTON_HOVER);
  }

  void paintEvent(QPaintEvent*) override {
    const int w = width(), h = height();
    MemoryCanvas canvas(size());
    QPainter& dc = canvas.painter();
    dc.fillRect(QRect(0, 26, w, h - 11), Qt::white);
    tileBitmap(dc, LoadBitmap(IDB_HINT_TITLE), QRect(0, 0, w, 26));
    tileBitmap(dc, LoadBitmap(IDB_HINT_BOTTOM), QRect(0, h - 46, w, 46));
    dc.setFont(namedFont(L"宋体", 13, 700));
    dc.setPen(QColor(190, 190, 190));
    drawText(dc, QRect(5, 6, 145, 17), L"提示", DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc.setPen(Qt::black);
    dc.drawLine(w - 1, 25, w - 1, h - 11);
    dc.drawLine(0, 25, 0, h - 11);
    QPainter(this).drawImage(QPoint(0, 0), canvas.image());
  }
};

}  // namespace

TEST(FramePicture, TitleBandButtonsAndColourKeyInTheSavedPicture) {
  FramedDialog dialog;
  dialog.show();
  ASSERT_TRUE(kvxtest::pumpUntil([&] { return !dialog.mask().isEmpty(); }));
  platform::win::pumpEvents(30);

  kvxtest::TempDir dir;
  const std::string path = kvxtest::picturePath(dir, "insertui_frame.png");
  ASSERT_TRUE(savePicture(&dialog, path));
  const QImage picture(QString::fromStdString(path));
  ASSERT_EQ(picture.size(), QSize(350, 208));
  const QImage title = LoadBitmap(IDB_HINT_TITLE);
  const QImage bottom = LoadBitmap(IDB_HINT_BOTTOM);

  // The band's pixels where nothing covers them; its red corners stay in the
  // picture and are left out of the window's mask.
  EXPECT_EQ(picture.pixel(200, 3), title.pixel(200, 3));
  EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(picture.pixel(349, 0), qRgb(255, 0, 0));
  EXPECT_FALSE(dialog.mask().contains(QPoint(0, 0)));
  EXPECT_FALSE(dialog.mask().contains(QPoint(349, 0)));
  EXPECT_TRUE(dialog.mask().contains(QPoint(175, 100)));
  EXPECT_EQ(picture.pixel(100, 208 - 20), bottom.pixel(100, 26));
  EXPECT_EQ(picture.pixel(175, 100), qRgb(255, 255, 255));
  EXPECT_EQ(picture.pixel(0, 100), qRgb(0, 0, 0));  // side line

  // The buttons: the close button over the band, the OK button with its text.
  const ControlInfo close = inspectControl(dialog.control(2949));
  EXPECT_EQ(close.rect, QRect(309, 1, 36, 22));
  EXPECT_EQ(close.bitmapId, IDB_CLOSE);
  const QImage closeBitmap = LoadBitmap(IDB_CLOSE);
  EXPECT_EQ(picture.pixel(309 + 2, 1 + 2), closeBitmap.pixel(2, 2));
  const ControlInfo ok = inspectControl(dialog.control(2950));
  EXPECT_EQ(ok.rect, QRect(270, 168, 60, 25));
  EXPECT_EQ(ok.text, L"确定");
  EXPECT_EQ(ok.bitmapId, IDB_BUTTON);
  int dark = 0;
  for (int y = 168; y < 193; ++y)
    for (int x = 270; x < 330; ++x) dark += qGray(picture.pixel(x, y)) < 60;
  EXPECT_GT(dark, 10);  // the text "确定"
  dialog.hide();
}
