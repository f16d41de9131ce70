// Network drives over the drive mapping, and profile structures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/base/files.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "tests/support/testsupport.h"

namespace pb = platform::base;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary folder as the share root, with srv/parts/std created so
// "\\srv\parts\std" resolves. TearDown cancels every letter the tests may connect and clears the Y
// mapping and the root, because these settings are set through free functions and would otherwise
// carry over into later tests.
class NetworkDrives : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_.path() / "srv" / "parts" / "std");
    pb::setUncRoot(root_.str());
  }
  void TearDown() override {
    // Cancelling a letter that is not connected only returns an error code, so all three are
    // cancelled whether or not a test used them.
    for (const wchar_t* name : {L"Z:", L"Y:", L"X:"}) pb::WNetCancelConnectionW(name, true);
    pb::setDriveRoot(L'Y', "");
    pb::setUncRoot("");
  }
  kvxtest::TempDir root_;
};

TEST_F(NetworkDrives, AConnectedLetterReachesTheShareUntilItIsCancelled) {
  // Share names match the folders on disk without regard to case: "\\SRV\Parts\std" reaches
  // srv/parts/std, and a lowercase "z:" below names the same letter.
  ASSERT_EQ(0u, pb::WNetAddConnectionW(L"\\\\SRV\\Parts\\std", nullptr, L"Z:"));
  ASSERT_TRUE(pb::writeFileAtomically(L"Z:\\nut.prt.1", "x"));
  EXPECT_TRUE(fs::exists(root_.path() / "srv" / "parts" / "std" / "nut.prt.1"));
  // The letter is taken now, for any share.
  EXPECT_EQ(pb::kErrorAlreadyAssigned, pb::WNetAddConnectionW(L"\\\\srv\\parts", nullptr, L"z:"));

  EXPECT_EQ(0u, pb::WNetCancelConnectionW(L"Z:", true));
  // A second cancel of the same letter reports it as not connected instead of succeeding again.
  EXPECT_EQ(pb::kErrorNotConnected, pb::WNetCancelConnectionW(L"Z:", true));
  EXPECT_FALSE(pb::fileExists(L"Z:\\nut.prt.1"));
  // Free again.
  EXPECT_EQ(0u, pb::WNetAddConnectionW(L"\\\\srv\\parts", nullptr, L"Z:"));
  // Now connected to the parent share, the same file is reached one folder deeper.
  EXPECT_TRUE(pb::fileExists(L"Z:\\std\\nut.prt.1"));
}

// Refusals by error code: letters already in use (the system drive, or Y mapped by setDriveRoot)
// are already assigned; a missing share, a path that is not a network path or a null remote is a
// bad net name; a local name other than a letter and a colon, or a null one, is a bad device.
TEST_F(NetworkDrives, RefusalsTable) {
  pb::setDriveRoot(L'Y', root_.str());
  struct Case {
    const wchar_t* remote;
    const wchar_t* local;
    uint32_t error;
  } cases[] = {
      {L"\\\\srv\\parts", L"C:", pb::kErrorAlreadyAssigned},   // the system drive
      {L"\\\\srv\\parts", L"Y:", pb::kErrorAlreadyAssigned},   // mapped by a setting
      {L"\\\\srv\\missing", L"X:", pb::kErrorBadNetName},      // no such share folder
      {L"C:\\parts", L"X:", pb::kErrorBadNetName},             // not a network path
      {nullptr, L"X:", pb::kErrorBadNetName},
      {L"\\\\srv\\parts", L"XY", pb::kErrorBadDevice},
      {L"\\\\srv\\parts", L"X:\\", pb::kErrorBadDevice},
      {L"\\\\srv\\parts", nullptr, pb::kErrorBadDevice},
  };
  for (const auto& c : cases) {
    // The trace falls back to "null" because wideToUtf8 is only called on a local name that is
    // set.
    SCOPED_TRACE(c.local ? pb::wideToUtf8(c.local) : "null");
    EXPECT_EQ(c.error, pb::WNetAddConnectionW(c.remote, nullptr, c.local));
  }
  // Cancelling a letter that was never connected leaves its mapping alone.
  EXPECT_EQ(pb::kErrorNotConnected, pb::WNetCancelConnectionW(L"Y:", true));
  // The Y mapping still reaches the root after the failed cancel.
  EXPECT_TRUE(pb::isFolder(L"Y:\\srv"));
}

TEST_F(NetworkDrives, WithoutAShareRootNothingConnects) {
  // Clearing the share root means no share resolves, even one whose folder exists.
  pb::setUncRoot("");
  EXPECT_EQ(pb::kErrorBadNetName, pb::WNetAddConnectionW(L"\\\\srv\\parts", nullptr, L"Z:"));
}

class ProfileStruct : public ::testing::Test {
 protected:
  // The profile file is given in Windows form, while Raw reads its exact bytes so that the written
  // text can be compared character by character.
  std::wstring File() const { return pb::fromHostPath(dir_.str() + "/pos.ini"); }
  std::string Raw() const {
    std::string bytes;
    pb::readFile(File(), bytes);
    return bytes;
  }
  kvxtest::TempDir dir_;
};

TEST_F(ProfileStruct, BytesAreWrittenAsHexWithACheckByteAndReadBack) {
  const int32_t rect[4] = {640, 0, 800, 600};
  ASSERT_TRUE(pb::writeProfileStruct(L"ProEBackGround", L"POSITION", rect, sizeof rect, File()));
  // 640 = 80 02, 800 = 20 03, 600 = 58 02; check byte 0x80+2+0x20+3+0x58+2 = 0xFF.
  EXPECT_EQ("[ProEBackGround]\r\nPOSITION=80020000000000002003000058020000FF\r\n", Raw());
  int32_t back[4] = {};
  // Section and key are found without regard to case.
  ASSERT_TRUE(pb::getProfileStruct(L"proebackground", L"position", back, sizeof back, File()));
  EXPECT_EQ(0, std::memcmp(rect, back, sizeof rect));
}

// Every bad text must make the read fail without writing into the buffer; the sentinel 9 in the
// first byte shows that nothing was copied.
TEST_F(ProfileStruct, ReadingFailsAndLeavesTheBufferForBadTexts) {
  struct Case {
    const char* name;
    const char* line;  // "" for no key
    unsigned size;
  } cases[] = {
      {"no key", "", 4},
      {"wrong size", "POSITION=0102030406", 3},
      {"check byte differs", "POSITION=0102030407", 4},
      {"not hexadecimal", "POSITION=01020G0406", 4},
      {"blank inside", "POSITION=01020304 0A", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written in binary mode so the CRLF line ends reach the file exactly as given.
    std::ofstream(dir_.path() / "pos.ini", std::ios::binary) << "[S]\r\n" << c.line << "\r\n";
    unsigned char buffer[4] = {9, 9, 9, 9};
    EXPECT_FALSE(pb::getProfileStruct(L"S", L"POSITION", buffer, c.size, File()));
    EXPECT_EQ(9, buffer[0]);
  }
  // The check byte 0a is 1+2+3+4, and lowercase hexadecimal digits are accepted.
  std::ofstream(dir_.path() / "pos.ini", std::ios::binary) << "[S]\r\nPOSITION=010203040a\r\n";
  unsigned char buffer[4] = {};
  EXPECT_TRUE(pb::getProfileStruct(L"S", L"POSITION", buffer, 4, File()));
  EXPECT_EQ(4, buffer[3]);
}

}  // namespace
