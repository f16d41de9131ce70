// Borderless windows: a colour key (pixels painted exactly in the key colour
// are transparent: the window gets a mask of every other pixel) and a caption
// band that drags the window.
#pragma once
#include <QImage>
#include <QRegion>

#include "platform/ui/colours.h"
#include "platform/ui/platformui_export.h"

class QWidget;

namespace platform::ui {

// The region of a picture whose pixels are not the key colour.
PLATFORMUI_API QRegion opaqueRegion(const QImage& picture, COLORREF key = kColourKey);

// SetLayeredWindowAttributes(LWA_COLORKEY): makes the window frameless and
// keeps its mask in step with what it paints (after it shows, resizes or
// asks with updateColourKeyMask). On the offscreen platform the mask cannot
// be applied to a screen but is kept on the widget, where tests read it.
PLATFORMUI_API void setColourKey(QWidget* window, COLORREF key = kColourKey);
// Recomputes the mask from the window's current picture now.
PLATFORMUI_API void updateColourKeyMask(QWidget* window);

// A caption band: a left-button press at window y from firstY to lastY (both
// included, window coordinates) on the window itself (not on a child control)
// drags the window (WM_NCHITTEST answering HTCAPTION).
PLATFORMUI_API void setCaptionBand(QWidget* window, int firstY, int lastY);
// Whether a window point lies in the window's caption band.
PLATFORMUI_API bool inCaptionBand(const QWidget* window, int y);

}  // namespace platform::ui
