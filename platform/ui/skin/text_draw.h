// Text drawing of the kit's controls: DrawText's styles (alignment, single
// line, word break, end ellipsis) in a font and an 0xAARRGGBB colour.
#pragma once
#include <string>

#include <QFont>
#include <QPainter>

#include "platform/ui/skin/ui_types.h"

namespace platform::ui::skin {

PLATFORMSKIN_API void DrawKitText(QPainter& hDC, const RECT& rc, const std::wstring& text, uint32_t argb,
                                  const QFont& font, unsigned style);

}  // namespace platform::ui::skin
