/*
 * Wraps the aescore block functions in one object per direction. prepare checks the mode,
 * direction and key length code, stores the vector and builds the round keys, and only a
 * successful prepare sets m_state to 0, which every data call checks first. encryptWithPad and
 * decryptWithPad handle ECB and CBC with PKCS #7 padding, while decryptRaw also covers CFB1 and
 * ignores padding. Each data call copies m_initVector into a local chain, so calls on one object
 * never affect each other.
 */
#include "crypto/cipherold/rijndael_cipher.h"

#include <cstring>

namespace aes = cipherold::aescore;

// Starts not ready (state 1), so any data call before prepare returns -5.
RijndaelCipher::RijndaelCipher()
    : m_state(1), m_mode(kModeEcb), m_direction(kEncrypt), m_initVector{}, m_rounds(0) {}

int RijndaelCipher::prepare(int mode, int direction, const unsigned char* key, int keyLengthCode,
                            const unsigned char* initVector) {
  // Reset first, so a prepare that fails leaves the object not ready even after an earlier
  // success.
  m_state = 1;
  if (mode != kModeEcb && mode != kModeCbc && mode != kModeCfb1) return -1;
  if (direction != kEncrypt && direction != kDecrypt) return -2;
  if (keyLengthCode < kKey16Bytes || keyLengthCode > kKey32Bytes) return -3;
  m_mode = mode;
  m_direction = direction;
  if (initVector)
    std::memcpy(m_initVector, initVector, 16);
  else
    std::memset(m_initVector, 0, 16);
  // The vector is already stored when a null key returns -4, but the state stays 1.
  if (!key) return -4;
  // Codes 0, 1 and 2 give 16, 24 and 32 key bytes.
  const int keyBytes = 16 + 8 * keyLengthCode;
  // The forward schedule is kept in both directions because CFB1 runs the forward cipher either
  // way.
  aes::expandEncryptKey(key, keyBytes, m_encKey);
  if (direction == kDecrypt)
    aes::makeDecryptKey(m_encKey, m_key);
  else
    m_key = m_encKey;
  m_rounds = m_key.rounds;
  m_state = 0;
  return 0;
}

int RijndaelCipher::encryptWithPad(const unsigned char* in, int length, unsigned char* out) {
  if (m_state != 0 || m_direction != kEncrypt) return -5;
  if (!in || length <= 0) return 0;
  if (m_mode == kModeCfb1) return -1;
  // Example: 20 bytes give whole 1 and pad 12, so the last block is 4 input bytes and twelve bytes
  // of 12; 16 bytes give pad 16, a block of sixteen 16s, and 32 bytes out.
  const int whole = length / 16;
  const int pad = 16 - (length - 16 * whole);
  unsigned char last[16];
  std::memcpy(last, in + 16 * whole, 16 - pad);
  std::memset(last + 16 - pad, pad, pad);
  if (m_mode == kModeEcb) {
    aes::ecbEncrypt(m_key, in, out, whole);
    aes::ecbEncrypt(m_key, last, out + 16 * whole, 1);
  } else {
    unsigned char chain[16];
    std::memcpy(chain, m_initVector, 16);
    aes::cbcEncrypt(m_key, chain, in, out, whole);
    aes::cbcEncrypt(m_key, chain, last, out + 16 * whole, 1);
  }
  return 16 * (whole + 1);
}

int RijndaelCipher::decryptRaw(const unsigned char* in, int lengthBits, unsigned char* out) {
  if (m_state != 0) return -5;
  // An encrypting object may still decrypt in CFB1, which only needs the forward schedule.
  if (m_direction == kEncrypt && m_mode != kModeCfb1) return -6;
  if (!in || lengthBits <= 0) return 0;
  // Bits past the last whole block are dropped: 300 bits give 2 blocks and a result of 256.
  const int blocks = lengthBits / 128;
  if (m_mode == kModeEcb) {
    aes::ecbDecrypt(m_key, in, out, blocks);
  } else if (m_mode == kModeCbc) {
    unsigned char chain[16];
    std::memcpy(chain, m_initVector, 16);
    aes::cbcDecrypt(m_key, chain, in, out, blocks);
  } else {
    cfb1Decrypt(in, 128 * blocks, out);
  }
  return 128 * blocks;
}

// One-bit cipher feedback: each bit is XORed with the first bit of the forward
// cipher of a 128-bit shift register, into which the cipher bit is then
// shifted. Bits are taken from the most significant end of each byte.
void RijndaelCipher::cfb1Decrypt(const unsigned char* in, int bits, unsigned char* out) const {
  unsigned char reg[16];
  unsigned char stream[16];
  std::memcpy(reg, m_initVector, 16);
  for (int byte = 0; byte < bits / 8; ++byte) {
    const unsigned char c = in[byte];
    unsigned char p = 0;
    for (int bit = 7; bit >= 0; --bit) {
      aes::encryptBlock(m_encKey, reg, stream);
      const unsigned char cbit = (c >> bit) & 1;
      p |= static_cast<unsigned char>((cbit ^ (stream[0] >> 7)) << bit);
      for (int i = 0; i < 15; ++i) reg[i] = static_cast<unsigned char>((reg[i] << 1) | (reg[i + 1] >> 7));
      reg[15] = static_cast<unsigned char>((reg[15] << 1) | cbit);
    }
    out[byte] = p;
  }
}

int RijndaelCipher::decryptWithPad(const unsigned char* in, int length, unsigned char* out) {
  if (m_state != 0) return -5;
  if (m_direction != kDecrypt) return -6;
  if (!in || length <= 0) return 0;
  if (length % 16 != 0) return -7;
  if (m_mode == kModeCfb1) return -1;
  const int blocks = length / 16;
  unsigned char work[16];
  if (m_mode == kModeEcb) {
    aes::ecbDecrypt(m_key, in + 16 * (blocks - 1), work, 1);
  } else {
    // The last block first, so that `in` and `out` may be one buffer.
    unsigned char chain[16];
    std::memcpy(chain, blocks == 1 ? m_initVector : in + 16 * (blocks - 2), 16);
    aes::cbcDecrypt(m_key, chain, in + 16 * (blocks - 1), work, 1);
  }
  // The padding is checked before anything is written to out, so on -7 the output buffer is
  // untouched.
  const int pad = work[15];
  if (pad < 1 || pad > 16) return -7;
  for (int i = 16 - pad; i < 16; ++i)
    if (work[i] != pad) return -7;
  if (m_mode == kModeEcb) {
    aes::ecbDecrypt(m_key, in, out, blocks - 1);
  } else {
    unsigned char chain[16];
    std::memcpy(chain, m_initVector, 16);
    aes::cbcDecrypt(m_key, chain, in, out, blocks - 1);
  }
  std::memcpy(out + 16 * (blocks - 1), work, 16 - pad);
  // Example: 32 input bytes whose last block ends in twelve 12s give 20.
  return 16 * blocks - pad;
}
