// DrawTransparentBitmap: copies a bitmap to a rectangle of a canvas except the
// pixels of one key colour, which leave the canvas as it was.
#pragma once
#include <QImage>
#include <QRect>

#include "platform/ui/colours.h"

namespace insertui {

// The bitmap's top-left w x h pixels (w x h = the rectangle's size, cut to the
// bitmap) go to the rectangle of `target`. The bitmap itself is not changed.
void DrawTransparentBitmap(const QRect& rect, const QImage& bitmap, QImage& target,
                           platform::ui::COLORREF keyColour);

}  // namespace insertui
