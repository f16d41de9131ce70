// BSTR: a wide string with its length stored before the characters, allocated
// and freed only through these functions. A null BSTR counts as "".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include "platform/com/platformcom_export.h"

namespace platform::com {

using BSTR = wchar_t*;

PLATFORMCOM_API BSTR allocString(std::wstring_view text);   // SysAllocStringLen
PLATFORMCOM_API BSTR allocString(const wchar_t* text);      // SysAllocString; null gives null
PLATFORMCOM_API void freeString(BSTR s);                     // SysFreeString; null is fine
PLATFORMCOM_API uint32_t stringLength(const wchar_t* s);     // SysStringLen: characters, embedded nulls included
PLATFORMCOM_API std::wstring_view stringView(const wchar_t* s);
// Ordinal comparison: <0, 0, >0 (null equals "").
PLATFORMCOM_API int compareStrings(const wchar_t* a, const wchar_t* b);

// Owning BSTR (CComBSTR).
class Bstr {
 public:
  Bstr() = default;
  Bstr(std::wstring_view text) : s_(allocString(text)) {}
  Bstr(const wchar_t* text) : s_(allocString(text)) {}
  Bstr(const Bstr& other) : s_(other.s_ ? allocString(other.view()) : nullptr) {}
  Bstr(Bstr&& other) noexcept : s_(std::exchange(other.s_, nullptr)) {}
  ~Bstr() { freeString(s_); }
  Bstr& operator=(Bstr other) noexcept {
    std::swap(s_, other.s_);
    return *this;
  }

  // Adopts a BSTR that the caller owns.
  static Bstr adopt(BSTR s) {
    Bstr b;
    b.s_ = s;
    return b;
  }
  BSTR detach() { return std::exchange(s_, nullptr); }
  BSTR get() const { return s_; }
  // For out parameters: frees what is held and gives the slot.
  BSTR* put() {
    freeString(std::exchange(s_, nullptr));
    return &s_;
  }
  uint32_t length() const { return stringLength(s_); }
  bool empty() const { return length() == 0; }
  std::wstring_view view() const { return stringView(s_); }
  std::wstring str() const { return std::wstring(view()); }

  friend bool operator==(const Bstr& a, const Bstr& b) { return compareStrings(a.s_, b.s_) == 0; }
  friend bool operator==(const Bstr& a, std::wstring_view b) { return a.view() == b; }

 private:
  BSTR s_ = nullptr;
};

}  // namespace platform::com
