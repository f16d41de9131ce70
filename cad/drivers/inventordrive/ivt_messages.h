// What the Inventor driver shows: the message hint with an error code, and
// plain message boxes with no owner window.
#pragma once
#include <string>

#include "cad/insertui/hint_exports.h"
#include "platform/base/text.h"
#include "platform/ui/message_box.h"

namespace inventordrive {

// The hint's error form with the code, closed by the user.
inline void ShowErrorHint(const std::wstring& text, const char* code) {
  const std::string ansi = platform::base::wideToGbk(text);
  CommonHintCreateWnd(ansi.c_str(), "", "", code, L"");
  CommonHintDeleteWnd("");
}

// A message box with the caption "提示" and an OK button.
inline void ShowMessage(const std::wstring& text) {
  platform::ui::messageBox(nullptr, text, L"提示", platform::ui::MB_OK);
}

}  // namespace inventordrive
