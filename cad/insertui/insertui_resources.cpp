/*
 * Draws the module's bitmaps in code. Each generator paints a fixed-size QImage, and
 * RegisterResources binds each bitmap id to a generator, plus the hand cursor, once per process.
 * LoadBitmap and LoadCursor make sure that registration has run, then fetch by module and id, so
 * they work on first use. The title bands paint their rounded corners in kColourKey, the same key
 * the insert dialog passes to setColourKey.
 */
#include "cad/insertui/insertui_resources.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <mutex>

#include "platform/ui/colours.h"
#include "platform/ui/resources.h"

namespace insertui {
namespace {

using platform::ui::kColourKey;
using platform::ui::toQColor;

QImage blank(int w, int h, QColor fill) {
  // RGB32 has no alpha, and the whole image is filled, so no pixel is left unset.
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(fill);
  return image;
}

// A window's title band: a blue gradient whose two upper corners are cut
// round in the colour key, so the window shows rounded corners.
QImage titleBand(int w) {
  QImage image = blank(w, 26, Qt::white);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, 26);
  g.setColorAt(0, QColor(76, 134, 206));
  g.setColorAt(1, QColor(38, 92, 168));
  p.fillRect(image.rect(), g);
  p.setPen(QColor(120, 170, 230));
  p.drawLine(0, 0, w - 1, 0);
  // The painter ends before the corner pixels are written, so the gradient is complete first.
  p.end();
  const QRgb key = platform::ui::toPixel(kColourKey);
  // Corner cut of a 4-pixel radius.
  static const int cut[] = {4, 2, 1, 1};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < cut[y]; ++x) {
      image.setPixel(x, y, key);
      image.setPixel(w - 1 - x, y, key);
    }
  return image;
}

QImage bottomBand(int w, int h) {
  QImage image = blank(w, h, Qt::white);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, QColor(250, 250, 250));
  g.setColorAt(1, QColor(222, 228, 236));
  p.fillRect(image.rect(), g);
  p.setPen(QColor(200, 208, 218));
  p.drawLine(0, 0, w - 1, 0);
  p.setPen(QColor(120, 130, 145));
  p.drawLine(0, h - 1, w - 1, h - 1);
  // Darker left, right and bottom edges frame the band, with a lighter line along its top.
  p.drawLine(0, 0, 0, h - 1);
  p.drawLine(w - 1, 0, w - 1, h - 1);
  return image;
}

// A push button face: a rounded gradient on the colour white.
QImage buttonFace(int w, int h, bool hover) {
  // The white fill is what shows in the corners outside the rounded path.
  QImage image = blank(w, h, Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, hover ? QColor(255, 246, 214) : QColor(246, 248, 252));
  g.setColorAt(1, hover ? QColor(250, 214, 120) : QColor(206, 216, 232));
  QPainterPath path;
  // The half-pixel offset puts the antialiased 1 px outline on pixel centres; the corner radius is
  // 3.
  path.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
  p.fillPath(path, g);
  p.setPen(hover ? QColor(194, 146, 40) : QColor(112, 132, 166));
  p.drawPath(path);
  return image;
}

QImage closeButton(bool hover) {
  // The background is cut from a 37 px title band, so it matches the band it sits on, key-coloured
  // corner pixels included, in its top rows.
  QImage image = titleBand(37).copy(0, 0, 37, 18);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // On hover the red fill covers the whole face, corner pixels included.
  if (hover) p.fillRect(QRect(0, 0, 37, 18), QColor(224, 67, 67));
  p.setPen(QPen(Qt::white, 2));
  p.drawLine(QPointF(14, 5), QPointF(22, 13));
  p.drawLine(QPointF(22, 5), QPointF(14, 13));
  return image;
}

QImage pageItem(bool selected) {
  QImage image = blank(117, 30, Qt::white);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, 30);
  if (selected) {
    g.setColorAt(0, QColor(70, 128, 204));
    g.setColorAt(1, QColor(40, 96, 172));
  } else {
    g.setColorAt(0, QColor(244, 247, 251));
    g.setColorAt(1, QColor(220, 228, 240));
  }
  p.fillRect(image.rect(), g);
  p.setPen(QColor(176, 190, 212));
  p.drawLine(0, 29, 116, 29);
  return image;
}

QImage leftPanel() {
  QImage image = blank(118, 247, QColor(234, 240, 248));
  QPainter p(&image);
  p.setPen(QColor(176, 190, 212));
  p.drawLine(117, 0, 117, 246);
  return image;
}

QImage mark(int w, int h, bool ok) {
  QImage image = blank(w, h, Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor colour = ok ? QColor(46, 160, 67) : QColor(220, 40, 40);
  // The circle's diameter is the smaller side minus 2, centred. For 34 x 37 that gives d = 32 at
  // offset 1, 2.5.
  const int d = std::min(w, h) - 2;
  const QRectF circle((w - d) / 2.0, (h - d) / 2.0, d, d);
  p.setBrush(colour);
  p.setPen(Qt::NoPen);
  p.drawEllipse(circle);
  p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
  const QPointF c = circle.center();
  // ok draws a two-stroke tick; otherwise a vertical bar with a dot below it.
  if (ok) {
    p.drawLine(QPointF(c.x() - d * 0.25, c.y()), QPointF(c.x() - d * 0.05, c.y() + d * 0.2));
    p.drawLine(QPointF(c.x() - d * 0.05, c.y() + d * 0.2), QPointF(c.x() + d * 0.28, c.y() - d * 0.18));
  } else {
    p.drawLine(QPointF(c.x(), c.y() - d * 0.25), QPointF(c.x(), c.y() + d * 0.05));
    p.drawPoint(QPointF(c.x(), c.y() + d * 0.25));
  }
  return image;
}

}  // namespace

void RegisterResources() {
  // call_once makes registration run a single time even when several threads call this.
  static std::once_flag once;
  std::call_once(once, [] {
    using platform::ui::registerBitmap;
    // Titles for the insert and hint windows are 350 wide; the settings title is 550.
    registerBitmap(kModule, IDB_INSERT_TITLE, [] { return titleBand(350); });
    registerBitmap(kModule, IDB_HINT_TITLE, [] { return titleBand(350); });
    registerBitmap(kModule, IDB_SETTING_TITLE, [] { return titleBand(550); });
    registerBitmap(kModule, IDB_INSERT_BOTTOM, [] { return bottomBand(350, 46); });
    registerBitmap(kModule, IDB_HINT_BOTTOM, [] { return bottomBand(350, 46); });
    registerBitmap(kModule, IDB_SETTING_BOTTOM, [] { return bottomBand(550, 47); });
    registerBitmap(kModule, IDB_CLOSE, [] { return closeButton(false); });
    registerBitmap(kModule, IDB_CLOSE_HOVER, [] { return closeButton(true); });
    registerBitmap(kModule, IDB_BUTTON, [] { return buttonFace(60, 25, false); });
    registerBitmap(kModule, IDB_BUTTON_HOVER, [] { return buttonFace(60, 25, true); });
    registerBitmap(kModule, IDB_WIDE_BUTTON, [] { return buttonFace(122, 25, false); });
    registerBitmap(kModule, IDB_WIDE_BUTTON_HOVER, [] { return buttonFace(122, 25, true); });
    registerBitmap(kModule, IDB_SMALL_BUTTON, [] { return buttonFace(58, 23, false); });
    registerBitmap(kModule, IDB_SMALL_BUTTON_HOVER, [] { return buttonFace(58, 23, true); });
    registerBitmap(kModule, IDB_MODE_BUTTON, [] { return buttonFace(90, 23, false); });
    registerBitmap(kModule, IDB_MODE_BUTTON_HOVER, [] { return buttonFace(90, 23, true); });
    registerBitmap(kModule, IDB_PAGE, [] { return pageItem(false); });
    registerBitmap(kModule, IDB_PAGE_SELECTED, [] { return pageItem(true); });
    registerBitmap(kModule, IDB_LEFT_PANEL, [] { return leftPanel(); });
    // The two marks have different sizes; mark() fits each circle to its own box.
    registerBitmap(kModule, IDB_OK_MARK, [] { return mark(34, 37, true); });
    registerBitmap(kModule, IDB_ERROR_MARK, [] { return mark(29, 28, false); });
    platform::ui::registerCursor(kModule, IDC_HAND, Qt::PointingHandCursor);
  });
}

// Registering first means the first load of any id finds its generator.
QImage LoadBitmap(int id) {
  RegisterResources();
  return platform::ui::loadBitmap(kModule, id);
}

std::optional<QCursor> LoadCursor(int id) {
  RegisterResources();
  return platform::ui::loadCursor(kModule, id);
}

}  // namespace insertui
