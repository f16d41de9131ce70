// CBmpBtn: partdesk's owner-drawn push button, painted from three bitmaps of
// the program's resources with a hover look (redrawn every 10 ms while the
// cursor is over it), a frame and caption without bitmaps, and a grey
// caption when disabled.
#pragma once
#include "platform/ui/bitmap_button.h"

class CBmpBtn : public platform::ui::BitmapButton {
 public:
  explicit CBmpBtn(QWidget* parent = nullptr);
};
