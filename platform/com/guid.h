// GUIDs: the 128-bit identifiers of interfaces (IID) and classes (CLSID),
// written "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include "platform/com/platformcom_export.h"

namespace platform::com {

// Fields hold the text's groups as numbers. The first eight hex digits go to Data1, the next two
// groups of four go to Data2 and Data3, and the last sixteen digits go byte by byte to Data4. A
// default GUID is all zero, equal to GUID_NULL.
struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};

  // Compares field by field and is constexpr, so constants made by guid() can be compared at
  // compile time.
  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return false;
    return true;
  }
};
using IID = GUID;
using CLSID = GUID;

inline constexpr GUID GUID_NULL{};

namespace detail {
// Gives the value of one hex digit in either case, or -1 for any other character; callers treat -1
// as malformed text.
constexpr int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without braces.
template <class Char>
constexpr std::optional<GUID> parseGuidText(std::basic_string_view<Char> s) {
  // A 38-character text must be the 36-character form wrapped in braces. Any length other than 36
  // is rejected below, so a brace at one end only fails.
  if (s.size() == 38) {
    if (s.front() != Char('{') || s.back() != Char('}')) return std::nullopt;
    s = s.substr(1, 36);
  }
  if (s.size() != 36) return std::nullopt;
  uint8_t bytes[16] = {};
  size_t pos = 0;
  for (int i = 0; i < 16; ++i) {
    // Dashes are checked when pos reaches them and are consumed before the next pair of digits.
    // After 4 bytes pos is 8, after 6 bytes it is 13, and so on.
    if (pos == 8 || pos == 13 || pos == 18 || pos == 23) {
      if (s[pos] != Char('-')) return std::nullopt;
      ++pos;
    }
    auto hi = static_cast<Char>(s[pos]), lo = static_cast<Char>(s[pos + 1]);
    // Characters beyond ASCII are rejected before narrowing to char. Otherwise a wide character
    // such as U+0130 would narrow to '0' and pass as a digit.
    if (hi < 0 || hi > 0x7F || lo < 0 || lo > 0x7F) return std::nullopt;
    int h = hexDigit(static_cast<char>(hi)), l = hexDigit(static_cast<char>(lo));
    if (h < 0 || l < 0) return std::nullopt;
    bytes[i] = static_cast<uint8_t>(h * 16 + l);
    pos += 2;
  }
  GUID g;
  // Data1, Data2 and Data3 take their bytes most significant first, as the text reads: "7D2C8116"
  // gives Data1 0x7D2C8116.
  g.Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
  g.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  return g;
}
}  // namespace detail

// A GUID constant from its text, checked at compile time:
//   inline constexpr IID IID_IFoo = guid("7D2C8116-DC44-0000-0280-030BA6000000");
consteval GUID guid(const char* text) {
  std::string_view s(text);
  auto g = detail::parseGuidText(s);
  // Throwing inside a consteval function makes a malformed constant fail to compile instead of
  // yielding a value.
  if (!g) throw std::invalid_argument("malformed GUID");
  return *g;
}

// Parses a GUID text with or without braces (CLSIDFromString, IIDFromString).
PLATFORMCOM_API std::optional<GUID> parseGuid(std::wstring_view text);
PLATFORMCOM_API std::optional<GUID> parseGuid(std::string_view text);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case (StringFromGUID2).
PLATFORMCOM_API std::wstring formatGuid(const GUID& g);
PLATFORMCOM_API std::string formatGuidA(const GUID& g);

// Orders by Data1, then Data2, then Data3, then the Data4 bytes in turn, so GUIDs can key ordered
// containers.
inline bool operator<(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
  if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
  if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
  return false;
}

}  // namespace platform::com

template <>
struct std::hash<platform::com::GUID> {
  size_t operator()(const platform::com::GUID& g) const noexcept {
    // The Data4 bytes are packed into b and scaled by a constant before the XOR, so equal halves
    // do not cancel to zero.
    uint64_t a = (uint64_t(g.Data1) << 32) | (uint64_t(g.Data2) << 16) | g.Data3;
    uint64_t b = 0;
    for (int i = 0; i < 8; ++i) b = (b << 8) | g.Data4[i];
    return std::hash<uint64_t>()(a ^ (b * 0x9E3779B97F4A7C15ull));
  }
};
