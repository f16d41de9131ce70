// Dialog units: a template's coordinates are in quarters of the average
// character width and eighths of the character height of the template's font.
#pragma once
#include <cstdint>
#include <string>

#include <QFont>
#include <QRect>
#include <QSize>
#include "platform/ui/platformui_export.h"

namespace platform::ui {

// MulDiv: a * b / c rounded to the nearest integer, halves away from zero;
// -1 when c is 0.
PLATFORMUI_API int MulDiv(int a, int b, int c);

struct DialogFont {
  std::wstring face = L"MS Shell Dlg";
  int pointSize = 8;
};

// The logical pixels per inch of the screen (LOGPIXELSX / LOGPIXELSY).
constexpr int kLogPixels = 96;

// The font of a template: the face at pointSize on a 96 DPI screen.
PLATFORMUI_API QFont dialogFont(const DialogFont& font);
// Base units of a font (GetDialogBaseUnits for that font): x is the average
// width of the 52 Latin letters, rounded as Windows does, y the text height.
PLATFORMUI_API QSize dialogBaseUnits(const QFont& font);
// MapDialogRect: dialog units to pixels.
PLATFORMUI_API QRect mapDialogRect(const QRect& dialogUnits, QSize baseUnits);
PLATFORMUI_API QSize mapDialogSize(const QSize& dialogUnits, QSize baseUnits);

}  // namespace platform::ui
