#include "unzipper/unzipper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/base/text.h"
#include "tests/support/zip_writer.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using kvxtest::ZipItem;

namespace {

std::string win(const fs::path& p) {
  std::string s = "C:" + p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

time_t modificationTime(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mtime;
}

time_t localTime(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

bool isReadOnly(const fs::path& p) {
  return (fs::status(p).permissions() & fs::perms::owner_write) == fs::perms::none;
}

class UnzipperTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Read-only files made by the tests must be removable.
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir.path(), ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  kvxtest::TempDir dir;
};

TEST_F(UnzipperTest, ExtractsNestedEntriesWithTheirTimeFoldersAndAttributes) {
  const auto zip = dir.path() / "pkg.zip";
  const uint32_t stamp = kvxtest::dosDateTime(2013, 4, 11, 10, 20, 30);
  kvxtest::writeZip(zip.string(), {
      {"top.txt", "top", kvxtest::dosDateTime(2001, 2, 3, 4, 5, 6)},
      {"a/b/deep.txt", std::string(10000, 'd'), stamp},
      {"empty/", "", stamp, 0x10},
      {"a/ro.txt", "read only", stamp, 0x21, 0},
  });

  Unzipper unzipper;
  ASSERT_TRUE(unzipper.Open(win(zip).c_str()));
  EXPECT_EQ(unzipper.GetDefaultFolder(), win(dir.path() / "pkg"));

  ASSERT_TRUE(unzipper.GotoFirstEntry());
  UnzipEntryInfo info;
  ASSERT_TRUE(unzipper.GetEntryInfo(info));
  EXPECT_STREQ(info.name, "top.txt");
  EXPECT_EQ(info.dosDateTime, kvxtest::dosDateTime(2001, 2, 3, 4, 5, 6));
  EXPECT_EQ(info.uncompressedSize, 3u);
  EXPECT_FALSE(info.isFolder);

  const auto out = dir.path() / "out";
  ASSERT_TRUE(unzipper.ExtractAll(win(out).c_str()));
  EXPECT_EQ(readFile(out / "top.txt"), "top");
  EXPECT_EQ(readFile(out / "a" / "b" / "deep.txt"), std::string(10000, 'd'));
  EXPECT_TRUE(fs::is_directory(out / "empty"));
  EXPECT_EQ(modificationTime(out / "a" / "b" / "deep.txt"), localTime(2013, 4, 11, 10, 20, 30));
  EXPECT_EQ(modificationTime(out / "top.txt"), localTime(2001, 2, 3, 4, 5, 6));
  EXPECT_EQ(readFile(out / "a" / "ro.txt"), "read only");
  EXPECT_TRUE(isReadOnly(out / "a" / "ro.txt"));
  EXPECT_FALSE(isReadOnly(out / "top.txt"));

  // A second extraction into the same folder stops at the read-only file.
  fs::remove(out / "top.txt");
  EXPECT_FALSE(unzipper.ExtractAll(win(out).c_str()));
  EXPECT_TRUE(fs::exists(out / "top.txt"));  // entries before it were written again

  // The default folder is a folder named like the archive, beside it.
  ASSERT_TRUE(unzipper.ExtractAll(nullptr));
  EXPECT_EQ(readFile(dir.path() / "pkg" / "a" / "b" / "deep.txt"), std::string(10000, 'd'));
  EXPECT_TRUE(unzipper.Close());
  EXPECT_FALSE(unzipper.IsOpen());
  EXPECT_EQ(unzipper.GetDefaultFolder(), "");
  EXPECT_FALSE(unzipper.ExtractAll(win(out).c_str()));
}

TEST_F(UnzipperTest, EmptyArchiveAndNoArchiveExtractNothing) {
  const auto zip = dir.path() / "empty.zip";
  kvxtest::writeZip(zip.string(), {});
  // (minizip's reader does not even open an archive without entries.)
  EXPECT_FALSE(Unzipper::UnzipToFolder(win(zip).c_str(), win(dir.path() / "out").c_str()));
  EXPECT_FALSE(fs::exists(dir.path() / "out"));
  Unzipper unzipper;

  const auto notZip = dir.path() / "plain.zip";
  std::ofstream(notZip) << "not an archive";
  EXPECT_FALSE(Unzipper::UnzipToFolder(win(notZip).c_str(), win(dir.path() / "o2").c_str()));
  EXPECT_FALSE(fs::exists(dir.path() / "o2"));
  EXPECT_FALSE(unzipper.Open(nullptr));
  EXPECT_FALSE(unzipper.Open(""));
  EXPECT_FALSE(unzipper.IsOpen());
}

TEST_F(UnzipperTest, EntriesThatLeaveTheFolderAreRefused) {
  for (const char* name : {"../x.txt", "a/../../x.txt", "a/..", "/abs.txt", "\\abs.txt",
                           "C:\\x.txt", "C:/x.txt", "sub\\..\\..\\x.txt"}) {
    SCOPED_TRACE(name);
    const auto zip = dir.path() / "evil.zip";
    kvxtest::writeZip(zip.string(), {{"ok.txt", "fine"}, {name, "evil"}});
    const auto out = dir.path() / "deep" / "out";
    EXPECT_FALSE(Unzipper::UnzipToFolder(win(zip).c_str(), win(out).c_str()));
    EXPECT_EQ(readFile(out / "ok.txt"), "fine");
    EXPECT_FALSE(fs::exists(dir.path() / "deep" / "x.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "x.txt"));
    EXPECT_FALSE(fs::exists("/abs.txt"));
    fs::remove_all(dir.path() / "deep");
  }
  // Names that only look alike stay inside.
  const auto zip = dir.path() / "fine.zip";
  kvxtest::writeZip(zip.string(), {{"..a/b..c/x.txt", "x"}});
  ASSERT_TRUE(Unzipper::UnzipToFolder(win(zip).c_str(), win(dir.path() / "o").c_str()));
  EXPECT_EQ(readFile(dir.path() / "o" / "..a" / "b..c" / "x.txt"), "x");
}

TEST_F(UnzipperTest, DataWithAWrongCrcFails) {
  const auto zip = dir.path() / "crc.zip";
  const std::string data = "PAYLOAD-PAYLOAD-PAYLOAD";
  kvxtest::writeZip(zip.string(), {{"f.txt", data, 0, 0x20, 0}});  // stored
  std::string bytes = readFile(zip);
  const size_t at = bytes.find(data);
  ASSERT_NE(at, std::string::npos);
  bytes[at + 3] = 'X';
  std::ofstream(zip, std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_FALSE(Unzipper::UnzipToFolder(win(zip).c_str(), win(dir.path() / "o").c_str()));
}

// Stored permission bits are kept as far as the umask allows, and group and
// others never get write permission, whatever the archive says.
TEST_F(UnzipperTest, UnixPermissionBitsAreKeptUnderTheUmaskWithoutGroupOrOtherWrite) {
  struct Case {
    unsigned stored, umask, expected;
  };
  const Case cases[] = {
      {0100755, 022, 0755}, {0100777, 022, 0755}, {0100777, 0, 0755},
      {0100666, 077, 0600}, {0100775, 027, 0750}, {0104777, 0, 0755},  // no set-user-id either
  };
  int i = 0;
  for (const Case c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.stored << " umask " << c.umask);
    const mode_t before = ::umask(c.umask);
    const auto zip = dir.path() / ("prog" + std::to_string(i) + ".zip");
    const auto out = dir.path() / ("o" + std::to_string(i++));
    ZipItem exe{"bin/run", "#!/bin/sh\n", 0, (c.stored << 16) | 0x20, Z_DEFLATED, (3u << 8) | 20};
    kvxtest::writeZip(zip.string(), {exe});
    const bool extracted = Unzipper::UnzipToFolder(win(zip).c_str(), win(out).c_str());
    ::umask(before);
    ASSERT_TRUE(extracted);
    struct stat st {};
    ASSERT_EQ(::stat((out / "bin" / "run").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
  }
}

// A name flagged UTF-8 is the same path as its GBK form unflagged; a flagged
// name that GBK cannot write fails instead of being garbled.
TEST_F(UnzipperTest, NamesFlaggedUtf8AreReadAsUtf8) {
  const std::string utf8 = "零件/螺钉 M6.txt";
  const auto zip = dir.path() / "names.zip";
  ZipItem flagged{utf8, "utf-8 name"};
  flagged.flags = 0x800;
  ZipItem legacy{platform::base::utf8ToGbk("零件/垫圈.txt"), "gbk name"};
  kvxtest::writeZip(zip.string(), {flagged, legacy});
  Unzipper unzipper;
  ASSERT_TRUE(unzipper.Open(win(zip).c_str()));
  ASSERT_TRUE(unzipper.GotoFirstEntry());
  UnzipEntryInfo info;
  ASSERT_TRUE(unzipper.GetEntryInfo(info));
  EXPECT_EQ(std::string(info.name), platform::base::utf8ToGbk("零件\\螺钉 M6.txt"));
  ASSERT_TRUE(unzipper.ExtractAll(win(dir.path() / "o").c_str()));
  EXPECT_EQ(readFile(dir.path() / "o" / "零件" / "螺钉 M6.txt"), "utf-8 name");
  EXPECT_EQ(readFile(dir.path() / "o" / "零件" / "垫圈.txt"), "gbk name");
  unzipper.Close();

  ZipItem outside{"\xF0\x9F\x98\x80.txt", "no GBK form"};
  outside.flags = 0x800;
  kvxtest::writeZip(zip.string(), {outside});
  EXPECT_FALSE(Unzipper::UnzipToFolder(win(zip).c_str(), win(dir.path() / "p").c_str()));
}

// "乗" is 0x81 0x5C in GBK: its second byte is the byte of '\'. A folder of
// that name is one folder under either rule, never cut or trimmed there; and
// a '/' in a folder path separates as '\' does.
TEST_F(UnzipperTest, FoldersAreSplitByCharactersNotBytes) {
  const std::string gbk = platform::base::utf8ToGbk("乗");
  const auto zip = dir.path() / "trail.zip";
  ZipItem folder{gbk + "/" + gbk + "/", ""};
  folder.external = 0x10;
  kvxtest::writeZip(zip.string(), {{gbk + "/a.txt", "a"}, folder});
  for (auto rule : {Unzipper::FolderRule::AnyPath, Unzipper::FolderRule::DrivePath}) {
    const std::string out = rule == Unzipper::FolderRule::AnyPath ? "any" : "drive";
    SCOPED_TRACE(out);
    Unzipper unzipper(rule);
    ASSERT_TRUE(unzipper.Open(win(zip).c_str()));
    ASSERT_TRUE(unzipper.ExtractAll(win(dir.path() / out).c_str()));
    EXPECT_EQ(readFile(dir.path() / out / "乗" / "a.txt"), "a");
    EXPECT_TRUE(fs::is_directory(dir.path() / out / "乗" / "乗"));
    EXPECT_TRUE(unzipper.Close());
  }
  EXPECT_TRUE(Unzipper::MakeFolderPath((win(dir.path()) + "\\" + gbk + "\\" + gbk).c_str()));
  EXPECT_TRUE(fs::is_directory(dir.path() / "乗" / "乗"));
  EXPECT_TRUE(Unzipper::MakeFolderPath((win(dir.path()) + "/s1/s2").c_str()));
  EXPECT_TRUE(fs::is_directory(dir.path() / "s1" / "s2"));
  EXPECT_TRUE(Unzipper::MakeFolderTree((win(dir.path()) + "/t1/t2").c_str()));
  EXPECT_TRUE(fs::is_directory(dir.path() / "t1" / "t2"));
}

// The sizes in both headers are changed to claim fewer or more bytes than the
// stored data holds: neither is taken for the entry, and no more than the
// declared size reaches the file.
TEST_F(UnzipperTest, AnEntryWritesNoMoreThanItsDeclaredSizeAndMustFillIt) {
  const std::string data(100, 'd');
  for (uint32_t declared : {10u, 150u}) {
    SCOPED_TRACE(declared);
    const auto zip = dir.path() / "sized.zip";
    kvxtest::writeZip(zip.string(), {{"f.bin", data, 0, 0x20, 0}});  // stored
    std::string bytes = readFile(zip);
    auto patch = [&](const std::string& signature, size_t offset) {
      const size_t at = bytes.find(signature);
      ASSERT_NE(at, std::string::npos);
      for (int k = 0; k < 4; ++k) bytes[at + offset + k] = static_cast<char>(declared >> (8 * k));
    };
    patch(std::string("PK\x03\x04", 4), 22);  // local header: uncompressed size
    patch(std::string("PK\x01\x02", 4), 24);  // central directory: uncompressed size
    std::ofstream(zip, std::ios::binary | std::ios::trunc) << bytes;
    const auto out = dir.path() / ("o" + std::to_string(declared));
    EXPECT_FALSE(Unzipper::UnzipToFolder(win(zip).c_str(), win(out).c_str()));
    if (fs::exists(out / "f.bin")) {
      EXPECT_LE(fs::file_size(out / "f.bin"), std::min<uintmax_t>(declared, 100));
    }
  }
}

// Caps on what one opened archive may write: the entry that would pass the
// sum of sizes or the number of entries fails before any byte of it is
// written; without caps everything is written.
TEST_F(UnzipperTest, LimitsStopAnArchiveThatHoldsTooMuch) {
  const auto zip = dir.path() / "big.zip";
  // 300 bytes compress to little: the declared sizes count, not the archive's.
  kvxtest::writeZip(zip.string(), {{"a.bin", std::string(100, 'a')},
                                   {"sub/", "", 0, 0x10},
                                   {"sub/b.bin", std::string(200, 'b')}});
  struct Case {
    const char* what;
    uint64_t maxBytes, maxEntries;
    bool extracted;
    bool bWritten;  // the last entry's file exists
  };
  const Case cases[] = {
      {"no caps", UINT64_MAX, UINT64_MAX, true, true},
      {"caps met exactly", 300, 3, true, true},
      {"one byte short", 299, 3, false, false},
      {"one entry short", 300, 2, false, false},
      {"first entry too big", 99, 3, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto out = dir.path() / ("out" + std::to_string(n++));
    Unzipper unzipper;
    unzipper.SetLimits(c.maxBytes, c.maxEntries);
    ASSERT_TRUE(unzipper.Open(win(zip).c_str()));
    EXPECT_EQ(unzipper.ExtractAll(win(out).c_str()), c.extracted);
    EXPECT_EQ(fs::exists(out / "sub" / "b.bin"), c.bWritten);
    // The caps count since Open: a second run of the same object starts anew.
    ASSERT_TRUE(unzipper.Open(win(zip).c_str()));
    EXPECT_EQ(unzipper.ExtractAll(win(dir.path() / ("again" + std::to_string(n))).c_str()),
              c.extracted);
  }
}

// Two unpacks into sibling folders of a parent that neither finds made: each
// makes the parent, and the one that loses the race to make it must take the
// other's folder, not fail (the client unpacks two viewers side by side).
TEST_F(UnzipperTest, UnpacksSideBySideMakeTheirSharedParentTogether) {
  const auto zip = dir.path() / "v.zip";
  kvxtest::writeZip(zip.string(), {{"d/e.txt", "e"}});
  for (int round = 0; round < 50; ++round) {
    const std::string parent = win(dir.path() / ("r" + std::to_string(round))) + "\\unpack";
    std::atomic<int> ready{0};
    bool extracted[2] = {false, false};
    auto unpack = [&](int n, Unzipper::FolderRule rule) {
      Unzipper unzipper(rule);
      if (!unzipper.Open(win(zip).c_str())) return;
      ++ready;
      while (ready < 2) std::this_thread::yield();
      extracted[n] = unzipper.ExtractAll((parent + "\\" + std::to_string(n)).c_str());
      unzipper.Close();
    };
    const auto rule = round % 2 ? Unzipper::FolderRule::DrivePath : Unzipper::FolderRule::AnyPath;
    std::thread first(unpack, 0, rule), second(unpack, 1, rule);
    first.join();
    second.join();
    ASSERT_TRUE(extracted[0] && extracted[1]) << "round " << round;
  }
}

TEST_F(UnzipperTest, TheTwoFolderRules) {
  const std::string base = win(dir.path());
  std::ofstream(dir.path() / "taken") << "a file";

  // Any-path rule: trailing blanks and backslashes are cut, a file name fails.
  EXPECT_TRUE(Unzipper::MakeFolderPath((base + "\\x\\y\\\\  ").c_str()));
  EXPECT_TRUE(fs::is_directory(dir.path() / "x" / "y"));
  EXPECT_FALSE(Unzipper::MakeFolderPath((base + "\\taken").c_str()));
  EXPECT_FALSE(Unzipper::MakeFolderPath((base + "\\taken\\sub").c_str()));
  EXPECT_TRUE(Unzipper::MakeFolderPath("relative-name"));  // nothing to make
  EXPECT_FALSE(Unzipper::MakeFolderPath(""));
  EXPECT_FALSE(Unzipper::MakeFolderPath(nullptr));

  // Drive rule: a drive letter is needed, an existing file counts as made.
  EXPECT_EQ(Unzipper::MakeDriveFolderPath((base + "\\p\\q").c_str()), 0);
  EXPECT_TRUE(fs::is_directory(dir.path() / "p" / "q"));
  EXPECT_EQ(Unzipper::MakeDriveFolderPath((base + "\\taken").c_str()), 0);
  EXPECT_EQ(Unzipper::MakeDriveFolderPath("\\\\server\\share\\x"), -100);
  EXPECT_EQ(Unzipper::MakeDriveFolderPath("relative\\x"), -100);
  EXPECT_EQ(Unzipper::MakeDriveFolderPath(nullptr), -100);
  EXPECT_FALSE(Unzipper::MakeFolderTree("nofolder"));

  // The partdesk build extracts through the drive rule.
  const auto zip = dir.path() / "v.zip";
  kvxtest::writeZip(zip.string(), {{"d/e.txt", "e"}});
  Unzipper drive(Unzipper::FolderRule::DrivePath);
  ASSERT_TRUE(drive.Open(win(zip).c_str()));
  EXPECT_FALSE(drive.ExtractAll("relative\\out"));
  ASSERT_TRUE(drive.ExtractAll((base + "\\pk").c_str()));
  EXPECT_EQ(readFile(dir.path() / "pk" / "d" / "e.txt"), "e");
  EXPECT_TRUE(drive.Close());
}

}  // namespace
