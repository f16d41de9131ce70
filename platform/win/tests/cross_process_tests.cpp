// Windows and messages between real processes: the peer program (win_peer)
// makes hidden windows with properties and reports what they receive.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/folders.h"
#include "platform/win/gui_thread.h"
#include "platform/win/tests/peer_messages.h"
#include "platform/win/window.h"
#include "tests/support/child_process.h"
#include "tests/support/testsupport.h"

using namespace platform::win;
using Clock = std::chrono::steady_clock;

namespace {

// One running peer process with a pipe from its standard output.
class Peer {
 public:
  // windows: "NAME=VALUE" each; options: further arguments; env: "NAME=VALUE"
  // set or replaced in the peer's environment.
  explicit Peer(const std::vector<std::string>& windows, const std::vector<std::string>& options = {},
                const std::vector<std::string>& env = {})
      : child_(kvxtest::binPath("win_peer"), arguments(windows, options),
               {.environment = environment(env), .captureOutput = true}) {
    EXPECT_TRUE(child_.started());
    for (std::string line; (line = nextLine()) != "ready" && !line.empty();)
      if (line.rfind("window ", 0) == 0)
        windows_.push_back(reinterpret_cast<HWND>(std::stoull(line.substr(7), nullptr, 16)));
  }

  // The next line of output; "" after 10 s or at the end.
  std::string nextLine() { return child_.readLine(10000).value_or(""); }
  void kill() { child_.kill(); }
  // Waits for the process to end by itself, handling this process's
  // messages meanwhile; its exit code or -1.
  int wait() { return child_.wait(10000, [] { pumpEvents(10); }).value_or(-1); }

  void signal(int sig) { ::kill(child_.pid(), sig); }
  // Stops the process and returns once it is stopped (a signal arrives
  // after kill returns).
  void stop() {
    signal(SIGSTOP);
    for (int i = 0; i < 1000 && state() != 'T'; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  char state() const {
    std::ifstream in("/proc/" + std::to_string(child_.pid()) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() ? line[paren + 2] : '?';
  }
  // User and system CPU time so far, in clock ticks.
  long cpuTicks() const {
    std::ifstream in("/proc/" + std::to_string(child_.pid()) + "/stat");
    std::string line;
    std::getline(in, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i < 14 && fields >> field; ++i) {
    }
    fields >> utime >> stime;
    return utime + stime;
  }

  int pid() const { return child_.pid(); }
  const std::vector<HWND>& windows() const { return windows_; }

 private:
  static std::vector<std::string> arguments(const std::vector<std::string>& windows,
                                            const std::vector<std::string>& options) {
    std::vector<std::string> args;
    for (const std::string& w : windows) {
      args.push_back("--window");
      args.push_back(w);
    }
    args.insert(args.end(), options.begin(), options.end());
    return args;
  }
  static std::map<std::string, std::string> environment(const std::vector<std::string>& env) {
    std::map<std::string, std::string> out;
    for (const std::string& set : env) {
      const size_t eq = set.find('=');
      out[set.substr(0, eq)] = eq == std::string::npos ? "" : set.substr(eq + 1);
    }
    return out;
  }

  kvxtest::ChildProcess child_;
  std::vector<HWND> windows_;
};

// The system's way to find a window: the first top-level window, in Z order,
// whose property is non-zero.
HWND findFlagged(std::wstring_view property) {
  for (HWND h = getWindow(desktopWindow(), GW_CHILD); isWindow(h); h = getWindow(h, GW_HWNDNEXT))
    if (getProperty(h, property) != 0) return h;
  return nullptr;
}

std::vector<intptr_t> flagsInZOrder(std::wstring_view property) {
  std::vector<intptr_t> out;
  for (HWND h = getWindow(desktopWindow(), GW_CHILD); isWindow(h); h = getWindow(h, GW_HWNDNEXT))
    if (intptr_t v = getProperty(h, property)) out.push_back(v);
  return out;
}

}  // namespace

TEST(CrossProcess, FindSendPostAndCopyData) {
  Peer peer({"ZoDARAutoCADFlag=1111"});
  ASSERT_EQ(peer.windows().size(), 1u);
  HWND found = findFlagged(L"ZoDARAutoCADFlag");
  ASSERT_EQ(found, peer.windows()[0]);
  EXPECT_EQ(getProperty(found, L"ZoDARAutoCADFlag"), 1111);
  EXPECT_EQ(windowProcessId(found), peer.pid());
  EXPECT_EQ(findFlagged(L"MyCADCAXAFlag"), nullptr);

  // Sent: the handler ran on the peer's GUI thread before the result came back.
  EXPECT_EQ(sendMessage(found, peer::kAdd, 3, 4), 1007);
  EXPECT_EQ(peer.nextLine(), "sent 3 4 gui=1");

  // Posted: returns before the peer has handled it.
  auto before = Clock::now();
  EXPECT_TRUE(postMessage(found, peer::kPosted, 8, -9));
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(2));
  EXPECT_EQ(peer.nextLine(), "posted 8 -9 gui=1");

  // Copy data: the tag and the bytes arrive; the handler's answer comes back.
  const uint8_t bytes[] = {0x56, 0x00, 0xFF};
  EXPECT_EQ(sendCopyData(found, nullptr, 20130320, bytes), 3);
  EXPECT_EQ(peer.nextLine(), "copydata 20130320 5600ff gui=1");
  EXPECT_EQ(sendCopyData(found, nullptr, 20130320), 0);
  EXPECT_EQ(peer.nextLine(), "copydata 20130320 - gui=1");

  EXPECT_TRUE(postMessage(found, WM_CLOSE));
  EXPECT_EQ(peer.nextLine(), "close");
  EXPECT_EQ(peer.wait(), 0);
  // The peer cleaned up at its exit.
  EXPECT_FALSE(isWindow(found));
  EXPECT_EQ(findFlagged(L"ZoDARAutoCADFlag"), nullptr);
}

TEST(CrossProcess, ZOrderNewestFirstAndKilledProcessSkipped) {
  Peer older({"Vantor_PartLib_Flag=1", "Vantor_PartLib_Flag=2"});
  Peer newer({"Vantor_PartLib_Flag=3"});
  OwnedWindow own([](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });
  setProperty(own.get(), L"Vantor_PartLib_Flag", 4);
  EXPECT_EQ(flagsInZOrder(L"Vantor_PartLib_Flag"), (std::vector<intptr_t>{4, 3, 2, 1}));
  EXPECT_EQ(topLevelWindows().size(), 4u);

  HWND gone = newer.windows()[0];
  std::string file = platform::base::runtimeFolderHost() + "/windows/" + std::to_string(newer.pid()) + ".win";
  EXPECT_TRUE(std::filesystem::exists(file));
  newer.kill();
  EXPECT_FALSE(isWindow(gone));
  EXPECT_EQ(getProperty(gone, L"Vantor_PartLib_Flag"), 0);
  EXPECT_EQ(flagsInZOrder(L"Vantor_PartLib_Flag"), (std::vector<intptr_t>{4, 2, 1}));
  EXPECT_FALSE(std::filesystem::exists(file));  // its entry was cleaned
  // A window whose process died answers at once.
  auto before = Clock::now();
  EXPECT_EQ(sendMessage(gone, peer::kAdd, 1, 1), 0);
  EXPECT_FALSE(postMessage(gone, peer::kPosted));
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(2));
}

TEST(CrossProcess, SentMessageHandledInsideTheOwnersModalLoop) {
  Peer peer({"ZuDOROZAzid=1111"});
  HWND w = findFlagged(L"ZuDOROZAzid");
  ASSERT_NE(w, nullptr);
  // Outside a dialog the probe answers 1.
  EXPECT_EQ(sendMessage(w, peer::kInModal), 1);
  ASSERT_TRUE(postMessage(w, peer::kModal));
  ASSERT_EQ(peer.nextLine(), "modal-begin");
  // The peer's handler is still inside its modal dialog; the sent message is
  // handled by the dialog's loop, which it ends.
  EXPECT_EQ(sendMessage(w, peer::kInModal), 77);
  EXPECT_EQ(peer.nextLine(), "modal-end");
}

TEST(CrossProcess, GuiThreadHandlesMessagesWhileItWaitsForAnAnswer) {
  Peer peer({"MyCADCAXAFlag=1111"});
  HWND w = findFlagged(L"MyCADCAXAFlag");
  ASSERT_NE(w, nullptr);
  int asked = 0;
  OwnedWindow own([&](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT {
    if (m != peer::kAnswer) return 0;
    ++asked;
    return 36 + static_cast<LRESULT>(wp);
  });
  // The peer's handler sends back to this process's window before answering.
  ASSERT_TRUE(isGuiThread());
  EXPECT_EQ(sendMessage(w, peer::kCallBack, reinterpret_cast<WPARAM>(own.get())), 42);
  EXPECT_EQ(asked, 1);
}

// A stopped process takes nothing: a post to it waits a short time for the
// receiver to queue it, whatever the clock scale, then answers false, and a
// post answered false never arrives later.
TEST(CrossProcess, PostToAStalledReceiverIsRefusedWithinABoundAndNeverArrives) {
  Peer peer({"StalledFlag=1"});
  HWND w = findFlagged(L"StalledFlag");
  ASSERT_NE(w, nullptr);
  peer.stop();
  const double scale = platform::base::clockScale();
  platform::base::setClockScale(1.0);
  auto before = Clock::now();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(postMessage(w, peer::kPosted, i, 0)) << i;
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(3));
  platform::base::setClockScale(scale);
  // A send with a time limit gives up too.
  LRESULT r = -1;
  EXPECT_FALSE(sendMessageTimeout(w, peer::kAdd, 1, 1, 50, &r));
  EXPECT_EQ(r, 0);
  peer.signal(SIGCONT);
  // The posts queue in order: the first that arrives is the one posted now.
  EXPECT_TRUE(postMessage(w, peer::kPosted, 999, 0));
  std::string line;
  while (!(line = peer.nextLine()).empty() && line.rfind("posted ", 0) != 0) {
  }
  EXPECT_EQ(line, "posted 999 0 gui=1");
  EXPECT_EQ(sendMessage(w, peer::kAdd, 1, 1), 1002);
}

// While the receiver handles nothing, its queue fills: a post answers true
// exactly when it was queued, and every post answered true arrives.
TEST(CrossProcess, PostAnswersTrueOnlyWhenTheReceiverQueuedIt) {
  Peer peer({"BusyFlag=1"});
  HWND w = findFlagged(L"BusyFlag");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(postMessage(w, peer::kBlock));
  ASSERT_EQ(peer.nextLine(), "blocked");
  int queued = 0, refused = 0;
  for (int i = 0; i < 10500; ++i) (postMessage(w, peer::kPosted, i, 0) ? queued : refused)++;
  EXPECT_LE(queued, 10000);
  EXPECT_GE(refused, 500);
  peer.signal(SIGUSR2);
  EXPECT_EQ(peer.nextLine(), "unblocked");
  int arrived = 0;
  for (std::string line; arrived < queued && !(line = peer.nextLine()).empty();)
    if (line.rfind("posted ", 0) == 0) ++arrived;
  EXPECT_EQ(arrived, queued);
  // Nothing more than was answered true.
  EXPECT_TRUE(postMessage(w, peer::kPosted, 99999, 0));
  EXPECT_EQ(peer.nextLine(), "posted 99999 0 gui=1");
}

// Bursts from several senders to a window that pumps wait in the backlog and
// are all queued: far from the queue's limit, no post is refused.
TEST(CrossProcess, BurstsFromSeveralSendersAreAllQueued) {
  Peer peer({"BurstFlag=1"});
  HWND w = findFlagged(L"BurstFlag");
  ASSERT_NE(w, nullptr);
  constexpr int kSenders = 4, kPosts = 2000;
  std::atomic<int> queued{0};
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s)
    senders.emplace_back([&, s] {
      for (int i = 0; i < kPosts; ++i) queued += postMessage(w, peer::kPosted, s, i) ? 1 : 0;
    });
  for (auto& t : senders) t.join();
  EXPECT_EQ(queued.load(), kSenders * kPosts);
  int arrived = 0;
  for (std::string line; arrived < queued && !(line = peer.nextLine()).empty();)
    if (line.rfind("posted ", 0) == 0) ++arrived;
  EXPECT_EQ(arrived, queued.load());
}

TEST(CrossProcess, SendWithATimeLimit) {
  Peer peer({"LimitFlag=1"});
  HWND w = findFlagged(L"LimitFlag");
  ASSERT_NE(w, nullptr);
  LRESULT r = 0;
  EXPECT_TRUE(sendMessageTimeout(w, peer::kAdd, 2, 3, 5000, &r));
  EXPECT_EQ(r, 1005);
  EXPECT_EQ(peer.nextLine(), "sent 2 3 gui=1");
  // The handler runs a modal dialog and does not answer in time.
  auto before = Clock::now();
  EXPECT_FALSE(sendMessageTimeout(w, peer::kModal, 0, 0, 100, &r));
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(3));
  EXPECT_EQ(peer.nextLine(), "modal-begin");
  EXPECT_EQ(sendMessage(w, peer::kInModal), 77);  // ends the dialog
  EXPECT_EQ(peer.nextLine(), "modal-end");
  // Not a window (its process is gone): false at once.
  peer.kill();
  EXPECT_FALSE(sendMessageTimeout(w, peer::kAdd, 1, 1, 5000, &r));
}

TEST(CrossProcess, OutOfDescriptorsTheReceiverRefusesWithoutSpinning) {
  Peer peer({"ExhaustedFlag=1"}, {"--exhaust-files"});
  HWND w = findFlagged(L"ExhaustedFlag");
  ASSERT_NE(w, nullptr);
  // Served once, then the peer uses up its descriptors.
  LRESULT served = 0;
  ASSERT_TRUE(sendMessageTimeout(w, peer::kAdd, 1, 1, 5000, &served));
  ASSERT_EQ(peer.nextLine(), "sent 1 1 gui=1");
  peer.signal(SIGUSR1);
  ASSERT_EQ(peer.nextLine(), "exhausted");
  const long cpuBefore = peer.cpuTicks();
  // Each send is refused at once rather than left waiting in the backlog.
  auto before = Clock::now();
  for (int i = 0; i < 20; ++i) {
    LRESULT r = -1;
    EXPECT_FALSE(sendMessageTimeout(w, peer::kAdd, 1, 1, 2000, &r));
  }
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(10));
  // A spinning accept loop would burn the CPU for the whole time.
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  EXPECT_LT(peer.cpuTicks() - cpuBefore, ticksPerSecond / 2);
  peer.signal(SIGUSR1);
  ASSERT_EQ(peer.nextLine(), "freed");
  // Served again once descriptors are back (the pause is short).
  LRESULT r = 0;
  for (int i = 0; i < 100 && !sendMessageTimeout(w, peer::kAdd, 1, 1, 2000, &r); ++i) pumpEvents(10);
  EXPECT_EQ(r, 1002);
}

TEST(CrossProcess, PropertyChangesAreSeenAtOnceAndFilesReadOncePerWalk) {
  // Peers of earlier tests that have ended are dropped (their files checked
  // and deleted) by the next walk; that walk is done here, so that the
  // walks measured below read only this test's peer.
  topLevelWindows();
  std::vector<std::string> windows;
  for (int i = 1; i <= 100; ++i) windows.push_back("WalkFlag=" + std::to_string(i));
  Peer peer(windows);
  ASSERT_EQ(peer.windows().size(), 100u);
  const std::string folder = platform::base::runtimeFolderHost() + "/windows";
  int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watcher, 0);
  ASSERT_GE(::inotify_add_watch(watcher, folder.c_str(), IN_OPEN), 0);
  auto registryOpens = [&] {
    int opens = 0;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t n; (n = ::read(watcher, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        auto* e = reinterpret_cast<inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if (e->len && std::string_view(e->name).ends_with(".win")) ++opens;
      }
    }
    return opens;
  };
  registryOpens();
  EXPECT_EQ(flagsInZOrder(L"WalkFlag").size(), 100u);
  EXPECT_EQ(findFlagged(L"AbsentFlag"), nullptr);
  // The peer's one file, read at most once for both walks.
  EXPECT_LE(registryOpens(), 1);
  // A change is seen by the next call, not a stale copy.
  HWND third = peer.windows()[2];
  EXPECT_EQ(getProperty(third, L"Changed"), 0);
  EXPECT_EQ(sendMessage(third, peer::kSetChanged, 77), 1);
  EXPECT_EQ(getProperty(third, L"Changed"), 77);
  EXPECT_EQ(findFlagged(L"Changed"), third);
  ::close(watcher);
}

namespace {

// A peer made with the environment given; its first window or null, and what
// it traced.
struct Attempt {
  HWND window = nullptr;
  std::string trace;
};

Attempt startWith(const std::vector<std::string>& env, const std::string& traceFile) {
  std::vector<std::string> all = env;
  all.push_back("KVX_TRACE=" + traceFile);
  Attempt a;
  {
    Peer peer({"AttemptFlag=1"}, {}, all);
    if (!peer.windows().empty()) a.window = peer.windows()[0];
  }
  std::ifstream in(traceFile);
  std::stringstream text;
  text << in.rdbuf();
  a.trace = text.str();
  return a;
}

}  // namespace

TEST(CrossProcess, RuntimeFolderThatIsNotPrivateIsRefusedWithTheReason) {
  kvxtest::TempDir place;
  const std::string base = place.str();
  std::filesystem::create_directories(base + "/open");
  std::filesystem::permissions(base + "/open", std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                                   std::filesystem::perms::others_exec);
  std::filesystem::create_directories(base + "/real");
  std::filesystem::permissions(base + "/real", std::filesystem::perms::owner_all);
  std::filesystem::create_directory_symlink(base + "/real", base + "/link");
  std::ofstream(base + "/file") << "x";
  const std::string tooLong = base + "/" + std::string(120, 'l');
  struct Case {
    std::string runtime;
    std::string reason;
  } cases[] = {
      {base + "/open", "has mode 0755, not 0700"},
      {base + "/link", "is a symbolic link"},
      {base + "/file/sub", "cannot be made"},
      {tooLong, "is too long"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runtime);
    if (c.runtime == tooLong) {
      std::filesystem::create_directories(tooLong);
      std::filesystem::permissions(tooLong, std::filesystem::perms::owner_all);
    }
    Attempt a = startWith({"KVX_RUNTIME_DIR=" + c.runtime}, base + "/trace" + std::to_string(n++));
    EXPECT_EQ(a.window, nullptr);
    EXPECT_NE(a.trace.find("no window made"), std::string::npos) << a.trace;
    EXPECT_NE(a.trace.find(c.reason), std::string::npos) << a.trace;
  }
  // Another user's folder (only root can make one here).
  if (::getuid() == 0) {
    std::filesystem::create_directories(base + "/theirs");
    std::filesystem::permissions(base + "/theirs", std::filesystem::perms::owner_all);
    ASSERT_EQ(::chown((base + "/theirs").c_str(), 65534, 65534), 0);
    Attempt a = startWith({"KVX_RUNTIME_DIR=" + base + "/theirs"}, base + "/trace-theirs");
    EXPECT_EQ(a.window, nullptr);
    EXPECT_NE(a.trace.find("belongs to user 65534"), std::string::npos) << a.trace;
  }
  // A private folder works.
  Attempt ok = startWith({"KVX_RUNTIME_DIR=" + base + "/real"}, base + "/trace-ok");
  EXPECT_NE(ok.window, nullptr);
  EXPECT_EQ(ok.trace.find("no window made"), std::string::npos) << ok.trace;
}

TEST(CrossProcess, WindowsAreReachableAgainWhenTheRuntimeFolderComesBack) {
  kvxtest::TempDir place;
  const std::string runtime = place.str() + "/runtime";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  kvxtest::ScopedEnv env("KVX_RUNTIME_DIR", runtime);
  Peer peer({"ComesBackFlag=5"}, {}, {"KVX_RUNTIME_DIR=" + runtime, "KVX_CLOCK_SCALE=0.01"});
  ASSERT_EQ(peer.windows().size(), 1u);
  HWND w = peer.windows()[0];
  EXPECT_EQ(findFlagged(L"ComesBackFlag"), w);

  // Gone at once (as a cleaner would take it), then made again.
  std::filesystem::rename(runtime, runtime + ".gone");
  std::filesystem::remove_all(runtime + ".gone");
  EXPECT_EQ(findFlagged(L"ComesBackFlag"), nullptr);  // unreachable meanwhile
  // Any process that uses the runtime folder makes it again (this walk did);
  // the peer registers again on its own.
  ASSERT_TRUE(std::filesystem::is_directory(runtime));
  HWND found = nullptr;
  for (int i = 0; i < 500 && !(found = findFlagged(L"ComesBackFlag")); ++i) pumpEvents(10);
  EXPECT_EQ(found, w);
  EXPECT_EQ(getProperty(w, L"ComesBackFlag"), 5);
  EXPECT_EQ(sendMessage(w, peer::kAdd, 2, 2), 1004);
}

namespace {

// The most memory the process has held so far (VmHWM), in MiB.
long peakMiB(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  return -1;
}

}  // namespace

TEST(CrossProcess, CopyDataHeldForAStalledReceiverIsBounded) {
  Peer peer({"HeldFlag=1"});
  HWND w = findFlagged(L"HeldFlag");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(postMessage(w, peer::kBlock));
  ASSERT_EQ(peer.nextLine(), "blocked");
  const long before = peakMiB(peer.pid());
  // Twelve senders of 64 MiB each while the receiver handles nothing: it holds
  // at most 256 MiB of their bytes (the others wait in their sockets).
  const std::vector<uint8_t> bytes(64u << 20, 0x33);
  std::vector<std::thread> senders;
  for (int i = 0; i < 12; ++i) {
    senders.emplace_back([&] {
      COPYDATASTRUCT cds{7, static_cast<uint32_t>(bytes.size()), const_cast<uint8_t*>(bytes.data())};
      LRESULT r = 0;
      sendMessageTimeout(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), 1500, &r);
    });
  }
  for (auto& t : senders) t.join();
  const long held = peakMiB(peer.pid()) - before;
  EXPECT_LT(held, 256 + 64 + 64) << "MiB held";  // the bound, one kept buffer, slack
  peer.signal(SIGUSR2);
  EXPECT_EQ(peer.nextLine(), "unblocked");
  // Still served afterwards.
  EXPECT_EQ(sendMessage(w, peer::kAdd, 1, 2), 1003);
}
