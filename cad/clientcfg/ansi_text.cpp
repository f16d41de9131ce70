/*
 * Converts between wide text and GBK narrow text, and checks that a path has a GBK form.
 * WideToAnsi and AnsiToWide convert through platform::base and release a fresh copy to the caller.
 * CStringToAnsi fills its own new[] buffer.
 */
#include "cad/clientcfg/ansi_text.h"

#include <cstring>

#include "platform/base/text.h"

namespace pb = platform::base;

namespace clientcfg {

char* WideToAnsi(const wchar_t* text) {
  if (!text) return nullptr;
  return pb::newTextCopy(pb::fromWide(text, pb::CP_GBK)).release();
}

wchar_t* AnsiToWide(const char* text) {
  if (!text) return nullptr;
  return pb::newTextCopy(pb::toWide(text, pb::CP_GBK)).release();
}

char* CStringToAnsi(std::wstring text) {
  // The most bytes the cut below lets in: 3 characters give 7 bytes, room for 6 text bytes and the
  // terminator.
  const size_t size = 2 * text.size() + 1;
  char* buffer = new char[size];
  buffer[0] = '\0';
  bool unmapped = false;
  const std::string narrow = pb::fromWide(text, pb::CP_GBK, &unmapped);
  if (unmapped) return buffer;  // the conversion fails as a whole
  // Cut to the buffer, never inside a double-byte character.
  size_t length = 0;
  while (length < narrow.size()) {
    const size_t step = pb::isGbkLeadByte(static_cast<unsigned char>(narrow[length])) ? 2 : 1;
    // With size 5 and length 3, a lead byte needs 5 > 4, so the text ends at 3 bytes.
    if (length + step > size - 1) break;
    length += step;
  }
  std::memcpy(buffer, narrow.data(), length);
  buffer[length] = '\0';
  return buffer;
}

bool AnsiPathOf(const std::wstring& path, std::string& ansiPath) {
  bool unmapped = false;
  std::string narrow = pb::fromWide(path, pb::CP_GBK, &unmapped);
  // An embedded NUL would end a C string early, so it is refused like an unmapped character.
  if (unmapped || narrow.find('\0') != std::string::npos) {
    ansiPath.clear();
    return false;
  }
  ansiPath = std::move(narrow);
  return true;
}

}  // namespace clientcfg
