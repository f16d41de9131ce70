/*
 * Helpers for window chrome: DrawAlphaBorder slices a border image into a 5-pixel frame of edges
 * and corners with no centre, SetRoundRegion masks a widget to a rounded rectangle, and BlitBitmap
 * copies an image over the destination pixels.
 */
#include "client/partdesk/ui/drawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

void DrawAlphaBorder(const platform::ui::skin::TImageInfo* image, QPainter& dc, const QRect& rect) {
  if (!image || image->hBitmap.isNull()) return;
  const int l = rect.left(), t = rect.top(), r = rect.left() + rect.width(), b = rect.top() + rect.height();
  const int iw = image->nX, ih = image->nY;
  const QImage& bmp = image->hBitmap;
  // Source-over with the image's own alpha (or opaque without one).
  auto piece = [&](int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
    // Pieces with no size are skipped, so a rectangle or image at most 10 pixels wide or high gets
    // no stretched edge in that direction.
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
    dc.drawImage(QRect(x, y, w, h), bmp, QRect(sx, sy, sw, sh));
  };
  dc.save();
  dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
  piece(l + 5, t, r - l - 10, 5, 5, 0, iw - 10, 5);              // top edge
  piece(r - 5, t + 5, 5, b - t - 10, iw - 5, 5, 5, ih - 10);     // right edge
  piece(l + 5, b - 5, r - l - 10, 5, 5, ih - 5, iw - 10, 5);     // bottom edge
  piece(l, t + 5, 5, b - t - 10, 0, 5, 5, ih - 10);              // left edge
  piece(l, t, 5, 5, 0, 0, 5, 5);                                 // top-left corner
  piece(r - 5, t, 5, 5, iw - 5, 0, 5, 5);                        // top-right corner
  piece(r - 5, b - 5, 5, 5, iw - 5, ih - 5, 5, 5);               // bottom-right corner
  piece(l, b - 5, 5, 5, 0, ih - 5, 5, 5);                        // bottom-left corner
  dc.restore();
}

void SetRoundRegion(QWidget* window, int w, int h) {
  if (!window) return;
  QPainterPath path;
  // Qt takes radii while w and h give the ellipse's full size, so they are halved: w = 10 gives
  // 5-pixel corners.
  path.addRoundedRect(QRectF(0, 0, window->width() + 1, window->height() + 1), w / 2.0, h / 2.0);
  window->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void BlitBitmap(QPainter& dc, QPoint at, const QImage& bitmap) {
  if (bitmap.isNull()) return;
  dc.save();
  // Source mode replaces the destination pixels, alpha included, instead of blending over them.
  dc.setCompositionMode(QPainter::CompositionMode_Source);
  dc.drawImage(at, bitmap);
  dc.restore();
}
