// Private-profile (INI) files. The file is kept as its raw GBK lines so that a
// write changes only the line it is about and every other byte stays as it was.
#include "platform/base/profile.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/text.h"

namespace platform::base {
namespace {

// One parsed INI file, holding the text lines and the single line end that save() puts after every
// one of them.
struct IniFile {
  std::vector<std::string> lines;  // without line ends
  std::string eol = "\r\n";
};

// A missing, unreadable or empty file gives no lines and CRLF, so a first write creates the file
// with CRLF line ends.
IniFile load(std::wstring_view path) {
  IniFile ini;
  std::string bytes;
  if (!readFile(path, bytes) || bytes.empty()) return ini;
  bool sawLf = false, sawCrLf = false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    bool hasLf = end != std::string::npos;
    if (!hasLf) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    // A '\r' left at the end of a last line that has no '\n' is dropped, but it does not mark the
    // file as CRLF.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      if (hasLf) sawCrLf = true;
    } else if (hasLf) {
      sawLf = true;
    }
    ini.lines.push_back(std::move(line));
    start = end + 1;
  }
  // LF is kept only when the file has LF lines and no CRLF line. A mixed file, such as "a\r\nb\n",
  // is saved with CRLF throughout.
  if (sawLf && !sawCrLf) ini.eol = "\n";
  return ini;
}

bool save(std::wstring_view path, const IniFile& ini) {
  std::string bytes;
  for (const auto& line : ini.lines) {
    bytes += line;
    bytes += ini.eol;
  }
  // Every line, the last one included, gets the line end here, so a file whose final line had no
  // line end gains one.
  return writeFileAtomically(path, bytes);
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// "[name]" -> name.
std::optional<std::string_view> sectionName(std::string_view line) {
  // "  [ Fonts ] ; x" gives "Fonts". Without a ']', the rest of the line is taken as the name, so
  // "[abc" gives "abc".
  std::string_view t = trimBlanks(line);
  if (t.empty() || t.front() != '[') return std::nullopt;
  t.remove_prefix(1);
  size_t close = t.find(']');
  if (close != std::string_view::npos) t = t.substr(0, close);
  return trimBlanks(t);
}

// "key = value" -> (key, value); comment lines and lines without '=' are not entries.
bool keyValue(std::string_view line, std::string_view& key, std::string_view& value) {
  std::string_view t = trimBlanks(line);
  // Only ';' marks a comment. A '[' line is refused so that a section header containing '=' is
  // never read as a key.
  if (t.empty() || t.front() == ';' || t.front() == '[') return false;
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = trimBlanks(t.substr(0, eq));
  value = trimBlanks(t.substr(eq + 1));
  return true;
}

// The GBK name is widened before the case-insensitive comparison with the wide name.
bool sameName(std::string_view gbk, std::wstring_view wide) { return compareNoCase(gbkToWide(gbk), wide) == 0; }

// The raw (GBK) value of section/key, quotes removed.
std::optional<std::string> lookup(std::wstring_view section, std::wstring_view key, std::wstring_view file) {
  // The file is read again on every call, without the write mutex. When a section header appears
  // twice, both sections are searched and the first matching key wins.
  IniFile ini = load(file);
  bool inSection = false;
  for (const auto& line : ini.lines) {
    if (auto name = sectionName(line)) {
      inSection = sameName(*name, section);
      continue;
    }
    std::string_view k, v;
    if (inSection && keyValue(line, k, v) && sameName(k, key)) {
      // Quotes are removed only in matching pairs: "'abc'" gives abc, while "\"abc'" stays as it
      // is.
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
      }
      return std::string(v);
    }
  }
  return std::nullopt;
}

// Only trailing blanks are dropped; leading blanks of the default are kept.
std::wstring wideDefault(std::wstring_view defaultValue) {
  while (!defaultValue.empty() && (defaultValue.back() == L' ' || defaultValue.back() == L'\t')) {
    defaultValue.remove_suffix(1);
  }
  return std::wstring(defaultValue);
}

// A function-local static mutex. It serialises writers of this process only; other processes are
// not held off.
std::mutex& writeMutex() {
  static std::mutex m;
  return m;
}

// section/key/value as GBK; key null removes the section, value null the key.
bool write(std::string_view section, const std::string_view* key, const std::string_view* value,
           std::wstring_view file) {
  // The load, change and save happen under one lock, so two threads writing the same file cannot
  // lose each other's change.
  std::lock_guard<std::mutex> lock(writeMutex());
  IniFile ini = load(file);
  std::wstring wideSection = gbkToWide(section);
  std::wstring wideKey = key ? gbkToWide(*key) : std::wstring();
  size_t sectionLine = ini.lines.size();
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    auto name = sectionName(ini.lines[i]);
    if (name && sameName(*name, wideSection)) {
      sectionLine = i;
      break;
    }
  }
  // No section matched. The new section and its key are added at the end of the file, spelled as
  // the caller gave them.
  if (sectionLine == ini.lines.size()) {
    if (!key || !value) return true;  // nothing to remove
    ini.lines.push_back("[" + std::string(section) + "]");
    ini.lines.push_back(std::string(*key) + "=" + std::string(*value));
    return save(file, ini);
  }
  size_t end = sectionLine + 1;
  while (end < ini.lines.size() && !sectionName(ini.lines[end])) ++end;
  if (!key) {
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(sectionLine),
                    ini.lines.begin() + static_cast<std::ptrdiff_t>(end));
    return save(file, ini);
  }
  // A new key goes after the last non-blank line of the section, so a blank separator line stays
  // in place. For "[a]","x=1","","[b]", lastEntry is 1 and the key is inserted at index 2.
  size_t lastEntry = sectionLine;
  for (size_t i = sectionLine + 1; i < end; ++i) {
    std::string_view k, v;
    if (!trimBlanks(ini.lines[i]).empty()) lastEntry = i;
    if (keyValue(ini.lines[i], k, v) && sameName(k, wideKey)) {
      // The line is rebuilt as key=value with the caller's spelling of the key. Its old blanks and
      // quotes are lost.
      if (value) ini.lines[i] = std::string(*key) + "=" + std::string(*value);
      else ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(i));
      return save(file, ini);
    }
  }
  // Removing a key that is not there succeeds without saving.
  if (!value) return true;
  ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1),
                   std::string(*key) + "=" + std::string(*value));
  return save(file, ini);
}

// GetPrivateProfileInt reads the number the way RtlUnicodeStringToInteger
// does: blanks, a sign, "0x"/"0o"/"0b" prefixes, digits up to the first other character.
int parseProfileInt(std::wstring_view text, int defaultValue) {
  if (text.empty()) return defaultValue;
  size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  unsigned base = 10;
  // The check needs a character after the '0'. "0x" alone selects base 16, reads no digits and
  // gives 0.
  if (i + 1 < text.size() && text[i] == L'0') {
    wchar_t p = text[i + 1];
    if (p == L'x' || p == L'X') base = 16;
    else if (p == L'o' || p == L'O') base = 8;
    else if (p == L'b' || p == L'B') base = 2;
    if (base != 10) i += 2;
  }
  uint32_t result = 0;
  for (; i < text.size(); ++i) {
    wchar_t c = text[i];
    unsigned digit;
    if (c >= L'0' && c <= L'9') digit = static_cast<unsigned>(c - L'0');
    else if (c >= L'a' && c <= L'f') digit = static_cast<unsigned>(c - L'a' + 10);
    else if (c >= L'A' && c <= L'F') digit = static_cast<unsigned>(c - L'A' + 10);
    else break;
    // A letter that is not a digit of the base ends the number: "0b102" gives 2 and "12abc" gives
    // 12.
    if (digit >= base) break;
    // The unsigned arithmetic wraps modulo 2^32, so "4294967296" reads as 0.
    result = result * base + digit;
  }
  // "-12" builds 12, which is negated to 2^32 - 12 and converts back to -12.
  if (negative) result = 0u - result;
  return static_cast<int>(result);
}

}  // namespace

unsigned getProfileString(std::wstring_view section, std::wstring_view key, std::wstring_view defaultValue,
                          wchar_t* buffer, unsigned size, std::wstring_view file) {
  // With no buffer, or no room even for the terminator, nothing is written and 0 is returned.
  if (!buffer || size == 0) return 0;
  std::wstring value = getProfileString(section, key, defaultValue, file);
  // With size 4 and the value "abcdef", the buffer gets "abc" and 3 is returned.
  unsigned count = std::min<unsigned>(static_cast<unsigned>(value.size()), size - 1);
  std::copy_n(value.data(), count, buffer);
  buffer[count] = L'\0';
  return count;
}

std::wstring getProfileString(std::wstring_view section, std::wstring_view key, std::wstring_view defaultValue,
                              std::wstring_view file) {
  // A key that is present with an empty value gives an empty string, not the default.
  if (auto value = lookup(section, key, file)) return gbkToWide(*value);
  return wideDefault(defaultValue);
}

int getProfileInt(std::wstring_view section, std::wstring_view key, int defaultValue, std::wstring_view file) {
  auto value = lookup(section, key, file);
  // A present value with no leading digits, such as "abc", gives 0 rather than the default. Only
  // an empty value falls back to the default.
  return value ? parseProfileInt(gbkToWide(*value), defaultValue) : defaultValue;
}

bool writeProfileString(std::wstring_view section, std::wstring_view key, std::wstring_view value,
                        std::wstring_view file) {
  // Whether the key or value is null is judged from the caller's views, because the converted
  // strings always have non-null data().
  std::string gbkKey = wideToGbk(key), gbkValue = wideToGbk(value);
  std::string_view k = gbkKey, v = gbkValue;
  return write(wideToGbk(section), key.data() ? &k : nullptr, value.data() ? &v : nullptr, file);
}

unsigned getProfileStringA(std::string_view section, std::string_view key, std::string_view defaultValue,
                           char* buffer, unsigned size, std::string_view file) {
  if (!buffer || size == 0) return 0;
  std::string value = getProfileStringA(section, key, defaultValue, file);
  // Cut to size-1 bytes, never between the two bytes of a GBK character.
  size_t count = 0;
  while (count < value.size()) {
    // With size 4 and the value "a" followed by two two-byte characters, count goes 1, then 3,
    // then stops before 5, so 3 bytes are copied. A lead byte at the very end is counted as one
    // byte.
    size_t step = isGbkLeadByte(static_cast<unsigned char>(value[count])) && count + 1 < value.size() ? 2 : 1;
    if (count + step > size - 1) break;
    count += step;
  }
  std::memcpy(buffer, value.data(), count);
  buffer[count] = '\0';
  return static_cast<unsigned>(count);
}

std::string getProfileStringA(std::string_view section, std::string_view key, std::string_view defaultValue,
                              std::string_view file) {
  std::wstring wideFile = gbkToWide(file);
  // A value that is found is returned as its raw GBK bytes, with no conversion to wide and back.
  if (auto value = lookup(gbkToWide(section), gbkToWide(key), wideFile)) return *value;
  // Trailing blanks of the default go, as on the wide side.
  while (!defaultValue.empty() && (defaultValue.back() == ' ' || defaultValue.back() == '\t')) {
    defaultValue.remove_suffix(1);
  }
  return std::string(defaultValue);
}

int getProfileIntA(std::string_view section, std::string_view key, int defaultValue, std::string_view file) {
  return getProfileInt(gbkToWide(section), gbkToWide(key), defaultValue, gbkToWide(file));
}

bool writeProfileStringA(std::string_view section, std::string_view key, std::string_view value,
                         std::string_view file) {
  // The caller's views are passed on directly, so a view with null data() still removes the key or
  // section.
  return write(section, key.data() ? &key : nullptr, value.data() ? &value : nullptr, gbkToWide(file));
}

bool getProfileStruct(std::wstring_view section, std::wstring_view key, void* buffer, unsigned size,
                      std::wstring_view file) {
  // When size is 0, the text must be just the check byte, which must read "00".
  if (!buffer || key.empty()) return false;
  const std::wstring text = getProfileString(section, key, L"", file);
  // For the bytes {0x12, 0xF0}, the text is "12F002": six digits, and the check byte is 0x102 &
  // 0xFF = 0x02.
  if (text.size() != 2 * static_cast<size_t>(size) + 2) return false;
  auto digit = [](wchar_t c) -> int {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
  };
  // The digits are decoded into scratch space holding the check byte as well, so the caller's
  // buffer is changed only after every check passes.
  std::vector<unsigned char> bytes(static_cast<size_t>(size) + 1);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int high = digit(text[2 * i]), low = digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<unsigned char>(high * 16 + low);
  }
  unsigned sum = 0;
  for (unsigned i = 0; i < size; ++i) sum += bytes[i];
  if ((sum & 0xFF) != bytes[size]) return false;
  std::memcpy(buffer, bytes.data(), size);
  return true;
}

bool writeProfileStruct(std::wstring_view section, std::wstring_view key, const void* data, unsigned size,
                        std::wstring_view file) {
  // Null data passes an empty value whose data() is null, which removes the key.
  if (!data) return writeProfileString(section, key, {}, file);
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::wstring text;
  unsigned sum = 0;
  // The loop runs size + 1 times, and the last pass writes the low byte of the sum in upper-case
  // hex.
  for (unsigned i = 0; i <= size; ++i) {
    const unsigned char b = i < size ? bytes[i] : static_cast<unsigned char>(sum & 0xFF);
    if (i < size) sum += b;
    text += kHex[b >> 4];
    text += kHex[b & 0xF];
  }
  return writeProfileString(section, key, text, file);
}

}  // namespace platform::base
