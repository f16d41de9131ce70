/*
 * Checks how Windows paths map to host paths and back, how the path-text helpers split names, and
 * how the file calls behave on a drive mapped to a temporary folder, with DOS, local and UTC file
 * times at the end. Mappings come from KVX_DRIVE_<letter> and KVX_UNC_ROOT, set or unset per test
 * by scoped guards, or from the setDriveRoot and setUncRoot hooks, which take precedence until
 * they are reset with "". The FilesTest fixture points drive T: at a fresh folder for each test
 * and clears it afterwards. The hostile-file tests plant FIFOs, links and oversized files and
 * require readers to refuse them without blocking and to emit one trace line naming the path.
 */
#include "platform/base/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/base/file_guard.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "tests/support/hostile_files.h"
#include "tests/support/testsupport.h"

namespace pb = platform::base;
namespace fs = std::filesystem;

namespace {

using kvxtest::ScopedUnset;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PathMapping, WindowsPathsToHostPaths) {
  // The unset guards make the cases below rely on the default mapping: C: at the host root, E:
  // under /mnt/e, and no root for UNC shares.
  ScopedUnset noC("KVX_DRIVE_C"), noE("KVX_DRIVE_E"), noUnc("KVX_UNC_ROOT");
  struct Case {
    const wchar_t* windows;
    const char* host;
  };
  // An expected host path of "" means the Windows path is refused.
  const Case cases[] = {
      {L"C:\\data\\a.xml", "/data/a.xml"},
      {L"C:\\", "/"},
      {L"c:/data/./x/..\\a.xml", "/data/a.xml"},
      {L"C:\\..\\..\\etc", "/etc"},  // ".." stops at the drive's root
      {L"C:\\data\\", "/data"},
      {L"\\data\\a.xml", "/data/a.xml"},  // the current drive is C:
      {L"E:\\x\\y", "/mnt/e/x/y"},
      {L"\\\\?\\C:\\data", "/data"},
      {L"rel\\a.txt", "rel/a.txt"},
      {L"/tmp/host", "/tmp/host"},  // a host path passes as it is
      // UNC is refused without a root for the shares.
      {L"\\\\server\\share\\f.txt", ""},
      {L"//server/share", ""},
      {L"\\\\?\\UNC\\server\\share", ""},
      {L"", ""},
  };
  // On failure the message shows the Windows path converted to UTF-8.
  for (const auto& c : cases) {
    EXPECT_EQ(pb::toHostPath(c.windows), c.host) << pb::wideToUtf8(c.windows);
  }
  EXPECT_EQ(pb::fromHostPath("/data/a.xml"), L"C:\\data\\a.xml");
  EXPECT_EQ(pb::fromHostPath("/"), L"C:\\");
  EXPECT_EQ(pb::fromHostPath("rel/a.txt"), L"rel\\a.txt");
  // Every file call on a UNC path fails.
  EXPECT_FALSE(pb::pathExists(L"\\\\server\\share"));
  EXPECT_EQ(pb::openFile(L"\\\\server\\share\\f.txt", "rb"), nullptr);
  EXPECT_FALSE(pb::createFolderTree(L"\\\\server\\share\\dir"));
}

TEST(PathMapping, UncPathsMapUnderTheShareRoot) {
  ScopedUnset noC("KVX_DRIVE_C");
  kvxtest::TempDir shares;
  // The root is given with a trailing '/', yet the expected paths below contain a single '/', so
  // the mapping drops the trailing separator.
  kvxtest::ScopedEnv unc("KVX_UNC_ROOT", shares.str() + "/");
  const std::string root = shares.str();
  struct Case {
    const wchar_t* windows;
    std::string host;
  };
  const Case cases[] = {
      {L"\\\\server\\share\\f.txt", root + "/server/share/f.txt"},
      {L"\\\\SERVER\\Share\\Dir\\f.txt", root + "/server/share/Dir/f.txt"},  // names are case-insensitive
      {L"//server/share/a/./b/../c", root + "/server/share/a/c"},
      {L"\\\\?\\UNC\\server\\share\\x", root + "/server/share/x"},
      {L"\\\\server\\share", root + "/server/share"},
      {L"\\\\server\\share\\..\\..\\other\\x", root + "/server/share/other/x"},  // ".." stops at the share
      // Names that are no server and share, and devices, stay refused.
      {L"\\\\server", ""},
      {L"\\\\server\\", ""},
      {L"\\\\\\\\share", ""},
      {L"\\\\..\\share\\x", ""},
      {L"\\\\server\\..\\x", ""},
      {L"\\\\.\\pipe\\name", ""},
      {L"\\\\?\\UNC\\", ""},
  };
  // Server and share names come out lower-cased, while the folders below the share keep their
  // case.
  for (const auto& c : cases) EXPECT_EQ(pb::toHostPath(c.windows), c.host) << pb::wideToUtf8(c.windows);

  // Files land in the share's folder and host paths there map back to UNC.
  ASSERT_TRUE(pb::createFolderTree(L"\\\\Files\\Parts\\out"));
  // The folder was created as Files\Parts and is written here as files\parts; both reach
  // files/parts because only the server and share names are folded.
  ASSERT_TRUE(pb::writeFileAtomically(L"\\\\files\\parts\\out\\a.prt", "part"));
  EXPECT_EQ(slurp(shares.path() / "files" / "parts" / "out" / "a.prt"), "part");
  EXPECT_TRUE(pb::fileExists(L"\\\\FILES\\PARTS\\out\\a.prt"));
  // A host path maps back to UNC only when it reaches at least server/share depth.
  EXPECT_EQ(pb::fromHostPath(root + "/files/parts/out/a.prt"), L"\\\\files\\parts\\out\\a.prt");
  EXPECT_EQ(pb::fromHostPath(root + "/files/parts"), L"\\\\files\\parts");
  // The root itself or a server folder alone is no share: it stays a drive path.
  EXPECT_EQ(pb::fromHostPath(root + "/files").substr(0, 3), L"C:\\");
  EXPECT_EQ(pb::fullPath(L"\\\\files\\parts\\a\\..\\..\\..\\b.txt"), L"\\\\files\\parts\\b.txt");

  // The test hook wins over the environment; "" gives it back.
  kvxtest::TempDir other;
  // The hook overrides KVX_UNC_ROOT; resetting it to "" makes the environment's root apply again.
  pb::setUncRoot(other.str());
  EXPECT_EQ(pb::toHostPath(L"\\\\s\\t\\f"), other.str() + "/s/t/f");
  pb::setUncRoot("");
  EXPECT_EQ(pb::toHostPath(L"\\\\s\\t\\f"), root + "/s/t/f");
}

// A bare "\\server" counts as a network path even though toHostPath refuses it, while the device
// forms "\\.\" and "\\?\C:" do not count.
TEST(PathMapping, PathIsNetworkPath) {
  struct Case {
    const wchar_t* path;
    bool network;
  };
  const Case cases[] = {
      {L"\\\\server\\share\\f.txt", true}, {L"\\\\server", true},   {L"//server/share", true},
      {L"\\\\?\\UNC\\server\\share", true}, {L"C:\\data", false},    {L"\\\\?\\C:\\data", false},
      {L"\\data", false},                   {L"rel\\a", false},      {L"", false},
      {L"\\\\.\\pipe\\x", false},           {L"/tmp/host", false},
  };
  for (const auto& c : cases) EXPECT_EQ(pb::PathIsNetworkPath(c.path), c.network) << pb::wideToUtf8(c.path);
}

TEST(PathMapping, DriveOverrideRoundTrip) {
  kvxtest::TempDir cRoot, dRoot;
  kvxtest::ScopedEnv c("KVX_DRIVE_C", cRoot.str());
  // The trailing '/' on D's root is ignored: "D:\" maps to dRoot.str() exactly.
  kvxtest::ScopedEnv d("KVX_DRIVE_D", dRoot.str() + "/");
  EXPECT_EQ(pb::toHostPath(L"C:\\data\\a.xml"), cRoot.str() + "/data/a.xml");
  EXPECT_EQ(pb::toHostPath(L"D:\\"), dRoot.str());
  EXPECT_EQ(pb::fromHostPath(cRoot.str() + "/data/a.xml"), L"C:\\data\\a.xml");
  EXPECT_EQ(pb::fromHostPath(dRoot.str() + "/x/y.txt"), L"D:\\x\\y.txt");
  EXPECT_EQ(pb::fromHostPath(dRoot.str()), L"D:\\");
  // A host path outside every drive lands under C: as it is.
  EXPECT_EQ(pb::fromHostPath("/usr/lib"), L"C:\\usr\\lib");
  // A sibling folder that only shares a prefix of the name is not under the drive.
  EXPECT_EQ(pb::fromHostPath(dRoot.str() + "x/f").substr(0, 3), L"C:\\");

  // The test hook wins over the environment, and "" gives the drive back to it.
  kvxtest::TempDir other;
  // The drive letter is case-insensitive: it is set with 'd' and cleared with 'D'.
  pb::setDriveRoot(L'd', other.str());
  EXPECT_EQ(pb::toHostPath(L"D:\\f"), other.str() + "/f");
  pb::setDriveRoot(L'D', "");
  EXPECT_EQ(pb::toHostPath(L"D:\\f"), dRoot.str() + "/f");

  // Files land where the drive is mapped.
  ASSERT_TRUE(pb::createFolderTree(L"D:\\a\\b"));
  ASSERT_TRUE(pb::writeFileAtomically(L"D:\\a\\b\\f.txt", "hello"));
  EXPECT_EQ(slurp(dRoot.path() / "a" / "b" / "f.txt"), "hello");
}

// The narrow ("A") functions take GBK bytes on the Windows side, while host paths are UTF-8.
TEST(PathMapping, GbkNarrowPathWithChineseFolders) {
  kvxtest::TempDir root;
  kvxtest::ScopedEnv d("KVX_DRIVE_D", root.str());
  const std::wstring wide = L"D:\\零件库\\标准代号\\方式1.xml";
  const std::string gbk = pb::wideToGbk(wide);
  ASSERT_EQ(gbk.substr(0, 3), "D:\\");
  ASSERT_NE(gbk.find("\xC1\xE3\xBC\xFE"), std::string::npos);  // GBK bytes, not UTF-8

  const std::string host = root.str() + "/零件库/标准代号/方式1.xml";  // UTF-8 source
  EXPECT_EQ(pb::toHostPathA(gbk), host);
  EXPECT_EQ(pb::toHostPath(wide), host);
  EXPECT_EQ(pb::fromHostPath(host), wide);
  EXPECT_EQ(pb::fromHostPathA(host), gbk);

  ASSERT_TRUE(pb::createFolderTree(pb::parentFolder(wide)));
  ASSERT_TRUE(pb::writeFileAtomically(wide, "<a/>"));
  EXPECT_TRUE(fs::exists(fs::u8path(host)));
  // The pattern "*.XML" matches the file ending in ".xml", so patterns ignore case.
  auto entries = pb::findFiles(L"D:\\零件库\\标准代号", L"*.XML");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, L"方式1.xml");
}

// The working directory is process-wide; it is restored before the table cases, which do not
// depend on it.
TEST(PathMapping, FullPathAndPathText) {
  ScopedUnset noC("KVX_DRIVE_C");
  kvxtest::TempDir dir;
  auto old = fs::current_path();
  fs::current_path(dir.path());
  std::wstring here = pb::fromHostPath(dir.str());
  EXPECT_EQ(pb::fullPath(L"a\\.\\b\\..\\c.txt"), here + L"\\a\\c.txt");
  // fullPath keeps the trailing separator, turns '/' into '\' and gives a rooted path without a
  // drive the current drive, C:.
  EXPECT_EQ(pb::fullPath(L"C:\\x\\..\\y\\"), L"C:\\y\\");
  EXPECT_EQ(pb::fullPath(L"D:/p/q"), L"D:\\p\\q");
  EXPECT_EQ(pb::fullPath(L"\\top"), L"C:\\top");
  fs::current_path(old);

  struct Case {
    const wchar_t* path;
    const wchar_t* parent;
    const wchar_t* name;
  };
  // For "C:\a\b\" the parent drops both the trailing separator and b, and the file name is empty.
  const Case cases[] = {
      {L"C:\\a\\b.txt", L"C:\\a", L"b.txt"}, {L"C:\\a", L"C:\\", L"a"}, {L"C:\\", L"", L""},
      {L"C:\\a\\b\\", L"C:\\a", L""},         {L"b.txt", L"", L"b.txt"},  {L"a/b", L"a", L"b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pb::parentFolder(c.path), c.parent) << pb::wideToUtf8(c.path);
    EXPECT_EQ(pb::fileNameOf(c.path), c.name) << pb::wideToUtf8(c.path);
  }
  // joinPath leaves exactly one '\' between the parts, and an empty first part gives the second
  // part unchanged.
  EXPECT_EQ(pb::joinPath(L"C:\\a\\", L"\\b"), L"C:\\a\\b");
  EXPECT_EQ(pb::joinPath(L"C:\\a", L"b"), L"C:\\a\\b");
  EXPECT_EQ(pb::joinPath(L"", L"b"), L"b");
}

// Every splitter on one row, over the edges where hand-written splitters
// used to disagree: '/' beside '\', a trailing separator, no separator, a
// drive root, dot files, double extensions, a dot in a folder, empty text.
TEST(PathText, SplittersAgreeOnTheEdges) {
  struct Case {
    const wchar_t* path;
    const wchar_t* parent;
    const wchar_t* folder;
    const wchar_t* prefix;
    const wchar_t* name;
    const wchar_t* extension;
    const wchar_t* title;
    const wchar_t* bare;  // withoutExtension
  };
  // folderOf differs from parentFolder on a trailing separator ("C:\a\b\" gives "C:\a\b" against
  // "C:\a") and on a drive root ("C:" against ""). A leading dot alone is no extension
  // (".profile"), but ".cfg.xml" has ".xml". ".." splits as title "." plus extension ".", and
  // "C:a.dwg" is drive-relative with no folder.
  const Case cases[] = {
      {L"C:\\a\\b.txt", L"C:\\a", L"C:\\a", L"C:\\a\\", L"b.txt", L".txt", L"b", L"C:\\a\\b"},
      {L"C:/a/b.txt", L"C:/a", L"C:/a", L"C:/a/", L"b.txt", L".txt", L"b", L"C:/a/b"},
      {L"C:\\a/b\\c.prt", L"C:\\a/b", L"C:\\a/b", L"C:\\a/b\\", L"c.prt", L".prt", L"c", L"C:\\a/b\\c"},
      {L"C:\\a\\b\\", L"C:\\a", L"C:\\a\\b", L"C:\\a\\b\\", L"", L"", L"", L"C:\\a\\b\\"},
      {L"C:\\a", L"C:\\", L"C:", L"C:\\", L"a", L"", L"a", L"C:\\a"},
      {L"C:\\", L"", L"C:", L"C:\\", L"", L"", L"", L"C:\\"},
      {L"C:", L"", L"", L"", L"", L"", L"", L"C:"},
      {L"C:a.dwg", L"", L"", L"", L"a.dwg", L".dwg", L"a", L"C:a"},
      {L"\\a.x", L"\\", L"", L"\\", L"a.x", L".x", L"a", L"\\a"},
      {L"b.txt", L"", L"", L"", L"b.txt", L".txt", L"b", L"b"},
      {L"b", L"", L"", L"", L"b", L"", L"b", L"b"},
      {L"", L"", L"", L"", L"", L"", L"", L""},
      {L"D:\\p\\part.tar.gz", L"D:\\p", L"D:\\p", L"D:\\p\\", L"part.tar.gz", L".gz", L"part.tar", L"D:\\p\\part.tar"},
      {L"D:\\p.v2\\part", L"D:\\p.v2", L"D:\\p.v2", L"D:\\p.v2\\", L"part", L"", L"part", L"D:\\p.v2\\part"},
      {L"D:\\p\\.profile", L"D:\\p", L"D:\\p", L"D:\\p\\", L".profile", L"", L".profile", L"D:\\p\\.profile"},
      {L"D:\\p\\.cfg.xml", L"D:\\p", L"D:\\p", L"D:\\p\\", L".cfg.xml", L".xml", L".cfg", L"D:\\p\\.cfg"},
      {L"D:\\p\\..", L"D:\\p", L"D:\\p", L"D:\\p\\", L"..", L".", L".", L"D:\\p\\."},
      {L"D:\\p\\..stp", L"D:\\p", L"D:\\p", L"D:\\p\\", L"..stp", L".stp", L".", L"D:\\p\\."},
      {L"D:\\p\\name.", L"D:\\p", L"D:\\p", L"D:\\p\\", L"name.", L".", L"name", L"D:\\p\\name"},
      {L"D:\\零件\\标准件.SLDPRT", L"D:\\零件", L"D:\\零件", L"D:\\零件\\", L"标准件.SLDPRT", L".SLDPRT", L"标准件",
       L"D:\\零件\\标准件"},
  };
  for (const auto& c : cases) {
    // Labels any failure in this iteration with the path being checked.
    SCOPED_TRACE(pb::wideToUtf8(c.path));
    EXPECT_EQ(pb::parentFolder(c.path), c.parent);
    EXPECT_EQ(pb::folderOf(c.path), c.folder);
    EXPECT_EQ(pb::folderPrefixOf(c.path), c.prefix);
    EXPECT_EQ(pb::fileNameOf(c.path), c.name);
    EXPECT_EQ(pb::extensionOf(c.path), c.extension);
    EXPECT_EQ(pb::fileTitleOf(c.path), c.title);
    EXPECT_EQ(pb::withoutExtension(c.path), c.bare);
  }
}

// T: is mapped through the hook, not the environment, to a new folder for each test; TearDown
// clears it so later tests do not see it. host() builds the host-side path of a name under that
// folder.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { pb::setDriveRoot(L'T', root_.str()); }
  void TearDown() override { pb::setDriveRoot(L'T', ""); }
  fs::path host(const char* rel) const { return root_.path() / rel; }
  kvxtest::TempDir root_;
};

TEST_F(FilesTest, FoldersAndAttributes) {
  // createFolder makes only one level and fails both when the parent is missing and when the
  // folder already exists; createFolderTree succeeds on an existing tree.
  EXPECT_FALSE(pb::createFolder(L"T:\\a\\b"));  // parent missing
  EXPECT_TRUE(pb::createFolderTree(L"T:\\a\\b"));
  EXPECT_TRUE(pb::createFolderTree(L"T:\\a\\b"));  // already there
  EXPECT_FALSE(pb::createFolder(L"T:\\a\\b"));
  EXPECT_TRUE(pb::isFolder(L"T:\\a\\b"));
  // A plain folder reports exactly kAttrDirectory and no other bits.
  EXPECT_EQ(pb::getFileAttributes(L"T:\\a"), pb::kAttrDirectory);
  EXPECT_EQ(pb::getFileAttributes(L"T:\\missing"), pb::kInvalidFileAttributes);

  ASSERT_TRUE(pb::writeFileAtomically(L"T:\\a\\f.txt", "x"));
  EXPECT_TRUE(pb::fileExists(L"T:\\a\\f.txt"));
  EXPECT_FALSE(pb::fileExists(L"T:\\a"));
  EXPECT_FALSE(pb::createFolderTree(L"T:\\a\\f.txt\\sub"));  // a file is in the way
  EXPECT_EQ(pb::getFileAttributes(L"T:\\a\\f.txt") & pb::kAttrReadOnly, 0u);
  // Read-only is stored as the absence of the owner's write permission, as the host-side check
  // below shows.
  ASSERT_TRUE(pb::setFileAttributes(L"T:\\a\\f.txt", pb::kAttrReadOnly));
  EXPECT_NE(pb::getFileAttributes(L"T:\\a\\f.txt") & pb::kAttrReadOnly, 0u);
  EXPECT_EQ(fs::status(host("a/f.txt")).permissions() & fs::perms::owner_write, fs::perms::none);
  ASSERT_TRUE(pb::setFileAttributes(L"T:\\a\\f.txt", pb::kAttrNormal));
  EXPECT_EQ(pb::getFileAttributes(L"T:\\a\\f.txt") & pb::kAttrReadOnly, 0u);

  // removeFolder removes only empty folders, and deleteFile refuses folders and fails on a file
  // that is already gone.
  EXPECT_FALSE(pb::removeFolder(L"T:\\a"));  // not empty
  EXPECT_FALSE(pb::deleteFile(L"T:\\a\\b"));  // a folder
  EXPECT_TRUE(pb::deleteFile(L"T:\\a\\f.txt"));
  EXPECT_FALSE(pb::deleteFile(L"T:\\a\\f.txt"));
  EXPECT_TRUE(pb::removeFolder(L"T:\\a\\b"));
}

TEST_F(FilesTest, CopyMoveAndFind) {
  ASSERT_TRUE(pb::writeFileAtomically(L"T:\\src.txt", "source"));
  // The extra 500000000 ns checks that the copy below keeps the sub-second part of the time, not
  // only whole seconds.
  ASSERT_TRUE(pb::setLastWriteTime(L"T:\\src.txt", pb::fileTimeFromUnix(1000000000, 500000000)));
  ASSERT_TRUE(pb::writeFileAtomically(L"T:\\dst.txt", "old"));

  // With the third argument true the copy fails when the target exists and leaves it unchanged.
  EXPECT_FALSE(pb::copyFile(L"T:\\src.txt", L"T:\\dst.txt", true));
  EXPECT_EQ(slurp(host("dst.txt")), "old");
  EXPECT_TRUE(pb::copyFile(L"T:\\src.txt", L"T:\\dst.txt", false));
  EXPECT_EQ(slurp(host("dst.txt")), "source");
  uint64_t copied = 0;
  ASSERT_TRUE(pb::getLastWriteTime(L"T:\\dst.txt", copied));
  EXPECT_EQ(copied, pb::fileTimeFromUnix(1000000000, 500000000));  // CopyFile keeps the time
  // Copying a file over itself fails and leaves it whole.
  EXPECT_FALSE(pb::copyFile(L"T:\\src.txt", L"T:\\.\\src.txt", false));
  EXPECT_EQ(slurp(host("src.txt")), "source");
  EXPECT_FALSE(pb::copyFile(L"T:\\missing", L"T:\\x", false));
  EXPECT_FALSE(fs::exists(host("x")));

  // Without the third argument a move does not replace an existing target; with true it does.
  EXPECT_FALSE(pb::moveFile(L"T:\\src.txt", L"T:\\dst.txt"));
  EXPECT_TRUE(fs::exists(host("src.txt")));
  EXPECT_TRUE(pb::moveFile(L"T:\\src.txt", L"T:\\dst.txt", true));
  EXPECT_FALSE(fs::exists(host("src.txt")));
  EXPECT_TRUE(pb::moveFile(L"T:\\dst.txt", L"T:\\Moved.TXT"));
  ASSERT_TRUE(pb::createFolder(L"T:\\sub"));
  ASSERT_TRUE(pb::writeFileAtomically(L"T:\\b.xml", "12345"));

  // With no pattern every entry is listed, folders included, sorted without regard to case.
  auto all = pb::findFiles(L"T:\\");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].name, L"b.xml");
  EXPECT_EQ(all[0].size, 5u);
  EXPECT_EQ(all[1].name, L"Moved.TXT");  // sorted without regard to case
  EXPECT_EQ(all[2].name, L"sub");
  EXPECT_TRUE(all[2].isFolder());
  // "T:" without a separator lists the drive's root, and "*.*" also matches "sub", which has no
  // dot.
  EXPECT_EQ(pb::findFiles(L"T:", L"*.*").size(), 3u);
  // '?' stands for one character and matching ignores case.
  auto txt = pb::findFiles(L"T:\\", L"m?VED.t*");
  ASSERT_EQ(txt.size(), 1u);
  EXPECT_EQ(txt[0].name, L"Moved.TXT");
  EXPECT_TRUE(pb::findFiles(L"T:\\", L"*.dat").empty());
  EXPECT_TRUE(pb::findFiles(L"T:\\nowhere").empty());
}

TEST_F(FilesTest, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
  // Writing 100000 bytes and then five checks that the replacement leaves no tail of the old
  // contents.
  ASSERT_TRUE(pb::writeFileAtomically(L"T:\\cfg.xml", std::string(100000, 'a')));
  ::chmod(host("cfg.xml").c_str(), 0640);
  ASSERT_TRUE(pb::writeFileAtomically(L"T:\\cfg.xml", "short"));
  std::string bytes;
  ASSERT_TRUE(pb::readFile(L"T:\\cfg.xml", bytes));
  EXPECT_EQ(bytes, "short");
  EXPECT_EQ(fs::status(host("cfg.xml")).permissions(), static_cast<fs::perms>(0640));  // mode kept
  // The single entry shows that no temporary file is left beside the target.
  EXPECT_EQ(pb::findFiles(L"T:\\").size(), 1u);
  // A failed write into a missing folder leaves no temporary file either.
  EXPECT_FALSE(pb::writeFileAtomically(L"T:\\missing\\f.xml", "x"));
  EXPECT_TRUE(pb::findFiles(L"T:\\").size() == 1u);

  FILE* f = pb::openFile(L"T:\\cfg.xml", "rt");
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 5u);
  std::fclose(f);
  EXPECT_FALSE(pb::readFile(L"T:\\missing.xml", bytes));
}

// Every read of a file from outside takes a regular file within the reader's
// bound: a FIFO, a link to a device, a folder or a larger file is refused at
// once, never waited on, with a trace that names it; a link to a regular
// file is read.
TEST_F(FilesTest, ReadFileTakesOnlyRegularFilesWithinTheBound) {
  // The bound is 1 MiB, and hostileFiles gets one byte more so that its oversized file exceeds it.
  constexpr uint64_t kBound = 1 << 20;
  std::ofstream(host("real.xml")) << "<real/>";
  fs::create_symlink(host("real.xml"), host("link.xml"));
  std::string bytes;
  ASSERT_TRUE(pb::readFile(L"T:\\link.xml", bytes, kBound));
  EXPECT_EQ(bytes, "<real/>");
  // "<real/>" is 7 bytes and a bound of 7 is accepted, so the bound is inclusive.
  ASSERT_TRUE(pb::readFile(L"T:\\real.xml", bytes, 7));
  const fs::path at = host("hostile.xml");
  for (const kvxtest::HostileFile& hostile : kvxtest::hostileFiles(kBound + 1)) {
    SCOPED_TRACE(hostile.what);
    hostile.plant(at);
    std::vector<std::string> traces;
    // The sink is cleared before the ASSERT below because an early return would leave it capturing
    // the local traces vector after it is destroyed.
    pb::setTraceSink([&](const std::string& line) { traces.push_back(line); });
    bool read = true;
    // Setting "old" beforehand checks that a refusal empties the output.
    bytes = "old";
    EXPECT_TRUE(kvxtest::returnsAtOnce(at, [&] { read = pb::readFile(L"T:\\hostile.xml", bytes, kBound); }));
    pb::setTraceSink({});
    EXPECT_FALSE(read);
    EXPECT_TRUE(bytes.empty());
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find(at.string()), std::string::npos) << traces[0];
    // remove_all is used because the planted item may be a folder, and it must be gone before the
    // next one is planted.
    fs::remove_all(at);
  }
}

// A path that is a regular file when it is checked and a FIFO when it is
// opened (another program swaps them) is never waited on: the check is made
// again on the descriptor that is read.
TEST_F(FilesTest, ReadFileIsNotHeldByAFifoSwappedInAfterTheCheck) {
  std::ofstream(host("regular")) << "bytes";
  ASSERT_EQ(::mkfifo(host("fifo").c_str(), 0600), 0);
  std::atomic<bool> stop{false};
  // Each hard link is renamed over list.xml, so the path is always either the regular file or the
  // FIFO, never missing.
  std::thread swapper([&] {
    // Hard links of both, renamed over the path in turn.
    for (int n = 0; !stop; ++n) {
      const fs::path next = host("next");
      if (::link(host(n % 2 ? "fifo" : "regular").c_str(), next.c_str()) == 0)
        ::rename(next.c_str(), host("list.xml").c_str());
    }
  });
  int read = 0, refused = 0;
  const bool done = kvxtest::returnsAtOnce(host("fifo"), [&] {
    for (int i = 0; i < 1000; ++i) {
      std::string bytes;
      if (pb::readFile(L"T:\\list.xml", bytes)) {
        ++read;
        EXPECT_EQ(bytes, "bytes");
      } else {
        ++refused;
      }
    }
  });
  stop = true;
  swapper.join();
  EXPECT_TRUE(done) << "a read waited on the FIFO";
  // Every call either reads the regular file's exact bytes or refuses; none blocks on the FIFO.
  EXPECT_EQ(read + refused, 1000);
}

TEST(FileTimes, DosDateTimeRoundTrip) {
  struct Case {
    int year, month, day, hour, minute, second;
  };
  const Case cases[] = {
      {1980, 1, 1, 0, 0, 0}, {2000, 2, 29, 12, 30, 58}, {2013, 3, 20, 23, 59, 58}, {2107, 12, 31, 23, 59, 58},
  };
  for (const auto& c : cases) {
    // DOS dates pack year-1980 in bits 9-15, month in 5-8 and day in 0-4; for 2000-02-29 that is
    // (20<<9)|(2<<5)|29 = 10333. Times pack the hour in bits 11-15, the minute in 5-10 and
    // seconds/2 in 0-4.
    auto date = static_cast<uint16_t>(((c.year - 1980) << 9) | (c.month << 5) | c.day);
    auto time = static_cast<uint16_t>((c.hour << 11) | (c.minute << 5) | (c.second / 2));
    uint64_t fileTime = 0;
    ASSERT_TRUE(pb::dosDateTimeToFileTime(date, time, fileTime)) << c.year;
    struct tm fields = {};
    fields.tm_year = c.year - 1900;
    fields.tm_mon = c.month - 1;
    fields.tm_mday = c.day;
    fields.tm_hour = c.hour;
    fields.tm_min = c.minute;
    fields.tm_sec = c.second;
    EXPECT_EQ(pb::unixFromFileTime(fileTime), static_cast<int64_t>(::timegm(&fields))) << c.year;
    uint16_t date2 = 0, time2 = 0;
    ASSERT_TRUE(pb::fileTimeToDosDateTime(fileTime, date2, time2));
    EXPECT_EQ(date2, date);
    EXPECT_EQ(time2, time);
    // An odd second goes down to the 2-second step.
    ASSERT_TRUE(pb::fileTimeToDosDateTime(fileTime + 10000000ULL + 9999999ULL, date2, time2));
    EXPECT_EQ(time2, time);
  }
  uint64_t ft = 0;
  EXPECT_FALSE(pb::dosDateTimeToFileTime((1 << 9) | (13 << 5) | 1, 0, ft));   // month 13
  EXPECT_FALSE(pb::dosDateTimeToFileTime((1 << 9) | (2 << 5) | 29, 0, ft));   // 1981-02-29
  EXPECT_FALSE(pb::dosDateTimeToFileTime((1 << 5) | 0, 0, ft));               // day 0
  // A seconds field of 30 means 60 s, which is out of range.
  EXPECT_FALSE(pb::dosDateTimeToFileTime((1 << 5) | 1, 30, ft));              // second 60
  EXPECT_FALSE(pb::dosDateTimeToFileTime((1 << 5) | 1, 24 << 11, ft));        // hour 24
  uint16_t d = 0, t = 0;
  // DOS dates start in 1980, so the Unix epoch cannot be converted.
  EXPECT_FALSE(pb::fileTimeToDosDateTime(pb::fileTimeFromUnix(0), d, t));      // 1970: before DOS
  EXPECT_EQ(pb::fileTimeFromUnix(0), 116444736000000000ULL);
  // 12345678 ticks of 100 ns are 1.2345678 s after the Unix epoch, which truncates to 1.
  EXPECT_EQ(pb::unixFromFileTime(116444736000000000ULL + 12345678), 1);
}

TEST(FileTimes, LocalAndUtcThroughTheHostTimeZone) {
  std::optional<std::string> old;
  if (const char* tz = std::getenv("TZ")) old = tz;
  ::setenv("TZ", "CST-8", 1);  // UTC+8, no daylight saving
  ::tzset();
  uint64_t utc = pb::fileTimeFromUnix(1363737600, 0);
  uint64_t local = pb::fileTimeToLocalFileTime(utc);
  // Eight hours are 8 × 3600 × 10000000 = 288000000000 ticks of 100 ns.
  EXPECT_EQ(local - utc, 8ULL * 3600 * 10000000ULL);
  EXPECT_EQ(pb::localFileTimeToFileTime(local), utc);
  // The sub-second part survives the conversion from local time back to UTC.
  EXPECT_EQ(pb::localFileTimeToFileTime(local + 1234567), utc + 1234567);
  if (old) ::setenv("TZ", old->c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

// Files taken from outside: only regular files are read (no link, FIFO or
// device, within a bound), and a copy is put in place by renaming it over
// the target, so a link there is replaced and an open old file is kept.
TEST_F(FilesTest, CopyIntoPlaceReadsOnlyBoundedRegularFilesAndRenamesOverTheTarget) {
  std::ofstream(host("src.bin")) << "new bytes";
  std::ofstream(host("victim")) << "victim";
  ASSERT_EQ(::mkfifo(host("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", host("zero"));
  fs::create_directory(host("dir"));
  struct Case {
    const wchar_t* from;
    uint64_t bound;
    bool copied;
  } sources[] = {
      {L"T:\\src.bin", 100, true},  {L"T:\\src.bin", 8, false}, {L"T:\\fifo", 100, false},
      {L"T:\\zero", 100, false},    {L"T:\\dir", 100, false},   {L"T:\\missing", 100, false},
  };
  // A bound of 8 refuses the 9-byte "new bytes", and the FIFO, the /dev/zero link, the folder and
  // the missing file are refused; isRegularFileWithin must agree with replaceWithCopy in every
  // case.
  for (const Case& c : sources) {
    fs::remove(host("out"));
    EXPECT_EQ(pb::replaceWithCopy(c.from, L"T:\\out", c.bound), c.copied) << pb::wideToUtf8(c.from);
    EXPECT_EQ(fs::exists(host("out")), c.copied) << pb::wideToUtf8(c.from);
    EXPECT_EQ(pb::isRegularFileWithin(c.from, c.bound), c.copied) << pb::wideToUtf8(c.from);
  }
  // A link at the target is replaced; what it pointed at stays.
  fs::remove(host("out"));
  // The copy is renamed over the link, so the link is replaced and the file it pointed to keeps
  // "victim".
  fs::create_symlink(host("victim"), host("out"));
  ASSERT_TRUE(pb::replaceWithCopy(L"T:\\src.bin", L"T:\\out", 100));
  EXPECT_FALSE(fs::is_symlink(host("out")));
  EXPECT_EQ(slurp(host("out")), "new bytes");
  EXPECT_EQ(slurp(host("victim")), "victim");
  // Whoever has the old file open keeps reading it.
  std::ofstream(host("src.bin")) << "newer bytes";
  // The open stream still holds the old file, so it reads "new bytes" after the path has been
  // replaced.
  std::ifstream held(host("out"), std::ios::binary);
  ASSERT_TRUE(pb::replaceWithCopy(L"T:\\src.bin", L"T:\\out", 100));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(held), {}), "new bytes");
  EXPECT_EQ(slurp(host("out")), "newer bytes");
  // Nothing is left beside it.
  size_t files = 0;
  // rfind with position 0 tests whether the name starts with "out", so any temporary file named
  // after the target would be counted.
  for (const auto& entry : fs::directory_iterator(root_.path()))
    files += entry.path().filename().string().rfind("out", 0) == 0;
  EXPECT_EQ(files, 1u);
}

TEST_F(FilesTest, InsideAFolderByRealPathWithLinksResolved) {
  fs::create_directories(host("list/sub"));
  fs::create_directories(host("outside"));
  fs::create_symlink(host("outside"), host("list/lnk"));
  fs::create_symlink(host("list/sub"), host("list/inner"));
  struct Case {
    const wchar_t* path;
    bool inside;
  } cases[] = {
      {L"T:\\list\\a.sat", true},       {L"T:\\list\\sub\\a.sat", true}, {L"T:\\list\\inner\\a.sat", true},
      {L"T:\\list\\lnk\\a.sat", false}, {L"T:\\outside\\a.sat", false},  {L"T:\\listx\\a.sat", false},
  };
  // "inner" is a link to a folder inside list and counts as inside, while "lnk" points outside and
  // does not; "listx" only extends the name and is not inside list.
  for (const Case& c : cases)
    EXPECT_EQ(pb::isInsideFolder(c.path, L"T:\\list"), c.inside) << pb::wideToUtf8(c.path);
}

}  // namespace
