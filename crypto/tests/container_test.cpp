// The MyAES container: byte layout, sizes, the body checked chunk by chunk
// with the openssl command, result codes, and damaged containers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "crypto/cipherold/aes.h"
#include "crypto/cipherold/des.h"
#include "crypto/cipherold/exports.h"
#include "crypto/cipherold/md5.h"
#include "crypto/cipherold/myaes.h"
#include "crypto/tests/crypto_test_util.h"
#include "platform/base/files.h"
#include "platform/base/settings.h"
#include "tests/support/testsupport.h"

using namespace cryptotest;
namespace fs = std::filesystem;

namespace {

constexpr size_t kChunk = 133120;
const char kPassword[] = "pass word";

std::string md5Hex(const std::string& text) {
  std::string out;
  MyMd5().encStr(text.c_str(), out);
  return out;
}

// Header that a writer must produce for a plain file of `size` bytes.
Bytes expectedHeader(const std::string& password, size_t size) {
  const std::string tag = md5Hex(password + platform::base::containerTagSalt());
  Bytes h;
  for (int i = 0; i < 19; ++i) h.push_back(std::isdigit(static_cast<unsigned char>(tag[i])) ? tag[i] - '0' : 0);
  const int pad = 16 - static_cast<int>(size % 16);
  h.push_back(static_cast<unsigned char>(pad / 10));
  h.push_back(static_cast<unsigned char>(pad % 10));
  for (int m : {3, 9, 7, 6}) h.push_back(static_cast<unsigned char>(m));
  return h;
}

size_t expectedContainerSize(size_t size) {
  const size_t rest = size % kChunk;
  return 25 + size / kChunk * kChunk + (rest ? rest + 16 - rest % 16 : 0);
}

class Container : public ::testing::Test {
 protected:
  void SetUp() override { platform::base::setDriveRoot(L'T', dir.str()); }
  fs::path host(const std::string& name) const { return dir.path() / name; }
  static std::string win(const std::string& name) { return "T:\\" + name; }

  kvxtest::TempDir dir;
  MyAES aes;
};

}  // namespace

TEST_F(Container, SizesLayoutAndChunksAgreeWithOpenssl) {
  const bool peer = haveOpenssl();
  const std::string key = toHex(reinterpret_cast<const unsigned char*>(md5Hex(kPassword).c_str()), 32);
  const std::string zeroIv(32, '0');
  // Whole chunks, the last-chunk cases whose padded size fills a chunk
  // (133104 to 133119 bytes left over), and two-chunk files.
  const size_t sizes[] = {0,      3,      16,     1000,   133104, 133110,          133119,
                          133120, 133121, 133136, 266240, 266240 + 133104, 266245};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    const Bytes plain = randomBytes(size, static_cast<unsigned>(size));
    writeHostFile(host("plain.bin"), plain);
    ASSERT_EQ(aes.encFileA(win("plain.bin").c_str(), win("box.bin").c_str(), kPassword), 0);
    const Bytes box = readHostFile(host("box.bin"));
    ASSERT_EQ(box.size(), expectedContainerSize(size));
    EXPECT_EQ(Bytes(box.begin(), box.begin() + 25), expectedHeader(kPassword, size));
    EXPECT_EQ(aes.checkFileA(win("box.bin").c_str(), kPassword), 0);

    ASSERT_EQ(aes.decFileA(win("box.bin").c_str(), win("back.bin").c_str(), kPassword), 0);
    EXPECT_TRUE(readHostFile(host("back.bin")) == plain);

    if (!peer) continue;
    // Each chunk on its own: AES-256-CBC, zero vector, key = the MD5 text's
    // 32 characters; full chunks carry no padding.
    Bytes joined;
    for (size_t at = 25; at < box.size(); at += kChunk) {
      const size_t n = std::min(kChunk, box.size() - at);
      const bool last = at + n == box.size();
      const bool padded = last && size % kChunk != 0;
      const Bytes piece = opensslEnc(dir.path(), Bytes(box.begin() + at, box.begin() + at + n),
                                     std::string("-d -aes-256-cbc ") + (padded ? "" : "-nopad ") + "-K " + key +
                                         " -iv " + zeroIv);
      joined.insert(joined.end(), piece.begin(), piece.end());
    }
    EXPECT_TRUE(joined == plain) << "openssl reads the body back";
  }
}

TEST_F(Container, ChunksRestartFromTheZeroVectorAndOutputIsRepeatable) {
  Bytes half = randomBytes(kChunk, 1);
  Bytes plain = half;
  plain.insert(plain.end(), half.begin(), half.end());
  writeHostFile(host("plain.bin"), plain);
  ASSERT_EQ(aes.encFileA(win("plain.bin").c_str(), win("a.bin").c_str(), kPassword), 0);
  ASSERT_EQ(aes.encFileA(win("plain.bin").c_str(), win("b.bin").c_str(), kPassword), 0);
  const Bytes a = readHostFile(host("a.bin"));
  EXPECT_TRUE(std::equal(a.begin() + 25, a.begin() + 25 + kChunk, a.begin() + 25 + kChunk));
  EXPECT_TRUE(a == readHostFile(host("b.bin")));
  // Encrypting a container of the same password copies it unchanged.
  ASSERT_EQ(aes.encFileA(win("a.bin").c_str(), win("c.bin").c_str(), kPassword), 0);
  EXPECT_TRUE(readHostFile(host("c.bin")) == a);
}

TEST_F(Container, OtherPasswordPlainAndMissingFilesGiveTheirCodes) {
  writeHostFile(host("plain.bin"), randomBytes(50, 2));
  ASSERT_EQ(aes.encFileA(win("plain.bin").c_str(), win("box.bin").c_str(), kPassword), 0);
  writeHostFile(host("existing.bin"), std::string("keep me"));

  struct Case {
    const char* what;
    int (MyAES::*op)(const char*, const char*, const char*);
    std::string source, password;
    int code;
  };
  writeHostFile(host("job.xml"), std::string("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Info/>"));
  writeHostFile(host("zeros.bin"), Bytes(10, 0));
  const Case cases[] = {
      {"another password, decrypt", &MyAES::decFileA, "box.bin", "other", -1},
      {"another password, encrypt", &MyAES::encFileA, "box.bin", "other", -1},
      {"XML text is plain", &MyAES::decFileA, "job.xml", kPassword, 6},
      {"short file without letters is plain", &MyAES::decFileA, "zeros.bin", kPassword, 6},
      {"missing source, decrypt", &MyAES::decFileA, "missing.bin", kPassword, -1},
      {"missing source, encrypt", &MyAES::encFileA, "missing.bin", kPassword, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ((aes.*c.op)(win(c.source).c_str(), win("new.bin").c_str(), c.password.c_str()), c.code);
    EXPECT_FALSE(fs::exists(host("new.bin")));
    EXPECT_EQ((aes.*c.op)(win(c.source).c_str(), win("existing.bin").c_str(), c.password.c_str()), c.code);
    EXPECT_TRUE(readHostFile(host("existing.bin")) == Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  }
  EXPECT_EQ(aes.checkFileA(win("job.xml").c_str(), kPassword), 6);
  EXPECT_EQ(aes.checkFileA(win("zeros.bin").c_str(), kPassword), 6);
  EXPECT_EQ(aes.checkFileA(win("box.bin").c_str(), "other"), -1);
  EXPECT_EQ(aes.checkFileA(win("missing.bin").c_str(), kPassword), -1);
  // A destination folder that does not exist.
  EXPECT_EQ(aes.encFileA(win("plain.bin").c_str(), win("no\\such\\dir.bin").c_str(), kPassword), -1);
  EXPECT_EQ(aes.decFileA(win("box.bin").c_str(), win("no\\such\\dir.bin").c_str(), kPassword), -1);
  // Nothing but the results is left behind.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

// A source that is not a regular file is refused before a byte is read,
// and without waiting: a FIFO that nobody writes to would hold the open for
// ever, one whose writer stays silent would hold the first read, and a device
// or a folder would pass for a plain file. Every file operation answers as
// for a source that cannot be opened, in bounded time, and makes nothing.
TEST_F(Container, ASourceThatIsNoRegularFileIsRefusedWithoutWaiting) {
  writeHostFile(host("plain.bin"), randomBytes(50, 4));
  ASSERT_EQ(aes.encFileA(win("plain.bin").c_str(), win("box.bin").c_str(), kPassword), 0);
  const std::string fifo = host("fifo").string();
  int heldWriter = -1;  // the silent writer of the FIFO, while a case wants one
  struct Source {
    const char* what;
    std::function<void(const std::string& at)> make;
  } sources[] = {
      {"a FIFO nobody writes to", [&](const std::string& at) { ::mkfifo(at.c_str(), 0600); }},
      {"a FIFO whose writer stays silent",
       [&](const std::string& at) {
         ::mkfifo(at.c_str(), 0600);
         heldWriter = ::open(at.c_str(), O_RDWR | O_CLOEXEC);
       }},
      {"a link to a FIFO",
       [&](const std::string& at) {
         ::mkfifo(fifo.c_str(), 0600);
         ::symlink(fifo.c_str(), at.c_str());
       }},
      {"a character device", [](const std::string& at) { ::symlink("/dev/zero", at.c_str()); }},
      {"a folder", [](const std::string& at) { fs::create_directory(at); }},
  };
  struct Operation {
    const char* what;
    std::function<int(MyAES&, const std::string& source)> run;
    int refused;
  } operations[] = {
      {"checkFileA", [](MyAES& a, const std::string& source) { return a.checkFileA(source.c_str(), kPassword); }, -1},
      {"decFileA",
       [](MyAES& a, const std::string& source) {
         return a.decFileA(source.c_str(), win("out.bin").c_str(), kPassword);
       },
       -1},
      {"encFileA",
       [](MyAES& a, const std::string& source) {
         return a.encFileA(source.c_str(), win("out.bin").c_str(), kPassword);
       },
       -1},
      {"aes_encode_file",
       [](MyAES&, const std::string& source) {
         return aes_encode_file(source.c_str(), win("out.bin").c_str(), kPassword) ? 0 : -1;
       },
       -1},
      {"md5_encode_file",
       [](MyAES&, const std::string& source) {
         char digest[33] = {};
         return md5_encode_file(source.c_str(), digest) ? 0 : -1;
       },
       -1},
  };
  for (const Source& source : sources) {
    for (const Operation& operation : operations) {
      SCOPED_TRACE(std::string(source.what) + ", " + operation.what);
      const std::string at = host("source").string();
      source.make(at);
      auto result = std::async(std::launch::async, [&] {
        MyAES own;
        return operation.run(own, win("source"));
      });
      const bool done = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
      // Let a reader stuck on the FIFO go (at each open it makes) before failing.
      if (heldWriter >= 0 && !done) ::close(std::exchange(heldWriter, -1));
      while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        for (const std::string& end : {fifo, at}) {
          const int writer = ::open(end.c_str(), O_WRONLY | O_NONBLOCK);
          if (writer >= 0) ::close(writer);
        }
      }
      EXPECT_TRUE(done) << "still waiting after 5 s";
      EXPECT_EQ(result.get(), operation.refused);
      EXPECT_FALSE(fs::exists(host("out.bin")));
      if (heldWriter >= 0) ::close(std::exchange(heldWriter, -1));
      std::error_code ec;
      fs::remove(at, ec);
      fs::remove(fifo, ec);
    }
  }
  // Nothing but the results is left behind.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  // A link to a regular file is read as that file.
  ::symlink(host("box.bin").c_str(), host("link.bin").c_str());
  EXPECT_EQ(aes.checkFileA(win("link.bin").c_str(), kPassword), 0);
}

TEST_F(Container, SameFileAsSourceAndDestinationIsKept) {
  const Bytes plain = randomBytes(140000, 3);
  writeHostFile(host("file.bin"), plain);
  ASSERT_EQ(aes.encFileA(win("file.bin").c_str(), win("file.bin").c_str(), kPassword), 0);
  EXPECT_EQ(readHostFile(host("file.bin")).size(), expectedContainerSize(plain.size()));
  ASSERT_EQ(aes.encFileA(win("file.bin").c_str(), win("file.bin").c_str(), kPassword), 0);
  ASSERT_EQ(aes.decFileA(win("file.bin").c_str(), win("file.bin").c_str(), kPassword), 0);
  EXPECT_TRUE(readHostFile(host("file.bin")) == plain);
}

// A decryption killed half-way (here by the file-size limit, whose signal
// ends the process in the middle of a write) leaves no plain text beside its
// destination. What an interrupted writer of an ended process left there
// under a temporary file's name goes at the next decryption into that
// destination; a live writer's file and other names stay.
TEST_F(Container, ADecryptionKilledHalfWayLeavesNoPlainText) {
  const Bytes plain = randomBytes(3 << 20, 7);
  writeHostFile(host("job.plain"), plain);
  ASSERT_EQ(aes.encFileA(win("job.plain").c_str(), win("job.xml").c_str(), kPassword), 0);
  fs::remove(host("job.plain"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const struct rlimit limit = {1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    MyAES killed;
    killed.decFileA(win("job.xml").c_str(), win("job_UnEnc").c_str(), kPassword);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"job.xml"}) << "plain text left by the killed decryption";

  // What such a writer of an ended process left (the child has ended), and
  // files that are no such leftovers.
  const std::string hex = "0123456789abcdef";
  const std::string left = "job_UnEnc.~" + std::to_string(child) + "-" + hex + ".tmp";
  const std::string kept[] = {"job_UnEnc.~" + std::to_string(::getpid()) + "-" + hex + ".tmp",
                              "job_UnEnc.~" + std::to_string(child) + "-" + hex.substr(1) + ".tmp",
                              "job_UnEnc.~" + std::to_string(child) + "-" + hex + ".txt",
                              "other.~" + std::to_string(child) + "-" + hex + ".tmp"};
  writeHostFile(host(left), plain);
  for (const std::string& name : kept) writeHostFile(host(name), "kept");
  ASSERT_EQ(aes.decFileA(win("job.xml").c_str(), win("job_UnEnc").c_str(), kPassword), 0);
  EXPECT_TRUE(readHostFile(host("job_UnEnc")) == plain);
  EXPECT_FALSE(fs::exists(host(left)));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(host(name))) << name;
}

// The plain text that a decryption writes is this user's alone (0600) from
// its first byte, under any umask and over a destination of any mode; what an
// encryption writes keeps the usual mode (0666 less the umask).
TEST_F(Container, DecryptedFilesAreThisUsersAlone) {
  const mode_t umask = ::umask(022);
  writeHostFile(host("plain.bin"), randomBytes(1000, 9));
  struct Case {
    const char* what;
    std::function<bool()> encrypt, decrypt;
  } cases[] = {
      {"MyAES", [&] { return aes.encFileA(win("plain.bin").c_str(), win("box").c_str(), kPassword) == 0; },
       [&] { return aes.decFileA(win("box").c_str(), win("back").c_str(), kPassword) == 0; }},
      {"exported encFile/decFile", [] { return encFile(L"T:\\plain.bin", L"T:\\box") == 0; },
       [] { return decFile(L"T:\\box", L"T:\\back") == 0; }},
      {"aes_ file functions", [] { return aes_encode_file("T:\\plain.bin", "T:\\box", "password"); },
       [] { return aes_decode_file("T:\\box", "T:\\back", "password"); }},
      {"des_ file functions", [] { return des_encode_file("T:\\plain.bin", "T:\\box", "keytext1", 0); },
       [] { return des_decode_file("T:\\box", "T:\\back", "keytext1", 0); }},
  };
  const auto modeOf = [&](const char* name) {
    struct stat st {};
    return ::stat(host(name).c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeHostFile(host("back"), Bytes{'o', 'l', 'd'});
    ::chmod(host("back").c_str(), 0644);
    ASSERT_TRUE(c.encrypt());
    EXPECT_EQ(modeOf("box"), 0644u);
    ASSERT_TRUE(c.decrypt());
    EXPECT_TRUE(readHostFile(host("back")) == readHostFile(host("plain.bin")));
    EXPECT_EQ(modeOf("back"), 0600u);
    fs::remove(host("box"));
    fs::remove(host("back"));
  }
  ::umask(umask);
}

TEST_F(Container, WideFormsAndChinesePaths) {
  const Bytes plain = randomBytes(777, 4);
  writeHostFile(host("设置.xml"), plain);
  ASSERT_EQ(aes.encFileW(L"T:\\设置.xml", L"T:\\加密.xml", L"密码"), 0);
  EXPECT_EQ(aes.checkFileW(L"T:\\加密.xml", L"密码"), 0);
  // The narrow form of the same call in GBK.
  EXPECT_EQ(aes.checkFileA("T:\\\xBC\xD3\xC3\xDC.xml", "\xC3\xDC\xC2\xEB"), 0);
  ASSERT_EQ(aes.decFileW(L"T:\\加密.xml", L"T:\\解密.xml", L"密码"), 0);
  EXPECT_TRUE(readHostFile(host("解密.xml")) == plain);
  // A character that the ANSI code page cannot carry.
  EXPECT_EQ(aes.encFileW(L"T:\\设置.xml", L"T:\\\U0001F600.xml", L"密码"), -1);
}

TEST_F(Container, PlainExportsUseTheSettingsPassword) {
  const Bytes plain = randomBytes(300, 5);
  writeHostFile(host("a.xml"), plain);
  ASSERT_EQ(encFile(L"T:\\a.xml", L"T:\\a.enc"), 0);
  EXPECT_EQ(aes.checkFileA(win("a.enc").c_str(), "kemo71pzt8"), 0);
  ASSERT_EQ(decFile(L"T:\\a.enc", L"T:\\a.dec"), 0);
  EXPECT_TRUE(readHostFile(host("a.dec")) == plain);
  {
    kvxtest::ScopedEnv password("KVX_SETTINGS_PASSWORD", "changed");
    EXPECT_EQ(decFile(L"T:\\a.enc", L"T:\\b.dec"), -1);
    ASSERT_EQ(encFile(L"T:\\a.xml", L"T:\\b.enc"), 0);
    EXPECT_EQ(aes.checkFileA(win("b.enc").c_str(), "changed"), 0);
  }
}

TEST_F(Container, PadCountInTheHeaderDecidesWhatTheLastChunkYields) {
  const Bytes plain = randomBytes(133121, 6);
  writeHostFile(host("plain.bin"), plain);
  ASSERT_EQ(aes.encFileA(win("plain.bin").c_str(), win("box.bin").c_str(), kPassword), 0);
  const Bytes box = readHostFile(host("box.bin"));
  ASSERT_EQ(box[19], 1);
  ASSERT_EQ(box[20], 5);
  // The last chunk holds 1 byte and 15 bytes of value 15; it yields 16 - p of them.
  struct Case {
    int tens, units, code;
  };
  // Counts outside 1..16, and header bytes that are no decimal digit (0 and
  // 12 make the count 12 by value), are damage.
  for (const Case c : {Case{0, 4, 0}, Case{0, 1, 0}, Case{1, 6, 0}, Case{0, 9, 0}, Case{0, 0, 7}, Case{1, 7, 7},
                       Case{9, 9, 7}, Case{0, 12, 7}, Case{0, 255, 7}, Case{10, 0, 7}}) {
    const int pad = 10 * c.tens + c.units;
    SCOPED_TRACE(pad);
    Bytes changed = box;
    changed[19] = static_cast<unsigned char>(c.tens);
    changed[20] = static_cast<unsigned char>(c.units);
    writeHostFile(host("changed.bin"), changed);
    writeHostFile(host("out.bin"), std::string("previous"));
    EXPECT_EQ(aes.checkFileA(win("changed.bin").c_str(), kPassword), 0) << "bytes 19 and 20 are not checked";
    EXPECT_EQ(aes.decFileA(win("changed.bin").c_str(), win("out.bin").c_str(), kPassword), c.code);
    if (c.code != 0) {
      // Damaged: the destination kept.
      EXPECT_TRUE(readHostFile(host("out.bin")) == Bytes({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
      continue;
    }
    Bytes expected(plain.begin(), plain.end());
    expected.insert(expected.end(), 15, 15);
    expected.resize(kChunk + 16 - pad);
    EXPECT_TRUE(readHostFile(host("out.bin")) == expected);
  }
  // A file of whole chunks whose last bytes look like a short padding is
  // still read whole: only a whole block of sixteen 16s ends such a file early.
  for (int tail : {1, 15}) {
    SCOPED_TRACE(tail);
    Bytes whole = randomBytes(kChunk, 9);
    std::fill(whole.end() - tail, whole.end(), static_cast<unsigned char>(tail));
    writeHostFile(host("whole.bin"), whole);
    ASSERT_EQ(aes.encFileA(win("whole.bin").c_str(), win("whole.box").c_str(), kPassword), 0);
    ASSERT_EQ(aes.decFileA(win("whole.box").c_str(), win("whole.back").c_str(), kPassword), 0);
    EXPECT_TRUE(readHostFile(host("whole.back")) == whole);
  }
  // An empty file's container has no chunk and pad count 16; a header alone
  // with another count is a container cut after its header.
  writeHostFile(host("empty.bin"), Bytes());
  ASSERT_EQ(aes.encFileA(win("empty.bin").c_str(), win("empty.box").c_str(), kPassword), 0);
  Bytes empty = readHostFile(host("empty.box"));
  ASSERT_EQ(empty.size(), 25u);
  writeHostFile(host("out.bin"), std::string("previous"));
  EXPECT_EQ(aes.decFileA(win("empty.box").c_str(), win("out.bin").c_str(), kPassword), 0);
  EXPECT_TRUE(readHostFile(host("out.bin")).empty());
  empty[19] = 0;
  empty[20] = 3;
  writeHostFile(host("empty.box"), empty);
  writeHostFile(host("out.bin"), std::string("previous"));
  EXPECT_EQ(aes.decFileA(win("empty.box").c_str(), win("out.bin").c_str(), kPassword), 7);
  EXPECT_TRUE(readHostFile(host("out.bin")) == Bytes({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
}

TEST_F(Container, CorruptionSweepGivesDefinedCodesAndNoHalfFiles) {
  const Bytes plain = randomBytes(kChunk + 40, 7);
  writeHostFile(host("plain.bin"), plain);
  ASSERT_EQ(aes.encFileA(win("plain.bin").c_str(), win("box.bin").c_str(), kPassword), 0);
  const Bytes box = readHostFile(host("box.bin"));
  const Bytes sentinel = {'s', 'e', 'n', 't', 'i', 'n', 'e', 'l'};

  auto tryDecrypt = [&](const Bytes& damaged, const std::string& what) {
    SCOPED_TRACE(what);
    writeHostFile(host("damaged.bin"), damaged);
    writeHostFile(host("out.bin"), sentinel);
    const int code = aes.decFileA(win("damaged.bin").c_str(), win("out.bin").c_str(), kPassword);
    EXPECT_TRUE(code == 0 || code == 6 || code == -1 || code == 7) << code;
    if (code != 0) {
      EXPECT_TRUE(readHostFile(host("out.bin")) == sentinel);
    }
    return code;
  };

  // Truncations: inside the header, at and around block and chunk borders.
  std::vector<size_t> cuts = {0, 1, 18, 24, 25, 26, 40, 41, 25 + kChunk - 1, 25 + kChunk, 25 + kChunk + 1,
                              box.size() - 16, box.size() - 1};
  for (size_t at = 25 + 16; at < box.size(); at += 9973) cuts.push_back(at);
  for (size_t cut : cuts) {
    const int code = tryDecrypt(Bytes(box.begin(), box.begin() + cut), "cut at " + std::to_string(cut));
    if (cut < 25) {
      EXPECT_EQ(code, 6);
    } else if (cut < box.size()) {
      EXPECT_NE(code, 0) << "a cut body is never taken for a whole one: " << cut;
    }
  }
  // Bit flips in the header and the body; a flip in the last block breaks its padding.
  std::mt19937 rng(8);
  for (int i = 0; i < 40; ++i) {
    Bytes damaged = box;
    const size_t at = i < 25 ? static_cast<size_t>(i) : rng() % box.size();
    damaged[at] ^= static_cast<unsigned char>(1u << (rng() % 8));
    tryDecrypt(damaged, "flip at " + std::to_string(at));
  }
  Bytes lastBlock = box;
  lastBlock[box.size() - 1] ^= 0x80;
  EXPECT_EQ(tryDecrypt(lastBlock, "last block"), 7);
  // Random bodies behind a valid header, of sizes that follow the chunk rule or not.
  for (size_t bodySize : {size_t(0), size_t(5), size_t(16), size_t(48), kChunk, kChunk + 16, kChunk + 7}) {
    Bytes damaged(box.begin(), box.begin() + 25);
    const Bytes body = randomBytes(bodySize, static_cast<unsigned>(bodySize));
    damaged.insert(damaged.end(), body.begin(), body.end());
    tryDecrypt(damaged, "random body of " + std::to_string(bodySize));
  }
}

TEST_F(Container, ObjectsOnSeveralThreadsWorkAtOnce) {
  std::vector<Bytes> plains;
  for (int i = 0; i < 6; ++i) {
    plains.push_back(randomBytes(50000 + 4099 * i, 100 + i));
    writeHostFile(host("p" + std::to_string(i)), plains.back());
  }
  std::vector<int> codes(6, -99);
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&, i] {
      MyAES own;
      const std::string n = std::to_string(i), password = "pw" + n;
      codes[i] = own.encFileA(win("p" + n).c_str(), win("c" + n).c_str(), password.c_str()) * 10 +
                 own.decFileA(win("c" + n).c_str(), win("d" + n).c_str(), password.c_str());
    });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(codes[i], 0) << i;
    EXPECT_TRUE(readHostFile(host("d" + std::to_string(i))) == plains[i]) << i;
  }
}
