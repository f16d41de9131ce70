// The link control of insertui's dialogs (platform/ui/static_link.h).
#pragma once
#include "platform/ui/static_link.h"

namespace insertui {

using platform::ui::CStaticLink;

}  // namespace insertui
