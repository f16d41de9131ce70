// The two AES engines: FIPS-197 known answers, the CPU-instruction and table
// paths against each other, the openssl command as a peer, the result codes
// of RijndaelCipher, and the exported aes_ functions.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "crypto/cipherold/aes.h"
#include "crypto/cipherold/aes_core.h"
#include "crypto/cipherold/rijndael_cipher.h"
#include "crypto/tests/crypto_test_util.h"
#include "platform/base/files.h"
#include "tests/support/testsupport.h"

using namespace cryptotest;
namespace core = cipherold::aescore;

namespace {

// keyCode is the RijndaelCipher key length code matching the hexadecimal key; cipher is the
// expected hexadecimal result for kFipsPlain.
struct Fips197Case {
  int keyCode;
  const char* key;
  const char* cipher;
};

// FIPS-197 appendix C: the plain block 00112233...eeff under keys 000102...
const Fips197Case kFips197[] = {
    {0, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {1, "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {2, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "8ea2b7ca516745bfeafc49904b496089"},
};
const char kFipsPlain[] = "00112233445566778899aabbccddeeff";

// Runs a test body once with the CPU's AES instructions (where present) and
// once with the table code.
template <typename F>
void onBothPaths(F body) {
  // The instruction path runs first; on a CPU without AES instructions both passes may use the
  // same code.
  for (bool tables : {false, true}) {
    core::forceTableCode(tables);
    SCOPED_TRACE(tables ? "table code" : "AES instructions");
    body();
  }
  // Leaves the default path selected, so later tests are not stuck on the table code.
  core::forceTableCode(false);
}

}  // namespace

TEST(AesEngines, Fips197KnownAnswersOnBothEngines) {
  onBothPaths([] {
    for (const auto& c : kFips197) {
      SCOPED_TRACE(c.key);
      const Bytes key = fromHex(c.key), plain = fromHex(kFipsPlain);
      RijndaelCipher enc;
      ASSERT_EQ(enc.prepare(RijndaelCipher::kModeEcb, RijndaelCipher::kEncrypt, key.data(), c.keyCode), 0);
      unsigned char out[32];
      // A 16-byte input gets a whole padding block, so 32 bytes come back and only the first 16
      // are compared with the known answer.
      ASSERT_EQ(enc.encryptWithPad(plain.data(), 16, out), 32);
      EXPECT_EQ(toHex(out, 16), c.cipher);

      RijndaelCipher dec;
      ASSERT_EQ(dec.prepare(RijndaelCipher::kModeEcb, RijndaelCipher::kDecrypt, key.data(), c.keyCode), 0);
      unsigned char back[16];
      // 128 bits decrypt just the first block, so the padding block is neither read nor checked.
      ASSERT_EQ(dec.decryptRaw(out, 128, back), 128);
      EXPECT_EQ(toHex(back, 16), kFipsPlain);

      AES aes;
      // The AES class takes the key length in bits: 128, 192 or 256 here.
      aes.expandKey(key.data(), static_cast<int>(key.size() * 8));
      unsigned char block[16];
      aes.encryptBlock(plain.data(), block);
      EXPECT_EQ(toHex(block, 16), c.cipher);
      aes.decryptBlock(block, back);
      EXPECT_EQ(toHex(back, 16), kFipsPlain);
    }
  });
}

TEST(AesEngines, InstructionAndTablePathsGiveTheSameBytes) {
  // 37 blocks: eight-block groups and single blocks, in place and not.
  const Bytes key = randomBytes(32, 1), iv = randomBytes(16, 2), plain = randomBytes(37 * 16, 3);
  // Index 0 holds the instruction path's CBC result, index 1 the table path's.
  Bytes results[2];
  for (int tables = 0; tables < 2; ++tables) {
    core::forceTableCode(tables == 1);
    RijndaelCipher enc;
    enc.prepare(RijndaelCipher::kModeCbc, RijndaelCipher::kEncrypt, key.data(), 2, iv.data());
    // 37 blocks are 592 bytes; padding adds a full block, giving 608.
    Bytes cipher(plain.size() + 16);
    ASSERT_EQ(enc.encryptWithPad(plain.data(), static_cast<int>(plain.size()), cipher.data()),
              static_cast<int>(cipher.size()));
    results[tables] = cipher;
    for (int mode : {RijndaelCipher::kModeEcb, RijndaelCipher::kModeCbc}) {
      RijndaelCipher e, d;
      e.prepare(mode, RijndaelCipher::kEncrypt, key.data(), 2, iv.data());
      d.prepare(mode, RijndaelCipher::kDecrypt, key.data(), 2, iv.data());
      Bytes buffer(plain.size() + 16);
      e.encryptWithPad(plain.data(), static_cast<int>(plain.size()), buffer.data());
      // Decrypts all 608 bytes in place without padding checks, so only the first 592 bytes are
      // compared with the plain text.
      ASSERT_EQ(d.decryptRaw(buffer.data(), static_cast<int>(buffer.size() * 8), buffer.data()),
                static_cast<int>(buffer.size() * 8));
      EXPECT_TRUE(std::equal(plain.begin(), plain.end(), buffer.begin())) << "mode " << mode;
    }
  }
  core::forceTableCode(false);
  // Both paths must give byte-identical CBC output for the same key and vector.
  EXPECT_EQ(results[0], results[1]);
}

// Chains encrypted side by side give, chain by chain, the bytes of one chain
// encrypted alone: for every number of chains, with each key size, in place
// and not, on both paths.
TEST(AesEngines, ChainsEncryptedSideBySideMatchOneChainAlone) {
  onBothPaths([] {
    for (int keyBytes : {16, 24, 32}) {
      const Bytes key = randomBytes(keyBytes, 4);
      core::Schedule enc;
      core::expandEncryptKey(key.data(), keyBytes, enc);
      // Every chain count from 1 up to kMaxLanes, so partial groups are covered as well as full
      // ones.
      for (int lanes = 1; lanes <= core::kMaxLanes; ++lanes) {
        SCOPED_TRACE(testing::Message() << keyBytes << "-byte key, " << lanes << " chains");
        const size_t blocks = 5;
        std::vector<Bytes> plain, expected, out, inPlace;
        uint8_t chains[core::kMaxLanes][16], chainsInPlace[core::kMaxLanes][16], alone[core::kMaxLanes][16];
        const uint8_t* from[core::kMaxLanes];
        uint8_t *to[core::kMaxLanes], *self[core::kMaxLanes];
        for (int j = 0; j < lanes; ++j) {
          plain.push_back(randomBytes(16 * blocks, 10 + j));
          const Bytes start = randomBytes(16, 30 + j);
          std::copy(start.begin(), start.end(), chains[j]);
          std::copy(start.begin(), start.end(), chainsInPlace[j]);
          std::copy(start.begin(), start.end(), alone[j]);
          expected.emplace_back(16 * blocks);
          core::cbcEncrypt(enc, alone[j], plain[j].data(), expected[j].data(), blocks);
          out.emplace_back(16 * blocks);
          inPlace.push_back(plain[j]);
        }
        for (int j = 0; j < lanes; ++j) {
          from[j] = plain[j].data();
          to[j] = out[j].data();
          self[j] = inPlace[j].data();
        }
        core::cbcEncryptLanes(enc, chains, from, to, blocks, lanes);
        // The same pointers serve as source and destination, testing in-place encryption of every
        // lane.
        core::cbcEncryptLanes(enc, chainsInPlace, const_cast<const uint8_t* const*>(self), self, blocks, lanes);
        for (int j = 0; j < lanes; ++j) {
          EXPECT_EQ(out[j], expected[j]) << "chain " << j;
          EXPECT_EQ(inPlace[j], expected[j]) << "chain " << j << " in place";
          EXPECT_EQ(0, std::memcmp(chains[j], alone[j], 16)) << "chain " << j << " last block";
        }
      }
    }
  });
}

TEST(AesEngines, CbcWithPaddingMatchesOpensslAndDecryptsBack) {
  if (!haveOpenssl()) GTEST_SKIP() << "no openssl command";
  kvxtest::TempDir dir;
  const Bytes key = randomBytes(32, 7), iv = randomBytes(16, 8);
  onBothPaths([&] {
    // Sizes on each side of a block boundary, plus two larger ones, so every padding length class
    // is exercised.
    for (size_t size : {1u, 15u, 16u, 17u, 1000u, 4096u}) {
      SCOPED_TRACE(size);
      const Bytes plain = randomBytes(size, static_cast<unsigned>(size));
      RijndaelCipher enc;
      enc.prepare(RijndaelCipher::kModeCbc, RijndaelCipher::kEncrypt, key.data(), 2, iv.data());
      // Example: 15 gives 16, while 16 and 17 both give 32.
      Bytes cipher(size / 16 * 16 + 16);
      ASSERT_EQ(enc.encryptWithPad(plain.data(), static_cast<int>(size), cipher.data()),
                static_cast<int>(cipher.size()));
      // openssl with -K and -iv uses the raw key and vector and pads with PKCS #7 by default, so
      // its bytes must match exactly.
      EXPECT_EQ(cipher, opensslEnc(dir.path(), plain, "-aes-256-cbc -K " + toHex(key) + " -iv " + toHex(iv)));

      RijndaelCipher dec;
      dec.prepare(RijndaelCipher::kModeCbc, RijndaelCipher::kDecrypt, key.data(), 2, iv.data());
      Bytes back(cipher.size());
      ASSERT_EQ(dec.decryptWithPad(cipher.data(), static_cast<int>(cipher.size()), back.data()),
                static_cast<int>(size));
      // back was sized to the cipher length; only the returned plain length is meaningful.
      back.resize(size);
      EXPECT_EQ(back, plain);
    }
  });
}

TEST(AesEngines, Cfb1DecryptionMatchesOpenssl) {
  if (!haveOpenssl()) GTEST_SKIP() << "no openssl command";
  kvxtest::TempDir dir;
  const Bytes key = randomBytes(16, 11), iv = randomBytes(16, 12), plain = randomBytes(48, 13);
  const Bytes cipher = opensslEnc(dir.path(), plain, "-aes-128-cfb1 -K " + toHex(key) + " -iv " + toHex(iv));
  // CFB1 works bit by bit without padding, so cipher and plain lengths are equal.
  ASSERT_EQ(cipher.size(), plain.size());
  // CFB runs the forward cipher in both directions, so an encrypting object decrypts too.
  for (int direction : {RijndaelCipher::kEncrypt, RijndaelCipher::kDecrypt}) {
    RijndaelCipher c;
    ASSERT_EQ(c.prepare(RijndaelCipher::kModeCfb1, direction, key.data(), 0, iv.data()), 0);
    Bytes out(plain.size());
    // 48 bytes are 384 bits, exactly three 128-bit blocks, so all of them are decrypted.
    ASSERT_EQ(c.decryptRaw(cipher.data(), 48 * 8, out.data()), 48 * 8);
    EXPECT_EQ(out, plain);
    // The encrypting object passes the direction check and fails on the mode (-1); the decrypting
    // one fails the direction check first (-5).
    EXPECT_EQ(c.encryptWithPad(plain.data(), 16, out.data()), direction == RijndaelCipher::kEncrypt ? -1 : -5);
  }
}

TEST(RijndaelCipher, ResultCodes) {
  const Bytes key = randomBytes(32, 5);
  unsigned char in[64] = {}, out[80];
  RijndaelCipher c;
  EXPECT_EQ(c.encryptWithPad(in, 16, out), -5) << "never prepared";
  // Mode 3 is none of ECB, CBC or CFB1.
  EXPECT_EQ(c.prepare(3, 0, key.data(), 2), -1);
  EXPECT_EQ(c.encryptWithPad(in, 16, out), -5) << "a failed prepare leaves it not ready";
  EXPECT_EQ(c.prepare(1, 2, key.data(), 2), -2);
  EXPECT_EQ(c.prepare(1, 0, key.data(), 3), -3);
  EXPECT_EQ(c.prepare(1, 0, nullptr, 2), -4);
  // Still not ready after the four failed prepare calls.
  EXPECT_EQ(c.decryptRaw(in, 128, out), -5);

  RijndaelCipher enc;
  ASSERT_EQ(enc.prepare(RijndaelCipher::kModeCbc, RijndaelCipher::kEncrypt, key.data(), 2), 0);
  EXPECT_EQ(enc.decryptRaw(in, 128, out), -6);
  EXPECT_EQ(enc.decryptWithPad(in, 16, out), -6);
  // A null or empty input returns 0 before any mode or padding work.
  EXPECT_EQ(enc.encryptWithPad(nullptr, 16, out), 0);
  EXPECT_EQ(enc.encryptWithPad(in, 0, out), 0);

  RijndaelCipher dec;
  ASSERT_EQ(dec.prepare(RijndaelCipher::kModeCbc, RijndaelCipher::kDecrypt, key.data(), 2), 0);
  EXPECT_EQ(dec.encryptWithPad(in, 16, out), -5);
  // 15 bytes are not a whole number of blocks.
  EXPECT_EQ(dec.decryptWithPad(in, 15, out), -7);
  // 100 bits are less than one block, so nothing is decrypted.
  EXPECT_EQ(dec.decryptRaw(in, 100, out), 0);
  // 300 bits hold two whole blocks, 256 bits.
  EXPECT_EQ(dec.decryptRaw(in, 300, out), 256);
}

TEST(RijndaelCipher, PaddingIsAWholeBlockForAlignedInputAndIsChecked) {
  const Bytes key = randomBytes(32, 6);
  RijndaelCipher enc, dec;
  enc.prepare(RijndaelCipher::kModeCbc, RijndaelCipher::kEncrypt, key.data(), 2);
  dec.prepare(RijndaelCipher::kModeCbc, RijndaelCipher::kDecrypt, key.data(), 2);
  const Bytes plain = randomBytes(16, 9);
  unsigned char a[32], b[32], raw[32];
  ASSERT_EQ(enc.encryptWithPad(plain.data(), 16, a), 32);
  ASSERT_EQ(enc.encryptWithPad(plain.data(), 16, b), 32);
  // Two calls on one object give equal output, so no chain state carries over between calls.
  EXPECT_EQ(0, std::memcmp(a, b, 32)) << "every call restarts from the stored vector";
  ASSERT_EQ(dec.decryptRaw(a, 256, raw), 256);
  // An aligned 16-byte input gets a second block of sixteen bytes of 16.
  for (int i = 16; i < 32; ++i) EXPECT_EQ(raw[i], 16);

  // Blocks that end in 0, in a count above 16, or in a count whose bytes differ.
  RijndaelCipher ecbDec;
  ecbDec.prepare(RijndaelCipher::kModeEcb, RijndaelCipher::kDecrypt, key.data(), 2);
  core::Schedule schedule;
  core::expandEncryptKey(key.data(), 32, schedule);
  // 0 is below the range, 17 and 255 above it, and 2 is in range but byte 14 holds 1, not 2.
  for (int last : {0, 17, 255, 2}) {
    unsigned char plainBlock[16], cipher[16], out[16] = {};
    std::memset(plainBlock, 1, 16);
    plainBlock[15] = static_cast<unsigned char>(last);
    core::encryptBlock(schedule, plainBlock, cipher);
    EXPECT_EQ(ecbDec.decryptWithPad(cipher, 16, out), -7) << last;
    // out starts zeroed; an unchanged first byte shows decryptWithPad wrote nothing on failure.
    EXPECT_EQ(out[0], 0) << "nothing is written on bad padding";
  }
}

TEST(AesFunctions, FileKeepsSizeAndLeavesTheTailAsItWas) {
  if (!haveOpenssl()) GTEST_SKIP() << "no openssl command";
  kvxtest::TempDir dir;
  // Paths on drive T: resolve into the temporary directory for the aes_ functions.
  platform::base::setDriveRoot(L'T', dir.str());
  const Bytes plain = randomBytes(20, 21);
  writeHostFile(dir.path() / "plain.bin", plain);
  ASSERT_TRUE(aes_encode_file("T:\\plain.bin", "T:\\enc.bin", "password"));
  const Bytes enc = readHostFile(dir.path() / "enc.bin");
  // The file keeps its size: no header and no padding are added.
  ASSERT_EQ(enc.size(), 20u);
  // Only whole 16-byte blocks are encrypted; the 4 trailing bytes stay plain.
  EXPECT_TRUE(std::equal(plain.begin() + 16, plain.end(), enc.begin() + 16));
  // The key: the password in 24 zero bytes, then 8 zero bytes.
  std::string key = toHex(reinterpret_cast<const unsigned char*>("password"), 8) + std::string(48, '0');
  const Bytes block = opensslEnc(dir.path(), Bytes(plain.begin(), plain.begin() + 16),
                                 "-aes-256-ecb -nopad -K " + key);
  // The first block equals a plain ECB encryption of the first 16 bytes under that key.
  EXPECT_TRUE(std::equal(block.begin(), block.end(), enc.begin()));

  // The wide-string form must read the file written by the narrow one.
  ASSERT_TRUE(aes_decode_file(L"T:\\enc.bin", L"T:\\dec.bin", L"password"));
  EXPECT_EQ(readHostFile(dir.path() / "dec.bin"), plain);
  EXPECT_FALSE(aes_encode_file("T:\\missing.bin", "T:\\x.bin", "password"));
  EXPECT_FALSE(aes_encode_file(nullptr, "T:\\x.bin", "password"));
  // Neither failed call leaves a destination file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.bin"));
  // The same file as source and destination is encrypted in place, not lost.
  ASSERT_TRUE(aes_encode_file("T:\\plain.bin", "T:\\plain.bin", "password"));
  // Encrypting in place gives the same bytes as writing to enc.bin.
  EXPECT_EQ(readHostFile(dir.path() / "plain.bin"), enc);
}

TEST(AesFunctions, BuffersRoundTripInPlaceAndShortOnesStayAsTheyAre) {
  Bytes data = randomBytes(45, 31);
  const Bytes original = data;
  unsigned char shortOut[10];
  // A buffer shorter than one block is copied out unchanged.
  EXPECT_TRUE(aes_encode_buffer(data.data(), shortOut, 10, "pw"));
  EXPECT_EQ(0, std::memcmp(shortOut, data.data(), 10));

  // 45 bytes hold two whole blocks, so bytes 0 to 31 change and the last 13 stay as they were.
  ASSERT_TRUE(aes_encode_buffer(data.data(), data.data(), 45, "a password longer than 24 bytes"));
  EXPECT_NE(data, original);
  EXPECT_TRUE(std::equal(original.begin() + 32, original.end(), data.begin() + 32));
  Bytes other(45);
  // Only the first 24 password bytes count.
  ASSERT_TRUE(aes_encode_buffer(original.data(), other.data(), 45, L"a password longer than 24 !!"));
  EXPECT_EQ(other, data);
  ASSERT_TRUE(aes_decode_buffer(data.data(), data.data(), 45, "a password longer than 24 bytes"));
  EXPECT_EQ(data, original);
}

TEST(AesEngines, FirstUseFromManyThreadsAgrees) {
  const Bytes key = randomBytes(32, 41), plain = randomBytes(4096, 42);
  auto encrypt = [&] {
    RijndaelCipher c;
    c.prepare(RijndaelCipher::kModeCbc, RijndaelCipher::kEncrypt, key.data(), 2);
    Bytes out(plain.size() + 16);
    c.encryptWithPad(plain.data(), static_cast<int>(plain.size()), out.data());
    return out;
  };
  std::vector<Bytes> results(8);
  std::vector<std::thread> threads;
  // Eight threads prepare and encrypt at the same time; every result must equal the first.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { results[i] = encrypt(); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, results[0]);
}
