// Messages between the processes of the user.
//
// Each process with windows listens on "<pid>.sock" in the windows folder. A
// sender connects, writes one frame (and, for WM_COPYDATA, its bytes) and,
// for a send, reads back the 8-byte result; for a post, one byte that says
// whether the receiver queued it (its queue may be full). Both ends
// check who is on the other side: the receiver takes only processes of its
// own user, the sender only the process it addresses (user and process id of
// the listener).
//
// The receiver serves every connection from one thread that never blocks on
// any of them: a connection is read as its bytes arrive, so a slow or silent
// client holds only itself (it is dropped after kIdleMs without a byte). The
// frame's kind is checked against what may arrive that way: posts carry only
// numbers (never WM_COPYDATA, never bytes), and only sends of WM_COPYDATA
// carry bytes; anything else closes the connection unread. The copy-data
// bytes held for sends not yet answered are bounded (kMaxPendingData): a send
// past it is read once earlier ones are answered.
//
// The same thread watches the windows folder: when the folder or this
// process's file or socket goes, the process registers again as soon as the
// runtime folder is back (checked every kRetryMs of platform time).
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <new>
#include <thread>

#include "platform/base/clock.h"
#include "platform/base/trace.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window_internal.h"

namespace platform::win::detail {
namespace {

constexpr int kIdleMs = 5000;         // a sender writes its request at once
constexpr size_t kMaxConnections = 512;
constexpr int kRetryMs = 1000;        // platform time between re-registration attempts
// Real time a post waits to reach the receiver's queue, whatever the clock
// scale: a backlog that is full for a moment is waited out, a receiver that
// takes nothing (stopped, or its receiving thread hung) gets the post refused
// before the sender, often a GUI thread, is held long. A receiver that runs
// answers within microseconds.
constexpr int kPostWaitMs = 250;
// Listening backlog: bursts of posts from several senders wait in it while
// the receiver's thread takes them one by one (the system caps it).
constexpr int kBacklog = 4096;

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool writeAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool fillSockaddr(const std::string& path, sockaddr_un* addr) {
  if (path.size() >= sizeof addr->sun_path) return false;
  *addr = {};
  addr->sun_family = AF_UNIX;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Whether a frame may arrive the way it came.
bool frameAllowed(const Frame& f) {
  if (f.magic != kMagic || !isLocal(f.window) || f.dataLength > kMaxData) return false;
  if (f.kind == kPost) return f.message != WM_COPYDATA && f.dataLength == 0;
  if (f.kind == kSend) return f.dataLength == 0 || f.message == WM_COPYDATA;
  return false;
}

// Copy-data receive buffers. The bytes are read straight into them, never
// cleared first. A fresh large buffer still costs a page fault per page on
// first touch, which would dominate a big copy-data, so the last buffer is
// kept for the next message (and freed after kKeepBufferMs unused), and
// large ones ask for huge pages.
struct FreeBytes {
  void operator()(uint8_t* p) const { std::free(p); }
};
struct Buffer {
  std::unique_ptr<uint8_t, FreeBytes> bytes;
  size_t capacity = 0;
};

constexpr int64_t kKeepBufferMs = 10000;

class BufferCache {
 public:
  Buffer take(size_t size) {
    {
      std::lock_guard lock(mutex_);
      if (spare_.capacity >= size) return std::exchange(spare_, Buffer());
    }
    constexpr size_t kHuge = 2u << 20;
    Buffer b;
    if (size >= 2 * kHuge) {
      const size_t rounded = (size + kHuge - 1) / kHuge * kHuge;
      b.bytes.reset(static_cast<uint8_t*>(std::aligned_alloc(kHuge, rounded)));
      if (b.bytes) ::madvise(b.bytes.get(), rounded, MADV_HUGEPAGE);
      b.capacity = rounded;
    } else {
      b.bytes.reset(static_cast<uint8_t*>(std::malloc(std::max<size_t>(size, 1))));
      b.capacity = size;
    }
    if (!b.bytes) throw std::bad_alloc();
    return b;
  }

  void giveBack(Buffer b) {
    std::lock_guard lock(mutex_);
    if (b.capacity > spare_.capacity) spare_ = std::exchange(b, Buffer());
    lastUse_ = nowMs();
  }

  // When the kept buffer is to be freed (INT64_MAX: none kept); frees it once due.
  int64_t trim(int64_t now) {
    std::lock_guard lock(mutex_);
    if (!spare_.bytes) return INT64_MAX;
    if (now - lastUse_ < kKeepBufferMs) return lastUse_ + kKeepBufferMs;
    spare_ = Buffer();
    return INT64_MAX;
  }

 private:
  std::mutex mutex_;
  Buffer spare_;
  int64_t lastUse_ = 0;
};

// One connection being read.
struct Connection {
  int fd = -1;
  Frame frame;
  size_t headerGot = 0;
  Buffer data;  // copy-data bytes
  size_t dataGot = 0;
  bool reserved = false;  // frame.dataLength counted in the pending bytes
  int64_t lastByte = 0;
};

class Server {
 public:
  static Server& instance() {
    static Server* s = new Server;  // used until the process ends
    return *s;
  }

  std::string start(const std::string& folder) {
    std::lock_guard lock(startMutex_);
    if (thread_.joinable()) return {};
    // Tried again at each window made until it works.
    if (std::string why = bind(folder); !why.empty()) return why;
    stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    watch();
    // Registered after the GUI thread's own exit handler, so this one runs
    // first: no message reaches the GUI thread once it is going.
    std::atexit([] { Server::instance().shutdown(); });
    thread_ = std::thread([this] { serve(); });
    return {};
  }

  // On the server thread (through reregister) or before it starts.
  std::string rebind(const std::string& folder) {
    std::string why = bind(folder);
    if (why.empty()) watch();
    return why;
  }

  // Copy-data bytes of a send are no longer held.
  void release(uint64_t bytes) {
    pendingBytes_ -= bytes;
    wakeUp();
  }

 private:
  // Makes the listening socket at the folder's "<pid>.sock", replacing any
  // earlier one.
  std::string bind(const std::string& folder) {
    const std::string path = socketOf(folder, ::getpid());
    sockaddr_un addr{};
    if (!fillSockaddr(path, &addr))
      return "the socket path " + path + " is too long (" + std::to_string(path.size()) + " bytes, at most " +
             std::to_string(sizeof addr.sun_path - 1) + ")";
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return std::string("no socket (") + errnoName(errno) + ")";
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(path.c_str(), 0600) != 0 ||
        ::listen(fd, kBacklog) != 0) {
      std::string why = "cannot listen on " + path + " (" + errnoName(errno) + ")";
      ::close(fd);
      return why;
    }
    if (listen_ >= 0) ::close(listen_);
    listen_ = fd;
    socketPath_ = path;
    folder_ = folder;
    return {};
  }

  void watch() {
    if (inotify_ < 0) inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) return;
    if (watch_ >= 0) ::inotify_rm_watch(inotify_, watch_);
    watch_ = ::inotify_add_watch(inotify_, folder_.c_str(),
                                 IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  }

  void wakeUp() {
    uint64_t one = 1;
    if (wake_ >= 0) (void)!::write(wake_, &one, sizeof one);
  }

  static void drainCounter(int fd) {
    uint64_t count;
    (void)!::read(fd, &count, sizeof count);
  }

  void serve() {
    int64_t pauseAcceptUntil = 0;
    int64_t retryAt = 0;  // when lost: the next re-registration attempt
    for (;;) {
      const int64_t now = nowMs();
      std::vector<pollfd> fds = {{stop_, POLLIN, 0}, {wake_, POLLIN, 0}, {inotify_, POLLIN, 0}};
      const size_t listenIndex = fds.size();
      const bool accepting = listen_ >= 0 && now >= pauseAcceptUntil && connections_.size() < kMaxConnections;
      fds.push_back({accepting ? listen_ : -1, POLLIN, 0});
      std::vector<Connection*> polled;
      int64_t nextDeadline = INT64_MAX;
      for (auto& c : connections_) {
        nextDeadline = std::min(nextDeadline, c.lastByte + kIdleMs);
        if (waitsForBudget(c)) continue;
        fds.push_back({c.fd, POLLIN, 0});
        polled.push_back(&c);
      }
      if (pauseAcceptUntil > now) nextDeadline = std::min(nextDeadline, pauseAcceptUntil);
      if (retryAt) nextDeadline = std::min(nextDeadline, retryAt);
      nextDeadline = std::min(nextDeadline, buffers_.trim(now));
      int timeout = nextDeadline == INT64_MAX ? -1 : static_cast<int>(std::clamp<int64_t>(nextDeadline - now, 0, 60000));
      if (::poll(fds.data(), fds.size(), timeout) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[0].revents) return;
      if (fds[1].revents) drainCounter(wake_);
      if (fds[2].revents && registrationLost()) retryAt = nowMs() + retryInterval();
      if (fds[listenIndex].revents & POLLIN) pauseAcceptUntil = acceptAll();
      for (size_t i = 0; i < polled.size(); ++i)
        if (fds[listenIndex + 1 + i].revents) readFrom(*polled[i]);
      const int64_t after = nowMs();
      for (auto it = connections_.begin(); it != connections_.end();) {
        if (it->fd < 0) {
          it = connections_.erase(it);
        } else if (after - it->lastByte >= kIdleMs) {
          dropConnection(*it);
          it = connections_.erase(it);
        } else {
          ++it;
        }
      }
      if (retryAt && after >= retryAt) {
        std::string why = reregister();
        if (why.empty()) {
          retryAt = 0;
          platform::base::tracef("windows: registration restored in %s", folder_.c_str());
        } else {
          retryAt = after + retryInterval();
        }
      }
    }
  }

  static int64_t retryInterval() {
    return std::max<int64_t>(1, static_cast<int64_t>(kRetryMs * platform::base::clockScale()));
  }

  // Reads the folder's events; true when this process's registration went.
  bool registrationLost() {
    alignas(inotify_event) char buffer[4096];
    bool lost = false;
    const std::string file = std::to_string(::getpid()) + ".win";
    const std::string sock = std::to_string(::getpid()) + ".sock";
    for (;;) {
      ssize_t n = ::read(inotify_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        auto* e = reinterpret_cast<inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW)) lost = true;
        if (e->len && (file == e->name || sock == e->name)) lost = true;
      }
    }
    if (lost) {
      if (watch_ >= 0) ::inotify_rm_watch(inotify_, watch_);
      watch_ = -1;
      platform::base::tracef("windows: the registry in %s went; this process's windows are unreachable until it is back",
                             folder_.c_str());
    }
    return lost;
  }

  // Accepts what waits; when out of descriptors, refuses one connection with
  // the spare descriptor (its sender learns at once) and pauses accepting a
  // moment instead of spinning on a socket that stays readable.
  int64_t acceptAll() {
    for (size_t n = 0; n < 64 && connections_.size() < kMaxConnections; ++n) {
      int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        admit(fd);
        continue;
      }
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE) {
        if (spare_ >= 0) {
          ::close(spare_);
          spare_ = -1;
          int refused = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
          if (refused >= 0) ::close(refused);
          spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        }
        if (!emfileTraced_.exchange(true))
          platform::base::tracef("windows: out of file descriptors; connections are refused meanwhile");
        return nowMs() + 100;
      }
      break;  // EAGAIN: nothing more waits
    }
    return 0;
  }

  void admit(int fd) {
    // Only processes of the same user.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
      ::close(fd);
      return;
    }
    Connection c;
    c.fd = fd;
    c.lastByte = nowMs();
    connections_.push_back(std::move(c));
  }

  bool waitsForBudget(Connection& c) {
    if (c.headerGot < sizeof(Frame) || c.reserved || c.frame.dataLength == 0) return false;
    uint64_t held = pendingBytes_.load();
    // One send is always let through, however large, so none waits forever.
    if (held != 0 && held + c.frame.dataLength > kMaxPendingData) {
      c.lastByte = nowMs();  // waiting here is not the sender's fault
      return true;
    }
    pendingBytes_ += c.frame.dataLength;
    c.reserved = true;
    c.data = buffers_.take(c.frame.dataLength);
    return false;
  }

  void readFrom(Connection& c) {
    for (;;) {
      void* into;
      size_t want;
      if (c.headerGot < sizeof(Frame)) {
        into = reinterpret_cast<char*>(&c.frame) + c.headerGot;
        want = sizeof(Frame) - c.headerGot;
      } else if (!c.reserved) {
        return;  // waits for budget
      } else {
        into = c.data.bytes.get() + c.dataGot;
        want = c.frame.dataLength - c.dataGot;
      }
      ssize_t n = ::recv(c.fd, into, want, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) {
        dropConnection(c);
        return;
      }
      c.lastByte = nowMs();
      if (c.headerGot < sizeof(Frame)) {
        c.headerGot += static_cast<size_t>(n);
        if (c.headerGot < sizeof(Frame)) continue;
        if (!frameAllowed(c.frame)) {
          dropConnection(c);
          return;
        }
        if (c.frame.dataLength == 0) {
          dispatch(c);
          return;
        }
        if (waitsForBudget(c)) return;
        continue;
      }
      c.dataGot += static_cast<size_t>(n);
      if (c.dataGot == c.frame.dataLength) {
        dispatch(c);
        return;
      }
    }
  }

  void dropConnection(Connection& c) {
    if (c.fd >= 0) ::close(c.fd);
    c.fd = -1;
    if (c.reserved) release(c.frame.dataLength);
    c.reserved = false;
    if (c.data.bytes) buffers_.giveBack(std::move(c.data));
  }

  // A whole request: a post is queued and its connection closed; a send waits
  // for the GUI thread, which writes the result and closes the connection.
  void dispatch(Connection& c) {
    const Frame f = c.frame;
    int fd = std::exchange(c.fd, -1);
    if (f.kind == kPost) {
      // A sender that gave up waiting has closed its end and was told the
      // post was not queued: it is not queued now either.
      char probe = 0;
      const bool senderGone = ::recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
      const bool queued = !senderGone && queuePosted(f.window, f.message, static_cast<WPARAM>(f.wParam),
                                                     static_cast<LPARAM>(f.lParam));
      if (!queued && !senderGone && !postedFullTraced_.exchange(true))
        platform::base::tracef("windows: the posted queue is full; posts from other processes are refused");
      // One byte always fits a fresh socket's buffer; never wait on the sender.
      const char answer = queued ? 1 : 0;
      (void)!::send(fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      ::close(fd);
      return;
    }
    struct Held {
      Buffer data;
      uint64_t bytes = 0;
      ~Held() {
        if (data.bytes) Server::instance().buffers_.giveBack(std::move(data));
        if (bytes) Server::instance().release(bytes);
      }
    };
    auto held = std::make_shared<Held>();
    held->data = std::move(c.data);
    held->bytes = c.reserved ? f.dataLength : 0;
    c.reserved = false;
    queueSent(
        [f, held]() -> LRESULT {
          if (f.message == WM_COPYDATA) {
            COPYDATASTRUCT cds{static_cast<uintptr_t>(f.tag), f.dataLength, f.dataLength ? held->data.bytes.get() : nullptr};
            return deliver(f.window, f.message, static_cast<WPARAM>(f.wParam), reinterpret_cast<LPARAM>(&cds));
          }
          return deliver(f.window, f.message, static_cast<WPARAM>(f.wParam), static_cast<LPARAM>(f.lParam));
        },
        [fd, held](LRESULT r, std::exception_ptr) mutable {
          int64_t result = r;
          // 8 bytes always fit a fresh socket's buffer; never wait on the sender.
          (void)!::send(fd, &result, sizeof result, MSG_NOSIGNAL | MSG_DONTWAIT);
          ::close(fd);
          held.reset();
        });
  }

  void shutdown() {
    std::thread thread;
    {
      std::lock_guard lock(startMutex_);
      if (stop_ >= 0) {
        uint64_t one = 1;
        (void)!::write(stop_, &one, sizeof one);
      }
      thread = std::move(thread_);
    }
    if (thread.joinable()) thread.join();
    std::lock_guard lock(startMutex_);
    for (auto& c : connections_) dropConnection(c);
    connections_.clear();
    for (int* fd : {&listen_, &stop_, &wake_, &inotify_, &spare_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
    if (!folder_.empty()) {
      ::unlink(fileOf(folder_, ::getpid()).c_str());
      ::unlink(socketPath_.c_str());
    }
    folder_.clear();
  }

  std::mutex startMutex_;
  std::string folder_, socketPath_;
  int listen_ = -1, stop_ = -1, wake_ = -1, inotify_ = -1, watch_ = -1, spare_ = -1;
  std::thread thread_;
  std::list<Connection> connections_;  // server thread only
  BufferCache buffers_;
  std::atomic<uint64_t> pendingBytes_{0};
  std::atomic<bool> emfileTraced_{false};
  std::atomic<bool> postedFullTraced_{false};
};

// ---- the sending side ---------------------------------------------------------------

// A connection to the process that owns the window, checked to be served by
// that very process of this user; -1 when there is none (*error: errno, or 0
// for a listener that is not that process). A non-blocking socket connects at
// once or fails with EAGAIN (a full backlog).
int connectTo(int pid, bool nonBlocking, int* error) {
  *error = 0;
  sockaddr_un addr{};
  const std::string folder = windowsFolder();
  if (folder.empty() || !fillSockaddr(socketOf(folder, pid), &addr)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    *error = errno;
    ::close(fd);
    return -1;
  }
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid() || cred.pid != pid) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Connects before the deadline: a receiver whose backlog is full is tried
// again until then (a GUI thread handles its own sent messages meanwhile).
int connectBefore(int pid, int64_t deadline) {
  for (;;) {
    int error = 0;
    int fd = connectTo(pid, true, &error);
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (error != EAGAIN || nowMs() >= deadline) return -1;
    if (isGuiThread()) drainSent();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Waits for the reply of a remote send, until deadline (ms, 0: none). The GUI
// thread keeps handling the messages sent to its own windows meanwhile, so two
// processes that send to each other do not lock up.
bool awaitReply(int fd, int64_t deadline, void* reply, size_t size) {
  const bool gui = isGuiThread();
  size_t got = 0;
  for (;;) {
    int timeout = -1;
    if (deadline) {
      int64_t left = deadline - nowMs();
      if (left <= 0) return false;
      timeout = static_cast<int>(std::min<int64_t>(left, 60000));
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {gui ? sentWakeFd() : -1, POLLIN, 0}};
    if (::poll(fds, 2, timeout) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[1].revents & POLLIN) drainSent();
    if (fds[0].revents) {
      ssize_t n = ::recv(fd, static_cast<char*>(reply) + got, size - got, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
      if (got == size) return true;
    }
  }
}

}  // namespace

std::string startServer(const std::string& folder) { return Server::instance().start(folder); }
std::string rebindServer(const std::string& folder) { return Server::instance().rebind(folder); }

LRESULT sendRemote(uint64_t handle, UINT message, WPARAM wParam, LPARAM lParam, int timeoutMs, bool* answered) {
  *answered = false;
  if (pidOf(handle) <= 0) return 0;
  const int64_t deadline = timeoutMs >= 0 ? nowMs() + timeoutMs : 0;
  Frame f;
  f.kind = kSend;
  f.window = handle;
  f.message = message;
  f.wParam = wParam;
  f.lParam = lParam;
  const COPYDATASTRUCT* cds = nullptr;
  if (message == WM_COPYDATA) {
    cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    f.lParam = 0;
    if (cds) {
      if (cds->cbData > kMaxData || (cds->cbData && !cds->lpData)) return 0;
      f.tag = cds->dwData;
      f.dataLength = cds->cbData;
    }
  }
  int error = 0;
  int fd = deadline ? connectBefore(pidOf(handle), deadline) : connectTo(pidOf(handle), false, &error);
  if (fd < 0) return 0;
  if (deadline) {
    // The request itself must not outlast the limit either.
    int64_t left = std::max<int64_t>(1, deadline - nowMs());
    timeval tv{static_cast<time_t>(left / 1000), static_cast<suseconds_t>((left % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  }
  int64_t result = 0;
  bool ok = writeAll(fd, &f, sizeof f) && (!f.dataLength || writeAll(fd, cds->lpData, f.dataLength));
  if (ok) ok = awaitReply(fd, deadline, &result, sizeof result);
  ::close(fd);
  *answered = ok;
  return ok ? static_cast<LRESULT>(result) : 0;
}

bool postRemote(uint64_t handle, UINT message, WPARAM wParam, LPARAM lParam) {
  if (pidOf(handle) <= 0) return false;
  const int64_t deadline = nowMs() + kPostWaitMs;
  int fd = connectBefore(pidOf(handle), deadline);
  if (fd < 0) return false;
  Frame f;
  f.kind = kPost;
  f.window = handle;
  f.message = message;
  f.wParam = wParam;
  f.lParam = lParam;
  // A fresh socket's buffer takes the frame whole, or the post fails. Then
  // the receiver says whether it queued the post.
  char answer = 0;
  const bool sent = ::send(fd, &f, sizeof f, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(sizeof f);
  const bool queued = sent && awaitReply(fd, deadline, &answer, 1) && answer == 1;
  ::close(fd);
  return queued;
}

}  // namespace platform::win::detail
