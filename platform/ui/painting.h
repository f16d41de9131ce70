// Painting helpers for owner-drawn windows: a memory canvas (the memory device
// context of the system's drawing code), tiling a bitmap, fonts by name.
#pragma once
#include <string_view>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>

#include "platform/ui/colours.h"
#include "platform/ui/platformui_export.h"

class QWidget;

namespace platform::ui {

// A memory bitmap of a given size with a painter on it; drawn off screen and
// copied to the window in one go.
class PLATFORMUI_API MemoryCanvas {
 public:
  explicit MemoryCanvas(QSize size, COLORREF fill = RGB(255, 255, 255));
  ~MemoryCanvas();
  MemoryCanvas(const MemoryCanvas&) = delete;
  MemoryCanvas& operator=(const MemoryCanvas&) = delete;

  QPainter& painter() { return painter_; }
  // Ends the painting and returns the picture.
  const QImage& image();

 private:
  QImage image_;
  QPainter painter_;
};

// TileBitmap: copies the bitmap unscaled along the rectangle's top, from its
// left edge, one bitmap width further each time while the copy starts left of
// the right edge; the last copy is cut at the right edge. The bottom of the
// rectangle is not used.
PLATFORMUI_API void tileBitmap(QPainter& painter, const QImage& bitmap, const QRect& rect);

// What the parent shows under a child control (its background and drawing),
// for controls that paint over a copy of their background. White without a
// parent; at least 1 x 1 pixels.
PLATFORMUI_API QImage parentSurfaceUnder(QWidget& control);

// A font by its Windows face name and LOGFONT height (negative: character
// height, positive: cell height; both taken as pixels). Chinese faces ("宋体",
// "SimSun") and the dialog face ("MS Shell Dlg") map to the CJK font installed
// on this machine. weight is the Windows weight (400 normal, 700 bold).
PLATFORMUI_API QFont namedFont(std::wstring_view faceName, int height, int weight = 400);
// DEFAULT_GUI_FONT of a Chinese desktop (宋体, 12 pixels).
PLATFORMUI_API QFont defaultGuiFont();
// The family that stands in for Chinese and dialog faces.
PLATFORMUI_API QString cjkFamily();

// GDI DrawText flags that the system uses.
constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_VCENTER = 0x0004;
constexpr unsigned DT_SINGLELINE = 0x0020;
// DrawText in the painter's font and pen with those flags (transparent).
PLATFORMUI_API void drawText(QPainter& painter, const QRect& rect, std::wstring_view text, unsigned dtFlags);

}  // namespace platform::ui
