// Lock files held with flock, and named locks: a lock file per name in the
// runtime folder.
// The kernel drops an flock when its last descriptor closes, so a lock is
// released when its process ends, however it ends. The descriptor is
// close-on-exec so programs that the system starts never inherit the lock.
#include "platform/base/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>
#include <utility>

#include "platform/base/clock.h"
#include "platform/base/file_guard.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace platform::base {
namespace {

// The object's name as a file name: letters, digits and "-_.{}" stay, every
// other byte of its UTF-8 form becomes %XX, so distinct names stay distinct.
// The "Global\" and "Local\" namespace prefixes name the same object here.
std::string lockFileName(std::wstring_view name) {
  for (std::wstring_view prefix : {std::wstring_view(L"Global\\"), std::wstring_view(L"Local\\")}) {
    if (name.size() >= prefix.size() && compareNoCase(name.substr(0, prefix.size()), prefix) == 0) {
      name.remove_prefix(prefix.size());
      break;
    }
  }
  std::string encoded;
  for (unsigned char c : wideToUtf8(name)) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '{' || c == '}') {
      encoded += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      encoded += hex;
    }
  }
  if (encoded.size() > 200) {
    // Too long for a file name: keep a readable head and a digest of the rest.
    size_t digest = std::hash<std::string>{}(encoded);
    char tail[24];
    std::snprintf(tail, sizeof tail, "~%016zx", digest);
    encoded = encoded.substr(0, 180) + tail;
  }
  return "mutex-" + encoded + ".lock";
}

// What lies at `path` (not followed) and is no lock file of this user's,
// in words; "" when it is one, or nothing is there.
std::string notOwnLockFile(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {};
  if (S_ISLNK(st.st_mode)) return "a link";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (st.st_uid != ::geteuid()) return "a file of user " + std::to_string(st.st_uid);
  return {};
}

// Puts a new lock file in the place of what lies at `path` and is no lock
// file of this user's. The new file is made under the name that the
// displaced thing will keep, held at once, and exchanged with it in one
// step: whoever opens the path meanwhile meets a held file and, once it has
// it, sees that it is no longer at the name. When what came out of the path
// is a lock file of this user's after all (another process replaced the
// damaged one first, and may hold it), it goes back. True when the caller
// should try the path again; false with `why` saying what failed.
bool replaceWithNewLockFile(const std::string& path, const std::string& what, std::string& why) {
  std::string aside;
  int fd = -1;
  for (int n = 1; fd < 0 && n <= 1000; ++n) {
    aside = damagedName(path, n);
    fd = ::open(aside.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    why = errno == EEXIST ? "every name to keep it aside under is taken"
                          : std::string("nothing can be made beside it (") + std::strerror(errno) + ")";
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      ::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
    const int error = errno;
    ::unlink(aside.c_str());
    ::close(fd);
    if (error == ENOENT) return true;  // nothing at the path any more: a new lock file can be made there
    why = std::string("it cannot be moved aside (") + std::strerror(error) + ")";
    return false;
  }
  struct stat out;
  const bool seen = ::lstat(aside.c_str(), &out) == 0;
  if (seen && S_ISREG(out.st_mode) && out.st_uid == ::geteuid()) {
    ::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE);
    ::unlink(aside.c_str());
  } else {
    tracef("lock: %s was %s, no lock file of this user's; it is kept as %s and a new lock file is in its place",
           path.c_str(), what.c_str(), aside.c_str());
  }
  ::close(fd);
  return true;
}

// True when the path still names the file that `fd` holds.
bool stillAt(int fd, const std::string& path) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

std::string damagedName(const std::string& host, int n) {
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local) || std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) == 0)
    std::snprintf(stamp, sizeof stamp, "%lld", static_cast<long long>(now));
  return host + ".damaged-" + stamp + (n > 1 ? "-" + std::to_string(n) : std::string());
}

LockFile::LockFile(const std::string& path, bool exclusive, uint32_t waitMs, std::stop_token stop,
                   NotOwnLockFile notOwn) {
  const uint32_t start = tickCount();
  const auto fail = [&](const std::string& why) {
    state_ = State::Failed;
    cause_ = "the lock file " + path + " " + why;
    tracef("lock: %s", cause_.c_str());
  };
  // Replacements and retries are few: only another process that keeps
  // putting things at the name could ask for more.
  int replaced = 0, moved = 0;
  auto pause = std::chrono::milliseconds(2);
  for (;;) {
    if (stop.stop_requested()) {
      state_ = State::Stopped;
      cause_ = "stopped before " + path + " was had";
      return;
    }
    struct stat st;
    int fd = openFileItself(path, O_RDWR | O_CREAT, st, 0600);
    const int error = errno;
    // Anything at the name that is not this user's regular file; a file
    // that this user may not open is looked at without opening it.
    std::string what;
    if (fd >= 0 && st.st_uid != ::geteuid()) what = "a file of user " + std::to_string(st.st_uid);
    else if (fd < 0 && (error == ELOOP || error == EINVAL || error == EACCES || error == EPERM))
      what = notOwnLockFile(path);
    if (!what.empty()) {
      if (fd >= 0) ::close(fd);
      fd = -1;
      if (notOwn == NotOwnLockFile::Refuse) {
        fail("is " + what + ", no lock file of this user's");
        return;
      }
      std::string why;
      if (replaced++ < 4 && replaceWithNewLockFile(path, what, why)) continue;
      if (why.empty()) why = "keeps being put back";
      fail("is " + what + ", no lock file of this user's, and cannot be replaced: " + why);
      return;
    }
    if (fd < 0) {
      fail(std::string("cannot be had (") + std::strerror(error) + ")");
      return;
    }
    int rc;
    do {
      rc = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    const int flockError = errno;
    if (rc == 0 && stillAt(fd, path)) {
      fd_ = fd;
      state_ = State::Held;
      return;
    }
    ::close(fd);
    if (rc == 0) {
      // Replaced while it was being taken: the file at the name is the lock.
      if (moved++ < 100) continue;
      state_ = State::Busy;
      cause_ = path + " keeps being replaced while it is taken";
      return;
    }
    if (flockError != EWOULDBLOCK) {
      fail(std::string("cannot be held (") + std::strerror(flockError) + ")");
      return;
    }
    if (waitMs != kUntilStopped && tickCount() - start >= waitMs) {
      state_ = State::Busy;
      cause_ = path + " is held by another process";
      return;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

LockFile::~LockFile() { release(); }

LockFile::LockFile(LockFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      state_(std::exchange(other.state_, State::Failed)),
      cause_(std::move(other.cause_)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    state_ = std::exchange(other.state_, State::Failed);
    cause_ = std::move(other.cause_);
  }
  return *this;
}

void LockFile::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (state_ == State::Held) state_ = State::Failed;
}

FolderLock::FolderLock(std::wstring_view folder, bool exclusive, uint32_t waitMs) {
  const std::string host = toHostPath(folder);
  const int fd = host.empty() ? -1 : ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  const uint32_t start = tickCount();
  for (;;) {
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    if ((errno != EWOULDBLOCK && errno != EINTR) || tickCount() - start >= waitMs) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::close(fd);
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

NamedLock::NamedLock(std::wstring_view name) {
  const std::string folder = runtimeFolderHost();
  if (folder.empty()) {
    cause_ = "no runtime folder of this user's can be had";
    tracef("lock: the named lock %s cannot be made: %s", wideToUtf8(name).c_str(), cause_.c_str());
    return;
  }
  // Held elsewhere, the object exists and this one does not own it, but it
  // is a valid handle. Another failure leaves the object invalid.
  lock_ = LockFile(folder + "/" + lockFileName(name), true, 0);
  cause_ = lock_.cause();
}

NamedLock::~NamedLock() = default;

bool NamedLock::valid() const { return lock_.held() || lock_.state() == LockFile::State::Busy; }

bool NamedLock::alreadyExists() const { return lock_.state() == LockFile::State::Busy; }

const std::string& NamedLock::cause() const { return cause_; }

}  // namespace platform::base
