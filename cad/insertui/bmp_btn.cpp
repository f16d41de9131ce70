#include "cad/insertui/bmp_btn.h"

#include "cad/insertui/insertui_resources.h"

namespace insertui {
namespace {

// insertui's look: its own bitmaps and hand cursor, black captions centred
// in every look, the surface behind copied once, nothing over it when
// disabled.
const platform::ui::BitmapButtonBuild& InsertUiButton() {
  RegisterResources();  // the cursor is loaded by the button's constructor
  static constexpr platform::ui::BitmapButtonBuild build{kModule, IDC_HAND, 0, 0, true, true};
  return build;
}

}  // namespace

CBmpBtn::CBmpBtn(QWidget* parent) : platform::ui::BitmapButton(InsertUiButton(), parent) {}

}  // namespace insertui
