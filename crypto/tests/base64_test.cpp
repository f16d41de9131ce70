// Both Base64 codecs of utilkit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "crypto/tests/crypto_test_util.h"
#include "crypto/utilkit/base64.h"
#include "tests/support/testsupport.h"

using namespace cryptotest;

namespace {

// The same input bytes with the expected standard text and the expected own-alphabet text.
struct Rfc4648Case {
  const char* data;
  const char* standard;
  const char* own;
};

// RFC 4648 section 10, and the same bytes in the system's own alphabet.
const Rfc4648Case kRfc4648[] = {
    {"", "", ""},
    {"f", "Zg==", "Zg[["},
    {"fo", "Zm8=", "Zm8["},
    {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg[["},
    {"fooba", "Zm9vYmE=", "Zm9vYmE["},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
};

// Views a C string's characters as bytes for the codec calls.
const unsigned char* bytes(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

// The buffer is filled with '?' and sized with room for a terminator; c_str() cuts the result at
// the terminator EncodeBuffer writes, dropping the spare bytes.
std::string standardEncode(const Bytes& data) {
  Base64 codec;
  std::string out(codec.CalculateRecquiredEncodeOutputBufferSize(static_cast<long>(data.size())), '?');
  codec.EncodeBuffer(data.data(), static_cast<long>(data.size()), out.data());
  return out.c_str();
}

}  // namespace

TEST(Base64, Rfc4648VectorsInBothAlphabets) {
  Base64 codec;
  for (const auto& c : kRfc4648) {
    SCOPED_TRACE(c.data);
    const int n = static_cast<int>(std::strlen(c.data));
    EXPECT_EQ(standardEncode(Bytes(c.data, c.data + n)), c.standard);
    unsigned char decoded[16] = {};
    EXPECT_EQ(codec.DecodeBuffer(c.standard, decoded), n);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), n), c.data);
    // For correctly padded text the size function gives the exact data length.
    EXPECT_EQ(codec.CalculateRecquiredDecodeOutputBufferSize(c.standard), n);

    // A non-empty starting value shows that Encode replaces out rather than appending to it.
    std::string own = "previous text";
    // Encode returns the length of the text it produced.
    EXPECT_EQ(Base64::Encode(bytes(c.data), n, own), static_cast<int>(std::strlen(c.own)));
    EXPECT_EQ(own, c.own);
    EXPECT_EQ(Base64::GetDataLength(own), n);
    std::memset(decoded, 0, sizeof decoded);
    EXPECT_EQ(Base64::Decode(own, static_cast<int>(own.size()), decoded), n);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), n), c.data);
  }
}

TEST(Base64, OwnAlphabetUsesStarAndDash) {
  // These bytes split into the six-bit values 62, 63, 62, 63, the two values where the alphabets
  // differ.
  const unsigned char data[] = {0xfb, 0xff, 0xbf};
  std::string text;
  Base64::Encode(data, 3, text);
  EXPECT_EQ(text, "*-*-");
  EXPECT_EQ(standardEncode(Bytes(data, data + 3)), "+/+/");
  EXPECT_EQ(Base64::CHAR_63, '*');
  EXPECT_EQ(Base64::CHAR_64, '-');
  EXPECT_EQ(Base64::CHAR_PAD, '[');
  // 4 bytes need two three-byte groups, so 8 characters; 8 characters decode to at most 6 bytes.
  EXPECT_EQ(Base64::GetCodeLength(4), 8);
  EXPECT_EQ(Base64::GetDataLength(8), 6);
}

TEST(Base64, RandomDataRoundTripsThroughBothCodecs) {
  Base64 codec;
  // Every length from 0 to 64, then 101, 138 and 175.
  for (int n = 0; n < 200; n += (n < 64 ? 1 : 37)) {
    SCOPED_TRACE(n);
    const Bytes data = randomBytes(n, n);
    std::string own;
    Base64::Encode(data.data(), n, own);
    Bytes back(n + 1);
    // The limit n keeps Decode inside the data part of back.
    ASSERT_EQ(Base64::Decode(own, static_cast<int>(own.size()), back.data(), n), n);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));

    unsigned char* buffer = nullptr;
    const std::string standard = standardEncode(data);
    // The test takes ownership of the buffer this call returns.
    const long size = codec.CreateMatchingDecodingBuffer(standard.c_str(), &buffer);
    std::unique_ptr<unsigned char[]> owned(buffer);
    ASSERT_GE(size, n);
    ASSERT_EQ(codec.DecodeBuffer(standard.c_str(), buffer), n);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer));
  }
}

TEST(Base64, OwnCodecEdgeCases) {
  // Decode reads only `count` characters.
  unsigned char out[8] = {};
  // Only the first 4 characters are read, which give 3 bytes.
  EXPECT_EQ(Base64::Decode("Zm9vYmFy", 4, out), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "foo");
  // A line break counts as a character of value 0 in the own codec.
  EXPECT_EQ(Base64::Decode("Zm\n9v", 5, out), 3);
  // The newline takes a character slot, so the 5 characters still give 3 bytes, but not the bytes
  // of "foo".
  EXPECT_NE(std::string(reinterpret_cast<char*>(out), 3), "foo");
  // The first character is never counted as padding.
  EXPECT_EQ(Base64::GetDataLength("[[[["), 4 - 1 - 3);
  // The sized form stops at the buffer's end, whatever the text.
  unsigned char guard[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  // The limit of 2 stops decoding at two bytes even though the text holds more.
  EXPECT_EQ(Base64::Decode("AAAAAAAA[[[[[[[[", 16, guard, 2), 2);
  EXPECT_EQ(guard[2], 0xAA);
  // A count of 0 decodes nothing.
  EXPECT_EQ(Base64::Decode("AAAA", 0, guard), 0);
}

TEST(Base64, StandardCodecLinesSizesAndForeignCharacters) {
  Base64 codec;
  // 57 bytes make one 76-character line plus CRLF and a terminator, 79; an empty input still needs
  // 1 for the terminator.
  EXPECT_EQ(codec.CalculateRecquiredEncodeOutputBufferSize(57), 79);
  EXPECT_EQ(codec.CalculateRecquiredEncodeOutputBufferSize(0), 1);
  // Two '=' remove two bytes from the 6 a full 8-character text would give.
  EXPECT_EQ(codec.CalculateRecquiredDecodeOutputBufferSize("Zm9vYg=="), 4);

  const Bytes data57 = randomBytes(57, 1), data58 = randomBytes(58, 2);
  const std::string line57 = standardEncode(data57), line58 = standardEncode(data58);
  // 57 bytes fill one line exactly: 76 characters and CRLF.
  ASSERT_EQ(line57.size(), 78u);
  EXPECT_EQ(line57.substr(76), "\r\n");
  // 58 bytes need 20 groups, 80 characters, so the line break falls after the 76th and the last
  // group, holding one byte, ends in "==".
  ASSERT_EQ(line58.size(), 82u);
  EXPECT_EQ(line58.substr(76, 2), "\r\n");
  EXPECT_EQ(line58.substr(80), "==");

  // Line breaks and spaces are skipped.
  unsigned char out[64] = {};
  EXPECT_EQ(codec.DecodeBuffer(" Zm\r\n9v YmFy\n", out), 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), "foobar");
  long length = -1;
  // Empty text fails and reports a length of 0.
  EXPECT_FALSE(base64_decode_buffer("", out, length));
  EXPECT_EQ(length, 0);
  char text[8];
  // text needs the 4 characters plus a terminator.
  EXPECT_TRUE(base64_encode_buffer(bytes("foo"), 3, text));
  EXPECT_STREQ(text, "Zm9v");
  // Both file forms return 0 for these arguments.
  EXPECT_EQ(codec.EncodeFile("a", "b"), 0);
  EXPECT_EQ(codec.DecodeFile("a", "b"), 0);

  // A text whose "=" are not padding decodes to more than the size function
  // says; decoding stops at that size, which is what callers allocate.
  const char* crafted = "AAAAAAA==";
  unsigned char* buffer = nullptr;
  const long size = codec.CreateMatchingDecodingBuffer(crafted, &buffer);
  std::unique_ptr<unsigned char[]> owned(buffer);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(codec.DecodeBuffer(crafted, buffer), 4);
}

TEST(Base64, StandardCodecReadsOpensslOutput) {
  if (!haveOpenssl()) GTEST_SKIP() << "no openssl command";
  kvxtest::TempDir dir;
  const Bytes data = randomBytes(500, 3);
  writeHostFile(dir.path() / "data.bin", data);
  // openssl writes its Base64 in lines ending in LF.
  const std::string text = kvxtest::runCommand("openssl base64 -in '" + (dir.path() / "data.bin").string() + "'");
  Base64 codec;
  Bytes out(codec.CalculateRecquiredDecodeOutputBufferSize(text.c_str()));
  ASSERT_EQ(codec.DecodeBuffer(text.c_str(), out.data()), 500);
  out.resize(500);
  EXPECT_EQ(out, data);
  std::string ours = standardEncode(data);
  std::string flat;
  for (char c : ours)
    if (c != '\r' && c != '\n') flat += c;
  std::string theirs;
  for (char c : text)
    if (c != '\n') theirs += c;
  // The line layouts differ, with CRLF after 76 characters here and LF from openssl, so the texts
  // are compared without line breaks.
  EXPECT_EQ(flat, theirs);
}
