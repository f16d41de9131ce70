// DES with a two-key triple-DES mode. The block function uses the standard
// tables with this system's own bit order: bit k of a byte string is bit k mod 8
// (least significant first) of byte k / 8, S-box outputs are taken least
// significant bit first, and the halves are not exchanged after the last round.
// Files and buffers are processed block by block (electronic codebook) with
// single DES under a key of up to 8 bytes from a key text.
//
// Every call works on key schedules of its own, so any number of threads may
// use DES at once.
#pragma once

#include "crypto/cipherold/cipherold_export.h"

class CIPHEROLD_API DES {
 public:
  DES();
  ~DES();

  // Processes `length` bytes rounded up to a multiple of 8; the buffers hold
  // the rounded length and may be one buffer. A key of more than 8 bytes (at
  // most 16 are used) selects triple DES: encryption E-D-E, decryption D-E-D
  // with the first 8 key bytes, then the second 8, then the first again.
  // False for a missing buffer or key, or nothing to process.
  bool Des_Go(unsigned char* out, const unsigned char* in, long length, const unsigned char* key,
              int keyLength, bool decrypt);

  // A limit of 0 processes every whole block; any other limit only the first
  // limit / 8 blocks. The rest of the file is copied unchanged.
  static bool encrypt_file(const char* source, const char* destination, const char* key,
                           unsigned long limit);
  static bool decrypt_file(const char* source, const char* destination, const char* key,
                           unsigned long limit);
  static bool encrypt_file(const wchar_t* source, const wchar_t* destination, const wchar_t* key,
                           unsigned long limit);
  static bool decrypt_file(const wchar_t* source, const wchar_t* destination, const wchar_t* key,
                           unsigned long limit);
  // encrypt_buffer runs the blocks in the decryption direction and
  // decrypt_buffer in the encryption direction: decrypt_buffer undoes
  // encrypt_buffer. The last length mod 8 bytes are copied unchanged.
  static bool encrypt_buffer(const unsigned char* input, unsigned char* output, unsigned length,
                             const char* key);
  static bool decrypt_buffer(const unsigned char* input, unsigned char* output, unsigned length,
                             const char* key);
  static bool encrypt_buffer(const unsigned char* input, unsigned char* output, unsigned length,
                             const wchar_t* key);
  static bool decrypt_buffer(const unsigned char* input, unsigned char* output, unsigned length,
                             const wchar_t* key);
};

CIPHEROLD_API bool des_encode_file(const char* source, const char* destination, const char* key, unsigned long limit);
CIPHEROLD_API bool des_decode_file(const char* source, const char* destination, const char* key, unsigned long limit);
CIPHEROLD_API bool des_encode_file(const wchar_t* source, const wchar_t* destination, const wchar_t* key,
                     unsigned long limit);
CIPHEROLD_API bool des_decode_file(const wchar_t* source, const wchar_t* destination, const wchar_t* key,
                     unsigned long limit);
CIPHEROLD_API bool des_encode_buffer(const unsigned char* input, unsigned char* output, unsigned length, const char* key);
CIPHEROLD_API bool des_decode_buffer(const unsigned char* input, unsigned char* output, unsigned length, const char* key);
CIPHEROLD_API bool des_encode_buffer(const unsigned char* input, unsigned char* output, unsigned length,
                       const wchar_t* key);
CIPHEROLD_API bool des_decode_buffer(const unsigned char* input, unsigned char* output, unsigned length,
                       const wchar_t* key);
