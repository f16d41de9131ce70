/*
 * Allocates each BSTR as one malloc block: an 8-byte character count, then the characters and a
 * terminating null, with the BSTR pointing just past the count. Length, view and comparison read
 * that count, so embedded nulls are counted and a null BSTR reads as empty.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace platform::com {
namespace {
// The character count sits in a header of this size in front of the text, so
// that the text stays aligned for wchar_t.
constexpr size_t kHeader = sizeof(uint64_t);

uint64_t* headerOf(const wchar_t* s) {
  return reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(const_cast<wchar_t*>(s)) - kHeader);
}
}  // namespace

BSTR allocString(std::wstring_view text) {
  // Keeps the whole block (count, characters and terminator) within UINT32_MAX bytes; a longer
  // text gives null.
  if (text.size() > (UINT32_MAX - kHeader) / sizeof(wchar_t) - 1) return nullptr;
  void* block = std::malloc(kHeader + (text.size() + 1) * sizeof(wchar_t));
  if (!block) return nullptr;
  *static_cast<uint64_t*>(block) = text.size();
  auto* chars = reinterpret_cast<wchar_t*>(static_cast<char*>(block) + kHeader);
  if (!text.empty()) std::memcpy(chars, text.data(), text.size() * sizeof(wchar_t));
  chars[text.size()] = L'\0';
  return chars;
}

BSTR allocString(const wchar_t* text) {
  if (!text) return nullptr;
  return allocString(std::wstring_view(text));
}

void freeString(BSTR s) {
  if (s) std::free(headerOf(s));
}

uint32_t stringLength(const wchar_t* s) {
  return s ? static_cast<uint32_t>(*headerOf(s)) : 0;
}

std::wstring_view stringView(const wchar_t* s) {
  return s ? std::wstring_view(s, stringLength(s)) : std::wstring_view();
}

int compareStrings(const wchar_t* a, const wchar_t* b) {
  return stringView(a).compare(stringView(b));
}

}  // namespace platform::com
