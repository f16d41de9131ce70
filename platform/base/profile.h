// Private-profile (INI) files with the Windows semantics the system relies on:
// section and key names are case-insensitive, content is GBK, a missing key
// gives the default, a value longer than the buffer is cut to size-1 chars,
// writing creates the file and the section. Values are trimmed of blanks;
// surrounding double (or single) quotes are removed on reading. A missing
// default's trailing blanks are dropped. Lines beginning with ';' are comments.
// Writing changes only the line concerned (other bytes stay as they were),
// keeps the file's line ends (CRLF for a new file) and replaces the file
// atomically. As with WritePrivateProfileString, a null value (a string_view
// whose data() is nullptr, e.g. {}) removes the key and a null key removes the
// section. getProfileInt reads like GetPrivateProfileInt: an empty value gives
// the default, otherwise a sign, "0x" hex, the digits up to the first other
// character (none: 0).
#pragma once
#include <string>
#include <string_view>
#include "platform/base/platformbase_export.h"

namespace platform::base {

// GetPrivateProfileStringW: copies into buffer (always terminated), returns
// the number of characters copied without the terminator.
PLATFORMBASE_API unsigned getProfileString(std::wstring_view section, std::wstring_view key,
                          std::wstring_view defaultValue, wchar_t* buffer, unsigned size,
                          std::wstring_view file);
PLATFORMBASE_API std::wstring getProfileString(std::wstring_view section, std::wstring_view key,
                              std::wstring_view defaultValue, std::wstring_view file);
PLATFORMBASE_API int getProfileInt(std::wstring_view section, std::wstring_view key, int defaultValue,
                  std::wstring_view file);
PLATFORMBASE_API bool writeProfileString(std::wstring_view section, std::wstring_view key,
                        std::wstring_view value, std::wstring_view file);

// Narrow (GBK) forms.
PLATFORMBASE_API unsigned getProfileStringA(std::string_view section, std::string_view key,
                           std::string_view defaultValue, char* buffer, unsigned size,
                           std::string_view file);
PLATFORMBASE_API std::string getProfileStringA(std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::string_view file);
PLATFORMBASE_API int getProfileIntA(std::string_view section, std::string_view key, int defaultValue,
                   std::string_view file);
PLATFORMBASE_API bool writeProfileStringA(std::string_view section, std::string_view key,
                         std::string_view value, std::string_view file);

// GetPrivateProfileStructW / WritePrivateProfileStructW: `size` bytes kept
// as upper-case hexadecimal pairs followed by a check byte (the sum of the
// bytes, modulo 256) in two more digits. Reading fails, leaving the buffer
// as it was, when the key is missing, the text has not exactly 2 * size + 2
// hexadecimal digits or the check byte differs.
PLATFORMBASE_API bool getProfileStruct(std::wstring_view section, std::wstring_view key, void* buffer,
                                       unsigned size, std::wstring_view file);
PLATFORMBASE_API bool writeProfileStruct(std::wstring_view section, std::wstring_view key, const void* data,
                                         unsigned size, std::wstring_view file);

}  // namespace platform::base
