// The AES block cipher (FIPS-197) shared by both engines of cipherold:
// key expansion, the equivalent inverse cipher's round keys, single blocks,
// and bulk ECB/CBC runs. Bulk runs use the CPU's AES instructions when the
// processor has them; the bytes are the same either way.
#pragma once
#include <cstddef>
#include <cstdint>

namespace cipherold::aescore {

// Round keys of one direction. `words` holds them as big-endian column words
// (what the table-driven code uses), `bytes` as the 16 bytes of each round key
// in FIPS order (what the AES instructions use).
struct Schedule {
  int rounds = 0;                   // 10, 12 or 14
  uint32_t words[60] = {};          // 4 × (rounds + 1) used
  alignas(16) uint8_t bytes[15][16] = {};
};

// Expands a 16-, 24- or 32-byte key for encryption.
void expandEncryptKey(const uint8_t* key, int keyBytes, Schedule& enc);
// The round keys of the equivalent inverse cipher (FIPS-197, 5.3.5), in the
// order decryption uses them.
void makeDecryptKey(const Schedule& enc, Schedule& dec);

void encryptBlock(const Schedule& enc, const uint8_t in[16], uint8_t out[16]);
void decryptBlock(const Schedule& dec, const uint8_t in[16], uint8_t out[16]);

// Bulk runs over whole 16-byte blocks. `in` and `out` may be the same buffer.
// The CBC runs take the chaining value in `chain` and leave the last cipher
// block there.
void ecbEncrypt(const Schedule& enc, const uint8_t* in, uint8_t* out, size_t blocks);
void ecbDecrypt(const Schedule& dec, const uint8_t* in, uint8_t* out, size_t blocks);
void cbcEncrypt(const Schedule& enc, uint8_t chain[16], const uint8_t* in, uint8_t* out,
                size_t blocks);
void cbcDecrypt(const Schedule& dec, uint8_t chain[16], const uint8_t* in, uint8_t* out,
                size_t blocks);

// CBC encryption of `lanes` (1 to kMaxLanes) independent chains of `blocks`
// blocks each: chain j runs from chains[j] over in[j] into out[j] (in place
// allowed) and leaves its last cipher block in chains[j]. The bytes are those
// of cbcEncrypt on each chain; the chains go through the AES unit
// interleaved, which a single CBC chain cannot be.
inline constexpr int kMaxLanes = 8;
void cbcEncryptLanes(const Schedule& enc, uint8_t (*chains)[16], const uint8_t* const* in,
                     uint8_t* const* out, size_t blocks, int lanes);

// The S-box and its inverse (also used by the key schedule of callers' tests).
const uint8_t* sbox();
const uint8_t* inverseSbox();

// True when the bulk runs use the CPU's AES instructions.
bool usingAesInstructions();
// Turns the AES instructions off (true) or back on where present (false);
// lets tests compare both paths.
void forceTableCode(bool on);

}  // namespace cipherold::aescore
