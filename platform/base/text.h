// Text conversions. Narrow text is in the ANSI code page, which is 936 (GBK)
// as on the Windows the system was made for; wide text is wchar_t (UTF-32 here).
// Conversions go through iconv and never touch the process locale.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include "platform/base/platformbase_export.h"

namespace platform::base {

constexpr unsigned CP_ACP_ = 0;        // "the ANSI code page"
constexpr unsigned CP_GBK = 936;
constexpr unsigned CP_UTF8_ = 65001;

// GetACP(): always 936.
PLATFORMBASE_API unsigned ansiCodePage();

// MultiByteToWideChar / WideCharToMultiByte semantics: an undecodable byte
// becomes '?' on the wide side; an unmappable wide character becomes the
// default character '?' on the narrow side (usedDefaultChar tells).
// codePage 0 means the ANSI code page (936).
PLATFORMBASE_API std::wstring toWide(std::string_view text, unsigned codePage = CP_ACP_);
PLATFORMBASE_API std::string fromWide(std::wstring_view text, unsigned codePage = CP_ACP_,
                     bool* usedDefaultChar = nullptr);

// Shorthands.
PLATFORMBASE_API std::wstring gbkToWide(std::string_view gbk);
PLATFORMBASE_API std::string wideToGbk(std::wstring_view wide);
PLATFORMBASE_API std::wstring utf8ToWide(std::string_view utf8);
PLATFORMBASE_API std::string wideToUtf8(std::wstring_view wide);
PLATFORMBASE_API std::string gbkToUtf8(std::string_view gbk);
PLATFORMBASE_API std::string utf8ToGbk(std::string_view utf8);

// The same for a C string from an export or a C API: null reads as empty.
PLATFORMBASE_API std::wstring gbkToWide(const char* gbk);
PLATFORMBASE_API std::wstring utf8ToWide(const char* utf8);
PLATFORMBASE_API std::string gbkToUtf8(const char* gbk);

// Text handed across an export as a new[] buffer that the receiver frees
// with delete[]: the one owner of such a buffer on either side. The
// receiver adopts the pointer (null stays null); the sender makes the
// buffer with newTextCopy and hands it on with release().
template <typename Char>
class NewText {
 public:
  NewText() = default;
  explicit NewText(Char* adopted) noexcept : text_(adopted) {}
  Char* get() const noexcept { return text_.get(); }
  Char* release() noexcept { return text_.release(); }
  explicit operator bool() const noexcept { return text_ != nullptr; }
  // The text up to its terminator; empty for null.
  std::basic_string_view<Char> view() const {
    return text_ ? std::basic_string_view<Char>(text_.get()) : std::basic_string_view<Char>();
  }

 private:
  std::unique_ptr<Char[]> text_;
};

// A new[] copy of the text with its terminator.
PLATFORMBASE_API NewText<char> newTextCopy(std::string_view text);
PLATFORMBASE_API NewText<wchar_t> newTextCopy(std::wstring_view text);

// UTF-16 where its bytes are part of a result (digests, SQLite's 16-bit calls).
PLATFORMBASE_API std::u16string wideToUtf16(std::wstring_view wide);
PLATFORMBASE_API std::wstring utf16ToWide(std::u16string_view utf16);

// IsDBCSLeadByte for code page 936: 0x81..0xFE.
PLATFORMBASE_API bool isGbkLeadByte(unsigned char c);

// Case-insensitive compare of wide text (ASCII and Latin letters), as lstrcmpiW.
PLATFORMBASE_API int compareNoCase(std::wstring_view a, std::wstring_view b);

}  // namespace platform::base
