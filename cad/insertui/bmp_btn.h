// CBmpBtn: a push button drawn from three bitmaps (normal, hover, pressed)
// over a copy of the surface behind it, with a hover state and a hand cursor:
// insertui's build of the platform's bitmap button.
#pragma once
#include "platform/ui/bitmap_button.h"

namespace insertui {

class CBmpBtn : public platform::ui::BitmapButton {
 public:
  enum DrawState : int { kNormal = kNormalLook, kHover = kHotLook, kPressed = kPressedLook, kDisabled = kDisabledLook };

  explicit CBmpBtn(QWidget* parent = nullptr);

  // Create (style 0x5000000B: WS_CHILD, WS_VISIBLE, BS_OWNERDRAW; clicks
  // reach the parent as WM_COMMAND with the id) and SetBitmaps (from
  // insertui's resources) are the platform button's.
  int GetState() const { return GetLook(); }
};

}  // namespace insertui
