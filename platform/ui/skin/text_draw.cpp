/*
 * Draws text into a rectangle with DrawText-style flags mapped onto Qt alignment, wrap and
 * elision, in the given font and colour; empty text or an empty rectangle draws nothing.
 */
#include "platform/ui/skin/text_draw.h"

#include <QFontMetrics>

namespace platform::ui::skin {

void DrawKitText(QPainter& hDC, const RECT& rc, const std::wstring& text, uint32_t argb, const QFont& font,
                 unsigned style) {
  if (text.empty() || rc.empty()) return;
  hDC.save();
  hDC.setFont(font);
  // Only the low 24 bits become the pen colour; the alpha byte is dropped, so the text is drawn
  // opaque.
  hDC.setPen(QColor::fromRgb(argb & 0xFFFFFF));
  int align = 0;
  if (style & DT_CENTER) align |= Qt::AlignHCenter;
  else if (style & DT_RIGHT) align |= Qt::AlignRight;
  else align |= Qt::AlignLeft;
  // Vertical centring and bottom alignment apply only to single-line text; any other text is
  // aligned to the top.
  const bool single = (style & DT_SINGLELINE) != 0;
  if (single && (style & DT_VCENTER)) align |= Qt::AlignVCenter;
  else if (single && (style & DT_BOTTOM)) align |= Qt::AlignBottom;
  else align |= Qt::AlignTop;
  if (!single && (style & DT_WORDBREAK)) align |= Qt::TextWordWrap;
  QString s = QString::fromStdWString(text);
  // Newlines become spaces so that single-line text stays on one line.
  if (single) s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  // The text is cut to the rectangle's width with a trailing ellipsis.
  if (single && (style & DT_END_ELLIPSIS)) s = QFontMetrics(font).elidedText(s, Qt::ElideRight, rc.width());
  hDC.drawText(rc.toQRect(), align, s);
  hDC.restore();
}

}  // namespace platform::ui::skin
