/*
 * Turns a template's font into a Qt font and base units, and converts dialog units to pixels.
 * Every scaling goes through MulDiv, so all conversions share one rounding rule.
 */
#include "platform/ui/dialog_units.h"

#include <QFontMetrics>
#include <QString>

#include <cstdlib>

#include "platform/ui/painting.h"

namespace platform::ui {

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  int64_t p = static_cast<int64_t>(a) * b;
  int64_t half = std::llabs(c) / 2;
  bool negative = (p < 0) != (c < 0);
  // Rounds half away from zero on magnitudes, then applies the sign: MulDiv(-5, 3, 2) gives p =
  // -15, q = (15 + 1) / 2 = 8, result -8 for -7.5.
  int64_t q = (std::llabs(p) + half) / std::llabs(c);
  return static_cast<int>(negative ? -q : q);
}

QFont dialogFont(const DialogFont& font) {
  return namedFont(font.face, -MulDiv(font.pointSize, kLogPixels, 72), 400);
}

QSize dialogBaseUnits(const QFont& font) {
  QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The 52 letters divided by 26 give twice the average width; adding 1 and halving rounds it. A
  // width of 377 gives 377 / 26 = 14, then (14 + 1) / 2 = 7.
  return QSize((letters / 26 + 1) / 2, metrics.height());
}

QRect mapDialogRect(const QRect& r, QSize base) {
  const int left = MulDiv(r.left(), base.width(), 4);
  const int top = MulDiv(r.top(), base.height(), 8);
  // The far edges are mapped from left + width and top + height rather than from the width itself,
  // so rectangles that touch in dialog units still touch in pixels.
  const int right = MulDiv(r.left() + r.width(), base.width(), 4);
  const int bottom = MulDiv(r.top() + r.height(), base.height(), 8);
  return QRect(left, top, right - left, bottom - top);
}

QSize mapDialogSize(const QSize& s, QSize base) {
  return QSize(MulDiv(s.width(), base.width(), 4), MulDiv(s.height(), base.height(), 8));
}

}  // namespace platform::ui
