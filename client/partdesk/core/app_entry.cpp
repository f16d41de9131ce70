/*
 * Decides, character by character, whether a wide string may serve as one local path component.
 */
#include "client/partdesk/core/app_entry.h"

bool IsSinglePathComponent(const std::wstring& text) {
  if (text.empty() || text == L"." || text == L"..") return false;
  for (wchar_t c : text) {
    if (c == L'\\' || c == L'/' || c == L':' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}
