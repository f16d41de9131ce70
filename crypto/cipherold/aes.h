// The table-driven AES block cipher and cipherold's exported AES functions,
// which encrypt files and buffers block by block (electronic codebook) under a
// key made from a password text. Nothing is added to the data: a file keeps
// its size, its last size mod 16 bytes stay as they were, and a wrong
// password is not detected.
#pragma once
#include <cstdint>
#include "crypto/cipherold/cipherold_export.h"

class CIPHEROLD_API AES {
 public:
  AES();
  virtual ~AES();

  // Key schedules for a 128-, 192- or 256-bit key; `bits` gives the length.
  void expandKey(const unsigned char* key, int bits);
  void encryptBlock(const unsigned char in[16], unsigned char out[16]) const;
  void decryptBlock(const unsigned char in[16], unsigned char out[16]) const;

  // The process-wide lookup tables; built once, safely from any thread.
  static void buildTables();

 private:
  int m_keyWords;            // 4, 6 or 8
  uint32_t m_encKey[64];     // encryption round keys
  uint32_t m_decKey[64];     // equivalent inverse cipher round keys
};

// Narrow texts are in the ANSI code page; the wide forms convert theirs and
// return false when a text cannot be converted.
CIPHEROLD_API bool aes_encode_file(const char* source, const char* destination, const char* password);
CIPHEROLD_API bool aes_decode_file(const char* source, const char* destination, const char* password);
CIPHEROLD_API bool aes_encode_file(const wchar_t* source, const wchar_t* destination, const wchar_t* password);
CIPHEROLD_API bool aes_decode_file(const wchar_t* source, const wchar_t* destination, const wchar_t* password);
// `input` and `output` may be the same buffer.
CIPHEROLD_API bool aes_encode_buffer(const unsigned char* input, unsigned char* output, long length,
                       const char* password);
CIPHEROLD_API bool aes_decode_buffer(const unsigned char* input, unsigned char* output, long length,
                       const char* password);
CIPHEROLD_API bool aes_encode_buffer(const unsigned char* input, unsigned char* output, long length,
                       const wchar_t* password);
CIPHEROLD_API bool aes_decode_buffer(const unsigned char* input, unsigned char* output, long length,
                       const wchar_t* password);
