// Text encryption of MyAES and the string exports.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/cipherold/exports.h"
#include "crypto/cipherold/md5.h"
#include "crypto/cipherold/myaes.h"
#include "crypto/tests/crypto_test_util.h"
#include "crypto/utilkit/base64.h"
#include "tests/support/testsupport.h"

using namespace cryptotest;

TEST(TextEncryption, RoundTripSizesAndRepeatability) {
  MyAES aes;
  std::string out = "previous";
  // An empty text is rejected with -1 and clears the output.
  EXPECT_EQ(aes.encStringA("", "pw", out), -1);
  EXPECT_TRUE(out.empty());

  ASSERT_EQ(aes.encStringA("abc", "pw", out), 0);
  // 16 bytes are five full triples (20 characters) plus one byte that gives two characters and two
  // pads, for 24.
  EXPECT_EQ(out.size(), 24u) << "16 cipher bytes";
  std::string again;
  // The same text and password give the same cipher because the IV is fixed at zero, as the
  // openssl test below shows.
  ASSERT_EQ(aes.encStringA("abc", "pw", again), 0);
  EXPECT_EQ(again, out);
  std::string plain;
  ASSERT_EQ(aes.decStringA(out.c_str(), "pw", plain), 0);
  EXPECT_EQ(plain, "abc");

  for (size_t length : {15u, 16u, 17u, 100u}) {
    const std::string text(length, 'x');
    ASSERT_EQ(aes.encStringA(text.c_str(), "pw", out), 0);
    // Padding always adds bytes up to the next block boundary: 15 becomes 16, 16 becomes 32, 17
    // becomes 32 and 100 becomes 112.
    EXPECT_EQ(static_cast<size_t>(Base64::GetDataLength(out)), length / 16 * 16 + 16);
    ASSERT_EQ(aes.decStringA(out.c_str(), "pw", plain), 0);
    EXPECT_EQ(plain, text);
  }
}

TEST(TextEncryption, CipherIsAes256CbcOfTheTextAsOpensslMakesIt) {
  if (!haveOpenssl()) GTEST_SKIP() << "no openssl command";
  kvxtest::TempDir dir;
  MyAES aes;
  const std::string text = "insert job 42";
  std::string encoded;
  ASSERT_EQ(aes.encStringA(text.c_str(), "kemo", encoded), 0);
  Bytes cipher(Base64::GetDataLength(encoded));
  ASSERT_EQ(Base64::Decode(encoded, static_cast<int>(encoded.size()), cipher.data()), static_cast<int>(cipher.size()));
  std::string keyText;
  MyMd5().encStr("kemo", keyText);
  // The AES-256 key is the 32 ASCII characters of the password's MD5 text. Hex-encoding them gives
  // the 64 characters that -K needs.
  const std::string key = toHex(reinterpret_cast<const unsigned char*>(keyText.data()), 32);
  EXPECT_EQ(cipher, opensslEnc(dir.path(), Bytes(text.begin(), text.end()),
                               "-aes-256-cbc -K " + key + " -iv " + std::string(32, '0')));
}

TEST(TextEncryption, DecodingFailuresLeaveTheOutput) {
  MyAES aes;
  std::string encoded;
  ASSERT_EQ(aes.encStringA("secret", "right", encoded), 0);
  struct Case {
    const char* what;
    std::string text;
    const char* password;
    int code;
  };
  // The empty text returns 0 but still writes nothing. Every other case must fail without touching
  // the output.
  const Case cases[] = {
      {"empty text", "", "right", 0},
      {"only padding", "[[[[", "right", -1},
      {"wrong password", encoded, "wrong", -1},
      {"not whole blocks", encoded.substr(0, 20), "right", -1},
      // Texts that Encode never makes: they decode to more than GetDataLength
      // bytes, and the decoding must stop at the buffer's end.
      {"padding at the start of a group", "AAAAAAAA[[[[[[[[", "right", -1},
      {"more padding than data", "A[[[[[[[", "right", -1},
      {"foreign characters", "!!!!!!!!!!!!!!!!!!!!!!!!", "right", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out = "unchanged";
    EXPECT_EQ(aes.decStringA(c.text.c_str(), c.password, out), c.code);
    EXPECT_EQ(out, "unchanged");
  }
}

TEST(TextEncryption, WideFormsAndStringExports) {
  MyAES aes;
  wchar_t cipher[128], plain[128];
  ASSERT_EQ(aes.encStringW(L"零件名称", L"密码", cipher), 0);
  ASSERT_EQ(aes.decStringW(cipher, L"密码", plain), 0);
  EXPECT_EQ(std::wstring(plain), L"零件名称");
  // The marker shows that a failing wide encryption stores an empty string.
  cipher[0] = L'x';
  EXPECT_EQ(aes.encStringW(L"", L"密码", cipher), -1);
  EXPECT_EQ(cipher[0], L'\0') << "an empty text on failure";

  wchar_t buffer[128];
  wchar_t* out = buffer;
  ASSERT_EQ(encString(L"标准代号 GB/T 5782", &out), 0);
  // The export uses the settings password.
  std::string narrow;
  // The export's base64 text is ASCII, so narrowing it character by character keeps it intact.
  ASSERT_EQ(aes.decStringA(std::string(buffer, buffer + std::wcslen(buffer)).c_str(), "kemo71pzt8", narrow), 0);
  wchar_t back[128];
  wchar_t* backOut = back;
  ASSERT_EQ(decString(buffer, &backOut), 0);
  EXPECT_EQ(std::wstring(back), L"标准代号 GB/T 5782");
  // A null output pointer is rejected with -1.
  wchar_t** none = nullptr;
  EXPECT_EQ(encString(L"x", none), -1);
}
