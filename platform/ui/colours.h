// Windows colour values (COLORREF, 0x00BBGGRR) and the system colours.
#pragma once
#include <cstdint>

#include <QColor>
#include "platform/ui/platformui_export.h"

namespace platform::ui {

using COLORREF = uint32_t;

constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

PLATFORMUI_API QColor toQColor(COLORREF c);
PLATFORMUI_API COLORREF fromQColor(const QColor& c);
// The pixel value of a colour in a QImage of format RGB32 or ARGB32.
PLATFORMUI_API uint32_t toPixel(COLORREF c);

// The colour key of the system's borderless windows.
constexpr COLORREF kColourKey = RGB(255, 0, 0);

// GetSysColor indices that the system uses.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;

// GetSysColor: the classic desktop scheme of the system's Windows version.
PLATFORMUI_API COLORREF GetSysColor(int index);

}  // namespace platform::ui
