#include "crypto/cipherold/myaes.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <vector>

#include "crypto/cipherold/aes_core.h"
#include "crypto/cipherold/ansi_text.h"
#include "crypto/cipherold/file_io.h"
#include "crypto/cipherold/md5.h"
#include "crypto/cipherold/rijndael_cipher.h"
#include "crypto/utilkit/base64.h"
#include "platform/base/settings.h"

namespace {

constexpr int kDefaultChunkSize = 130 * 1024;
constexpr int kMarker[4] = {3, 9, 7, 6};

bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// True when a decrypted block ends in PKCS #7 padding of any count 1 to 16.
bool endsInPadding(const unsigned char* block) {
  const int count = block[15];
  if (count < 1 || count > 16) return false;
  for (int i = 16 - count; i < 16; ++i)
    if (block[i] != count) return false;
  return true;
}

// Available physical memory in bytes.
long long availableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  long long kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes) {
    std::getline(meminfo, unit);
    if (key == "MemAvailable:") return kilobytes * 1024;
  }
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? static_cast<long long>(pages) * pageSize : 0;
}

std::unique_ptr<unsigned char[]> allocate(size_t bytes) {
  return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[bytes]);
}

// Copies a file byte for byte; the destination is replaced only at the end.
bool copyFile(const char* source, const char* destination) {
  cipherold::File in = cipherold::openForReading(source);
  if (!in) return false;
  cipherold::ReplacingWriter out(destination);
  if (!out.open()) return false;
  std::vector<unsigned char> buffer(64 * 1024);
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), in.get())) > 0)
    if (!out.write(buffer.data(), n)) return false;
  if (std::ferror(in.get())) return false;
  in.reset();
  return out.commit();
}

void copyWide(const std::wstring& text, wchar_t* out) { std::wmemcpy(out, text.c_str(), text.size() + 1); }

std::wstring wideOf(const std::string& ansi) {
  Character_transform t(ansi.c_str(), Character_transform::get_current_acp());
  return t.get_wide();
}

}  // namespace

MyAES::MyAES() : m_header{}, m_keyText{}, m_chunkSize(kDefaultChunkSize) {}

MyAES::~MyAES() = default;

void MyAES::setChunkSize(int kilobytes) {
  if (kilobytes > 0) m_chunkSize = kilobytes * 1024;
}

int MyAES::checkMemSize() {
  return availableMemory() > 2LL * m_chunkSize + 16 ? 0 : -1;
}

void MyAES::makeTag(const char* md5Text) {
  for (int i = 0; i < 19; ++i) {
    const char c = md5Text[i];
    m_header[i] = (c >= '0' && c <= '9') ? c - '0' : 0;
  }
}

void MyAES::makeKeyText(const char* password) {
  std::string hex;
  MyMd5().encStr(password, hex);
  std::memcpy(m_keyText, hex.c_str(), 33);
}

int MyAES::markTheFile(FILE* destination) {
  if (!destination) return -1;
  unsigned char bytes[25];
  for (int i = 0; i < 25; ++i) bytes[i] = static_cast<unsigned char>(m_header[i]);
  return std::fwrite(bytes, 1, 25, destination) == 25 ? 0 : -1;
}

int MyAES::checkFileA(const char* path, const char* password) {
  if (!password) return -1;
  std::string tag;
  MyMd5().encStr((std::string(password) + platform::base::containerTagSalt()).c_str(), tag);
  makeTag(tag.c_str());
  cipherold::File file = cipherold::openForReading(path);
  if (!file) return -1;
  int bytes[25];
  for (int i = 0; i < 25; ++i) {
    bytes[i] = std::fgetc(file.get());
    if (bytes[i] != EOF && isLetter(bytes[i])) return 6;
  }
  for (int i = 0; i < 4; ++i)
    if (bytes[21 + i] != kMarker[i]) return 6;
  for (int i = 0; i < 19; ++i)
    if (bytes[i] != m_header[i]) return -1;
  m_header[19] = bytes[19];
  m_header[20] = bytes[20];
  return 0;
}

int MyAES::encFileA(const char* source, const char* destination, const char* password) {
  if (checkMemSize() != 0) return 3;
  const int check = checkFileA(source, password);
  if (check == 0) return copyFile(source, destination) ? 0 : -1;
  if (check != 6) return -1;

  cipherold::File in = cipherold::openForReading(source);
  if (!in) return -1;
  const long long size = cipherold::sizeOf(in.get());
  if (size < 0) return -1;
  const int pad = 16 - static_cast<int>(size % 16);
  m_header[19] = pad / 10;
  m_header[20] = pad % 10;
  for (int i = 0; i < 4; ++i) m_header[21 + i] = kMarker[i];

  cipherold::ReplacingWriter out(destination);
  if (!out.open() || markTheFile(out.file()) != 0) return -1;
  makeKeyText(password);
  const int result = encryptBody(in.get(), size, out.file());
  if (result != 0) return result;
  in.reset();
  return out.commit() ? 0 : -1;
}

// Every chunk is its own CBC chain from the zero vector, so up to
// kMaxLanes chunks are read at once and encrypted side by side through the
// AES unit; the last, shorter piece gets its padding block (which still fits
// its chunk buffer). A full chunk is stored without the padding block that a
// chunk encryption would add. Each chunk has a buffer of its own, as many as
// the file needs up to kMaxLanes.
int MyAES::encryptBody(FILE* in, long long size, FILE* out) {
  namespace aes = cipherold::aescore;
  const size_t chunk = static_cast<size_t>(m_chunkSize);
  const long long chunks = size / static_cast<long long>(chunk) + (size % static_cast<long long>(chunk) ? 1 : 0);
  const int buffers = static_cast<int>(std::clamp<long long>(chunks, 1, aes::kMaxLanes));
  std::unique_ptr<unsigned char[]> buffer[aes::kMaxLanes];
  for (int j = 0; j < buffers; ++j)
    if (!(buffer[j] = allocate(chunk))) return 8;
  RijndaelCipher tail;
  if (tail.prepare(RijndaelCipher::kModeCbc, RijndaelCipher::kEncrypt,
                   reinterpret_cast<const unsigned char*>(m_keyText), RijndaelCipher::kKey32Bytes) != 0)
    return 7;
  aes::Schedule key;
  aes::expandEncryptKey(reinterpret_cast<const uint8_t*>(m_keyText), 32, key);
  for (long long done = 0; done < size;) {
    // Whole chunks into the buffers, and at most one shorter piece last.
    int lanes = 0;
    size_t rest = 0;
    for (int j = 0; j < buffers && done < size; ++j) {
      const size_t length = static_cast<size_t>(std::min<long long>(static_cast<long long>(chunk), size - done));
      if (!cipherold::readExactly(in, buffer[j].get(), length)) return -1;
      done += static_cast<long long>(length);
      if (length < chunk) {
        rest = length;
        break;
      }
      ++lanes;
    }
    if (lanes > 0) {
      alignas(16) uint8_t chains[aes::kMaxLanes][16] = {};
      const uint8_t* from[aes::kMaxLanes];
      uint8_t* to[aes::kMaxLanes];
      for (int j = 0; j < lanes; ++j) from[j] = to[j] = buffer[j].get();
      aes::cbcEncryptLanes(key, chains, from, to, chunk / 16, lanes);
    }
    for (int j = 0; j < lanes; ++j)
      if (std::fwrite(buffer[j].get(), 1, chunk, out) != chunk) return -1;
    if (rest > 0) {
      unsigned char* piece = buffer[lanes].get();
      const int padded = tail.encryptWithPad(piece, static_cast<int>(rest), piece);
      if (padded < 0) return 7;
      if (std::fwrite(piece, 1, static_cast<size_t>(padded), out) != static_cast<size_t>(padded)) return -1;
    }
  }
  return 0;
}

int MyAES::decFileA(const char* source, const char* destination, const char* password) {
  if (checkMemSize() != 0) return 3;
  const int check = checkFileA(source, password);
  if (check != 0) return check;

  cipherold::File in = cipherold::openForReading(source);
  if (!in) return -1;
  const long long size = cipherold::sizeOf(in.get());
  if (size < 0) return -1;
  if (size < 25 || std::fseek(in.get(), 25, SEEK_SET) != 0) return 7;
  cipherold::ReplacingWriter out(destination, cipherold::ReplacingWriter::Contents::PlainText);
  if (!out.open()) return -1;
  makeKeyText(password);
  const int result = decryptBody(in.get(), size - 25, out.file());
  if (result != 0) return result;
  in.reset();
  return out.commit() ? 0 : -1;
}

// The body is whole chunks, then a last piece that is a whole number of
// blocks; the header's pad count says how many bytes the last piece drops.
// A padded last piece must end in a padding block, and may not be shorter
// than the pad count: anything else is a damaged container (7), found before
// a byte is written out of place. The pad count is two decimal digits of 1 to
// 16; other header bytes there are damage too. An empty body belongs to an
// empty file, whose pad count is 16; with another count it is a container cut
// after its header.
int MyAES::decryptBody(FILE* in, long long bodySize, FILE* out) {
  if (m_header[19] < 0 || m_header[19] > 9 || m_header[20] < 0 || m_header[20] > 9) return 7;
  const int pad = m_header[19] * 10 + m_header[20];
  if (pad < 1 || pad > 16) return 7;
  if (bodySize == 0) return pad == 16 ? 0 : 7;
  const int chunk = m_chunkSize;
  const long long remainder = bodySize % chunk;
  if (remainder % 16 != 0) return 7;

  auto cipher = allocate(chunk);
  auto plain = allocate(static_cast<size_t>(chunk) + 16);
  if (!cipher || !plain) return 8;
  RijndaelCipher aes;
  if (aes.prepare(RijndaelCipher::kModeCbc, RijndaelCipher::kDecrypt,
                  reinterpret_cast<const unsigned char*>(m_keyText), RijndaelCipher::kKey32Bytes) != 0)
    return 7;
  for (long long done = 0; done < bodySize;) {
    const int length = static_cast<int>(std::min<long long>(chunk, bodySize - done));
    if (!cipherold::readExactly(in, cipher.get(), length)) return -1;
    if (aes.decryptRaw(cipher.get(), 8 * length, plain.get()) < 0) return 7;
    done += length;
    size_t keep = static_cast<size_t>(length);
    if (done == bodySize) {
      const unsigned char* lastBlock = plain.get() + length - 16;
      // A last piece of a whole chunk is padded when the file's size left
      // 133104 to 133119 bytes for it (pad count 1 to 15, or 16 with a whole
      // padding block); with pad count 16 and no padding block it is the last
      // chunk of a file of whole chunks, stored without padding.
      bool padded = length < chunk || (pad >= 1 && pad <= 15);
      if (length == chunk && pad == 16) padded = endsInPadding(lastBlock) && lastBlock[15] == 16;
      if (padded) {
        if (!endsInPadding(lastBlock) || pad > length) return 7;
        keep -= static_cast<size_t>(pad);
      }
    }
    if (keep && std::fwrite(plain.get(), 1, keep, out) != keep) return -1;
  }
  return 0;
}

int MyAES::encFileW(const wchar_t* source, const wchar_t* destination, const wchar_t* password) {
  cipherold::AnsiText s(source), d(destination), p(password);
  if (!s.ok() || !d.ok() || !p.ok()) return -1;
  return encFileA(s.get(), d.get(), p.get());
}

int MyAES::decFileW(const wchar_t* source, const wchar_t* destination, const wchar_t* password) {
  cipherold::AnsiText s(source), d(destination), p(password);
  if (!s.ok() || !d.ok() || !p.ok()) return -1;
  return decFileA(s.get(), d.get(), p.get());
}

int MyAES::checkFileW(const wchar_t* path, const wchar_t* password) {
  cipherold::AnsiText s(path), p(password);
  if (!s.ok() || !p.ok()) return -1;
  return checkFileA(s.get(), p.get());
}

// ---- text operations ----

int MyAES::encStringA(const char* plain, const char* password, std::string& out) {
  if (!plain || !password) {
    out.clear();
    return -1;
  }
  const int length = static_cast<int>(std::strlen(plain));
  std::vector<unsigned char> cipher(static_cast<size_t>(length) / 16 * 16 + 16);
  makeKeyText(password);
  RijndaelCipher aes;
  aes.prepare(RijndaelCipher::kModeCbc, RijndaelCipher::kEncrypt,
              reinterpret_cast<const unsigned char*>(m_keyText), RijndaelCipher::kKey32Bytes);
  const int produced = aes.encryptWithPad(reinterpret_cast<const unsigned char*>(plain), length, cipher.data());
  Base64::Encode(cipher.data(), std::max(produced, 0), out);
  return out.empty() ? -1 : 0;
}

int MyAES::decStringA(const char* text, const char* password, std::string& out) {
  if (!text || !password) return -1;
  const std::string encoded(text);
  const int dataLength = Base64::GetDataLength(encoded);
  const int capacity = std::max(dataLength, 0) + 1;
  std::vector<unsigned char> cipher(capacity);
  // Texts that Encode did not make can decode to more than GetDataLength
  // bytes; the decoding stops at the buffer's end.
  if (Base64::Decode(encoded, static_cast<int>(encoded.size()), cipher.data(), capacity) == 0) return 0;
  std::vector<unsigned char> plain(capacity);
  makeKeyText(password);
  RijndaelCipher aes;
  aes.prepare(RijndaelCipher::kModeCbc, RijndaelCipher::kDecrypt,
              reinterpret_cast<const unsigned char*>(m_keyText), RijndaelCipher::kKey32Bytes);
  const int length = aes.decryptWithPad(cipher.data(), dataLength, plain.data());
  if (length <= 0) return -1;
  const char* bytes = reinterpret_cast<const char*>(plain.data());
  out.assign(bytes, strnlen(bytes, static_cast<size_t>(length)));
  return 0;
}

int MyAES::encStringW(const wchar_t* plain, const wchar_t* password, wchar_t* out) {
  if (!out) return -1;
  cipherold::AnsiText p(plain), w(password);
  if (!p.ok() || !w.ok()) {
    out[0] = L'\0';
    return -1;
  }
  std::string text;
  const int result = encStringA(p.get(), w.get(), text);
  copyWide(wideOf(text), out);
  return result;
}

int MyAES::decStringW(const wchar_t* text, const wchar_t* password, wchar_t* out) {
  if (!out) return -1;
  cipherold::AnsiText t(text), w(password);
  if (!t.ok() || !w.ok()) return -1;
  std::string plain;
  const int result = decStringA(t.get(), w.get(), plain);
  if (result == 0) copyWide(wideOf(plain), out);
  return result;
}
