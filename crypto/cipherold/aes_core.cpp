// AES (FIPS-197) with 32-bit lookup tables, plus the same rounds through the
// CPU's AES instructions for bulk runs. The tables are computed once from the
// field arithmetic of the standard; the function-local static makes that
// first computation safe when several threads start at once.
#include "crypto/cipherold/aes_core.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CIPHEROLD_HAVE_AESNI 1
#endif

namespace cipherold::aescore {
namespace {

struct Tables {
  uint8_t s[256];
  uint8_t si[256];
  uint32_t te[4][256];
  uint32_t td[4][256];
  uint32_t rcon[10];
};

uint8_t xtime(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0)); }

uint8_t gmul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = xtime(a);
    b >>= 1;
  }
  return r;
}

uint32_t rotr8(uint32_t w) { return (w >> 8) | (w << 24); }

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
    for (int i = 1; i <= 4; ++i) r ^= static_cast<uint8_t>((b << i) | (b >> (8 - i)));
    r ^= 0x63;
    t.s[x] = r;
    t.si[r] = static_cast<uint8_t>(x);
  }
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = t.s[x];
    const uint32_t e = (uint32_t(gmul(s, 2)) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) |
                       uint32_t(gmul(s, 3));
    const uint8_t si = t.si[x];
    const uint32_t d = (uint32_t(gmul(si, 14)) << 24) | (uint32_t(gmul(si, 9)) << 16) |
                       (uint32_t(gmul(si, 13)) << 8) | uint32_t(gmul(si, 11));
    t.te[0][x] = e;
    t.td[0][x] = d;
    for (int k = 1; k < 4; ++k) {
      t.te[k][x] = rotr8(t.te[k - 1][x]);
      t.td[k][x] = rotr8(t.td[k - 1][x]);
    }
  }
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

uint32_t load32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void store32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

void fillBytes(Schedule& s) {
  for (int r = 0; r <= s.rounds; ++r)
    for (int c = 0; c < 4; ++c) store32(&s.bytes[r][4 * c], s.words[4 * r + c]);
}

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
  auto last = [S](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t key) {
    return ((uint32_t(S[a >> 24]) << 24) | (uint32_t(S[(b >> 16) & 0xff]) << 16) |
            (uint32_t(S[(c >> 8) & 0xff]) << 8) | uint32_t(S[d & 0xff])) ^ key;
  };
  store32(out, last(s0, s1, s2, s3, rk[0]));
  store32(out + 4, last(s1, s2, s3, s0, rk[1]));
  store32(out + 8, last(s2, s3, s0, s1, rk[2]));
  store32(out + 12, last(s3, s0, s1, s2, rk[3]));
}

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

AESNI inline __m128i encNi(const Schedule& k, __m128i x) {
  const __m128i* rk = reinterpret_cast<const __m128i*>(k.bytes);
  x = _mm_xor_si128(x, _mm_load_si128(rk));
  for (int r = 1; r < k.rounds; ++r) x = _mm_aesenc_si128(x, _mm_load_si128(rk + r));
  return _mm_aesenclast_si128(x, _mm_load_si128(rk + k.rounds));
}

AESNI inline __m128i decNi(const Schedule& k, __m128i x) {
  const __m128i* rk = reinterpret_cast<const __m128i*>(k.bytes);
  x = _mm_xor_si128(x, _mm_load_si128(rk));
  for (int r = 1; r < k.rounds; ++r) x = _mm_aesdec_si128(x, _mm_load_si128(rk + r));
  return _mm_aesdeclast_si128(x, _mm_load_si128(rk + k.rounds));
}

// Eight blocks at a time keep the instruction pipeline full.
template <bool Decrypt>
AESNI void eight(const Schedule& k, __m128i* b) {
  const __m128i* rk = reinterpret_cast<const __m128i*>(k.bytes);
  __m128i key = _mm_load_si128(rk);
  for (int j = 0; j < 8; ++j) b[j] = _mm_xor_si128(b[j], key);
  for (int r = 1; r < k.rounds; ++r) {
    key = _mm_load_si128(rk + r);
    for (int j = 0; j < 8; ++j)
      b[j] = Decrypt ? _mm_aesdec_si128(b[j], key) : _mm_aesenc_si128(b[j], key);
  }
  key = _mm_load_si128(rk + k.rounds);
  for (int j = 0; j < 8; ++j)
    b[j] = Decrypt ? _mm_aesdeclast_si128(b[j], key) : _mm_aesenclast_si128(b[j], key);
}

template <bool Decrypt>
AESNI void ecbNi(const Schedule& k, const uint8_t* in, uint8_t* out, size_t blocks) {
  size_t i = 0;
  for (; i + 8 <= blocks; i += 8) {
    __m128i b[8];
    for (int j = 0; j < 8; ++j)
      b[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * (i + j)));
    eight<Decrypt>(k, b);
    for (int j = 0; j < 8; ++j) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * (i + j)), b[j]);
  }
  for (; i < blocks; ++i) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i));
    x = Decrypt ? decNi(k, x) : encNi(k, x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), x);
  }
}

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

AESNI void cbcDecNi(const Schedule& k, uint8_t chain[16], const uint8_t* in, uint8_t* out,
                    size_t blocks) {
  __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain));
  size_t i = 0;
  for (; i + 8 <= blocks; i += 8) {
    __m128i c[8], b[8];
    for (int j = 0; j < 8; ++j)
      b[j] = c[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * (i + j)));
    eight<true>(k, b);
    b[0] = _mm_xor_si128(b[0], prev);
    for (int j = 1; j < 8; ++j) b[j] = _mm_xor_si128(b[j], c[j - 1]);
    prev = c[7];
    for (int j = 0; j < 8; ++j) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * (i + j)), b[j]);
  }
  for (; i < blocks; ++i) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i));
    const __m128i p = _mm_xor_si128(decNi(k, c), prev);
    prev = c;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), p);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), prev);
}

bool cpuHasAes() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("aes");
}
#else
bool cpuHasAes() { return false; }
#endif

std::atomic<bool> g_forceTables{false};

bool useNi() {
  static const bool has = cpuHasAes();
  return has && !g_forceTables.load(std::memory_order_relaxed);
}

}  // namespace

const uint8_t* sbox() { return tables().s; }
const uint8_t* inverseSbox() { return tables().si; }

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
    if (i % nk == 0)
      temp = subWord((temp << 8) | (temp >> 24)) ^ T.rcon[i / nk - 1];
    else if (nk > 6 && i % nk == 4)
      temp = subWord(temp);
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
  fillBytes(dec);
}

void encryptBlock(const Schedule& enc, const uint8_t in[16], uint8_t out[16]) {
  encryptWords(tables(), enc, in, out);
}

void decryptBlock(const Schedule& dec, const uint8_t in[16], uint8_t out[16]) {
  decryptWords(tables(), dec, in, out);
}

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
    std::memcpy(chain, c, 16);
  }
}

bool usingAesInstructions() { return useNi(); }

void forceTableCode(bool on) { g_forceTables.store(on, std::memory_order_relaxed); }

}  // namespace cipherold::aescore
