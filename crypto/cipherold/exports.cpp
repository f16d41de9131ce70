/*
 * Exposes MyAES text and file encryption as C entry points under the settings password. The string
 * forms convert the wide input to ANSI, run the narrow MyAES call, and widen the result into the
 * caller's buffer only when that call returns 0. The file forms hand wide paths to MyAES
 * unchanged.
 */
#include "crypto/cipherold/exports.h"

#include <cwchar>
#include <string>

#include "crypto/cipherold/ansi_text.h"
#include "crypto/cipherold/myaes.h"
#include "platform/base/settings.h"

extern "C" {
// The extern declarations in exports.h, included above, give these const definitions external
// linkage; otherwise a namespace-scope const would stay private to this file.
const char CHAR_63 = '*';
const char CHAR_64 = '-';
const char CHAR_PAD = '[';
}

namespace {

void copyOut(const std::string& ansi, wchar_t* out) {
  Character_transform t(ansi.c_str(), Character_transform::get_current_acp());
  const wchar_t* wide = t.get_wide();
  std::wmemcpy(out, wide, std::wcslen(wide) + 1);
}

}  // namespace

// Returns -1 when out, *out or the conversion is missing; otherwise returns MyAES's result code.
int encString(const wchar_t* plain, wchar_t** out) {
  if (!out || !*out) return -1;
  cipherold::AnsiText text(plain);
  if (!text.ok()) return -1;
  std::string encoded;
  MyAES aes;
  const int result = aes.encStringA(text.get(), platform::base::settingsPassword().c_str(), encoded);
  if (result == 0) copyOut(encoded, *out);
  return result;
}

int decString(const wchar_t* text, wchar_t** out) {
  if (!out || !*out) return -1;
  cipherold::AnsiText encoded(text);
  if (!encoded.ok()) return -1;
  std::string plain;
  MyAES aes;
  const int result = aes.decStringA(encoded.get(), platform::base::settingsPassword().c_str(), plain);
  if (result == 0) copyOut(plain, *out);
  return result;
}

int encFile(const wchar_t* source, const wchar_t* destination) {
  MyAES aes;
  return aes.encFileW(source, destination, platform::base::settingsPasswordW().c_str());
}

int decFile(const wchar_t* source, const wchar_t* destination) {
  MyAES aes;
  return aes.decFileW(source, destination, platform::base::settingsPasswordW().c_str());
}
