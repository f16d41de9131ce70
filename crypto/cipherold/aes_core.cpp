// AES (FIPS-197) with 32-bit lookup tables, plus the same rounds through the
// CPU's AES instructions for bulk runs. The tables are computed once from the
// field arithmetic of the standard; the function-local static makes that
// first computation safe when several threads start at once.
#include "crypto/cipherold/aes_core.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Every AES-instruction routine below is compiled only when this macro is set, so only x86 builds
// have them; other builds always use the table code.
#define CIPHEROLD_HAVE_AESNI 1
#endif

namespace cipherold::aescore {
namespace {

// S-boxes plus combined round tables. te[0][x] is the MixColumns column for S[x], and te[k] is
// that word rotated right by 8·k bits. This lets one lookup per state byte stand for SubBytes, the
// byte's row position and MixColumns together. td is built the same way for the inverse cipher.
// rcon holds the key schedule constants in the top byte.
struct Tables {
  uint8_t s[256];
  uint8_t si[256];
  uint32_t te[4][256];
  uint32_t td[4][256];
  uint32_t rcon[10];
};

// Multiplication by x in GF(2^8): a shift, and when the top bit falls out, a reduction by 0x1b.
// For example, xtime(0x57) = 0xae and xtime(0x80) = 0x1b.
uint8_t xtime(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0)); }

// Shift-and-add multiplication. Each set bit of b adds the current power-of-x multiple of a. For
// example, gmul(s, 3) = xtime(s) ^ s.
uint8_t gmul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = xtime(a);
    b >>= 1;
  }
  return r;
}

// Moves the low byte to the top. For example, 0x11223344 becomes 0x44112233, which shifts every
// byte down one row of the column.
uint32_t rotr8(uint32_t w) { return (w >> 8) | (w << 24); }

// Runs once, through tables(). The brute-force inverse search costs at most 255·255 gmul calls.
// Zero has no inverse, so inv[0] stays 0 and S[0] comes out as 0x63.
Tables buildTables() {
  Tables t{};
  // Multiplicative inverses by brute force, then the affine map of the S-box.
  uint8_t inv[256] = {};
  for (int a = 1; a < 256; ++a)
    for (int b = 1; b < 256; ++b)
      if (gmul(static_cast<uint8_t>(a), static_cast<uint8_t>(b)) == 1) {
        inv[a] = static_cast<uint8_t>(b);
        break;
      }
  for (int x = 0; x < 256; ++x) {
    uint8_t b = inv[x];
    uint8_t r = b;
    // The OR of the two shifts is truncated to 8 bits, which makes each term a left rotation of b
    // by i. The result is b XOR its four rotations, which is the FIPS affine map before the
    // constant.
    for (int i = 1; i <= 4; ++i) r ^= static_cast<uint8_t>((b << i) | (b >> (8 - i)));
    r ^= 0x63;
    t.s[x] = r;
    // S is a bijection, so this assignment fills every entry of the inverse S-box.
    t.si[r] = static_cast<uint8_t>(x);
  }
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = t.s[x];
    // The bytes from the top down are 2·s, s, s, 3·s. These are the MixColumns coefficients of a
    // byte in row 0, so te[0] gives the column of an S-box output taken from row 0.
    const uint32_t e = (uint32_t(gmul(s, 2)) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) |
                       uint32_t(gmul(s, 3));
    const uint8_t si = t.si[x];
    // The inverse MixColumns coefficients 14, 9, 13 and 11 applied to the inverse S-box output.
    const uint32_t d = (uint32_t(gmul(si, 14)) << 24) | (uint32_t(gmul(si, 9)) << 16) |
                       (uint32_t(gmul(si, 13)) << 8) | uint32_t(gmul(si, 11));
    t.te[0][x] = e;
    t.td[0][x] = d;
    for (int k = 1; k < 4; ++k) {
      t.te[k][x] = rotr8(t.te[k - 1][x]);
      t.td[k][x] = rotr8(t.td[k - 1][x]);
    }
  }
  // Doubling from 1 gives 0x01 through 0x80, then 0x1b and 0x36 after the reductions. A 16-byte
  // key uses all ten constants; 24- and 32-byte keys use only the first eight and seven.
  uint8_t rc = 1;
  for (int i = 0; i < 10; ++i) {
    t.rcon[i] = uint32_t(rc) << 24;
    rc = xtime(rc);
  }
  return t;
}

const Tables& tables() {
  static const Tables t = buildTables();
  return t;
}

// Big-endian, so byte 0 of each column lands in the top byte, matching the row order the tables
// assume.
uint32_t load32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void store32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Mirrors words into bytes, in FIPS byte order, one 16-byte row per round key. It must run after
// any change to words, or the instruction path would use stale keys. The rows are 16-byte aligned,
// which the aligned _mm_load_si128 loads below need.
void fillBytes(Schedule& s) {
  for (int r = 0; r <= s.rounds; ++r)
    for (int c = 0; c < 4; ++c) store32(&s.bytes[r][4 * c], s.words[4 * r + c]);
}

// The first AddRoundKey comes first, then rounds−1 table rounds, then a last round without
// MixColumns. Output column c takes row 0 from s[c], row 1 from s[c+1], row 2 from s[c+2] and row
// 3 from s[c+3] (indices mod 4), which is ShiftRows. rk steps four words per round through the
// rounds+1 round keys.
void encryptWords(const Tables& T, const Schedule& k, const uint8_t in[16], uint8_t out[16]) {
  const uint32_t* rk = k.words;
  uint32_t s0 = load32(in) ^ rk[0], s1 = load32(in + 4) ^ rk[1];
  uint32_t s2 = load32(in + 8) ^ rk[2], s3 = load32(in + 12) ^ rk[3];
  for (int r = 1; r < k.rounds; ++r) {
    rk += 4;
    const uint32_t t0 = T.te[0][s0 >> 24] ^ T.te[1][(s1 >> 16) & 0xff] ^
                        T.te[2][(s2 >> 8) & 0xff] ^ T.te[3][s3 & 0xff] ^ rk[0];
    const uint32_t t1 = T.te[0][s1 >> 24] ^ T.te[1][(s2 >> 16) & 0xff] ^
                        T.te[2][(s3 >> 8) & 0xff] ^ T.te[3][s0 & 0xff] ^ rk[1];
    const uint32_t t2 = T.te[0][s2 >> 24] ^ T.te[1][(s3 >> 16) & 0xff] ^
                        T.te[2][(s0 >> 8) & 0xff] ^ T.te[3][s1 & 0xff] ^ rk[2];
    const uint32_t t3 = T.te[0][s3 >> 24] ^ T.te[1][(s0 >> 16) & 0xff] ^
                        T.te[2][(s1 >> 8) & 0xff] ^ T.te[3][s2 & 0xff] ^ rk[3];
    s0 = t0; s1 = t1; s2 = t2; s3 = t3;
  }
  rk += 4;
  const uint8_t* S = T.s;
  // The last round does only SubBytes, ShiftRows and AddRoundKey, so it reads the plain S-box
  // rather than te.
  auto last = [S](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t key) {
    return ((uint32_t(S[a >> 24]) << 24) | (uint32_t(S[(b >> 16) & 0xff]) << 16) |
            (uint32_t(S[(c >> 8) & 0xff]) << 8) | uint32_t(S[d & 0xff])) ^ key;
  };
  store32(out, last(s0, s1, s2, s3, rk[0]));
  store32(out + 4, last(s1, s2, s3, s0, rk[1]));
  store32(out + 8, last(s2, s3, s0, s1, rk[2]));
  store32(out + 12, last(s3, s0, s1, s2, rk[3]));
}

// The equivalent inverse cipher, so it needs a schedule from makeDecryptKey, not the encryption
// schedule. Row i of output column c comes from column c−i, which undoes ShiftRows. That is why
// the s3 and s1 positions are swapped relative to encryptWords.
void decryptWords(const Tables& T, const Schedule& k, const uint8_t in[16], uint8_t out[16]) {
  const uint32_t* rk = k.words;
  uint32_t s0 = load32(in) ^ rk[0], s1 = load32(in + 4) ^ rk[1];
  uint32_t s2 = load32(in + 8) ^ rk[2], s3 = load32(in + 12) ^ rk[3];
  for (int r = 1; r < k.rounds; ++r) {
    rk += 4;
    const uint32_t t0 = T.td[0][s0 >> 24] ^ T.td[1][(s3 >> 16) & 0xff] ^
                        T.td[2][(s2 >> 8) & 0xff] ^ T.td[3][s1 & 0xff] ^ rk[0];
    const uint32_t t1 = T.td[0][s1 >> 24] ^ T.td[1][(s0 >> 16) & 0xff] ^
                        T.td[2][(s3 >> 8) & 0xff] ^ T.td[3][s2 & 0xff] ^ rk[1];
    const uint32_t t2 = T.td[0][s2 >> 24] ^ T.td[1][(s1 >> 16) & 0xff] ^
                        T.td[2][(s0 >> 8) & 0xff] ^ T.td[3][s3 & 0xff] ^ rk[2];
    const uint32_t t3 = T.td[0][s3 >> 24] ^ T.td[1][(s2 >> 16) & 0xff] ^
                        T.td[2][(s1 >> 8) & 0xff] ^ T.td[3][s0 & 0xff] ^ rk[3];
    s0 = t0; s1 = t1; s2 = t2; s3 = t3;
  }
  rk += 4;
  // The final inverse round uses only the inverse S-box and the last key.
  const uint8_t* S = T.si;
  auto last = [S](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t key) {
    return ((uint32_t(S[a >> 24]) << 24) | (uint32_t(S[(b >> 16) & 0xff]) << 16) |
            (uint32_t(S[(c >> 8) & 0xff]) << 8) | uint32_t(S[d & 0xff])) ^ key;
  };
  store32(out, last(s0, s3, s2, s1, rk[0]));
  store32(out + 4, last(s1, s0, s3, s2, rk[1]));
  store32(out + 8, last(s2, s1, s0, s3, rk[2]));
  store32(out + 12, last(s3, s2, s1, s0, rk[3]));
}

void xor16(uint8_t* dst, const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < 16; ++i) dst[i] = a[i] ^ b[i];
}

// ---- the CPU's AES instructions ----
#ifdef CIPHEROLD_HAVE_AESNI
#define AESNI __attribute__((target("aes,sse2")))

// aesenc performs ShiftRows, SubBytes, MixColumns and AddRoundKey; aesenclast leaves out
// MixColumns. The round keys come from bytes because the instruction reads the state in memory
// byte order.
AESNI inline __m128i encNi(const Schedule& k, __m128i x) {
  const __m128i* rk = reinterpret_cast<const __m128i*>(k.bytes);
  x = _mm_xor_si128(x, _mm_load_si128(rk));
  for (int r = 1; r < k.rounds; ++r) x = _mm_aesenc_si128(x, _mm_load_si128(rk + r));
  return _mm_aesenclast_si128(x, _mm_load_si128(rk + k.rounds));
}

// aesdec performs a round of the equivalent inverse cipher. It therefore uses the same
// InvMixColumns-adjusted keys that makeDecryptKey stores for the table code, so one decryption
// schedule serves both paths.
AESNI inline __m128i decNi(const Schedule& k, __m128i x) {
  const __m128i* rk = reinterpret_cast<const __m128i*>(k.bytes);
  x = _mm_xor_si128(x, _mm_load_si128(rk));
  for (int r = 1; r < k.rounds; ++r) x = _mm_aesdec_si128(x, _mm_load_si128(rk + r));
  return _mm_aesdeclast_si128(x, _mm_load_si128(rk + k.rounds));
}

// Eight blocks at a time keep the AES unit's pipeline full. The eight states
// stay in registers through all rounds: the loops below are unrolled in place
// (each round key is loaded once and applied to the eight blocks), never a
// call that would pass the blocks through memory between rounds.
#define CIPHEROLD_UNROLL8 _Pragma("GCC unroll 8")
// 16 covers the 13 middle rounds of a 14-round key, so the round loops can unroll fully.
#define CIPHEROLD_UNROLL16 _Pragma("GCC unroll 16")

template <bool Decrypt>
AESNI __attribute__((always_inline)) inline void rounds8(const Schedule& k, __m128i& b0, __m128i& b1,
                                                        __m128i& b2, __m128i& b3, __m128i& b4,
                                                        __m128i& b5, __m128i& b6, __m128i& b7) {
  const __m128i* rk = reinterpret_cast<const __m128i*>(k.bytes);
  __m128i key = _mm_load_si128(rk);
  b0 = _mm_xor_si128(b0, key); b1 = _mm_xor_si128(b1, key);
  b2 = _mm_xor_si128(b2, key); b3 = _mm_xor_si128(b3, key);
  b4 = _mm_xor_si128(b4, key); b5 = _mm_xor_si128(b5, key);
  b6 = _mm_xor_si128(b6, key); b7 = _mm_xor_si128(b7, key);
  // The count is read once, so the unrolled loop does not reload it from the schedule on each
  // round.
  const int rounds = k.rounds;
  CIPHEROLD_UNROLL16
  for (int r = 1; r < rounds; ++r) {
    key = _mm_load_si128(rk + r);
    if constexpr (Decrypt) {
      b0 = _mm_aesdec_si128(b0, key); b1 = _mm_aesdec_si128(b1, key);
      b2 = _mm_aesdec_si128(b2, key); b3 = _mm_aesdec_si128(b3, key);
      b4 = _mm_aesdec_si128(b4, key); b5 = _mm_aesdec_si128(b5, key);
      b6 = _mm_aesdec_si128(b6, key); b7 = _mm_aesdec_si128(b7, key);
    } else {
      b0 = _mm_aesenc_si128(b0, key); b1 = _mm_aesenc_si128(b1, key);
      b2 = _mm_aesenc_si128(b2, key); b3 = _mm_aesenc_si128(b3, key);
      b4 = _mm_aesenc_si128(b4, key); b5 = _mm_aesenc_si128(b5, key);
      b6 = _mm_aesenc_si128(b6, key); b7 = _mm_aesenc_si128(b7, key);
    }
  }
  key = _mm_load_si128(rk + rounds);
  if constexpr (Decrypt) {
    b0 = _mm_aesdeclast_si128(b0, key); b1 = _mm_aesdeclast_si128(b1, key);
    b2 = _mm_aesdeclast_si128(b2, key); b3 = _mm_aesdeclast_si128(b3, key);
    b4 = _mm_aesdeclast_si128(b4, key); b5 = _mm_aesdeclast_si128(b5, key);
    b6 = _mm_aesdeclast_si128(b6, key); b7 = _mm_aesdeclast_si128(b7, key);
  } else {
    b0 = _mm_aesenclast_si128(b0, key); b1 = _mm_aesenclast_si128(b1, key);
    b2 = _mm_aesenclast_si128(b2, key); b3 = _mm_aesenclast_si128(b3, key);
    b4 = _mm_aesenclast_si128(b4, key); b5 = _mm_aesenclast_si128(b5, key);
    b6 = _mm_aesenclast_si128(b6, key); b7 = _mm_aesenclast_si128(b7, key);
  }
}

// Unaligned load and store, because callers' buffers have no alignment guarantee. Only the round
// keys are loaded aligned.
AESNI inline __m128i loadBlock(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
AESNI inline void storeBlock(uint8_t* p, __m128i x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x); }

// Works through groups of eight blocks, then single blocks. For example, 19 blocks run as two
// groups (16 blocks) and then 3 singles. Each group is fully loaded before it is stored, so in and
// out may be the same buffer.
template <bool Decrypt>
AESNI void ecbNi(const Schedule& k, const uint8_t* in, uint8_t* out, size_t blocks) {
  size_t i = 0;
  for (; i + 8 <= blocks; i += 8) {
    const uint8_t* p = in + 16 * i;
    __m128i b0 = loadBlock(p), b1 = loadBlock(p + 16), b2 = loadBlock(p + 32), b3 = loadBlock(p + 48);
    __m128i b4 = loadBlock(p + 64), b5 = loadBlock(p + 80), b6 = loadBlock(p + 96), b7 = loadBlock(p + 112);
    rounds8<Decrypt>(k, b0, b1, b2, b3, b4, b5, b6, b7);
    uint8_t* q = out + 16 * i;
    storeBlock(q, b0); storeBlock(q + 16, b1); storeBlock(q + 32, b2); storeBlock(q + 48, b3);
    storeBlock(q + 64, b4); storeBlock(q + 80, b5); storeBlock(q + 96, b6); storeBlock(q + 112, b7);
  }
  for (; i < blocks; ++i) {
    __m128i x = loadBlock(in + 16 * i);
    x = Decrypt ? decNi(k, x) : encNi(k, x);
    storeBlock(out + 16 * i, x);
  }
}

// CBC encryption is serial: each input is XORed with the previous cipher block, so blocks cannot
// be interleaved. With zero blocks, chain is written back unchanged.
AESNI void cbcEncNi(const Schedule& k, uint8_t chain[16], const uint8_t* in, uint8_t* out,
                    size_t blocks) {
  __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain));
  for (size_t i = 0; i < blocks; ++i) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i));
    c = encNi(k, _mm_xor_si128(p, c));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), c);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), c);
}

// Decryption can interleave eight blocks because each plaintext is D(c_i) ^ c_{i−1}, and every c
// is already in the input.
AESNI void cbcDecNi(const Schedule& k, uint8_t chain[16], const uint8_t* in, uint8_t* out,
                    size_t blocks) {
  __m128i prev = loadBlock(chain);
  size_t i = 0;
  for (; i + 8 <= blocks; i += 8) {
    const uint8_t* p = in + 16 * i;
    // The ciphertexts are kept in c0..c7 because in-place output overwrites them before they are
    // needed for the XOR.
    const __m128i c0 = loadBlock(p), c1 = loadBlock(p + 16), c2 = loadBlock(p + 32), c3 = loadBlock(p + 48);
    const __m128i c4 = loadBlock(p + 64), c5 = loadBlock(p + 80), c6 = loadBlock(p + 96), c7 = loadBlock(p + 112);
    __m128i b0 = c0, b1 = c1, b2 = c2, b3 = c3, b4 = c4, b5 = c5, b6 = c6, b7 = c7;
    rounds8<true>(k, b0, b1, b2, b3, b4, b5, b6, b7);
    uint8_t* q = out + 16 * i;
    storeBlock(q, _mm_xor_si128(b0, prev));
    storeBlock(q + 16, _mm_xor_si128(b1, c0));
    storeBlock(q + 32, _mm_xor_si128(b2, c1));
    storeBlock(q + 48, _mm_xor_si128(b3, c2));
    storeBlock(q + 64, _mm_xor_si128(b4, c3));
    storeBlock(q + 80, _mm_xor_si128(b5, c4));
    storeBlock(q + 96, _mm_xor_si128(b6, c5));
    storeBlock(q + 112, _mm_xor_si128(b7, c6));
    // The group's last ciphertext chains into the first block of the next group or the
    // single-block tail.
    prev = c7;
  }
  for (; i < blocks; ++i) {
    const __m128i c = loadBlock(in + 16 * i);
    const __m128i p = _mm_xor_si128(decNi(k, c), prev);
    // c was loaded before the store, so in-place runs still chain on the original ciphertext.
    prev = c;
    storeBlock(out + 16 * i, p);
  }
  storeBlock(chain, prev);
}

// N independent CBC chains at once: block i of every chain goes through the
// rounds together, so the AES unit works on N blocks where one chain alone
// would wait for each block's result before it could start the next. The
// lanes are a fixed number of registers (loops unrolled in place).
template <int N>
AESNI void cbcEncLanesNi(const Schedule& k, uint8_t (*chains)[16], const uint8_t* const* in,
                         uint8_t* const* out, size_t blocks) {
  // b[j] carries lane j's chaining value from block to block. The lanes share one key schedule and
  // one block count.
  const __m128i* rk = reinterpret_cast<const __m128i*>(k.bytes);
  const int rounds = k.rounds;
  __m128i b[N];
  CIPHEROLD_UNROLL8
  for (int j = 0; j < N; ++j) b[j] = loadBlock(chains[j]);
  for (size_t i = 0; i < blocks; ++i) {
    const size_t at = 16 * i;
    __m128i key = _mm_load_si128(rk);
    CIPHEROLD_UNROLL8
    for (int j = 0; j < N; ++j) b[j] = _mm_xor_si128(_mm_xor_si128(b[j], loadBlock(in[j] + at)), key);
    CIPHEROLD_UNROLL16
    for (int r = 1; r < rounds; ++r) {
      key = _mm_load_si128(rk + r);
      CIPHEROLD_UNROLL8
      for (int j = 0; j < N; ++j) b[j] = _mm_aesenc_si128(b[j], key);
    }
    key = _mm_load_si128(rk + rounds);
    CIPHEROLD_UNROLL8
    for (int j = 0; j < N; ++j) {
      b[j] = _mm_aesenclast_si128(b[j], key);
      storeBlock(out[j] + at, b[j]);
    }
  }
  // Each lane's last cipher block becomes its new chaining value, as in cbcEncrypt.
  CIPHEROLD_UNROLL8
  for (int j = 0; j < N; ++j) storeBlock(chains[j], b[j]);
}

// __builtin_cpu_init makes the feature query valid even if this runs before static constructors.
bool cpuHasAes() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("aes");
}
#else
bool cpuHasAes() { return false; }
#endif

// A plain on/off flag that guards no other data, so relaxed ordering is enough.
std::atomic<bool> g_forceTables{false};

// The CPU is probed only once. The flag is read on every call, so forceTableCode takes effect from
// the next bulk call.
bool useNi() {
  static const bool has = cpuHasAes();
  return has && !g_forceTables.load(std::memory_order_relaxed);
}

}  // namespace

// The pointer refers into the function-static tables and stays valid for the life of the program.
const uint8_t* sbox() { return tables().s; }
const uint8_t* inverseSbox() { return tables().si; }

// nk = 4, 6 or 8 gives 10, 12 or 14 rounds and 44, 52 or 60 words, so 60 words is the most the
// array needs. For example, a 16-byte key gives nk = 4, rounds = 10, and words 4 to 43 derived
// below.
void expandEncryptKey(const uint8_t* key, int keyBytes, Schedule& enc) {
  const Tables& T = tables();
  const int nk = keyBytes / 4;
  enc.rounds = nk + 6;
  const int total = 4 * (enc.rounds + 1);
  uint32_t* w = enc.words;
  for (int i = 0; i < nk; ++i) w[i] = load32(key + 4 * i);
  auto subWord = [&T](uint32_t x) {
    return (uint32_t(T.s[x >> 24]) << 24) | (uint32_t(T.s[(x >> 16) & 0xff]) << 16) |
           (uint32_t(T.s[(x >> 8) & 0xff]) << 8) | uint32_t(T.s[x & 0xff]);
  };
  for (int i = nk; i < total; ++i) {
    uint32_t temp = w[i - 1];
    // The 8-bit left rotation is RotWord. i/nk−1 picks the rcon entry: 0 at i = nk, rising by one
    // every nk words.
    if (i % nk == 0)
      temp = subWord((temp << 8) | (temp >> 24)) ^ T.rcon[i / nk - 1];
    else if (nk > 6 && i % nk == 4)
      temp = subWord(temp);
    // The extra SubWord at i % 8 == 4 applies to 32-byte keys only.
    w[i] = w[i - nk] ^ temp;
  }
  fillBytes(enc);
}

void makeDecryptKey(const Schedule& enc, Schedule& dec) {
  const Tables& T = tables();
  dec.rounds = enc.rounds;
  const int nr = enc.rounds;
  for (int r = 0; r <= nr; ++r) {
    for (int c = 0; c < 4; ++c) {
      // Decryption uses the round keys in reverse order: decryption round r uses encryption round
      // nr−r.
      uint32_t w = enc.words[4 * (nr - r) + c];
      if (r != 0 && r != nr) {
        // InvMixColumns of the round key: Td[k][S[b]] is b times the inverse
        // column of the matrix.
        w = T.td[0][T.s[w >> 24]] ^ T.td[1][T.s[(w >> 16) & 0xff]] ^
            T.td[2][T.s[(w >> 8) & 0xff]] ^ T.td[3][T.s[w & 0xff]];
      }
      dec.words[4 * r + c] = w;
    }
  }
  // Refreshes bytes so the AES instructions see the same decryption keys as the table code.
  fillBytes(dec);
}

// Single blocks always use the table code, whatever useNi reports.
void encryptBlock(const Schedule& enc, const uint8_t in[16], uint8_t out[16]) {
  encryptWords(tables(), enc, in, out);
}

void decryptBlock(const Schedule& dec, const uint8_t in[16], uint8_t out[16]) {
  decryptWords(tables(), dec, in, out);
}

// With zero blocks, both paths do nothing.
void ecbEncrypt(const Schedule& enc, const uint8_t* in, uint8_t* out, size_t blocks) {
#ifdef CIPHEROLD_HAVE_AESNI
  if (useNi()) return ecbNi<false>(enc, in, out, blocks);
#endif
  const Tables& T = tables();
  for (size_t i = 0; i < blocks; ++i) encryptWords(T, enc, in + 16 * i, out + 16 * i);
}

void ecbDecrypt(const Schedule& dec, const uint8_t* in, uint8_t* out, size_t blocks) {
#ifdef CIPHEROLD_HAVE_AESNI
  if (useNi()) return ecbNi<true>(dec, in, out, blocks);
#endif
  const Tables& T = tables();
  for (size_t i = 0; i < blocks; ++i) decryptWords(T, dec, in + 16 * i, out + 16 * i);
}

void cbcEncrypt(const Schedule& enc, uint8_t chain[16], const uint8_t* in, uint8_t* out,
                size_t blocks) {
#ifdef CIPHEROLD_HAVE_AESNI
  if (useNi()) return cbcEncNi(enc, chain, in, out, blocks);
#endif
  const Tables& T = tables();
  uint8_t x[16];
  // The encryption result is written straight into chain, so chain already holds this block's
  // ciphertext when the next block is XORed.
  for (size_t i = 0; i < blocks; ++i) {
    xor16(x, in + 16 * i, chain);
    encryptWords(T, enc, x, chain);
    std::memcpy(out + 16 * i, chain, 16);
  }
}

void cbcDecrypt(const Schedule& dec, uint8_t chain[16], const uint8_t* in, uint8_t* out,
                size_t blocks) {
#ifdef CIPHEROLD_HAVE_AESNI
  if (useNi()) return cbcDecNi(dec, chain, in, out, blocks);
#endif
  const Tables& T = tables();
  uint8_t c[16], p[16];
  for (size_t i = 0; i < blocks; ++i) {
    std::memcpy(c, in + 16 * i, 16);  // kept before the output may overwrite it
    decryptWords(T, dec, c, p);
    xor16(out + 16 * i, p, chain);
    // Chain takes the ciphertext copy, not out, because out may share the input buffer.
    std::memcpy(chain, c, 16);
  }
}

// Lane counts 2 to 8 map to a fixed instantiation. Any other count, including 1, and the table
// path, run each chain in turn through cbcEncrypt, which gives the same bytes.
void cbcEncryptLanes(const Schedule& enc, uint8_t (*chains)[16], const uint8_t* const* in,
                     uint8_t* const* out, size_t blocks, int lanes) {
#ifdef CIPHEROLD_HAVE_AESNI
  if (useNi()) {
    switch (lanes) {
      case 8: return cbcEncLanesNi<8>(enc, chains, in, out, blocks);
      case 7: return cbcEncLanesNi<7>(enc, chains, in, out, blocks);
      case 6: return cbcEncLanesNi<6>(enc, chains, in, out, blocks);
      case 5: return cbcEncLanesNi<5>(enc, chains, in, out, blocks);
      case 4: return cbcEncLanesNi<4>(enc, chains, in, out, blocks);
      case 3: return cbcEncLanesNi<3>(enc, chains, in, out, blocks);
      case 2: return cbcEncLanesNi<2>(enc, chains, in, out, blocks);
      default: break;
    }
  }
#endif
  for (int j = 0; j < lanes; ++j) cbcEncrypt(enc, chains[j], in[j], out[j], blocks);
}

bool usingAesInstructions() { return useNi(); }

void forceTableCode(bool on) { g_forceTables.store(on, std::memory_order_relaxed); }

}  // namespace cipherold::aescore
