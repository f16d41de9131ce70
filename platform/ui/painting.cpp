/*
 * Painting helpers: an off-screen image with its own painter, a horizontal bitmap tiler, a font
 * lookup that maps Chinese and dialog faces to one installed family, a DrawText-style text call,
 * and a copy of what a parent shows beneath a child control.
 */
#include "platform/ui/painting.h"

#include <QFontDatabase>
#include <QString>
#include <QWidget>

#include <cstdlib>

namespace platform::ui {

// The size is raised to at least 1 x 1, so an empty or negative size still gives a drawable image.
// The painter is active from construction.
MemoryCanvas::MemoryCanvas(QSize size, COLORREF fill)
    : image_(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32) {
  image_.fill(toQColor(fill));
  painter_.begin(&image_);
}

MemoryCanvas::~MemoryCanvas() {
  if (painter_.isActive()) painter_.end();
}

// Ending the painter first makes sure every drawing is in the image. After this call the painter
// is inactive.
const QImage& MemoryCanvas::image() {
  if (painter_.isActive()) painter_.end();
  return image_;
}

void tileBitmap(QPainter& painter, const QImage& bitmap, const QRect& rect) {
  if (bitmap.isNull() || bitmap.width() <= 0) return;
  // For example, with left 10, width 25 and a 10-pixel bitmap, copies start at 10, 20 and 30, and
  // the last one is cut to 5 pixels.
  const int right = rect.left() + rect.width();  // exclusive right edge
  for (int x = rect.left(); x < right; x += bitmap.width()) {
    int w = std::min(bitmap.width(), right - x);
    painter.drawImage(QPoint(x, rect.top()), bitmap, QRect(0, 0, w, bitmap.height()));
  }
}

QString cjkFamily() {
  // The search runs once, on the first call. It takes the first installed family from the list and
  // falls back to Sans Serif.
  static const QString family = [] {
    const QStringList families = QFontDatabase::families();
    for (const char* name : {"WenQuanYi Zen Hei", "Noto Sans CJK SC", "AR PL UMing CN"})
      if (families.contains(QString::fromLatin1(name))) return QString::fromLatin1(name);
    return QString::fromLatin1("Sans Serif");
  }();
  return family;
}

QFont namedFont(std::wstring_view faceName, int height, int weight) {
  const QString face = QString::fromStdWString(std::wstring(faceName));
  // The empty QString in this list sends an empty face name to the CJK family too.
  static const QStringList mapped = {QStringLiteral("宋体"),        QStringLiteral("SimSun"),
                                     QStringLiteral("新宋体"),      QStringLiteral("NSimSun"),
                                     QStringLiteral("MS Shell Dlg"), QStringLiteral("MS Shell Dlg 2"),
                                     QStringLiteral("微软雅黑"),    QStringLiteral("黑体"),
                                     QString()};
  QFont font(mapped.contains(face, Qt::CaseInsensitive) ? cjkFamily() : face);
  // A height of 0 becomes 12. Negative and positive heights both use their absolute value, and the
  // result is at least 1 pixel.
  font.setPixelSize(std::max(1, std::abs(height == 0 ? 12 : height)));
  // Windows weights 100..900 map onto Qt's weights of the same scale.
  font.setWeight(static_cast<QFont::Weight>(std::clamp(weight == 0 ? 400 : weight, 100, 900)));
  return font;
}

QFont defaultGuiFont() { return namedFont(L"宋体", -12, 400); }

void drawText(QPainter& painter, const QRect& rect, std::wstring_view text, unsigned dtFlags) {
  int align = 0;
  // DT_CENTER takes precedence over DT_RIGHT.
  if (dtFlags & DT_CENTER) align |= Qt::AlignHCenter;
  else if (dtFlags & DT_RIGHT) align |= Qt::AlignRight;
  else align |= Qt::AlignLeft;
  // Text is centred vertically only when DT_VCENTER and DT_SINGLELINE are both set; otherwise it
  // starts at the top.
  align |= (dtFlags & DT_VCENTER) && (dtFlags & DT_SINGLELINE) ? Qt::AlignVCenter : Qt::AlignTop;
  if (!(dtFlags & DT_SINGLELINE)) align |= Qt::TextWordWrap;
  QString s = QString::fromStdWString(std::wstring(text));
  if (dtFlags & DT_SINGLELINE) s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  painter.drawText(rect, align, s);
}

QImage parentSurfaceUnder(QWidget& control) {
  QImage copy(control.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  QWidget* parent = control.parentWidget();
  // The copy is filled first with the parent's background colour (white without a parent), so
  // anything the parent does not paint shows that colour. The control's geometry, given in the
  // parent's coordinates, picks the region that is drawn at the copy's origin.
  copy.fill(parent ? parent->palette().color(parent->backgroundRole()) : QColor(Qt::white));
  if (parent) {
    QPainter p(&copy);
    parent->render(&p, QPoint(0, 0), QRegion(control.geometry()), QWidget::DrawWindowBackground);
  }
  return copy;
}

}  // namespace platform::ui
