// The registry of windows that every process of the user sees.
//
// Each process with windows keeps "<pid>.win" in the folder "windows" of the
// runtime folder, rewritten whole (temporary file, mode 0600, renamed over the
// old one) at every change:
//   vantor-windows 1
//   process <pid> <start time>
//   window <handle hex> <z>
//   property <handle hex> <value> <name, UTF-8, %-escaped>
// and listens on "<pid>.sock" beside it. The start time (from /proc) tells a
// live owner from a later process with the same id. z is the monotonic clock
// at creation, shared by every process, so that newer windows sort on top.
//
// Readers trust nothing in the folder: only regular files of the user, at
// most kMaxRegistryFile bytes, opened without following links and without
// waiting (a FIFO there would otherwise hang every reader). A walk over the
// windows asks for the registry at every step, so the parsed files are kept
// and read again only when the folder says they changed (inotify); the
// processes behind them are watched through pidfds, so that a process that
// ends drops out at once without its file being read again.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/base/file_guard.h"
#include "platform/base/folders.h"
#include "platform/win/window_internal.h"

namespace platform::win::detail {
namespace {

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

// The whole of a small regular file of the user; nullopt for anything else
// (missing, a link, a FIFO or device, someone else's, too large).
std::optional<std::string> readSmallFile(const std::string& path) {
  struct stat st {};
  int fd = platform::base::openFileItself(path, O_RDONLY, st);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> result;
  if (st.st_uid == ::getuid() && static_cast<uint64_t>(st.st_size) <= kMaxRegistryFile) {
    std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
    size_t got = 0;
    for (;;) {
      ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
      if (got == text.size()) break;  // grew past its size: refuse
    }
    if (got < text.size()) {
      text.resize(got);
      result = std::move(text);
    }
  }
  ::close(fd);
  return result;
}

bool parseProcessFile(const std::string& text, ProcessEntry* out) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != "vantor-windows 1") return false;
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

bool readProcessFile(const std::string& folder, int pid, ProcessEntry* out) {
  std::optional<std::string> text = readSmallFile(fileOf(folder, pid));
  ProcessEntry p;
  if (!text || !parseProcessFile(*text, &p) || p.pid != pid) return false;
  *out = std::move(p);
  return true;
}

// The pid in "<pid>.win"; 0 for any other name.
int pidOfFileName(const char* name) {
  std::string_view n(name);
  if (n.size() < 5 || n.size() > 13 || n.substr(n.size() - 4) != ".win") return 0;
  int pid = 0;
  for (char c : n.substr(0, n.size() - 4)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

int openPidFd(int pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// The parsed files of the other processes, kept while they do not change.
class Directory {
 public:
  static Directory& instance() {
    static Directory* d = new Directory;  // used until the process ends
    return *d;
  }

  std::vector<ProcessEntry> snapshot() {
    std::lock_guard lock(mutex_);
    refresh();
    std::vector<ProcessEntry> out;
    out.reserve(processes_.size());
    for (const auto& [pid, p] : processes_) out.push_back(p.entry);
    return out;
  }

  std::optional<WindowEntry> window(uint64_t handle) {
    std::lock_guard lock(mutex_);
    refresh();
    auto it = processes_.find(pidOf(handle));
    if (it == processes_.end()) return std::nullopt;
    for (const auto& w : it->second.entry.windows)
      if (w.handle == handle) return w;
    return std::nullopt;
  }

 private:
  struct Cached {
    ProcessEntry entry;
    int pidfd = -1;
  };

  // Under mutex_: brings processes_ up to date with the folder.
  void refresh() {
    std::string folder = windowsFolder();
    if (folder != folder_) {
      clear();
      folder_ = folder;
    }
    std::set<int> changed;
    bool rescan = !watching();
    if (!rescan) readEvents(&changed, &rescan);
    if (rescan) {
      scanAll();
    } else {
      for (int pid : changed) reread(pid);
    }
    dropEnded();
  }

  bool watching() {
    if (watch_ >= 0) return true;
    if (inotify_ < 0) inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) return false;
    watch_ = ::inotify_add_watch(inotify_, folder_.c_str(),
                                 IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE |
                                     IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    // Not watched yet: this first look reads everything.
    return false;
  }

  void readEvents(std::set<int>* changed, bool* rescan) {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      ssize_t n = ::read(inotify_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        auto* e = reinterpret_cast<inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if (e->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
          *rescan = true;
          if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) unwatch();
          continue;
        }
        if (e->len == 0) continue;
        if (int pid = pidOfFileName(e->name); pid > 0 && pid != ::getpid()) changed->insert(pid);
      }
    }
  }

  void unwatch() {
    if (watch_ >= 0 && inotify_ >= 0) ::inotify_rm_watch(inotify_, watch_);
    watch_ = -1;
  }

  void scanAll() {
    std::set<int> present;
    if (DIR* dir = ::opendir(folder_.c_str())) {
      while (dirent* e = ::readdir(dir))
        if (int pid = pidOfFileName(e->d_name); pid > 0 && pid != ::getpid()) present.insert(pid);
      ::closedir(dir);
    }
    for (auto it = processes_.begin(); it != processes_.end();) {
      if (present.count(it->first)) {
        ++it;
      } else {
        closePidFd(it->second);
        it = processes_.erase(it);
      }
    }
    for (int pid : present) reread(pid);
  }

  void reread(int pid) {
    ProcessEntry entry;
    if (!readProcessFile(folder_, pid, &entry)) {
      forget(pid);
      return;
    }
    auto it = processes_.find(pid);
    if (it != processes_.end() && it->second.entry.start == entry.start) {
      it->second.entry = std::move(entry);
      return;
    }
    forget(pid);
    // A pidfd names this very process; the start time read after it was made
    // tells that it is the process that wrote the file.
    int pidfd = openPidFd(pid);
    uint64_t start = 0;
    if (!processStart(pid, &start) || start != entry.start) {
      if (pidfd >= 0) ::close(pidfd);
      removeEnded(pid, entry.start);
      return;
    }
    processes_[pid] = Cached{std::move(entry), pidfd};
  }

  void forget(int pid) {
    auto it = processes_.find(pid);
    if (it == processes_.end()) return;
    closePidFd(it->second);
    processes_.erase(it);
  }

  static void closePidFd(Cached& c) {
    if (c.pidfd >= 0) ::close(c.pidfd);
    c.pidfd = -1;
  }

  // Processes that ended since they were read: a pidfd becomes readable; without
  // one, /proc tells.
  void dropEnded() {
    std::vector<pollfd> fds;
    std::vector<int> pids;
    std::vector<int> ended;
    for (auto& [pid, c] : processes_) {
      if (c.pidfd >= 0) {
        fds.push_back({c.pidfd, POLLIN, 0});
        pids.push_back(pid);
      } else {
        uint64_t start = 0;
        if (!processStart(pid, &start) || start != c.entry.start) ended.push_back(pid);
      }
    }
    if (!fds.empty() && ::poll(fds.data(), fds.size(), 0) > 0) {
      for (size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents) ended.push_back(pids[i]);
    }
    for (int pid : ended) {
      uint64_t start = processes_[pid].entry.start;
      forget(pid);
      removeEnded(pid, start);
    }
  }

  // Removes the file and socket of a process that ended, unless a new process
  // of the same id has written its own file meanwhile.
  void removeEnded(int pid, uint64_t start) {
    ProcessEntry again;
    if (readProcessFile(folder_, pid, &again) && again.start == start) {
      ::unlink(fileOf(folder_, pid).c_str());
      ::unlink(socketOf(folder_, pid).c_str());
    }
  }

  void clear() {
    for (auto& [pid, c] : processes_) closePidFd(c);
    processes_.clear();
    unwatch();
  }

  std::mutex mutex_;
  std::string folder_;
  int inotify_ = -1;
  int watch_ = -1;
  std::map<int, Cached> processes_;
};

}  // namespace

std::string windowsFolder() {
  // No runtime folder of this user's: no folder of windows either (a walk
  // finds none, and a window is refused).
  const std::string runtime = platform::base::runtimeFolderHost();
  return runtime.empty() ? std::string() : runtime + "/windows";
}
std::string fileOf(const std::string& folder, int pid) { return folder + "/" + std::to_string(pid) + ".win"; }
std::string socketOf(const std::string& folder, int pid) { return folder + "/" + std::to_string(pid) + ".sock"; }

std::string errnoName(int error) {
  if (const char* name = ::strerrorname_np(error)) return name;
  return "errno " + std::to_string(error);
}

std::string writeOwnFile(const std::string& folder, const std::vector<WindowEntry>& windows) {
  std::ostringstream out;
  out << "vantor-windows 1\n";
  out << "process " << ::getpid() << ' ' << ownStart() << '\n';
  for (const auto& w : windows) {
    out << "window " << std::hex << w.handle << std::dec << ' ' << w.z << '\n';
    for (const auto& [name, value] : w.properties)
      out << "property " << std::hex << w.handle << std::dec << ' ' << value << ' ' << escapeName(name) << '\n';
  }
  const std::string text = out.str();
  const std::string path = fileOf(folder, ::getpid());
  const std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return "cannot write " + tmp + " (" + errnoName(errno) + ")";
  // Owner only, whatever the umask left.
  bool ok = ::fchmod(fd, 0600) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  const int error = errno;
  ::close(fd);
  if (!ok) {
    ::unlink(tmp.c_str());
    return "cannot write " + tmp + " (" + errnoName(error) + ")";
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int renameError = errno;
    ::unlink(tmp.c_str());
    return "cannot replace " + path + " (" + errnoName(renameError) + ")";
  }
  return {};
}

std::vector<ProcessEntry> otherProcesses() { return Directory::instance().snapshot(); }

std::optional<WindowEntry> otherWindow(uint64_t handle) {
  if (pidOf(handle) <= 0 || isLocal(handle)) return std::nullopt;
  return Directory::instance().window(handle);
}

bool processStart(int pid, uint64_t* start) {
  std::optional<std::string> line;
  {
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[1024];
    ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) return false;
    line = std::string(buffer, static_cast<size_t>(n));
  }
  size_t close = line->rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line->substr(close + 1));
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

uint64_t ownStart() {
  static const uint64_t start = [] {
    uint64_t s = 0;
    processStart(::getpid(), &s);
    return s;
  }();
  return start;
}

}  // namespace platform::win::detail
