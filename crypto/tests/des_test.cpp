// DES follows its own bit order, so published vectors don't apply to it
// directly. The tests check it against a model written here from the rules:
// the model itself is first checked, in the standard's bit order, against the
// standard's worked example.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "crypto/cipherold/des.h"
#include "crypto/tests/crypto_test_util.h"
#include "platform/base/files.h"
#include "tests/support/testsupport.h"

using namespace cryptotest;

namespace {

// FIPS 46-3 tables (positions from 1).
const int kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                         62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                         57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                         61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// Final permutation: the 64-bit block is mapped back after the rounds, using 1-based positions as
// every table here does.
const int kIPInverse[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
// Expansion from 32 to 48 bits: each group of six repeats the edge bits of its neighbours, which
// is why positions such as 1, 4, 5 and 32 appear twice.
const int kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                        12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                        22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
// Permutes the 32 bits that the eight S-boxes produce.
const int kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                        2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Takes 56 of the key's 64 bits. No position is a multiple of 8, so the eighth bit of every key
// byte is never used.
const int kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                          10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                          63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                          14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// Picks 48 of the 56 rotated key bits to form each round key.
const int kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                          26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                          51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The left rotations per round add up to 28, the length of each half, so C and D are back where
// they started after round 16.
const int kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
const int kS[8][4][16] = {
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

using Bits = std::vector<int>;

// A literal bit-by-bit model. `standard` selects FIPS 46-3 itself (bit 1 is
// the most significant bit of the first byte, S-box outputs most significant
// first, halves exchanged after round 16); otherwise the system's rules.
struct Model {
  // Chooses between the two bit orders that toBits, fromBits and f follow, and the order in which
  // block joins the halves at the end.
  bool standard;

  // Bit k is taken from byte k/8, most significant bit first in the standard order and least
  // significant first otherwise. For byte 0x01, the set bit is bit 7 in the standard order and bit
  // 0 in the system's order.
  Bits toBits(const unsigned char* bytes) const {
    Bits b(64);
    for (int k = 0; k < 64; ++k) b[k] = standard ? (bytes[k / 8] >> (7 - k % 8)) & 1 : (bytes[k / 8] >> (k % 8)) & 1;
    return b;
  }
  // Inverse of toBits. The eight bytes are cleared first because bits are only ever ORed in.
  void fromBits(const Bits& b, unsigned char* bytes) const {
    for (int i = 0; i < 8; ++i) bytes[i] = 0;
    for (int k = 0; k < 64; ++k)
      if (b[k]) bytes[k / 8] |= static_cast<unsigned char>(standard ? 0x80 >> (k % 8) : 1 << (k % 8));
  }
  // Tables count from 1, hence the minus one. The output length n can differ from the input's, as
  // with expansion (48 from 32) or PC2 (48 from 56).
  static Bits permute(const Bits& in, const int* table, int n) {
    Bits out(n);
    for (int j = 0; j < n; ++j) out[j] = in[table[j] - 1];
    return out;
  }
  // Only the key's first 8 bytes are read. Moving the front bit to the back rotates each half
  // left, once per shift, before PC2 forms that round's key.
  std::vector<Bits> schedule(const unsigned char* key) const {
    const Bits cd = permute(toBits(key), kPC1, 56);
    Bits c(cd.begin(), cd.begin() + 28), d(cd.begin() + 28, cd.end());
    std::vector<Bits> keys;
    for (int i = 0; i < 16; ++i) {
      for (int s = 0; s < kShifts[i]; ++s) {
        c.push_back(c.front());
        c.erase(c.begin());
        d.push_back(d.front());
        d.erase(d.begin());
      }
      Bits both = c;
      both.insert(both.end(), d.begin(), d.end());
      keys.push_back(permute(both, kPC2, 48));
    }
    return keys;
  }
  // Expands R, XORs in the round key, sends each 6-bit group through its S-box to get 4 bits, and
  // permutes the 32 bits that result.
  Bits f(const Bits& r, const Bits& k) const {
    Bits x = permute(r, kE, 48);
    for (int i = 0; i < 48; ++i) x[i] ^= k[i];
    Bits s;
    for (int g = 0; g < 8; ++g) {
      const int* b = &x[6 * g];
      // The row comes from the group's outer bits and the column from its inner four. Bits
      // 1,0,1,1,0,1 give row 3 and column 6.
      const int v = kS[g][2 * b[0] + b[5]][8 * b[1] + 4 * b[2] + 2 * b[3] + b[4]];
      for (int i = 0; i < 4; ++i) s.push_back(standard ? (v >> (3 - i)) & 1 : (v >> i) & 1);
    }
    return permute(s, kP, 32);
  }
  // The key schedule is rebuilt on every call. Encryption runs 16 Feistel rounds, each turning (l,
  // r) into (r, f(r)^l).
  void block(const unsigned char* in, const unsigned char* key, bool decrypt, unsigned char* out) const {
    const std::vector<Bits> k = schedule(key);
    const Bits x = permute(toBits(in), kIP, 64);
    Bits l(x.begin(), x.begin() + 32), r(x.begin() + 32, x.end());
    if (!decrypt) {
      for (int i = 0; i < 16; ++i) {
        Bits fr = f(r, k[i]);
        for (int j = 0; j < 32; ++j) fr[j] ^= l[j];
        l = r;
        r = fr;
      }
    } else {
      // Each step undoes one encryption round with the keys in reverse: given (r, f(r)^l), fl is
      // f(r)^f(r)^l = l, so the halves return to (l, r).
      for (int i = 15; i >= 0; --i) {
        Bits fl = f(l, k[i]);
        for (int j = 0; j < 32; ++j) fl[j] ^= r[j];
        r = l;
        l = fl;
      }
    }
    // The standard exchanges the halves after round 16 (R then L); the system's rules join L then
    // R.
    Bits joined = standard ? r : l;
    const Bits& second = standard ? l : r;
    joined.insert(joined.end(), second.begin(), second.end());
    fromBits(permute(joined, kIPInverse, 64), out);
  }
};

// The model under the system's rules, which every test below of the DES class and the des_
// functions is compared with.
const Model kSystem{false};

}  // namespace

// If the standard mode reproduces the worked example, the tables and the round structure are
// confirmed, and the system mode shares them.
TEST(DesModel, StandardFlavourGivesTheWorkedExample) {
  const Bytes key = fromHex("133457799bbcdff1"), plain = fromHex("0123456789abcdef");
  unsigned char out[8];
  Model{true}.block(plain.data(), key.data(), false, out);
  EXPECT_EQ(toHex(out, 8), "85e813540f0ab405");
}

// Keys are drawn as 16 bytes. With key length 8 only the first 8 are used, which is all that the
// model reads as well.
TEST(Des, BlocksMatchTheModelSingleAndTriple) {
  DES des;
  for (unsigned seed = 0; seed < 40; ++seed) {
    const Bytes key = randomBytes(16, seed), plain = randomBytes(8, 1000 + seed);
    unsigned char expected[8], out[8], back[8];
    kSystem.block(plain.data(), key.data(), false, expected);
    // Argument order as used here: output, input, length, key, key length, and true for
    // decryption.
    ASSERT_TRUE(des.Des_Go(out, plain.data(), 8, key.data(), 8, false));
    EXPECT_EQ(toHex(out, 8), toHex(expected, 8)) << seed;
    kSystem.block(out, key.data(), true, back);
    EXPECT_EQ(toHex(back, 8), toHex(plain)) << "the model's decryption inverts its encryption";
    ASSERT_TRUE(des.Des_Go(back, out, 8, key.data(), 8, true));
    EXPECT_EQ(toHex(back, 8), toHex(plain));

    // Triple DES, E-D-E with the two key halves.
    unsigned char t1[8], t2[8], t3[8];
    // Triple DES is modelled as encrypt with the first half, decrypt with the second, then encrypt
    // with the first again.
    kSystem.block(plain.data(), key.data(), false, t1);
    kSystem.block(t1, key.data() + 8, true, t2);
    kSystem.block(t2, key.data(), false, t3);
    ASSERT_TRUE(des.Des_Go(out, plain.data(), 8, key.data(), 16, false));
    EXPECT_EQ(toHex(out, 8), toHex(t3, 8)) << seed;
    // Source and destination are the same buffer, so this also checks that decryption works in
    // place.
    ASSERT_TRUE(des.Des_Go(out, out, 8, key.data(), 16, true));
    EXPECT_EQ(toHex(out, 8), toHex(plain));
  }
}

// Checks how Des_Go handles lengths, missing pointers and key sizes.
TEST(Des, GoRulesForLengthsAndKeys) {
  DES des;
  const Bytes key = randomBytes(8, 3);
  Bytes twice = key;
  twice.insert(twice.end(), key.begin(), key.end());
  const Bytes data = randomBytes(16, 4);
  unsigned char single[16], triple[16], buffer[16];
  // Zero length, a null input and a null key each make Des_Go return false.
  EXPECT_FALSE(des.Des_Go(single, data.data(), 0, key.data(), 8, false));
  EXPECT_FALSE(des.Des_Go(single, nullptr, 8, key.data(), 8, false));
  EXPECT_FALSE(des.Des_Go(single, data.data(), 8, nullptr, 8, false));
  // Length 1 processes a whole block.
  ASSERT_TRUE(des.Des_Go(single, data.data(), 1, key.data(), 8, false));
  unsigned char expected[8];
  kSystem.block(data.data(), key.data(), false, expected);
  EXPECT_EQ(toHex(single, 8), toHex(expected, 8));
  // Equal key halves make triple DES single DES.
  ASSERT_TRUE(des.Des_Go(single, data.data(), 16, key.data(), 8, false));
  // With both halves equal, E_k(D_k(E_k(x))) reduces to E_k(x). Both 8-byte blocks of the 16 bytes
  // are compared.
  ASSERT_TRUE(des.Des_Go(triple, data.data(), 16, twice.data(), 16, false));
  EXPECT_EQ(toHex(single, 16), toHex(triple, 16));
  // A key of 8 or fewer bytes is zero-padded.
  const unsigned char shortKey[3] = {1, 2, 3};
  const unsigned char paddedKey[8] = {1, 2, 3, 0, 0, 0, 0, 0};
  // Three key bytes must give the same output as the same key with five zero bytes added.
  ASSERT_TRUE(des.Des_Go(single, data.data(), 8, shortKey, 3, false));
  ASSERT_TRUE(des.Des_Go(buffer, data.data(), 8, paddedKey, 8, false));
  EXPECT_EQ(toHex(single, 8), toHex(buffer, 8));
}

// Shows that the file functions encrypt only whole blocks, leave a partial tail as it is, and stop
// at a byte limit.
TEST(DesFunctions, FilesKeepTheTailAndHonourTheLimit) {
  kvxtest::TempDir dir;
  platform::base::setDriveRoot(L'T', dir.str());
  const Bytes data = randomBytes(40, 5);
  writeHostFile(dir.path() / "a.bin", data);
  writeHostFile(dir.path() / "b.bin", Bytes(data.begin(), data.begin() + 13));
  const unsigned char key[8] = {'k', 'e', 'y', 't', 'e', 'x', 't', '1'};

  // With limit 0, every whole block of the 13-byte file is encrypted (only the first 8 bytes
  // here), and the 5-byte tail is copied unchanged, so the size stays 13.
  ASSERT_TRUE(des_encode_file("T:\\b.bin", "T:\\b.enc", "keytext1", 0));
  const Bytes b = readHostFile(dir.path() / "b.enc");
  ASSERT_EQ(b.size(), 13u);
  unsigned char expected[8];
  // b.bin begins with the same 8 bytes as data, so the model's block of data's first 8 bytes is
  // the expected first block.
  kSystem.block(data.data(), key, false, expected);
  EXPECT_EQ(toHex(b.data(), 8), toHex(expected, 8));
  EXPECT_TRUE(std::equal(b.begin() + 8, b.end(), data.begin() + 8));

  // Limit 20: the first two blocks only.
  ASSERT_TRUE(des_encode_file(L"T:\\a.bin", L"T:\\a.enc", L"keytext1 and more", 20));
  // The size stays 40. Only the blocks that start at 0 and 8 lie within the limit of 20, so
  // everything from byte 16 on is copied as it was.
  const Bytes a = readHostFile(dir.path() / "a.enc");
  ASSERT_EQ(a.size(), 40u);
  EXPECT_EQ(toHex(a.data(), 8), toHex(expected, 8)) << "a key text acts like its first 8 bytes";
  // Shows that the second block was changed; an encrypted block matching its plain text by chance
  // would also fail here.
  EXPECT_NE(toHex(a.data() + 8, 8), toHex(data.data() + 8, 8));
  EXPECT_TRUE(std::equal(a.begin() + 16, a.end(), data.begin() + 16));

  // A one-character key and five whole blocks: decrypting the encrypted file must return the 40
  // bytes exactly.
  ASSERT_TRUE(DES::encrypt_file("T:\\a.bin", "T:\\full.enc", "k", 0));
  ASSERT_TRUE(DES::decrypt_file("T:\\full.enc", "T:\\full.dec", "k", 0));
  EXPECT_EQ(readHostFile(dir.path() / "full.dec"), data);
  // A missing source yields false and leaves no output file; a null key text also yields false.
  EXPECT_FALSE(des_encode_file("T:\\missing.bin", "T:\\x.enc", "k", 0));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.enc"));
  EXPECT_FALSE(des_encode_file("T:\\a.bin", "T:\\x.enc", nullptr, 0));
}

// 21 bytes make two whole blocks and a 5-byte tail.
TEST(DesFunctions, BuffersRunTheOppositeDirectionAndRoundTrip) {
  const Bytes data = randomBytes(21, 6);
  Bytes enc(21), dec(21);
  ASSERT_TRUE(des_encode_buffer(data.data(), enc.data(), 21, "secret"));
  const unsigned char key[8] = {'s', 'e', 'c', 'r', 'e', 't', 0, 0};
  unsigned char expected[8];
  kSystem.block(data.data(), key, true, expected);
  EXPECT_EQ(toHex(enc.data(), 8), toHex(expected, 8));
  // Bytes 16 to 20 form a partial block and pass through unchanged.
  EXPECT_TRUE(std::equal(data.begin() + 16, data.end(), enc.begin() + 16));
  // The wide key text L"secret" must act like the narrow one, or the round trip back to data would
  // fail.
  ASSERT_TRUE(des_decode_buffer(enc.data(), dec.data(), 21, L"secret"));
  EXPECT_EQ(dec, data);
  Bytes inPlace = data;
  // Passing the same buffer as source and destination must give the same bytes as the separate
  // output buffer did.
  ASSERT_TRUE(DES::encrypt_buffer(inPlace.data(), inPlace.data(), 21, "secret"));
  EXPECT_EQ(inPlace, enc);
  EXPECT_FALSE(des_encode_buffer(nullptr, enc.data(), 21, "secret"));
}

// Expected outputs are computed one at a time first. Then eight threads, each with its own DES
// object and key, recompute theirs five times at once, and every last result must match.
TEST(Des, ThreadsWithDifferentKeysDoNotDisturbEachOther) {
  const Bytes data = randomBytes(4096, 7);
  std::vector<Bytes> expected(8), got(8);
  for (int i = 0; i < 8; ++i) {
    expected[i].resize(data.size());
    const Bytes key = randomBytes(16, 100 + i);
    // Even i uses an 8-byte key (single DES) and odd i a 16-byte key (triple DES), so both kinds
    // run side by side. The 4096 bytes are 512 whole blocks.
    DES().Des_Go(expected[i].data(), data.data(), static_cast<long>(data.size()), key.data(), 8 + 8 * (i % 2), false);
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      got[i].resize(data.size());
      const Bytes key = randomBytes(16, 100 + i);
      for (int round = 0; round < 5; ++round)
        DES().Des_Go(got[i].data(), data.data(), static_cast<long>(data.size()), key.data(), 8 + 8 * (i % 2), false);
    });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], expected[i]) << i;
}
