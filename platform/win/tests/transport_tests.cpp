// What arrives at this process's socket from outside: frames that must not
// reach a handler, slow or silent clients, impostors listening in another
// process's place, and the files and folder the registry trusts.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <poll.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/folders.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"
#include "platform/win/window_internal.h"

using namespace platform::win;
using detail::Frame;
using Clock = std::chrono::steady_clock;

namespace {

constexpr UINT kPing = WM_USER + 0x33;

std::string folder() { return platform::base::runtimeFolderHost() + "/windows"; }

int connectRaw(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int connectOwn() { return connectRaw(folder() + "/" + std::to_string(::getpid()) + ".sock"); }

// Writes bytes to this process's socket from another thread while the GUI
// thread (this one) pumps; the 8-byte answer, or nullopt when the connection
// closed without one or none came within `limit`.
std::optional<int64_t> exchange(const std::string& bytes, std::chrono::milliseconds limit = std::chrono::seconds(3)) {
  auto answer = std::async(std::launch::async, [bytes, limit]() -> std::optional<int64_t> {
    int fd = connectOwn();
    if (fd < 0) return std::nullopt;
    std::optional<int64_t> result;
    if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
      pollfd p{fd, POLLIN, 0};
      int64_t value = 0;
      if (::poll(&p, 1, static_cast<int>(limit.count())) > 0 && ::recv(fd, &value, sizeof value, MSG_WAITALL) == 8)
        result = value;
    }
    ::close(fd);
    return result;
  });
  while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) pumpEvents(5);
  return answer.get();
}

// Field 22 of /proc/<pid>/stat: what the registry records as the start time.
uint64_t startTimeOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  uint64_t start = 0;
  fields >> start;
  return start;
}

std::string bytesOf(const Frame& f) { return std::string(reinterpret_cast<const char*>(&f), sizeof f); }

Frame frame(uint32_t kind, HWND window, UINT message, int64_t lParam = 0, uint32_t dataLength = 0) {
  Frame f;
  f.kind = kind;
  f.window = detail::valueOf(window);
  f.message = message;
  f.lParam = lParam;
  f.dataLength = dataLength;
  return f;
}

}  // namespace

TEST(Transport, FramesThatMayNotArriveThatWayNeverReachTheHandler) {
  std::vector<std::pair<UINT, LPARAM>> seen;
  OwnedWindow w([&](HWND, UINT m, WPARAM, LPARAM lp) -> LRESULT {
    seen.emplace_back(m, lp);
    return 9;
  });
  const LPARAM chosen = 0x4141414141;  // a pointer the sender chose
  Frame badMagic = frame(detail::kPost, w.get(), kPing);
  badMagic.magic = 0x12345678;
  Frame otherProcess = frame(detail::kPost, w.get(), kPing);
  otherProcess.window = (uint64_t(uint32_t(::getppid())) << 32) | 1;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"posted WM_COPYDATA", bytesOf(frame(detail::kPost, w.get(), WM_COPYDATA, chosen))},
      {"posted with bytes", bytesOf(frame(detail::kPost, w.get(), kPing, 0, 4)) + "abcd"},
      {"sent with bytes, not WM_COPYDATA", bytesOf(frame(detail::kSend, w.get(), kPing, 0, 4)) + "abcd"},
      {"unknown kind", bytesOf(frame(7, w.get(), kPing))},
      {"bad magic", bytesOf(badMagic)},
      {"window of another process", bytesOf(otherProcess)},
      {"copy-data longer than allowed", bytesOf(frame(detail::kSend, w.get(), WM_COPYDATA, 0, detail::kMaxData + 1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(exchange(c.bytes), std::nullopt);  // closed unanswered
    pumpEvents(5);
    EXPECT_TRUE(seen.empty());
  }
  // The road itself works: a proper post and a proper copy-data send arrive.
  EXPECT_EQ(exchange(bytesOf(frame(detail::kPost, w.get(), kPing, 5))), std::nullopt);
  for (int i = 0; i < 200 && seen.empty(); ++i) pumpEvents(5);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::pair<UINT, LPARAM>{kPing, 5}));
  EXPECT_EQ(exchange(bytesOf(frame(detail::kSend, w.get(), WM_COPYDATA, chosen, 3)) + "xyz"), 9);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[1].second, chosen);  // the receiver's own COPYDATASTRUCT
}

TEST(Transport, ASlowClientDoesNotHoldOthers) {
  OwnedWindow w([](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT { return m == kPing ? LRESULT(wp) + 1 : 0; });
  // One client says nothing, another stops half-way through its frame.
  int silent = connectOwn();
  int slow = connectOwn();
  ASSERT_GE(silent, 0);
  ASSERT_GE(slow, 0);
  ASSERT_EQ(::send(slow, "KVX", 3, MSG_NOSIGNAL), 3);
  Frame f = frame(detail::kSend, w.get(), kPing);
  f.wParam = 41;
  auto before = Clock::now();
  EXPECT_EQ(exchange(bytesOf(f), std::chrono::milliseconds(2000)), 42);
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(2));
  ::close(silent);
  ::close(slow);
}

TEST(Transport, PostedQueueIsBounded) {
  int handled = 0;
  OwnedWindow w([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == kPing) ++handled;
    return 0;
  });
  for (size_t i = 0; i < detail::kMaxPosted; ++i) ASSERT_TRUE(postMessage(w.get(), kPing)) << i;
  bool dropped = false;
  EXPECT_FALSE(postMessage(w.get(), kPing, 0, 0, [&] { dropped = true; }));
  EXPECT_TRUE(dropped);
  for (int i = 0; i < 1000 && handled < int(detail::kMaxPosted); ++i) pumpEvents(5);
  pumpEvents(20);
  EXPECT_EQ(handled, int(detail::kMaxPosted));
  EXPECT_TRUE(postMessage(w.get(), kPing));
  pumpEvents(5);
  EXPECT_EQ(handled, int(detail::kMaxPosted) + 1);
}

TEST(Transport, SendWithATimeLimitWithinTheProcess) {
  OwnedWindow w([](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT { return m == kPing ? LRESULT(wp) * 2 : 0; });
  LRESULT r = -1;
  EXPECT_TRUE(sendMessageTimeout(w.get(), kPing, 21, 0, 10, &r));  // the GUI thread: a direct call
  EXPECT_EQ(r, 42);
  // From another thread while the GUI thread does not pump: the limit passes.
  auto late = std::async(std::launch::async, [&] {
    LRESULT result = -1;
    bool ok = sendMessageTimeout(w.get(), kPing, 5, 0, 30, &result);
    return std::make_pair(ok, result);
  }).get();
  EXPECT_FALSE(late.first);
  EXPECT_EQ(late.second, 0);
  // And in time when it does.
  auto inTime = std::async(std::launch::async, [&] {
    LRESULT result = -1;
    bool ok = sendMessageTimeout(w.get(), kPing, 6, 0, 5000, &result);
    return std::make_pair(ok, result);
  });
  while (inTime.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) pumpEvents(5);
  EXPECT_EQ(inTime.get(), std::make_pair(true, LRESULT(12)));
  EXPECT_FALSE(sendMessageTimeout(nullptr, kPing, 0, 0, 10, &r));
}

TEST(Transport, SenderRefusesAListenerThatIsNotTheAddressedProcess) {
  OwnedWindow own([](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });  // the folder exists
  // A process of this user that has no windows; an impostor (this process)
  // listens at its socket path and answers everything.
  pid_t child = ::fork();
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  const std::string path = folder() + "/" + std::to_string(child) + ".sock";
  auto impostor = [](const std::string& at, std::atomic<bool>* stop, std::atomic<int>* answered) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", at.c_str());
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::unlink(at.c_str());
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 8) != 0) return;
    while (!*stop) {
      pollfd p{listener, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0) continue;
      char buffer[64];
      if (::recv(fd, buffer, sizeof buffer, 0) > 0) {  // the sender told it something
        int64_t answer = 1234;
        (void)!::send(fd, &answer, sizeof answer, MSG_NOSIGNAL);
        ++*answered;
      }
      ::close(fd);
    }
    ::close(listener);
    ::unlink(at.c_str());
  };
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0};
  std::thread listener(impostor, path, &stop, &answered);
  for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(std::filesystem::exists(path));
  HWND target = detail::handleOf((uint64_t(uint32_t(child)) << 32) | 1);
  EXPECT_EQ(sendMessage(target, kPing, 1, 1), 0);
  LRESULT r = -1;
  EXPECT_FALSE(sendMessageTimeout(target, kPing, 1, 1, 1000, &r));
  EXPECT_FALSE(postMessage(target, kPing));
  const uint8_t secret[] = {1, 2, 3};
  EXPECT_EQ(sendCopyData(target, nullptr, 1, secret), 0);
  EXPECT_EQ(answered.load(), 0);  // the sender wrote nothing to it
  stop = true;
  listener.join();
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

namespace {

// A process that listens at its own socket in the windows folder; 0 when it
// could not be made. As another user (bound before it gave up root), it
// answers every connection; else it never takes one. Only system calls in
// the child: the parent has other threads.
pid_t listenerProcess(bool asAnotherUser) {
  int ready[2];
  if (::pipe(ready) != 0) return 0;
  const std::string dir = folder();
  pid_t child = ::fork();
  if (child == 0) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s/%d.sock", dir.c_str(), static_cast<int>(::getpid()));
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ::unlink(addr.sun_path);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        (asAnotherUser && (::setgid(65534) != 0 || ::setuid(65534) != 0)) || ::listen(listener, 8) != 0)
      ::_exit(1);
    (void)!::write(ready[1], "r", 1);
    if (!asAnotherUser)
      for (;;) ::pause();
    for (;;) {
      int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0) continue;
      char buffer[64];
      (void)!::recv(fd, buffer, sizeof buffer, 0);
      int64_t answer = 1234;
      (void)!::send(fd, &answer, sizeof answer, MSG_NOSIGNAL);
      ::close(fd);
    }
  }
  ::close(ready[1]);
  char c = 0;
  const bool started = child > 0 && ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  if (child > 0 && !started) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  return started ? child : 0;
}

}  // namespace

TEST(Transport, SenderRefusesAListenerOfAnotherUser) {
  if (::getuid() != 0) GTEST_SKIP() << "needs another user: run as root";
  // A process of another user listens at its own socket path in this
  // user's folder.
  OwnedWindow own([](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });  // the folder exists
  const pid_t child = listenerProcess(true);
  ASSERT_GT(child, 0);
  HWND target = detail::handleOf((uint64_t(uint32_t(child)) << 32) | 1);
  EXPECT_EQ(sendMessage(target, kPing, 1, 1), 0);
  EXPECT_FALSE(postMessage(target, kPing));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::unlink((folder() + "/" + std::to_string(child) + ".sock").c_str());
}


// A sender waits only a short time for the receiver to say that it queued a
// post: a receiver that takes nothing (its receiving thread hung, or the
// process stopped) gets every post refused within that bound, and one that
// is gone at once, so a GUI thread posting to a hung program never freezes.
TEST(Transport, PostsToAReceiverThatTakesNothingAreRefusedWithinAShortBound) {
  OwnedWindow own([](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });  // the folder exists
  struct Case {
    const char* what;
    std::function<void(pid_t)> make;  // what becomes of the listening process
  } cases[] = {
      {"listening, never reading", [](pid_t) {}},
      {"stopped", [](pid_t pid) {
         ::kill(pid, SIGSTOP);
         siginfo_t info{};
         ::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOWAIT);
       }},
      {"gone, its socket left behind", [](pid_t pid) {
         ::kill(pid, SIGKILL);
         ::waitpid(pid, nullptr, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t receiver = listenerProcess(false);
    ASSERT_GT(receiver, 0);
    c.make(receiver);
    HWND target = detail::handleOf((uint64_t(uint32_t(receiver)) << 32) | 1);
    auto first = Clock::now();
    for (int i = 0; i < 10; ++i) {
      auto before = Clock::now();
      EXPECT_FALSE(postMessage(target, kPing, i, 0)) << i;
      EXPECT_LT(Clock::now() - before, std::chrono::seconds(1)) << i;
    }
    EXPECT_LT(Clock::now() - first, std::chrono::seconds(5));
    ::kill(receiver, SIGKILL);
    ::waitpid(receiver, nullptr, 0);
    ::unlink((folder() + "/" + std::to_string(receiver) + ".sock").c_str());
  }
}

TEST(Registry, FilesAreOwnerOnlyWhateverTheUmask) {
  const mode_t old = ::umask(0);
  OwnedWindow w([](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });
  setProperty(w.get(), L"UmaskFlag", 1);
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat((folder() + "/" + std::to_string(::getpid()) + ".win").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat(folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(Registry, TheWalkReadsOnlySmallRegularFiles) {
  OwnedWindow own([](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });
  // Names of live processes (pid 1 and the parent), so only the file itself
  // can make a reader skip them.
  const std::string fifo = folder() + "/1.win";
  const std::string parent = folder() + "/" + std::to_string(::getppid()) + ".win";
  const std::string big = std::string(detail::kMaxRegistryFile + 1, '\n');
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string path;
  } cases[] = {
      {"a FIFO", [&] { ::mkfifo(fifo.c_str(), 0600); }, fifo},
      {"a link to /dev/zero", [&] { ::symlink("/dev/zero", parent.c_str()); }, parent},
      {"a file past the size limit",
       [&] {
         // Well-formed for the live parent process, then padded past the limit.
         const uint64_t start = startTimeOf(::getppid());
         std::ofstream(parent) << "vantor-windows 1\nprocess " << ::getppid() << ' ' << start << "\nwindow "
                               << std::hex << ((uint64_t(uint32_t(::getppid())) << 32) | 1) << std::dec << " 1\n"
                               << big;
       },
       parent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    auto walk = std::async(std::launch::async, [] { return topLevelWindows(); });
    const bool done = walk.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!done) {
      // Let a reader stuck in the FIFO go before failing.
      int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
    ASSERT_TRUE(done);
    std::vector<HWND> all = walk.get();
    EXPECT_EQ(std::count(all.begin(), all.end(), own.get()), 1);
    for (HWND h : all) EXPECT_EQ(windowProcessId(h), ::getpid());
    ::unlink(c.path.c_str());
  }
}
