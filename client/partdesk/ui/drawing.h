// Drawing functions of the client's windows: the alpha border of the main
// window, rounded window corners and bitmap copies.
#pragma once
#include <QImage>
#include <QPoint>
#include <QRect>

#include "platform/ui/skin/paint_manager.h"

class QPainter;
class QWidget;

// Draws the border image's 5-pixel frame (four edges stretched, four
// corners unscaled) over the rectangle; nothing without an image.
void DrawAlphaBorder(const platform::ui::skin::TImageInfo* image, QPainter& dc, const QRect& rect);
// Gives the window rounded corners (ellipse w x h) over its client size + 1.
void SetRoundRegion(QWidget* window, int w, int h);
// Copies the bitmap at its own size to the point.
void BlitBitmap(QPainter& dc, QPoint at, const QImage& bitmap);
