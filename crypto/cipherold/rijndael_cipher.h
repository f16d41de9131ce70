// RijndaelCipher: the AES engine behind MyAES. It is prepared once with a
// mode, a direction, a key and an initialisation vector, then encrypts or
// decrypts whole buffers. Every data call starts a new chain from the stored
// vector, which no call changes.
#pragma once
#include <cstdint>

#include "crypto/cipherold/aes_core.h"

class RijndaelCipher {
 public:
  enum Mode { kModeEcb = 0, kModeCbc = 1, kModeCfb1 = 2 };
  enum Direction { kEncrypt = 0, kDecrypt = 1 };
  enum KeyLength { kKey16Bytes = 0, kKey24Bytes = 1, kKey32Bytes = 2 };

  RijndaelCipher();

  // 0 ready; -1 bad mode, -2 bad direction, -3 bad key length code, -4 no key.
  // A null vector means 16 zero bytes.
  int prepare(int mode, int direction, const unsigned char* key, int keyLengthCode,
              const unsigned char* initVector = nullptr);

  // Encrypts `length` bytes with PKCS #7 padding; returns the output length,
  // 16 × (length / 16 + 1), 0 for no input, -5 when not ready or decrypting,
  // -1 in CFB1 mode. `out` holds the padded length.
  int encryptWithPad(const unsigned char* in, int length, unsigned char* out);

  // Decrypts the whole 128-bit blocks of `lengthBits` bits without looking at
  // padding; returns the number of bits decrypted. -5 not ready, -6 an
  // encrypting object outside CFB1 mode.
  int decryptRaw(const unsigned char* in, int lengthBits, unsigned char* out);

  // Decrypts and removes PKCS #7 padding; returns the plain length.
  // -5 not ready, -6 not decrypting, -7 length not a multiple of 16 or bad padding.
  int decryptWithPad(const unsigned char* in, int length, unsigned char* out);

 private:
  void cfb1Decrypt(const unsigned char* in, int bits, unsigned char* out) const;

  int m_state;       // 0 ready, 1 not ready
  int m_mode;
  int m_direction;
  unsigned char m_initVector[16];
  int m_rounds;
  cipherold::aescore::Schedule m_key;     // round keys of the object's direction
  cipherold::aescore::Schedule m_encKey;  // forward round keys (CFB1 runs the forward cipher)
};
