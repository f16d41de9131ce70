// MD5: the RFC 1321 test suite through every entry point, the wide forms,
// files against the openssl command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "crypto/cipherold/md5.h"
#include "crypto/tests/crypto_test_util.h"
#include "platform/base/files.h"
#include "tests/support/testsupport.h"

using namespace cryptotest;

namespace {

// The digest functions produce uppercase hex, so every expected value is uppercased before it is
// compared.
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), ::toupper);
  return s;
}

struct Rfc1321Case {
  const char* text;
  const char* digest;
};

// RFC 1321 vectors in lowercase hex. Each row is checked through the MyMd5 string form, the narrow
// and wide buffer forms, and the 16-character forms.
const Rfc1321Case kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

}  // namespace

TEST(Md5, Rfc1321SuiteThroughEveryForm) {
  MyMd5 shared;  // one object for the whole suite: each digest reinitialises it
  for (const auto& c : kRfc1321) {
    SCOPED_TRACE(c.text);
    const std::string expected = upper(c.digest);
    const int length = static_cast<int>(std::strlen(c.text));
    // Prefilling the string shows that encStr replaces the whole string instead of appending to
    // it.
    std::string out = "old content";
    shared.encStr(c.text, out);
    EXPECT_EQ(out, expected);
    shared.encStr(c.text, out);
    EXPECT_EQ(out, expected) << "second digest on the same object";

    // 32 hex characters plus the terminator.
    char narrow[33];
    ASSERT_TRUE(md5_encode_bufer(c.text, length, narrow));
    EXPECT_EQ(std::string(narrow), expected);
    // The 16-character form is the middle of the full digest, hex characters 8 to 23, plus the
    // terminator.
    char shortForm[17];
    ASSERT_TRUE(md5_encode_bufer16(c.text, length, shortForm));
    EXPECT_EQ(std::string(shortForm), expected.substr(8, 16));

    // Each ASCII byte widens to one wchar_t, so with conversion the wide form hashes the same
    // bytes as the narrow form.
    const std::wstring wideText(c.text, c.text + length);
    wchar_t wide[33];
    ASSERT_TRUE(md5_encode_bufer(wideText.c_str(), length, wide, true));
    EXPECT_EQ(std::wstring(wide), std::wstring(expected.begin(), expected.end()));
    wchar_t wideShort[17];
    ASSERT_TRUE(md5_encode_bufer16(wideText.c_str(), length, wideShort, true));
    EXPECT_EQ(std::wstring(wideShort), std::wstring(expected.begin() + 8, expected.begin() + 24));
  }
}

TEST(Md5, PiecewiseUpdatesEqualOneDigest) {
  const Bytes data = randomBytes(1000, 3);
  Md5 whole;
  unsigned char a[16], b[16];
  whole.md5_update(data.data(), 1000);
  whole.md5_final(a);
  Md5 pieces;
  // Chunk sizes follow 1, 4, 13, 40, 25, 76, 35 and so on, all between 1 and 97. They cross the
  // 64-byte block boundaries at varied offsets, and min clips the last chunk to the bytes that
  // remain.
  for (size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 % 97 + 1)
    pieces.md5_update(data.data() + at, static_cast<unsigned>(std::min(step, data.size() - at)));
  pieces.md5_final(b);
  EXPECT_EQ(toHex(a, 16), toHex(b, 16));
  std::string text;
  // encA's text must equal the uppercase hex of the raw digest.
  MyMd5().encA(data.data(), 1000, text);
  EXPECT_EQ(text, toHex(a, 16, true));
}

TEST(Md5, WideTextDigestsAnsiBytesOrUtf16Bytes) {
  // GBK bytes of 中文 with convert; the UTF-16 little-endian bytes without.
  const wchar_t* text = L"中文A";
  const char gbk[] = "\xD6\xD0\xCE\xC4" "A";
  char expected[33];
  // The reference digest comes from the narrow function over the converted bytes.
  md5_encode_bufer(gbk, 5, expected);
  wchar_t out[33];
  ASSERT_TRUE(Md5::enc32(text, 3, out, true));
  EXPECT_EQ(std::wstring(out), std::wstring(expected, expected + 32));

  // A, with its zero high byte, completes the three 2-byte units.
  const char utf16[] = {'\x2D', '\x4E', '\x87', '\x65', 'A', '\0'};
  md5_encode_bufer(utf16, 6, expected);
  ASSERT_TRUE(Md5::enc32(text, 3, out, false));
  EXPECT_EQ(std::wstring(out), std::wstring(expected, expected + 32));

  // A character without a GBK form cannot be converted: false, output untouched.
  wchar_t untouched[33] = L"unchanged";
  EXPECT_FALSE(Md5::enc32(L"\U0001F600", 1, untouched, true));
  EXPECT_EQ(std::wstring(untouched), L"unchanged");
}

TEST(Md5, FilesAgreeWithOpensslAndFailuresLeaveTheOutput) {
  kvxtest::TempDir dir;
  // Drive T: maps to the temporary directory, so the Windows-style paths below reach the host
  // files.
  platform::base::setDriveRoot(L'T', dir.str());
  const Bytes data = randomBytes(100000, 5);
  writeHostFile(dir.path() / "数据.bin", data);
  writeHostFile(dir.path() / "empty.bin", Bytes{});

  wchar_t wide[33];
  ASSERT_TRUE(md5_encode_file(L"T:\\数据.bin", wide));
  char narrow[33];
  ASSERT_TRUE(md5_encode_file("T:\\\xCA\xFD\xBE\xDD.bin", narrow));  // the same name in GBK
  EXPECT_EQ(std::wstring(wide), std::wstring(narrow, narrow + 32));
  if (haveOpenssl()) {
    // With -r, openssl prints the lowercase hex digest first, so its first 32 characters are
    // uppercased for comparison.
    const std::string peer = kvxtest::runCommand("openssl dgst -md5 -r '" + (dir.path() / "数据.bin").string() + "'");
    EXPECT_EQ(std::string(narrow), upper(peer.substr(0, 32)));
  }

  ASSERT_TRUE(md5_encode_file("T:\\empty.bin", narrow));
  // An empty file gives the same digest as the empty string in the RFC suite.
  EXPECT_EQ(std::string(narrow), "D41D8CD98F00B204E9800998ECF8427E");

  char untouched[33] = "unchanged";
  EXPECT_FALSE(md5_encode_file("T:\\missing.bin", untouched));
  // A null path fails like a missing file.
  EXPECT_FALSE(md5_encode_file(static_cast<const char*>(nullptr), untouched));
  EXPECT_STREQ(untouched, "unchanged");
}
