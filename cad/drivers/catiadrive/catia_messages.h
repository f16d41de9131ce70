// The driver's message boxes: no owner window, caption "Vantor", OK.
#pragma once
#include <string>

#include "platform/ui/message_box.h"

namespace catiadrive {

inline void ShowMessage(const std::wstring& text) {
  platform::ui::messageBox(nullptr, text, L"Vantor", platform::ui::MB_OK);
}

}  // namespace catiadrive
