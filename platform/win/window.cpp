// Window registry and message delivery, inside the process and between the
// processes of the user.
//
// Handles: the owner's process id in the high 32 bits and a per-process
// counter (seeded at random, so a reused process id does not revive old
// handles) in the low 32 bits.
//
// Each process with windows keeps "<pid>.win" in the folder "windows" of the
// runtime folder, rewritten whole (temporary file and rename) at every change:
//   vantor-windows 1
//   process <pid> <start time>
//   window <handle hex> <z>
//   property <handle hex> <value> <name, UTF-8, %-escaped>
// and listens on "<pid>.sock" beside it. The start time (from /proc) tells a
// live owner from a later process with the same id. z is the monotonic clock
// at creation, shared by every process, so that newer windows sort on top.
#include "platform/win/window.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "platform/base/folders.h"
#include "platform/win/gui_thread.h"

namespace platform::win {
namespace {

// ---- handles and text ---------------------------------------------------------------

constexpr uint64_t kDesktop = 1;

uint64_t valueOf(HWND h) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h)); }
HWND handleOf(uint64_t v) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(v)); }
int pidOf(uint64_t v) { return static_cast<int>(v >> 32); }

std::string toUtf8(std::wstring_view w) {
  std::string out;
  for (wchar_t wc : w) {
    auto c = static_cast<uint32_t>(wc);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string escapeName(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (c <= 0x20 || c == '%' || c == 0x7F) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string unescapeName(const std::string& s) {
  auto hexValue = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

uint64_t monotonicNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// ---- processes --------------------------------------------------------------------------

// The start time of a live process (field 22 of /proc/<pid>/stat); false when
// it does not exist or has ended (zombie).
bool processStart(int pid, uint64_t* start) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!in || !std::getline(in, line)) return false;
  size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 1));
  std::string state;
  fields >> state;
  if (state == "Z" || state == "X" || state == "x") return false;
  std::string field;
  for (int i = 4; i < 22 && fields >> field; ++i) {
  }
  uint64_t value = 0;
  if (!(fields >> value)) return false;
  *start = value;
  return true;
}

const uint64_t& ownStart() {
  static const uint64_t start = [] {
    uint64_t s = 0;
    processStart(::getpid(), &s);
    return s;
  }();
  return start;
}

// ---- the files of other processes -----------------------------------------------------------

struct WindowEntry {
  uint64_t handle = 0;
  uint64_t z = 0;
  std::map<std::string, intptr_t> properties;  // by UTF-8 name
};

struct ProcessEntry {
  int pid = 0;
  uint64_t start = 0;
  std::vector<WindowEntry> windows;
};

std::string windowsFolder() { return platform::base::runtimeFolderHost() + "/windows"; }
std::string fileOf(const std::string& folder, int pid) { return folder + "/" + std::to_string(pid) + ".win"; }
std::string socketOf(const std::string& folder, int pid) { return folder + "/" + std::to_string(pid) + ".sock"; }

bool parseProcessFile(const std::string& path, ProcessEntry* out) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line) || line != "vantor-windows 1") return false;
  ProcessEntry p;
  std::map<uint64_t, size_t> index;
  while (std::getline(in, line)) {
    std::istringstream is(line);
    std::string kind;
    is >> kind;
    if (kind == "process") {
      is >> p.pid >> p.start;
    } else if (kind == "window") {
      WindowEntry w;
      is >> std::hex >> w.handle >> std::dec >> w.z;
      // A process lists only its own handles.
      if (!is || pidOf(w.handle) != p.pid) continue;
      index[w.handle] = p.windows.size();
      p.windows.push_back(std::move(w));
    } else if (kind == "property") {
      uint64_t handle = 0;
      intptr_t value = 0;
      std::string name;
      is >> std::hex >> handle >> std::dec >> value >> name;
      auto it = index.find(handle);
      if (is && it != index.end()) p.windows[it->second].properties[unescapeName(name)] = value;
    }
  }
  if (p.pid <= 0) return false;
  *out = std::move(p);
  return true;
}

// Reads the entry of one other process; a file whose process has ended is
// removed with its socket.
bool readProcess(const std::string& folder, int pid, ProcessEntry* out) {
  std::string path = fileOf(folder, pid);
  ProcessEntry p;
  if (!parseProcessFile(path, &p) || p.pid != pid) return false;
  uint64_t start = 0;
  if (!processStart(pid, &start) || start != p.start) {
    // Look again just before removing, in case a new process of the same id
    // has written its own file meanwhile.
    ProcessEntry again;
    if (parseProcessFile(path, &again) && again.start == p.start) {
      ::unlink(path.c_str());
      ::unlink(socketOf(folder, pid).c_str());
    }
    return false;
  }
  *out = std::move(p);
  return true;
}

std::vector<ProcessEntry> readOtherProcesses() {
  std::vector<ProcessEntry> result;
  std::string folder = windowsFolder();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return result;
  std::vector<int> pids;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".win") != 0) continue;
    std::string digits = name.substr(0, name.size() - 4);
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    int pid = std::stoi(digits);
    if (pid != ::getpid()) pids.push_back(pid);
  }
  ::closedir(dir);
  for (int pid : pids) {
    ProcessEntry p;
    if (readProcess(folder, pid, &p)) result.push_back(std::move(p));
  }
  return result;
}

// ---- socket I/O --------------------------------------------------------------------------------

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

bool readAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = ::recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

constexpr uint32_t kMagic = 0x5758564B;  // "KVXW"
constexpr uint32_t kSend = 1;
constexpr uint32_t kPost = 2;
constexpr uint32_t kMaxData = 64u << 20;

struct Frame {
  uint32_t magic = kMagic;
  uint32_t kind = 0;
  uint64_t window = 0;
  uint32_t message = 0;
  uint32_t dataLength = 0;  // WM_COPYDATA only
  uint64_t wParam = 0;
  int64_t lParam = 0;
  uint64_t tag = 0;  // WM_COPYDATA's dwData
};

// ---- the GUI thread's queue of sent messages ---------------------------------------------------

// A sent message waiting for the GUI thread. `complete` runs exactly once:
// with the handler's result, or with 0 when the message is never handled.
struct SentTask {
  std::function<LRESULT()> run;
  std::function<void(LRESULT, std::exception_ptr)> complete;
  bool completed = false;

  void execute() {
    LRESULT r = 0;
    std::exception_ptr error;
    try {
      r = run();
    } catch (...) {
      error = std::current_exception();
    }
    completed = true;
    complete(r, error);
  }
  ~SentTask() {
    if (!completed && complete) complete(0, nullptr);
  }
};

class SentQueue {
 public:
  SentQueue() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

  void push(std::shared_ptr<SentTask> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    uint64_t one = 1;
    if (wake_ >= 0) (void)!::write(wake_, &one, sizeof one);
    postToGuiThread([this] { drain(); });
  }

  // On the GUI thread: handles the waiting sent messages one by one, so that a
  // handler that runs a nested loop lets the later ones through.
  void drain() {
    for (;;) {
      std::shared_ptr<SentTask> task;
      {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task->execute();
    }
  }

  int wakeFd() const { return wake_; }
  void clearWake() {
    uint64_t count;
    if (wake_ >= 0) (void)!::read(wake_, &count, sizeof count);
  }

 private:
  std::mutex mutex_;
  std::deque<std::shared_ptr<SentTask>> tasks_;
  int wake_;
};

SentQueue& sentQueue() {
  static SentQueue* q = new SentQueue;  // used until the process ends
  return *q;
}

// A posted message on its way; dropped (onDropped run) unless delivered.
struct PostedMessage {
  uint64_t window = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::function<void()> onDropped;
  ~PostedMessage() {
    if (onDropped) onDropped();
  }
};

// ---- this process's windows ----------------------------------------------------------------------

struct LocalWindow {
  uint64_t handle = 0;
  uint64_t z = 0;
  MessageHandler handler;
  std::map<std::string, intptr_t> properties;
  bool destroying = false;  // WM_DESTROY is being handled (GUI thread only)
};

class Registry {
 public:
  static Registry& instance() {
    static Registry* r = new Registry;  // used until the process ends
    return *r;
  }

  HWND create(MessageHandler handler) {
    std::lock_guard lock(mutex_);
    startServer();
    auto w = std::make_shared<LocalWindow>();
    do {
      ++counter_;
    } while (counter_ == 0 || windows_.count(makeHandle(counter_)));
    w->handle = makeHandle(counter_);
    w->z = std::max(monotonicNow(), lastZ_ + 1);
    lastZ_ = w->z;
    w->handler = std::move(handler);
    windows_[w->handle] = w;
    writeFile();
    return handleOf(w->handle);
  }

  std::shared_ptr<LocalWindow> find(uint64_t handle) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second;
  }

  bool remove(uint64_t handle) {
    std::lock_guard lock(mutex_);
    if (!windows_.erase(handle)) return false;
    writeFile();
    return true;
  }

  bool setProperty(uint64_t handle, const std::string& name, intptr_t value) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(handle);
    if (it == windows_.end()) return false;
    it->second->properties[name] = value;
    writeFile();
    return true;
  }

  intptr_t removeProperty(uint64_t handle, const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(handle);
    if (it == windows_.end()) return 0;
    auto p = it->second->properties.find(name);
    if (p == it->second->properties.end()) return 0;
    intptr_t value = p->second;
    it->second->properties.erase(p);
    writeFile();
    return value;
  }

  bool property(uint64_t handle, const std::string& name, intptr_t* value) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(handle);
    if (it == windows_.end()) return false;
    auto p = it->second->properties.find(name);
    *value = p == it->second->properties.end() ? 0 : p->second;
    return true;
  }

  // (z, handle) of this process's windows.
  std::vector<std::pair<uint64_t, uint64_t>> order() {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<uint64_t, uint64_t>> out;
    for (const auto& [h, w] : windows_) out.emplace_back(w->z, h);
    return out;
  }

 private:
  Registry() {
    std::random_device rd;
    counter_ = rd();
  }

  uint64_t makeHandle(uint32_t counter) const { return (uint64_t(uint32_t(::getpid())) << 32) | counter; }

  // Under mutex_.
  void startServer() {
    if (started_) return;
    started_ = true;
    folder_ = windowsFolder();
    ::mkdir(folder_.c_str(), 0700);
    ensureGuiThread();
    // Registered after the GUI thread's own exit handler, so this one runs
    // first: no message reaches the GUI thread once it is going.
    std::atexit([] { Registry::instance().shutdown(); });
    socketPath_ = socketOf(folder_, ::getpid());
    sockaddr_un addr{};
    if (socketPath_.size() >= sizeof addr.sun_path) return;  // other processes cannot reach us
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    ::unlink(socketPath_.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(socketPath_.c_str(), 0600) != 0 || ::listen(fd, 64) != 0) {
      ::close(fd);
      return;
    }
    listen_ = fd;
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    server_ = std::thread([this] { serve(); });
  }

  // Under mutex_.
  void writeFile() {
    if (folder_.empty()) return;
    std::string path = fileOf(folder_, ::getpid());
    std::string tmp = path + ".tmp";
    {
      std::ofstream out(tmp, std::ios::trunc);
      if (!out) return;
      out << "vantor-windows 1\n";
      out << "process " << ::getpid() << ' ' << ownStart() << '\n';
      for (const auto& [h, w] : windows_) {
        out << "window " << std::hex << h << std::dec << ' ' << w->z << '\n';
        for (const auto& [name, value] : w->properties)
          out << "property " << std::hex << h << std::dec << ' ' << value << ' ' << escapeName(name) << '\n';
      }
      if (!out) return;
    }
    ::rename(tmp.c_str(), path.c_str());
  }

  void serve() {
    for (;;) {
      pollfd fds[2] = {{listen_, POLLIN, 0}, {stop_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      handleConnection(fd);
    }
  }

  void handleConnection(int fd) {
    // Only processes of the same user.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
      ::close(fd);
      return;
    }
    timeval tv{5, 0};  // a sender writes its request at once
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    Frame f;
    if (!readAll(fd, &f, sizeof f) || f.magic != kMagic || f.dataLength > kMaxData ||
        (f.kind != kSend && f.kind != kPost) || (f.dataLength && f.message != WM_COPYDATA)) {
      ::close(fd);
      return;
    }
    auto data = std::make_shared<std::vector<uint8_t>>(f.dataLength);
    if (f.dataLength && !readAll(fd, data->data(), data->size())) {
      ::close(fd);
      return;
    }
    if (f.kind == kPost) {
      ::close(fd);
      auto posted = std::make_shared<PostedMessage>();
      posted->window = f.window;
      posted->message = f.message;
      posted->wParam = f.wParam;
      posted->lParam = f.lParam;
      queuePosted(posted);
      return;
    }
    auto task = std::make_shared<SentTask>();
    task->complete = [fd](LRESULT r, std::exception_ptr) {
      int64_t result = r;
      writeAll(fd, &result, sizeof result);
      ::close(fd);
    };
    task->run = [f, data]() -> LRESULT {
      if (f.message == WM_COPYDATA) {
        COPYDATASTRUCT cds{static_cast<uintptr_t>(f.tag), static_cast<uint32_t>(data->size()),
                           data->empty() ? nullptr : data->data()};
        return deliver(f.window, f.message, f.wParam, reinterpret_cast<LPARAM>(&cds));
      }
      return deliver(f.window, f.message, f.wParam, static_cast<LPARAM>(f.lParam));
    };
    sentQueue().push(std::move(task));
  }

 public:
  // Runs the handler of a window of this process on the calling (GUI) thread.
  static LRESULT deliver(uint64_t handle, UINT message, WPARAM wParam, LPARAM lParam) {
    auto w = instance().find(handle);
    if (!w || !w->handler) return 0;
    return w->handler(handleOf(handle), message, wParam, lParam);
  }

  static void queuePosted(std::shared_ptr<PostedMessage> posted) {
    postToGuiThread([posted] {
      auto w = instance().find(posted->window);
      if (!w || !w->handler) return;  // dropped when the last reference goes
      posted->onDropped = nullptr;     // the handler owns what it carries now
      w->handler(handleOf(posted->window), posted->message, posted->wParam, posted->lParam);
    });
  }

  void shutdown() {
    std::thread server;
    {
      std::lock_guard lock(mutex_);
      if (stop_ >= 0) {
        uint64_t one = 1;
        (void)!::write(stop_, &one, sizeof one);
      }
      server = std::move(server_);
    }
    if (server.joinable()) server.join();
    std::lock_guard lock(mutex_);
    if (listen_ >= 0) ::close(listen_);
    if (stop_ >= 0) ::close(stop_);
    listen_ = stop_ = -1;
    if (!folder_.empty()) {
      ::unlink(fileOf(folder_, ::getpid()).c_str());
      ::unlink(socketPath_.c_str());
    }
    folder_.clear();
  }

 private:
  std::mutex mutex_;
  std::map<uint64_t, std::shared_ptr<LocalWindow>> windows_;
  uint32_t counter_ = 0;
  uint64_t lastZ_ = 0;
  bool started_ = false;
  std::string folder_, socketPath_;
  int listen_ = -1, stop_ = -1;
  std::thread server_;
};

bool isLocal(uint64_t handle) { return pidOf(handle) == ::getpid(); }

// ---- sending to another process -------------------------------------------------------------

int connectTo(int pid) {
  sockaddr_un addr{};
  std::string path = socketOf(windowsFolder(), pid);
  if (path.size() >= sizeof addr.sun_path) return -1;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Waits for the reply of a remote send. The GUI thread keeps handling the
// messages sent to its own windows meanwhile, so two processes that send to
// each other do not lock up.
LRESULT awaitReply(int fd) {
  int64_t result = 0;
  if (!isGuiThread()) return readAll(fd, &result, sizeof result) ? result : 0;
  SentQueue& q = sentQueue();
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {q.wakeFd(), POLLIN, 0}};
    if (::poll(fds, q.wakeFd() >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (fds[1].revents & POLLIN) {
      q.clearWake();
      q.drain();
    }
    if (fds[0].revents) return readAll(fd, &result, sizeof result) ? result : 0;
  }
}

LRESULT sendRemote(uint64_t handle, UINT message, WPARAM wParam, LPARAM lParam) {
  if (pidOf(handle) <= 0) return 0;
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
  int fd = connectTo(pidOf(handle));
  if (fd < 0) return 0;
  LRESULT r = 0;
  if (writeAll(fd, &f, sizeof f) && (!f.dataLength || writeAll(fd, cds->lpData, f.dataLength)))
    r = awaitReply(fd);
  ::close(fd);
  return r;
}

}  // namespace

// ---- windows ------------------------------------------------------------------------------------

HWND createWindow(MessageHandler handler) {
  if (!handler) return nullptr;
  ensureGuiThread();
  return Registry::instance().create(std::move(handler));
}

bool destroyWindow(HWND window) {
  uint64_t h = valueOf(window);
  if (!isLocal(h) || !Registry::instance().find(h)) return false;
  bool removed = false;
  runOnGuiThread([&] {
    auto w = Registry::instance().find(h);
    if (!w || w->destroying) return;
    w->destroying = true;
    if (w->handler) w->handler(window, WM_DESTROY, 0, 0);
    removed = Registry::instance().remove(h);
  });
  return removed;
}

LRESULT defaultWindowProc(HWND window, UINT message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) destroyWindow(window);
  return 0;
}

// ---- the desktop and the Z order ------------------------------------------------------------

HWND desktopWindow() { return handleOf(kDesktop); }

std::vector<HWND> topLevelWindows() {
  std::vector<std::pair<uint64_t, uint64_t>> all = Registry::instance().order();
  for (const auto& p : readOtherProcesses())
    for (const auto& w : p.windows) all.emplace_back(w.z, w.handle);
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a > b; });
  std::vector<HWND> out;
  out.reserve(all.size());
  for (const auto& [z, h] : all) out.push_back(handleOf(h));
  return out;
}

HWND getWindow(HWND window, UINT command) {
  uint64_t h = valueOf(window);
  if (command == GW_CHILD) {
    if (h != kDesktop) return nullptr;
    auto all = topLevelWindows();
    return all.empty() ? nullptr : all.front();
  }
  if (command == GW_HWNDNEXT) {
    if (h == kDesktop) return nullptr;
    auto all = topLevelWindows();
    auto it = std::find(all.begin(), all.end(), window);
    if (it == all.end() || ++it == all.end()) return nullptr;
    return *it;
  }
  return nullptr;
}

bool isWindow(HWND window) {
  uint64_t h = valueOf(window);
  if (h == kDesktop) return true;
  if (isLocal(h)) return Registry::instance().find(h) != nullptr;
  if (pidOf(h) <= 0) return false;
  ProcessEntry p;
  if (!readProcess(windowsFolder(), pidOf(h), &p)) return false;
  return std::any_of(p.windows.begin(), p.windows.end(), [h](const auto& w) { return w.handle == h; });
}

int windowProcessId(HWND window) { return isWindow(window) && valueOf(window) != kDesktop ? pidOf(valueOf(window)) : 0; }

// ---- properties --------------------------------------------------------------------------------

bool setProperty(HWND window, std::wstring_view name, intptr_t value) {
  uint64_t h = valueOf(window);
  if (!isLocal(h)) return false;
  return Registry::instance().setProperty(h, toUtf8(name), value);
}

intptr_t getProperty(HWND window, std::wstring_view name) {
  uint64_t h = valueOf(window);
  std::string key = toUtf8(name);
  if (isLocal(h)) {
    intptr_t value = 0;
    Registry::instance().property(h, key, &value);
    return value;
  }
  if (pidOf(h) <= 0) return 0;
  ProcessEntry p;
  if (!readProcess(windowsFolder(), pidOf(h), &p)) return 0;
  for (const auto& w : p.windows) {
    if (w.handle != h) continue;
    auto it = w.properties.find(key);
    return it == w.properties.end() ? 0 : it->second;
  }
  return 0;
}

intptr_t removeProperty(HWND window, std::wstring_view name) {
  uint64_t h = valueOf(window);
  if (!isLocal(h)) return 0;
  return Registry::instance().removeProperty(h, toUtf8(name));
}

// ---- messages --------------------------------------------------------------------------------------

LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  uint64_t h = valueOf(window);
  if (!isLocal(h)) return sendRemote(h, message, wParam, lParam);
  if (!Registry::instance().find(h)) return 0;
  if (isGuiThread()) return Registry::deliver(h, message, wParam, lParam);

  // From another thread of this process: the GUI thread runs it while this
  // thread waits.
  struct Wait {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    LRESULT result = 0;
    std::exception_ptr error;
  };
  auto wait = std::make_shared<Wait>();
  auto task = std::make_shared<SentTask>();
  task->run = [h, message, wParam, lParam] { return Registry::deliver(h, message, wParam, lParam); };
  task->complete = [wait](LRESULT r, std::exception_ptr e) {
    std::lock_guard lock(wait->m);
    wait->result = r;
    wait->error = e;
    wait->done = true;
    wait->cv.notify_all();
  };
  sentQueue().push(std::move(task));
  std::unique_lock lock(wait->m);
  wait->cv.wait(lock, [&] { return wait->done; });
  if (wait->error) std::rethrow_exception(wait->error);
  return wait->result;
}

bool postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::function<void()> onDropped) {
  auto posted = std::make_shared<PostedMessage>();
  posted->window = valueOf(window);
  posted->message = message;
  posted->wParam = wParam;
  posted->lParam = lParam;
  posted->onDropped = std::move(onDropped);
  uint64_t h = posted->window;
  if (message == WM_COPYDATA) return false;  // dropped as `posted` goes
  if (isLocal(h)) {
    if (!Registry::instance().find(h)) return false;
    Registry::queuePosted(std::move(posted));
    return true;
  }
  if (pidOf(h) <= 0) return false;
  int fd = connectTo(pidOf(h));
  if (fd < 0) return false;
  Frame f;
  f.kind = kPost;
  f.window = h;
  f.message = message;
  f.wParam = wParam;
  f.lParam = lParam;
  bool sent = writeAll(fd, &f, sizeof f);
  ::close(fd);
  // Only the numbers cross to the other process: what lParam points at here
  // is dropped as `posted` goes.
  return sent;
}

LRESULT sendCopyData(HWND window, HWND from, uintptr_t tag, std::span<const uint8_t> bytes) {
  COPYDATASTRUCT cds{tag, static_cast<uint32_t>(bytes.size()),
                     bytes.empty() ? nullptr : const_cast<uint8_t*>(bytes.data())};
  return sendMessage(window, WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&cds));
}

}  // namespace platform::win
