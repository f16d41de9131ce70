#include "cad/insertui/draw_transparent_bitmap.h"

#include <vector>

namespace insertui {

// The blits of the mask technique, pixel by pixel:
//   mask   = 1 where the bitmap has the key colour, else 0;
//   source = bitmap AND (mask ? black : white)   -- key pixels turned black;
//   target = target AND (mask ? white : black)   -- target blackened where opaque;
//   target = target OR source.
// The blackened key pixels are made in a copy: changing the caller's bitmap
// would make its key pixels black, and the next draw of the same bitmap would
// paint them as opaque black.
void DrawTransparentBitmap(const QRect& rect, const QImage& bitmap, QImage& target,
                           platform::ui::COLORREF keyColour) {
  if (bitmap.isNull() || target.isNull() || rect.isEmpty()) return;
  if (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32)
    target = target.convertToFormat(QImage::Format_RGB32);
  const QImage source = bitmap.convertToFormat(QImage::Format_RGB32);
  const int w = std::min(rect.width(), source.width());
  const int h = std::min(rect.height(), source.height());
  const QRgb key = platform::ui::toPixel(keyColour) & 0x00FFFFFFu;
  for (int y = 0; y < h; ++y) {
    const int ty = rect.top() + y;
    if (ty < 0 || ty >= target.height()) continue;
    const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    auto* dst = reinterpret_cast<QRgb*>(target.scanLine(ty));
    for (int x = 0; x < w; ++x) {
      const int tx = rect.left() + x;
      if (tx < 0 || tx >= target.width()) continue;
      const QRgb s = src[x] & 0x00FFFFFFu;
      const bool maskBit = s == key;
      const QRgb blackened = s & (maskBit ? 0x000000u : 0xFFFFFFu);
      const QRgb cut = (dst[tx] & 0x00FFFFFFu) & (maskBit ? 0xFFFFFFu : 0x000000u);
      dst[tx] = 0xFF000000u | (cut | blackened);
    }
  }
}

}  // namespace insertui
