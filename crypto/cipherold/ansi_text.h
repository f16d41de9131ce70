// Wide arguments of cipherold's W forms become narrow text in the current
// ANSI code page through textcodec.
#pragma once
#include <string>

#include "platform/outside/textcodec/textcodec.h"

namespace cipherold {

class AnsiText {
 public:
  explicit AnsiText(const wchar_t* text) : m_t(text, Character_transform::get_current_acp()) {}
  bool ok() const { return m_t.is_no_error(); }
  const char* get() const { return m_t.get_ansi(); }

 private:
  Character_transform m_t;
};

// Narrow ANSI text to wide text; false when it is not valid in the code page.
inline bool toWideText(const char* ansi, std::wstring& wide) {
  Character_transform t(ansi, Character_transform::get_current_acp());
  if (!t.is_no_error()) return false;
  wide = t.get_wide();
  return true;
}

}  // namespace cipherold
