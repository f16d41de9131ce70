// insertui's and acadplug's builds of the animated picture control
// (platform/ui/picture_ex.h).
#pragma once
#include "cad/insertui/static_link.h"
#include "platform/ui/picture_ex.h"

namespace insertui {

using platform::ui::CPictureEx;
using platform::ui::GifFrame;
using platform::ui::PictureExBuild;

inline constexpr PictureExBuild kInsertUiPicture{true, 20};
inline constexpr PictureExBuild kAcadPlugPicture{false, 0};

}  // namespace insertui
