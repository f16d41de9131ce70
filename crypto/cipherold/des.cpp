/*
 * Implements DES, and a two-key triple form of it, on 8-byte blocks using bit-by-bit table
 * permutations, and exposes it through the DES class's block, file and buffer methods plus free
 * forwarding functions. Des_Go builds one or two key schedules with makeSchedule and passes each
 * block through block(), which applies the initial permutation, sixteen Feistel rounds of f and
 * the inverse permutation. The file and buffer paths turn key text into an 8-byte key, send one
 * whole block at a time through Des_Go, and copy any bytes that do not fill a block unchanged. The
 * wide-string overloads first convert their arguments to ANSI text and fail if any conversion
 * fails.
 */
#include "crypto/cipherold/des.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "crypto/cipherold/ansi_text.h"
#include "crypto/cipherold/file_io.h"
#include "platform/base/trace.h"

namespace {

// Bit strings live in 64-bit words: bit k of the string is bit k of the word,
// which is exactly the byte string's bit order when 8 bytes are loaded little-endian.
// Table entries name string positions from 1.

const uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                         62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                         57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                         61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
const uint8_t kIPInverse[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
const uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                        12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                        22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
const uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                        2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
const uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                          10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                          63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                          14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
const uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                          26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                          51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
const uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
const uint8_t kS[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// Output bit j takes string position table[j], which is word bit table[j]−1. Only n bits are
// filled. For example, kIP[0] = 58, so output bit 0 is input bit 57.
uint64_t permute(uint64_t in, const uint8_t* table, int n) {
  uint64_t out = 0;
  for (int j = 0; j < n; ++j) out |= ((in >> (table[j] - 1)) & 1u) << j;
  return out;
}

// Byte 0 goes into the lowest 8 bits. For example, bytes 01 02 … 08 load as 0x0807060504030201.
uint64_t load64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The inverse of load64: the lowest byte is written first.
void store64(unsigned char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

using Schedule = uint64_t[16];  // 16 round keys of 48 bits

// PC1 never names positions 8, 16, … 64, which are bit 7 of each key byte in this bit order, so
// those bits do not affect the schedule. c takes positions 1–28 and d takes 29–56.
void makeSchedule(const unsigned char key[8], Schedule& k) {
  const uint64_t cd = permute(load64(key), kPC1, 56);
  uint32_t c = static_cast<uint32_t>(cd & 0xFFFFFFF);
  uint32_t d = static_cast<uint32_t>(cd >> 28);
  for (int i = 0; i < 16; ++i) {
    // A left rotation of the bit string moves later positions forward, which
    // is a right rotation of the word.
    for (int s = 0; s < kShifts[i]; ++s) {
      // The shift counts add up to 28, so after the sixteenth round c and d are back at their
      // starting values.
      c = ((c >> 1) | ((c & 1u) << 27)) & 0xFFFFFFF;
      d = ((d >> 1) | ((d & 1u) << 27)) & 0xFFFFFFF;
    }
    // PC2 selects 48 of the 56 bits of c and d joined, with c in the low 28.
    k[i] = permute(uint64_t(c) | (uint64_t(d) << 28), kPC2, 48);
  }
}

// E widens r to 48 bits by repeating edge positions. After the key XOR, group i (positions 6i+1 to
// 6i+6) goes through S-box i, and P permutes the 32-bit result.
uint32_t f(uint32_t r, uint64_t k) {
  const uint64_t x = permute(r, kE, 48) ^ k;
  uint32_t s = 0;
  for (int i = 0; i < 8; ++i) {
    const unsigned g = static_cast<unsigned>(x >> (6 * i)) & 0x3f;
    const unsigned b0 = g & 1, b1 = (g >> 1) & 1, b2 = (g >> 2) & 1, b3 = (g >> 3) & 1,
                   b4 = (g >> 4) & 1, b5 = (g >> 5) & 1;
    // The row comes from the group's first and last bits, and the column from the middle four with
    // the first as most significant. For example, b0 = 1 and b5 = 0 select row 2.
    const unsigned v = kS[i][2 * b0 + b5][8 * b1 + 4 * b2 + 2 * b3 + b4];
    s |= uint32_t(v) << (4 * i);  // least significant bit first in string order
  }
  return static_cast<uint32_t>(permute(s, kP, 32));
}

uint64_t block(uint64_t data, const Schedule& k, bool decrypt) {
  const uint64_t x = permute(data, kIP, 64);
  // l holds string positions 1–32 (the low word) and r holds positions 33–64.
  uint32_t l = static_cast<uint32_t>(x), r = static_cast<uint32_t>(x >> 32);
  if (!decrypt) {
    for (int i = 0; i < 16; ++i) {
      const uint32_t nl = r;
      r = l ^ f(r, k[i]);
      l = nl;
    }
  } else {
    // Each step undoes one encryption round: it uses the keys in reverse and recovers the previous
    // r from l. So decrypting with the same schedule returns the encryption input.
    for (int i = 15; i >= 0; --i) {
      const uint32_t nl = r ^ f(l, k[i]);
      r = l;
      l = nl;
    }
  }
  // The halves are rejoined in the layout encryption leaves them, and the inverse permutation is
  // applied.
  return permute(uint64_t(l) | (uint64_t(r) << 32), kIPInverse, 64);
}

// Only the first 8 characters count. A shorter text is padded with zero bytes, and strnlen never
// reads past 8 characters.
void keyFromText(const char* text, unsigned char key[8]) {
  std::memset(key, 0, 8);
  std::memcpy(key, text, strnlen(text, 8));
}

// Whole 8-byte blocks are run through Des_Go up to the limit, later whole blocks are copied
// unchanged, and then the size % 8 trailing bytes are copied as they are. Any early return skips
// commit, and the result is whether commit succeeds.
bool runFile(const char* source, const char* destination, const char* keyText, unsigned long limit,
             bool decrypt) {
  if (!source || !destination || !keyText) return false;
  cipherold::File in = cipherold::openForReading(source);
  if (!in) {
    platform::base::tracef("Open source file: %s error", source);
    return false;
  }
  const int64_t size = cipherold::sizeOf(in.get());
  if (size < 0) return false;
  cipherold::ReplacingWriter out(destination, decrypt ? cipherold::ReplacingWriter::Contents::PlainText
                                                     : cipherold::ReplacingWriter::Contents::Any);
  if (!out.open()) return false;
  unsigned char key[8];
  keyFromText(keyText, key);
  const int64_t blocks = size / 8;
  // limit counts bytes and is rounded down to whole blocks, with 0 meaning every block. For
  // example, size 21 and limit 20 give blocks = 2 and processed = 2, and the last 5 bytes are
  // copied.
  const int64_t processed = limit == 0 ? blocks : std::min<int64_t>(blocks, int64_t(limit / 8));
  DES des;
  unsigned char data[8], result[8];
  for (int64_t i = 0; i < blocks; ++i) {
    if (!cipherold::readExactly(in.get(), data, 8)) return false;
    if (i < processed) {
      des.Des_Go(result, data, 8, key, 8, decrypt);
      if (!out.write(result, 8)) return false;
    } else if (!out.write(data, 8)) {
      return false;
    }
  }
  const size_t rest = static_cast<size_t>(size % 8);
  if (!cipherold::readExactly(in.get(), data, rest) || !out.write(data, rest)) return false;
  // The source is released before the writer commits.
  in.reset();
  return out.commit();
}

// Whole blocks go into a separate work buffer, so output is written only after every block has
// been run. The tail of length % 8 bytes is copied unchanged. For example, length 13 runs one
// block and copies 5 bytes.
bool runBuffer(const unsigned char* input, unsigned char* output, unsigned length, const char* keyText,
               bool decrypt) {
  if (!input || !output || !keyText) return false;
  unsigned char key[8];
  keyFromText(keyText, key);
  const size_t whole = length / 8 * 8;
  std::vector<unsigned char> work(whole);
  DES des;
  for (size_t i = 0; i < whole; i += 8)
    if (!des.Des_Go(work.data() + i, input + i, 8, key, 8, decrypt)) return false;
  // When length < 8, whole is 0 and work is empty, so the copy is skipped.
  if (whole) std::memcpy(output, work.data(), whole);
  // memmove, because output may overlap input. When they are the same buffer, the tail is already
  // in place.
  if (input != output) std::memmove(output + whole, input + whole, length - whole);
  return true;
}

}  // namespace

DES::DES() = default;
DES::~DES() = default;

// Up to 16 key bytes are copied into a zeroed buffer. Keys of 8 bytes or fewer give single DES.
// Keys of 9–16 bytes give a triple pass with the first schedule, the second in the opposite
// direction, and the first again. For example, a 12-byte key uses bytes 8–11 plus four zero bytes
// as the second key.
bool DES::Des_Go(unsigned char* out, const unsigned char* in, long length, const unsigned char* key,
                 int keyLength, bool decrypt) {
  if (!out || !in || !key || length <= 0) return false;
  const long rounded = (length + 7) / 8 * 8;
  unsigned char keyBytes[16] = {};
  const int used = keyLength < 0 ? 0 : (keyLength > 16 ? 16 : keyLength);
  std::memcpy(keyBytes, key, used);
  Schedule first, second;
  makeSchedule(keyBytes, first);
  const bool triple = keyLength > 8;
  if (triple) makeSchedule(keyBytes + 8, second);
  for (long i = 0; i < rounded; i += 8) {
    uint64_t x = load64(in + i);
    x = block(x, first, decrypt);
    if (triple) {
      // Decryption reverses the same three passes: decrypt with the first key, encrypt with the
      // second, decrypt with the first.
      x = block(x, second, !decrypt);
      x = block(x, first, decrypt);
    }
    store64(out + i, x);
  }
  return true;
}

bool DES::encrypt_file(const char* source, const char* destination, const char* key, unsigned long limit) {
  return runFile(source, destination, key, limit, false);
}

bool DES::decrypt_file(const char* source, const char* destination, const char* key, unsigned long limit) {
  return runFile(source, destination, key, limit, true);
}

// The conversions short-circuit, so runFile is reached only when all three arguments converted.
bool DES::encrypt_file(const wchar_t* source, const wchar_t* destination, const wchar_t* key,
                       unsigned long limit) {
  cipherold::AnsiText s(source), d(destination), k(key);
  return s.ok() && d.ok() && k.ok() && runFile(s.get(), d.get(), k.get(), limit, false);
}

bool DES::decrypt_file(const wchar_t* source, const wchar_t* destination, const wchar_t* key,
                       unsigned long limit) {
  cipherold::AnsiText s(source), d(destination), k(key);
  return s.ok() && d.ok() && k.ok() && runFile(s.get(), d.get(), k.get(), limit, true);
}

bool DES::encrypt_buffer(const unsigned char* input, unsigned char* output, unsigned length, const char* key) {
  return runBuffer(input, output, length, key, true);
}

bool DES::decrypt_buffer(const unsigned char* input, unsigned char* output, unsigned length, const char* key) {
  return runBuffer(input, output, length, key, false);
}

bool DES::encrypt_buffer(const unsigned char* input, unsigned char* output, unsigned length,
                         const wchar_t* key) {
  cipherold::AnsiText k(key);
  return k.ok() && runBuffer(input, output, length, k.get(), true);
}

bool DES::decrypt_buffer(const unsigned char* input, unsigned char* output, unsigned length,
                         const wchar_t* key) {
  cipherold::AnsiText k(key);
  return k.ok() && runBuffer(input, output, length, k.get(), false);
}

// These free functions forward directly to the matching DES members.
bool des_encode_file(const char* s, const char* d, const char* k, unsigned long limit) {
  return DES::encrypt_file(s, d, k, limit);
}
bool des_decode_file(const char* s, const char* d, const char* k, unsigned long limit) {
  return DES::decrypt_file(s, d, k, limit);
}
bool des_encode_file(const wchar_t* s, const wchar_t* d, const wchar_t* k, unsigned long limit) {
  return DES::encrypt_file(s, d, k, limit);
}
bool des_decode_file(const wchar_t* s, const wchar_t* d, const wchar_t* k, unsigned long limit) {
  return DES::decrypt_file(s, d, k, limit);
}
bool des_encode_buffer(const unsigned char* in, unsigned char* out, unsigned length, const char* k) {
  return DES::encrypt_buffer(in, out, length, k);
}
bool des_decode_buffer(const unsigned char* in, unsigned char* out, unsigned length, const char* k) {
  return DES::decrypt_buffer(in, out, length, k);
}
bool des_encode_buffer(const unsigned char* in, unsigned char* out, unsigned length, const wchar_t* k) {
  return DES::encrypt_buffer(in, out, length, k);
}
bool des_decode_buffer(const unsigned char* in, unsigned char* out, unsigned length, const wchar_t* k) {
  return DES::decrypt_buffer(in, out, length, k);
}
