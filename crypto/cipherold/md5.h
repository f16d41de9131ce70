// MD5 digests (RFC 1321). MyMd5 gives the 32-character uppercase hexadecimal
// digest as a string (MyAES's key text and tag digits); Md5 writes it into
// caller buffers, narrow or wide, and digests files. The final step of both
// reinitialises the context, so one object digests message after message.
#pragma once
#include <cstdint>
#include <string>
#include "crypto/cipherold/cipherold_export.h"

class CIPHEROLD_API MyMd5 {
 public:
  MyMd5();
  virtual ~MyMd5();

  void MD5Update(const unsigned char* input, unsigned int length);
  void MD5Final(unsigned char digest[16]);

  // Digest of the text's bytes up to its terminator.
  void encStr(const char* text, std::string& out);
  // Digest of `length` bytes; out is replaced by the 32-character text.
  void encA(const unsigned char* data, unsigned int length, std::string& out);

 private:
  void MD5Init();

  uint32_t m_state[4];
  uint32_t m_count[2];
  unsigned char m_buffer[64];
  unsigned char m_padding[64];
};

class CIPHEROLD_API Md5 {
 public:
  Md5();
  virtual ~Md5();

  void md5_update(const unsigned char* input, unsigned int length);
  void md5_final(unsigned char digest[16]);

  // `out` receives the 32-character text (enc32) or the 16 characters at
  // positions 8 to 23 of it (enc16), and a terminator.
  static bool enc32(const char* input, int length, char* out);
  static bool enc16(const char* input, int length, char* out);
  // Wide forms. convert true: the first `length` characters are converted to
  // the ANSI code page and those bytes digested. convert false: the UTF-16
  // little-endian bytes of the first `length` characters are digested.
  // False when a conversion fails; `out` is then not written.
  static bool enc32(const wchar_t* input, int length, wchar_t* out, bool convert);
  static bool enc16(const wchar_t* input, int length, wchar_t* out, bool convert);

  // Digest of a file; `out` holds at least 33 characters. False for no path,
  // a file that cannot be opened or read.
  bool encode_file(const char* path, char* out);

 private:
  void md5_init();

  uint32_t m_state[4];
  uint32_t m_count[2];
  unsigned char m_buffer[64];
  unsigned char m_padding[64];
};

CIPHEROLD_API bool md5_encode_bufer(const char* input, int length, char* out);
CIPHEROLD_API bool md5_encode_bufer(const wchar_t* input, int length, wchar_t* out, bool convert);
CIPHEROLD_API bool md5_encode_bufer16(const char* input, int length, char* out);
CIPHEROLD_API bool md5_encode_bufer16(const wchar_t* input, int length, wchar_t* out, bool convert);
CIPHEROLD_API bool md5_encode_file(const char* path, char* out);
CIPHEROLD_API bool md5_encode_file(const wchar_t* path, wchar_t* out);
