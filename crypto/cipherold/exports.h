// cipherold's plain exports: text and file operations of MyAES under the
// settings password. The string forms write into the caller's buffer, which
// must hold the whole text and its terminator.
#pragma once

#include "crypto/cipherold/cipherold_export.h"

extern "C" {
CIPHEROLD_API int encString(const wchar_t* plain, wchar_t** out);
CIPHEROLD_API int decString(const wchar_t* text, wchar_t** out);
CIPHEROLD_API int encFile(const wchar_t* source, const wchar_t* destination);
CIPHEROLD_API int decFile(const wchar_t* source, const wchar_t* destination);

// The padding and extra characters of the own Base64 alphabet, as utilkit's
// Base64 has them.
extern CIPHEROLD_API const char CHAR_63;
extern CIPHEROLD_API const char CHAR_64;
extern CIPHEROLD_API const char CHAR_PAD;
}
