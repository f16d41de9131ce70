// MyAES: encrypts and decrypts files in the MyAES container format, and short
// texts into Base64 text.
//
// Container: 25 header bytes (raw values, never letters) followed by the body.
//   0..18  tag digits 0 to 9, from the MD5 of the password and the tag salt
//   19, 20 pad count 1 to 16 as tens and units
//   21..24 marker 3, 9, 7, 6
//   25..   the plain file in chunks of 133120 bytes, each encrypted on its own
//          with AES-256-CBC from a zero vector; the key is the 32-character
//          uppercase hexadecimal MD5 of the password. A shorter last chunk is
//          PKCS #7 padded; a full chunk is stored without its padding block.
// A file that lacks the marker, or has a letter among its first 25 bytes,
// is plain.
//
// File operations return 0 done, 6 the source is plain (decryption), -1 a
// container of another password or a file that cannot be read or written,
// 3 memory short, 7 a cipher error or a damaged container, 8 no buffer.
// On failure the destination is left as it was; it is replaced only when the
// whole result is written. Source and destination may be the same file.
//
// Narrow text is in the ANSI code page; the W forms convert theirs through
// textcodec and return -1 when a text cannot be converted.
#pragma once
#include <cstdio>
#include <string>
#include "crypto/cipherold/cipherold_export.h"

class CIPHEROLD_API MyAES {
 public:
  MyAES();
  virtual ~MyAES();

  int encFileA(const char* source, const char* destination, const char* password);
  int encFileW(const wchar_t* source, const wchar_t* destination, const wchar_t* password);
  int decFileA(const char* source, const char* destination, const char* password);
  int decFileW(const wchar_t* source, const wchar_t* destination, const wchar_t* password);
  // 0 a container of this password, 6 plain, -1 another password or unreadable.
  int checkFileA(const char* path, const char* password);
  int checkFileW(const wchar_t* path, const wchar_t* password);

  // Text encryption: Base64 (own alphabet) of the AES-256-CBC cipher of the
  // text's bytes. encStringA: 0, or -1 for an empty text. decStringA: 0, or
  // -1 for cipher bytes that are not whole blocks or not validly padded; 0
  // with `out` unchanged when the text decodes to nothing.
  int encStringA(const char* plain, const char* password, std::string& out);
  int decStringA(const char* text, const char* password, std::string& out);
  // `out` must hold the whole result and its terminator.
  int encStringW(const wchar_t* plain, const wchar_t* password, wchar_t* out);
  int decStringW(const wchar_t* text, const wchar_t* password, wchar_t* out);

 protected:
  // Header values 0 to 18 from the 32-character hexadecimal digest text.
  void makeTag(const char* md5Text);
  // Writes the 25 header values as bytes; 0, or -1 when they cannot be written.
  int markTheFile(FILE* destination);
  // 0, or -1 when the available physical memory is not above 2 × chunk + 16.
  int checkMemSize();
  void setChunkSize(int kilobytes);

 private:
  void makeKeyText(const char* password);
  int encryptBody(FILE* in, long long size, FILE* out);
  int decryptBody(FILE* in, long long bodySize, FILE* out);

  int m_header[25];
  char m_keyText[33];
  int m_chunkSize;
};
