/*
 * Converts between COLORREF values, whose low byte is red, and Qt colours, and returns fixed
 * colours for system colour indices, with black for unknown ones.
 */
#include "platform/ui/colours.h"

namespace platform::ui {

QColor toQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

COLORREF fromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// qRgb sets alpha to 255, so RGB(51, 153, 255), stored as 0x00FF9933, becomes the pixel
// 0xFF3399FF.
uint32_t toPixel(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_MENU: return RGB(240, 240, 240);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(51, 153, 255);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    default: return RGB(0, 0, 0);
  }
}

}  // namespace platform::ui
