// Text conversions through iconv. Each thread keeps its own conversion
// descriptors (an iconv_t is not safe to share), so every function here may
// be called from any thread. The process locale is never consulted.
#include "platform/base/text.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace platform::base {
namespace {

// wchar_t is UTF-32 in host byte order.
constexpr const char* kWideCharset =
    std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

std::string charsetOf(unsigned codePage) {
  switch (codePage) {
    case CP_ACP_:
    case CP_GBK:
      return "CP936";
    case CP_UTF8_:
      return "UTF-8";
    case 20127:
      return "ASCII";
    case 28591:
      return "ISO-8859-1";
    default:
      return "CP" + std::to_string(codePage);
  }
}

// The descriptors that this thread has opened, by (to, from).
class Converters {
 public:
  ~Converters() {
    for (auto& [key, cd] : open_) {
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  }
  // Returns (iconv_t)-1 when iconv does not know one of the charsets.
  iconv_t get(const std::string& to, const std::string& from) {
    auto key = std::make_pair(to, from);
    auto it = open_.find(key);
    if (it == open_.end()) it = open_.emplace(key, iconv_open(to.c_str(), from.c_str())).first;
    iconv_t cd = it->second;
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset state
    return cd;
  }

 private:
  std::map<std::pair<std::string, std::string>, iconv_t> open_;
};

Converters& converters() {
  thread_local Converters instance;
  return instance;
}

// Converts `in` (bytes in `from`) to `to`. An input unit that cannot be
// decoded or mapped is replaced by `replacement` (bytes in `to`), skipping
// `skipUnit` input bytes; `replaced` tells whether that happened.
bool convert(const std::string& to, const std::string& from, const char* in, size_t inLength,
             size_t skipUnit, std::string_view replacement, std::string& out, bool* replaced) {
  out.clear();
  if (replaced) *replaced = false;
  iconv_t cd = converters().get(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* inPtr = const_cast<char*>(in);
  size_t inLeft = inLength;
  std::string buffer(inLength * 4 + 16, '\0');
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    int err = errno;
    out.append(buffer.data(), buffer.size() - outLeft);
    if (rc != static_cast<size_t>(-1) || err == E2BIG) continue;
    // EILSEQ (a unit that cannot be decoded or mapped) or EINVAL (cut at the end).
    out.append(replacement);
    if (replaced) *replaced = true;
    size_t skip = err == EINVAL ? inLeft : std::min(skipUnit, inLeft);
    inPtr += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush any shift state.
  char* outPtr = buffer.data();
  size_t outLeft = buffer.size();
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer.data(), buffer.size() - outLeft);
  return true;
}

std::wstring wideFromBytes(const std::string& bytes) {
  std::wstring result(bytes.size() / sizeof(wchar_t), L'\0');
  std::memcpy(result.data(), bytes.data(), result.size() * sizeof(wchar_t));
  return result;
}

}  // namespace

unsigned ansiCodePage() { return CP_GBK; }

std::wstring toWide(std::string_view text, unsigned codePage) {
  if (text.empty()) return {};
  const wchar_t question = L'?';
  std::string_view replacement(reinterpret_cast<const char*>(&question), sizeof question);
  std::string bytes;
  if (!convert(kWideCharset, charsetOf(codePage), text.data(), text.size(), 1, replacement, bytes,
               nullptr)) {
    return {};
  }
  return wideFromBytes(bytes);
}

std::string fromWide(std::wstring_view text, unsigned codePage, bool* usedDefaultChar) {
  if (usedDefaultChar) *usedDefaultChar = false;
  if (text.empty()) return {};
  std::string out;
  convert(charsetOf(codePage), kWideCharset, reinterpret_cast<const char*>(text.data()),
          text.size() * sizeof(wchar_t), sizeof(wchar_t), "?", out, usedDefaultChar);
  return out;
}

std::wstring gbkToWide(std::string_view gbk) { return toWide(gbk, CP_GBK); }
std::string wideToGbk(std::wstring_view wide) { return fromWide(wide, CP_GBK); }
std::wstring utf8ToWide(std::string_view utf8) { return toWide(utf8, CP_UTF8_); }
std::string wideToUtf8(std::wstring_view wide) { return fromWide(wide, CP_UTF8_); }
std::string gbkToUtf8(std::string_view gbk) { return wideToUtf8(gbkToWide(gbk)); }
std::string utf8ToGbk(std::string_view utf8) { return wideToGbk(utf8ToWide(utf8)); }
std::wstring gbkToWide(const char* gbk) { return gbk ? gbkToWide(std::string_view(gbk)) : std::wstring(); }
std::wstring utf8ToWide(const char* utf8) { return utf8 ? utf8ToWide(std::string_view(utf8)) : std::wstring(); }
std::string gbkToUtf8(const char* gbk) { return gbk ? gbkToUtf8(std::string_view(gbk)) : std::string(); }

namespace {

template <typename Char>
NewText<Char> copyOf(std::basic_string_view<Char> text) {
  NewText<Char> copy(new Char[text.size() + 1]);
  std::copy(text.begin(), text.end(), copy.get());
  copy.get()[text.size()] = Char();
  return copy;
}

}  // namespace

NewText<char> newTextCopy(std::string_view text) { return copyOf(text); }
NewText<wchar_t> newTextCopy(std::wstring_view text) { return copyOf(text); }

std::u16string wideToUtf16(std::wstring_view wide) {
  std::u16string result;
  result.reserve(wide.size());
  for (wchar_t wc : wide) {
    auto c = static_cast<uint32_t>(wc);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      result.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else if (c > 0x10FFFF) {
      result.push_back(u'?');
    } else {
      result.push_back(static_cast<char16_t>(c));
    }
  }
  return result;
}

std::wstring utf16ToWide(std::u16string_view utf16) {
  std::wstring result;
  result.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char16_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      uint32_t cp = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) +
                    (static_cast<uint32_t>(utf16[i + 1]) - 0xDC00);
      result.push_back(static_cast<wchar_t>(cp));
      ++i;
    } else {
      // A lone surrogate is kept as it is, as Windows keeps it in a wide string.
      result.push_back(static_cast<wchar_t>(c));
    }
  }
  return result;
}

bool isGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

namespace {

// Lower case of ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters.
wchar_t foldCase(wchar_t wc) {
  auto c = static_cast<uint32_t>(wc);
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? static_cast<wchar_t>(c + 0x20) : wc;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<wchar_t>(c + 0x20);
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) return L'i';
    if (c == 0x178) return static_cast<wchar_t>(0xFF);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
      return (c & 1) ? static_cast<wchar_t>(c + 1) : wc;
    }
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return wc;
    return (c & 1) ? wc : static_cast<wchar_t>(c + 1);
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<wchar_t>(c + 0x20);
  if (c >= 0x410 && c <= 0x42F) return static_cast<wchar_t>(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return static_cast<wchar_t>(c + 0x50);
  return wc;
}

}  // namespace

int compareNoCase(std::wstring_view a, std::wstring_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto ca = static_cast<uint32_t>(foldCase(a[i]));
    auto cb = static_cast<uint32_t>(foldCase(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace platform::base
