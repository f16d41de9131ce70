/*
 * Computes MD5 digests in two classes, each holding its own context and handing init, update and
 * final to md5core. The final step reinitialises the context, so one object can digest message
 * after message. The static Md5 forms and the free md5_* wrappers each use a fresh context. Narrow
 * results are uppercase hex text, and the wide forms widen that text into the caller's buffer.
 */
#include "crypto/cipherold/md5.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "crypto/cipherold/ansi_text.h"
#include "crypto/cipherold/file_io.h"
#include "crypto/cipherold/md5_core.h"
#include "platform/base/text.h"

namespace core = cipherold::md5core;

// ---- MyMd5 ----

MyMd5::MyMd5() { MD5Init(); }

MyMd5::~MyMd5() = default;

void MyMd5::MD5Init() {
  std::memset(m_buffer, 0, sizeof m_buffer);
  core::init(m_state, m_count, m_padding);
}

void MyMd5::MD5Update(const unsigned char* input, unsigned int length) {
  core::update(m_state, m_count, m_buffer, input, length);
}

void MyMd5::MD5Final(unsigned char digest[16]) {
  core::final(m_state, m_count, m_buffer, m_padding, digest);
}

// A null text gives length 0, so the result is the digest of the empty message.
void MyMd5::encStr(const char* text, std::string& out) {
  encA(reinterpret_cast<const unsigned char*>(text), text ? unsigned(std::strlen(text)) : 0u, out);
}

// Earlier MD5Update calls not yet finalised become part of this digest, because only MD5Final
// resets the context. The 32 characters are assigned without the terminator.
void MyMd5::encA(const unsigned char* data, unsigned int length, std::string& out) {
  unsigned char digest[16];
  if (data && length) MD5Update(data, length);
  MD5Final(digest);
  char hex[33];
  core::toHex(digest, hex);
  out.assign(hex, 32);
}

// ---- Md5 ----

Md5::Md5() { md5_init(); }

Md5::~Md5() = default;

void Md5::md5_init() {
  std::memset(m_buffer, 0, sizeof m_buffer);
  core::init(m_state, m_count, m_padding);
}

void Md5::md5_update(const unsigned char* input, unsigned int length) {
  core::update(m_state, m_count, m_buffer, input, length);
}

void Md5::md5_final(unsigned char digest[16]) {
  core::final(m_state, m_count, m_buffer, m_padding, digest);
}

namespace {

// A fresh Md5 per call keeps the static forms free of shared state.
void digestText(const unsigned char* data, size_t length, char hex[33]) {
  Md5 md5;
  if (data && length) md5.md5_update(data, static_cast<unsigned int>(length));
  unsigned char digest[16];
  md5.md5_final(digest);
  core::toHex(digest, hex);
}

// The hexadecimal text of a wide input, as the wide forms digest it.
bool wideDigest(const wchar_t* input, int length, bool convert, char hex[33]) {
  // A null input or a length of 0 or less gives the digest of the empty message.
  const size_t n = (input && length > 0) ? static_cast<size_t>(length) : 0;
  const std::wstring chars(input ? input : L"", n);
  if (convert) {
    cipherold::AnsiText ansi(chars.c_str());
    if (!ansi.ok()) return false;
    digestText(reinterpret_cast<const unsigned char*>(ansi.get()), std::strlen(ansi.get()), hex);
    return true;
  }
  // Each UTF-16 unit is written low byte first, so L"A" is digested as the bytes 0x41 0x00.
  const std::u16string utf16 = platform::base::wideToUtf16(chars);
  std::string bytes;
  bytes.reserve(2 * utf16.size());
  for (char16_t c : utf16) {
    bytes.push_back(static_cast<char>(c & 0xff));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  digestText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), hex);
  return true;
}

// out must hold the widened text and its terminator. On a failed conversion, out is left
// unwritten.
bool copyWide(const char* ansi, wchar_t* out) {
  std::wstring wide;
  if (!cipherold::toWideText(ansi, wide)) return false;
  std::wmemcpy(out, wide.c_str(), wide.size() + 1);
  return true;
}

}  // namespace

bool Md5::enc32(const char* input, int length, char* out) {
  if (!out) return false;
  // A negative length counts as 0. out receives all 33 characters, including the terminator.
  digestText(reinterpret_cast<const unsigned char*>(input), length > 0 ? size_t(length) : 0, out);
  return true;
}

bool Md5::enc16(const char* input, int length, char* out) {
  if (!out) return false;
  char hex[33];
  digestText(reinterpret_cast<const unsigned char*>(input), length > 0 ? size_t(length) : 0, hex);
  // Copies hex characters 8 to 23, so out needs 17 bytes with the terminator.
  std::memcpy(out, hex + 8, 16);
  out[16] = '\0';
  return true;
}

bool Md5::enc32(const wchar_t* input, int length, wchar_t* out, bool convert) {
  char hex[33];
  if (!out || !wideDigest(input, length, convert, hex)) return false;
  return copyWide(hex, out);
}

bool Md5::enc16(const wchar_t* input, int length, wchar_t* out, bool convert) {
  char hex[33];
  if (!out || !wideDigest(input, length, convert, hex)) return false;
  // Cuts the text at 24 so that the copy takes just the 16 characters from index 8.
  hex[24] = '\0';
  return copyWide(hex + 8, out);
}

bool Md5::encode_file(const char* path, char* out) {
  if (!path || !out) return false;
  cipherold::File file = cipherold::openForReading(path);
  if (!file) return false;
  // Large reads (the C library passes them straight to the system, without
  // its own buffer); the piece stays small enough for the CPU's caches.
  constexpr size_t kPiece = 256 * 1024;
  // The nothrow allocation turns an out-of-memory failure into a false return instead of an
  // exception.
  std::unique_ptr<unsigned char[]> piece(new (std::nothrow) unsigned char[kPiece]);
  if (!piece) return false;
  for (;;) {
    const size_t n = std::fread(piece.get(), 1, kPiece, file.get());
    // A zero count means either end of file or a read error; ferror below tells the two apart.
    if (n == 0) break;
    md5_update(piece.get(), static_cast<unsigned int>(n));
  }
  const bool failed = std::ferror(file.get()) != 0;
  unsigned char digest[16];
  md5_final(digest);  // also resets the context after a failed read
  if (failed) return false;
  core::toHex(digest, out);
  return true;
}

bool md5_encode_bufer(const char* input, int length, char* out) { return Md5::enc32(input, length, out); }

bool md5_encode_bufer(const wchar_t* input, int length, wchar_t* out, bool convert) {
  return Md5::enc32(input, length, out, convert);
}

bool md5_encode_bufer16(const char* input, int length, char* out) { return Md5::enc16(input, length, out); }

bool md5_encode_bufer16(const wchar_t* input, int length, wchar_t* out, bool convert) {
  return Md5::enc16(input, length, out, convert);
}

bool md5_encode_file(const char* path, char* out) {
  Md5 md5;
  return md5.encode_file(path, out);
}

// The path is converted to ANSI because encode_file opens narrow ANSI paths. out needs 33 wide
// characters.
bool md5_encode_file(const wchar_t* path, wchar_t* out) {
  if (!path || !out) return false;
  cipherold::AnsiText ansi(path);
  if (!ansi.ok()) return false;
  char hex[33];
  Md5 md5;
  if (!md5.encode_file(ansi.get(), hex)) return false;
  return copyWide(hex, out);
}
