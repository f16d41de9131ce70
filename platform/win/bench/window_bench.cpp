// The window layer side by side with its peers.
//
// CopyData/32MiB: WM_COPYDATA of 32 MiB to a window of another process and its
// answer, against PlainSocket/32MiB: the same bytes over a plain local socket
// (a connection per message, the length first, an 8-byte answer) to a process
// that reads them into one buffer. The ratio of the two is the figure to watch.
//
// WalkAbsentFlag/100: the system's window search (GW_CHILD, then GW_HWNDNEXT,
// isWindow and getProperty at each step) over 100 windows of 10 other
// processes, looking for a property none has, so every window is visited.
// The counter "opens" is the number of registry files opened per walk
// (counted with inotify on the windows folder).
//
// The program starts its own receivers: itself with --receiver (windows) or
// --plain <socket path>.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/folders.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"

extern char** environ;
namespace pw = platform::win;

namespace {

// 32 << 20 = 32 × 1,048,576 = 33,554,432 bytes, which is also the largest message plainReceiver
// accepts.
constexpr size_t kBytes = 32u << 20;

// send may take only part of the data, so this loops until every byte is out; MSG_NOSIGNAL makes a
// closed peer return false instead of raising SIGPIPE.
bool writeAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size) {
    ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool readAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size) {
    ssize_t n = ::recv(fd, p, size, 0);
    // A return of 0 means the peer closed, so a short message fails rather than passing as
    // complete.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

sockaddr_un addressOf(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // snprintf cuts a path longer than sun_path and keeps it terminated.
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  return addr;
}

// --plain <path>: answers each connection's bytes with their count.
int plainReceiver(const std::string& path) {
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr = addressOf(path);
  ::unlink(path.c_str());
  // bind fails on a path that already exists, which is why the stale socket file is unlinked
  // first.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 16) != 0) return 1;
  // Child blocks until it reads this line, so no iteration starts before the listener is up.
  std::printf("ready\n");
  std::fflush(stdout);
  std::unique_ptr<char[]> buffer(new char[kBytes]);
  for (;;) {
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    uint64_t length = 0;
    // A length above kBytes is dropped without an answer, so the fixed buffer is never overrun;
    // the answer echoes the count read.
    if (readAll(fd, &length, sizeof length) && length <= kBytes && readAll(fd, buffer.get(), length)) {
      int64_t answer = static_cast<int64_t>(length);
      writeAll(fd, &answer, sizeof answer);
    }
    ::close(fd);
  }
}

// --receiver <count>: windows that answer copy-data with its size.
int windowReceiver(int count) {
  pw::ensureGuiThread();
  for (int i = 0; i < count; ++i) {
    pw::HWND h = pw::createWindow([](pw::HWND w, pw::UINT m, pw::WPARAM wp, pw::LPARAM lp) -> pw::LRESULT {
      // Answers with the number of bytes carried, which CopyData compares with what it sent.
      if (m == pw::WM_COPYDATA) return reinterpret_cast<const pw::COPYDATASTRUCT*>(lp)->cbData;
      return pw::defaultWindowProc(w, m, wp, lp);
    });
    // Values start at 1, so every window has a nonzero BenchWindow property, while WalkAbsentFlag
    // searches a different name.
    pw::setProperty(h, L"BenchWindow", i + 1);
    // Only the first window's handle is printed, as hex, and Child parses it back with base 16.
    if (i == 0) std::printf("window %lx\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(h)));
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return QApplication::exec();
}

// Spawns this same program with the given arguments and its stdout piped back. The constructor
// blocks until the child prints "ready", and the destructor kills and reaps it.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    args.insert(args.begin(), self);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    FILE* out = ::fdopen(fds[0], "r");
    char line[128];
    while (std::fgets(line, sizeof line, out)) {
      if (std::strncmp(line, "window ", 7) == 0) window_ = reinterpret_cast<pw::HWND>(std::stoull(line + 7, nullptr, 16));
      if (std::strncmp(line, "ready", 5) == 0) break;
    }
    out_ = out;
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_) std::fclose(out_);
  }
  pw::HWND window() const { return window_; }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  pw::HWND window_ = nullptr;
};

void CopyData(benchmark::State& state) {
  Child receiver({"--receiver", "1"});
  const size_t size = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> bytes(size, 0x5A);
  for (auto _ : state) {
    pw::LRESULT r = pw::sendCopyData(receiver.window(), nullptr, 7, bytes);
    // A wrong count fails the run instead of timing a message that went unanswered.
    if (r != static_cast<pw::LRESULT>(size)) state.SkipWithError("no answer");
  }
  // Setting bytes processed lets the library report throughput; with 32 MiB per iteration, 10
  // iterations count 335,544,320 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(CopyData)->Arg(kBytes)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void PlainSocket(benchmark::State& state) {
  const std::string path = platform::base::runtimeFolderHost() + "/bench-plain.sock";
  Child receiver({"--plain", path});
  std::vector<uint8_t> bytes(kBytes, 0x5A);
  sockaddr_un addr = addressOf(path);
  for (auto _ : state) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    uint64_t length = kBytes;
    int64_t answer = 0;
    // Each iteration opens a fresh connection, since plainReceiver handles one length-prefixed
    // message per connection.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || !writeAll(fd, &length, sizeof length) ||
        !writeAll(fd, bytes.data(), bytes.size()) || !readAll(fd, &answer, sizeof answer) ||
        answer != static_cast<int64_t>(kBytes))
      state.SkipWithError("no answer");
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
  ::unlink(path.c_str());
}
BENCHMARK(PlainSocket)->Name("PlainSocket/32MiB")->UseRealTime()->Unit(benchmark::kMillisecond);

pw::HWND findFlagged(std::wstring_view property) {
  // Visits top-level windows in order from the desktop's first child, stopping at the first one
  // whose property is nonzero.
  for (pw::HWND h = pw::getWindow(pw::desktopWindow(), pw::GW_CHILD); pw::isWindow(h);
       h = pw::getWindow(h, pw::GW_HWNDNEXT))
    if (pw::getProperty(h, property) != 0) return h;
  return nullptr;
}

void WalkAbsentFlag(benchmark::State& state) {
  std::vector<std::unique_ptr<Child>> children;
  for (int i = 0; i < 10; ++i) children.push_back(std::make_unique<Child>(std::vector<std::string>{"--receiver", "10"}));
  // 10 children with 10 windows each give the 100 windows this walk expects.
  if (pw::topLevelWindows().size() != 100) state.SkipWithError("not 100 windows");
  const std::string folder = platform::base::runtimeFolderHost() + "/windows";
  // The descriptor is non-blocking, so countOpens returns once the event queue is empty instead of
  // waiting.
  int watcher = ::inotify_init1(IN_NONBLOCK);
  ::inotify_add_watch(watcher, folder.c_str(), IN_OPEN);
  auto countOpens = [&] {
    int64_t opens = 0;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t n; (n = ::read(watcher, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        auto* e = reinterpret_cast<inotify_event*>(buffer + at);
        // Each record is the fixed header followed by len bytes of name, so records vary in
        // length.
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if (e->len && std::string_view(e->name).ends_with(".win")) ++opens;
      }
    }
    return opens;
  };
  // Drains the opens caused by setup so they are not charged to the first walk.
  countOpens();
  int64_t opens = 0;
  for (auto _ : state) {
    if (findFlagged(L"AbsentFlag") != nullptr) state.SkipWithError("found");
    opens += countOpens();
  }
  // kAvgIterations divides the total by the iteration count, giving opens per walk.
  state.counters["opens"] = benchmark::Counter(static_cast<double>(opens), benchmark::Counter::kAvgIterations);
  ::close(watcher);
}
BENCHMARK(WalkAbsentFlag)->Name("WalkAbsentFlag/100")->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Without a display, Qt needs the offscreen platform to start at all.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The receiver modes are chosen before the benchmark library parses the arguments.
  if (argc == 3 && std::strcmp(argv[1], "--plain") == 0) return plainReceiver(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--receiver") == 0) return windowReceiver(std::atoi(argv[2]));
  // The application and GUI thread exist before any benchmark sends messages or walks windows.
  pw::ensureGuiThread();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
