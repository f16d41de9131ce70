/*
 * Tests the INI-style profile readers and writers against one temporary file: case-insensitive
 * string and integer lookups, trimming, quotes, comments, defaults, buffer truncation in the wide
 * and GBK-narrow forms, and writes that add, replace or delete keys and sections while leaving
 * other bytes alone. Each test gets a fresh folder and two names for the same file, a wide path
 * for the wide API and its GBK encoding for the narrow one, so both forms act on one file.
 */
#include "platform/base/profile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "tests/support/testsupport.h"

namespace pb = platform::base;

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder exists once dir_ is built, but the file is not created here, which
    // MissingFileGivesDefaults relies on.
    file_ = pb::fromHostPath(dir_.str() + "/config_info.ini");
    gbkFile_ = pb::wideToGbk(file_);
  }
  void writeRaw(const std::string& bytes) {
    // Binary mode keeps line endings and stray bytes exactly as given; the temporary stream closes
    // at the end of the statement, before the code under test opens the file.
    std::ofstream(dir_.path() / "config_info.ini", std::ios::binary) << bytes;
  }
  std::string readRaw() {
    std::string bytes;
    pb::readFile(file_, bytes);
    return bytes;
  }
  kvxtest::TempDir dir_;
  std::wstring file_;
  std::string gbkFile_;
};

TEST_F(ProfileTest, ReadTable) {
  // One CRLF file with a single LF-only line, padded and quoted values, a GBK key, a comment and a
  // line without '=' gives each case below one parsing rule to check.
  writeRaw(
      "[Server_Info]\r\n"
      "  IP = 192.168.0.1  \r\n"
      "Port=8080\r\n"
      "Name=\"quoted value\"\r\n"
      "Single='x y'\r\n" +
      pb::wideToGbk(L"零件=标准代号") +
      "\r\n"
      "Empty=\r\n"
      "Hex=0x1F\r\n"
      "Neg=-12\r\n"
      "; comment=hidden\r\n"
      "NoEquals\r\n"
      "[ other ]\n"  // LF only on this line
      "IP=other\r\n");
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* defaultValue;
    unsigned size;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"server_info", L"ip", L"", 64, L"192.168.0.1"},
      {L"SERVER_INFO", L"PORT", L"", 64, L"8080"},
      {L"Server_Info", L"Name", L"", 64, L"quoted value"},
      {L"Server_Info", L"Single", L"", 64, L"x y"},
      {L"Server_Info", L"零件", L"", 64, L"标准代号"},
      {L"Server_Info", L"Empty", L"dflt", 64, L""},           // present but empty: not the default
      {L"Server_Info", L"missing", L"dflt  ", 64, L"dflt"},   // default without trailing blanks
      {L"missing", L"IP", L"d", 64, L"d"},
      {L"Server_Info", L"; comment", L"d", 64, L"d"},
      {L"Server_Info", L"NoEquals", L"d", 64, L"d"},
      {L"Other", L"ip", L"", 64, L"other"},
      {L"Server_Info", L"IP", L"", 5, L"192."},               // cut to size-1
      {L"Server_Info", L"IP", L"", 1, L""},
      {L"missing", L"x", L"default", 4, L"def"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(pb::wideToUtf8(std::wstring(c.section) + L"/" + c.key));
    wchar_t buffer[64];
    // The '#' fill means a result written without its terminator cannot compare equal by chance.
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    unsigned n = pb::getProfileString(c.section, c.key, c.defaultValue, buffer, c.size, file_);
    EXPECT_EQ(std::wstring(buffer), c.expected);
    EXPECT_EQ(n, std::wstring(c.expected).size());
    // The string-returning overload takes no size, so it is compared only where a 64-character
    // buffer cut nothing.
    if (c.size == 64) {
      EXPECT_EQ(pb::getProfileString(c.section, c.key, c.defaultValue, file_), c.expected);
    }
  }
  struct IntCase {
    const wchar_t* key;
    int expected;
  };
  // A value is parsed as a number from its start: IP stops at the first '.', giving 192, Hex takes
  // a 0x prefix, a non-numeric value gives 0, and only an empty or missing value gives the
  // default.
  const IntCase ints[] = {{L"Port", 8080}, {L"IP", 192}, {L"Hex", 31}, {L"Neg", -12},
                          {L"Name", 0},    {L"Empty", 7}, {L"missing", 7}};
  for (const auto& c : ints) {
    EXPECT_EQ(pb::getProfileInt(L"server_info", c.key, 7, file_), c.expected) << pb::wideToUtf8(c.key);
  }
  // The narrow forms see the same file, in GBK.
  EXPECT_EQ(pb::getProfileStringA("SERVER_INFO", pb::wideToGbk(L"零件"), "", gbkFile_), pb::wideToGbk(L"标准代号"));
  EXPECT_EQ(pb::getProfileIntA("server_info", "port", 0, gbkFile_), 8080);
  // A narrow buffer is cut without splitting a GBK character.
  char narrow[8];
  // Size 4 leaves three bytes; each GBK character here takes two, so only the first fits and 2 is
  // returned, while size 5 leaves four bytes, enough for both.
  EXPECT_EQ(pb::getProfileStringA("server_info", pb::wideToGbk(L"零件"), "", narrow, 4, gbkFile_), 2u);
  EXPECT_EQ(std::string(narrow), pb::wideToGbk(L"标"));
  EXPECT_EQ(pb::getProfileStringA("server_info", pb::wideToGbk(L"零件"), "", narrow, 5, gbkFile_), 4u);
  EXPECT_EQ(std::string(narrow), pb::wideToGbk(L"标准"));
}

TEST_F(ProfileTest, MissingFileGivesDefaults) {
  EXPECT_EQ(pb::getProfileString(L"s", L"k", L"dflt", file_), L"dflt");
  EXPECT_EQ(pb::getProfileInt(L"s", L"k", -3, file_), -3);
  wchar_t buffer[4];
  // A missing file is not an error: the default comes back, still cut to three characters plus the
  // terminator.
  EXPECT_EQ(pb::getProfileString(L"s", L"k", L"abcdef", buffer, 4, file_), 3u);
  EXPECT_EQ(std::wstring(buffer), L"abc");
}

TEST_F(ProfileTest, WriteCreatesFileAndSectionAndKeepsTheRest) {
  ASSERT_TRUE(pb::writeProfileString(L"Path", L"Xml", L"C:\\模型\\a.xml", file_));
  EXPECT_EQ(readRaw(), "[Path]\r\nXml=" + pb::wideToGbk(L"C:\\模型\\a.xml") + "\r\n");
  EXPECT_EQ(pb::getProfileString(L"path", L"XML", L"", file_), L"C:\\模型\\a.xml");

  ASSERT_TRUE(pb::writeProfileString(L"Other", L"k", L"1", file_));
  ASSERT_TRUE(pb::writeProfileString(L"PATH", L"SldPart", L"p", file_));   // new key joins its section
  // A key found case-insensitively has its whole line replaced, name case included, and a new key
  // goes after the last key of its section, not at the end of the file.
  ASSERT_TRUE(pb::writeProfileString(L"path", L"xml", L"b.xml", file_));   // same key, other case
  EXPECT_EQ(readRaw(), "[Path]\r\nxml=b.xml\r\nSldPart=p\r\n[Other]\r\nk=1\r\n");

  ASSERT_TRUE(pb::writeProfileStringA("path", "SldPart", {}, gbkFile_));   // no value: the key goes
  ASSERT_TRUE(pb::writeProfileString(L"Other", {}, {}, file_));           // no key: the section goes
  EXPECT_EQ(readRaw(), "[Path]\r\nxml=b.xml\r\n");

  // Other lines keep their bytes, even ones that are not valid GBK, and LF files stay LF.
  writeRaw("; keep \xFF\xFE bytes\n[a]\nx=1\n\n[b]\ny=2\n");
  // The new key follows the section's last key, before the blank line, and uses the file's LF
  // ending.
  ASSERT_TRUE(pb::writeProfileStringA("A", "z", "3", gbkFile_));
  EXPECT_EQ(readRaw(), "; keep \xFF\xFE bytes\n[a]\nx=1\nz=3\n\n[b]\ny=2\n");

  // A write into a folder that does not exist returns false; no parent folders are made.
  EXPECT_FALSE(pb::writeProfileString(L"s", L"k", L"v", pb::fromHostPath(dir_.str() + "/no/such/folder.ini")));
}

}  // namespace
