#include "client/partdesk/ui/bmp_btn.h"

#include "client/partdesk/ui/partdesk_resources.h"

namespace {
// partdesk's look: the program's bitmaps and cursor 139, white captions, a
// dark grey frame for the looks without a bitmap.
constexpr platform::ui::BitmapButtonBuild kPartdeskButton{
    kPartdeskModule, IDC_BUTTON_HAND, platform::ui::RGB(255, 255, 255), 0x323232, false, false};
}  // namespace

CBmpBtn::CBmpBtn(QWidget* parent) : platform::ui::BitmapButton(kPartdeskButton, parent) {}
