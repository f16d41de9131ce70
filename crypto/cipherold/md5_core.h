// The digest core shared by Md5 and MyMd5: RFC 1321 over a context of state
// words, a 64-bit bit count and a partial block.
#pragma once
#include <cstdint>

namespace cipherold::md5core {

void init(uint32_t state[4], uint32_t count[2], unsigned char padding[64]);
void update(uint32_t state[4], uint32_t count[2], unsigned char buffer[64], const unsigned char* input,
            unsigned int length);
// Writes the digest, then clears the context and initialises it again.
void final(uint32_t state[4], uint32_t count[2], unsigned char buffer[64], unsigned char padding[64],
           unsigned char digest[16]);
// Uppercase hexadecimal text of a digest, 32 characters and a terminator.
void toHex(const unsigned char digest[16], char out[33]);

}  // namespace cipherold::md5core
