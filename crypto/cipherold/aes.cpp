/*
 * Wraps the shared AES core in the AES class and builds the exported functions on it, which
 * encrypt or decrypt files and buffers one 16-byte block at a time. expandKey stores the
 * encryption and decryption round keys in the object, and each block call rebuilds a core schedule
 * from them. The exported functions make a key from the password with keyFromPassword, run every
 * whole block on its own, and leave the final length mod 16 bytes as they were. The file forms
 * read through cipherold::File and write through ReplacingWriter, which is committed at the end;
 * the wide-text forms convert each text first and return false if any conversion fails.
 */
#include "crypto/cipherold/aes.h"

#include <algorithm>
#include <cstring>

#include "crypto/cipherold/aes_core.h"
#include "crypto/cipherold/file_io.h"
#include "crypto/cipherold/ansi_text.h"

namespace core = cipherold::aescore;

AES::AES() : m_keyWords(0), m_encKey{}, m_decKey{} {}

AES::~AES() = default;

// Calls sbox only so that the core builds its tables; the returned value is discarded.
void AES::buildTables() { (void)core::sbox(); }

void AES::expandKey(const unsigned char* key, int bits) {
  buildTables();
  // Rounds up to whole 32-bit words and then up to a length AES allows: 128 bits gives 4, 200
  // gives 7 and so 8, and 256 gives 8, while any value up to 128 gives 4. The key buffer must hold
  // 4 * m_keyWords bytes.
  const int words = (bits + 31) / 32;
  m_keyWords = words <= 4 ? 4 : (words <= 6 ? 6 : 8);
  core::Schedule enc, dec;
  core::expandEncryptKey(key, 4 * m_keyWords, enc);
  core::makeDecryptKey(enc, dec);
  // 4 * (rounds + 1) words, which is 60 for a 256-bit key with 14 rounds, so it fits the 64-word
  // arrays.
  const int roundKeyWords = 4 * (enc.rounds + 1);
  std::memcpy(m_encKey, enc.words, sizeof(uint32_t) * roundKeyWords);
  std::memcpy(m_decKey, dec.words, sizeof(uint32_t) * roundKeyWords);
}

namespace {

core::Schedule scheduleOf(const uint32_t* words, int keyWords) {
  core::Schedule s;
  // Gives the AES round counts 10, 12 and 14 for 4, 6 and 8 key words, matching what expandKey
  // stored; each block call copies the stored words into a fresh Schedule.
  s.rounds = keyWords + 6;
  std::memcpy(s.words, words, sizeof(uint32_t) * 4 * (s.rounds + 1));
  return s;
}

}  // namespace

void AES::encryptBlock(const unsigned char in[16], unsigned char out[16]) const {
  core::encryptBlock(scheduleOf(m_encKey, m_keyWords), in, out);
}

void AES::decryptBlock(const unsigned char in[16], unsigned char out[16]) const {
  core::decryptBlock(scheduleOf(m_decKey, m_keyWords), in, out);
}

namespace {

// The key of the aes_ functions: the password's first 24 bytes in a buffer of
// zeros, expanded as a 256-bit key whose last 8 bytes are zeros.
void keyFromPassword(const char* password, AES& aes) {
  unsigned char key[32] = {};
  // A password longer than 24 characters contributes only its first 24, and a shorter one leaves
  // zeros after it.
  const size_t n = std::min<size_t>(std::strlen(password), 24);
  std::memcpy(key, password, n);
  aes.expandKey(key, 256);
}

bool runFile(const char* source, const char* destination, const char* password, bool encrypt) {
  if (!source || !destination || !password) return false;
  cipherold::File in = cipherold::openForReading(source);
  if (!in) return false;
  const int64_t size = cipherold::sizeOf(in.get());
  if (size < 0) return false;
  cipherold::ReplacingWriter out(destination, encrypt ? cipherold::ReplacingWriter::Contents::Any
                                                     : cipherold::ReplacingWriter::Contents::PlainText);
  if (!out.open()) return false;
  AES aes;
  keyFromPassword(password, aes);
  unsigned char block[16], result[16];
  // For a 100-byte file, 6 whole blocks (96 bytes) pass through the cipher and the last 4 bytes
  // are copied as they are; a file under 16 bytes is copied unchanged.
  for (int64_t i = 0; i < size / 16; ++i) {
    if (!cipherold::readExactly(in.get(), block, 16)) return false;
    if (encrypt)
      aes.encryptBlock(block, result);
    else
      aes.decryptBlock(block, result);
    if (!out.write(result, 16)) return false;
  }
  const size_t rest = static_cast<size_t>(size % 16);
  // With rest 0 this reads and writes nothing. Every failed step returns before commit is reached.
  if (!cipherold::readExactly(in.get(), block, rest) || !out.write(block, rest)) return false;
  in.reset();
  return out.commit();
}

bool runBuffer(const unsigned char* input, unsigned char* output, long length,
               const char* password, bool encrypt) {
  if (!input || !output || !password || length < 0) return false;
  AES aes;
  keyFromPassword(password, aes);
  unsigned char block[16];
  const long whole = length / 16;
  for (long i = 0; i < whole; ++i) {
    // Copying the block out first lets output be the same buffer as input, because the cipher
    // reads the copy while it writes over the original.
    std::memcpy(block, input + 16 * i, 16);
    if (encrypt)
      aes.encryptBlock(block, output + 16 * i);
    else
      aes.decryptBlock(block, output + 16 * i);
  }
  // The trailing length % 16 bytes are copied unchanged, and when input and output are the same
  // buffer they are already in place. A length of 0 does nothing and returns true.
  if (input != output) std::memmove(output + 16 * whole, input + 16 * whole, length % 16);
  return true;
}

}  // namespace

bool aes_encode_file(const char* source, const char* destination, const char* password) {
  return runFile(source, destination, password, true);
}

bool aes_decode_file(const char* source, const char* destination, const char* password) {
  return runFile(source, destination, password, false);
}

bool aes_encode_file(const wchar_t* source, const wchar_t* destination, const wchar_t* password) {
  cipherold::AnsiText s(source), d(destination), p(password);
  // runFile runs only if all three texts converted.
  return s.ok() && d.ok() && p.ok() && runFile(s.get(), d.get(), p.get(), true);
}

bool aes_decode_file(const wchar_t* source, const wchar_t* destination, const wchar_t* password) {
  cipherold::AnsiText s(source), d(destination), p(password);
  return s.ok() && d.ok() && p.ok() && runFile(s.get(), d.get(), p.get(), false);
}

bool aes_encode_buffer(const unsigned char* input, unsigned char* output, long length,
                       const char* password) {
  return runBuffer(input, output, length, password, true);
}

bool aes_decode_buffer(const unsigned char* input, unsigned char* output, long length,
                       const char* password) {
  return runBuffer(input, output, length, password, false);
}

bool aes_encode_buffer(const unsigned char* input, unsigned char* output, long length,
                       const wchar_t* password) {
  cipherold::AnsiText p(password);
  return p.ok() && runBuffer(input, output, length, p.get(), true);
}

bool aes_decode_buffer(const unsigned char* input, unsigned char* output, long length,
                       const wchar_t* password) {
  cipherold::AnsiText p(password);
  return p.ok() && runBuffer(input, output, length, p.get(), false);
}
