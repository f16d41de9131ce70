// What the SolidWorks driver shows: the message hint with a failure text and
// its code; and its developer traces.
#pragma once
#include <string>

#include "cad/insertui/hint_exports.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace swdrive {

inline void ShowFailure(const std::wstring& text, const char* code) {
  const std::string ansi = platform::base::wideToGbk(text);
  CommonHintCreateWnd(ansi.c_str(), "", "", code, L"");
  CommonHintDeleteWnd("");
}

inline void Trace(const std::wstring& text) { platform::base::trace(text); }

}  // namespace swdrive
