// cipherold's plain exports: text and file operations of MyAES under the
// settings password. The string forms write into the caller's buffer, which
// must hold the whole text and its terminator.
#pragma once

extern "C" {
int encString(const wchar_t* plain, wchar_t** out);
int decString(const wchar_t* text, wchar_t** out);
int encFile(const wchar_t* source, const wchar_t* destination);
int decFile(const wchar_t* source, const wchar_t* destination);

// The padding and extra characters of the own Base64 alphabet, as utilkit's
// Base64 has them.
extern const char CHAR_63;
extern const char CHAR_64;
extern const char CHAR_PAD;
}
