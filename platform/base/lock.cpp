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

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>

#include "platform/base/clock.h"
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

const char* kindOf(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "a link";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  return "not a regular file";
}

// Puts a new lock file in the place of what lies at `path` and is no lock
// file. The new file is made under the name that the displaced thing will
// keep, held at once, and exchanged with it in one step: whoever opens the
// path meanwhile meets a held file and, once it has it, sees that it is no
// longer at the name. When what came out of the path is a regular file after
// all (another process replaced the damaged one first, and may hold it), it
// goes back. True when the caller should try the path again.
bool replaceWithNewLockFile(const std::string& path) {
  std::string aside;
  int fd = -1;
  for (int n = 1; fd < 0 && n <= 1000; ++n) {
    aside = damagedName(path, n);
    fd = ::open(aside.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      ::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
    const int error = errno;
    ::unlink(aside.c_str());
    ::close(fd);
    errno = error;
    return error == ENOENT;  // nothing at the path any more: a new lock file can be made there
  }
  struct stat out;
  const bool seen = ::lstat(aside.c_str(), &out) == 0;
  if (seen && S_ISREG(out.st_mode)) {
    ::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE);
    ::unlink(aside.c_str());
  } else {
    tracef("lock: %s was %s, no lock file; it is kept as %s and a new lock file is in its place", path.c_str(),
           seen ? kindOf(out) : "not a regular file", aside.c_str());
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

int takeLockFile(const std::string& path, bool exclusive, uint32_t waitMs) {
  const uint32_t start = tickCount();
  // Replacements and retries are few: only another process that keeps
  // putting things at the name could ask for more.
  int replaced = 0, moved = 0;
  for (;;) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    struct stat st;
    bool noLockFile = fd < 0 && (errno == ELOOP || errno == EISDIR || errno == ENXIO);
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
      noLockFile = true;
      ::close(fd);
      fd = -1;
    }
    if (fd < 0) {
      const int error = errno;
      if (noLockFile && replaced++ < 4 && replaceWithNewLockFile(path)) continue;
      tracef("lock: %s cannot be had (%s)", path.c_str(), noLockFile ? "no lock file, and it cannot be replaced"
                                                                         : std::strerror(error));
      errno = error;
      return -1;
    }
    int rc;
    do {
      rc = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    const int error = errno;
    if (rc == 0 && stillAt(fd, path)) return fd;
    ::close(fd);
    if (rc == 0) {
      // Replaced while it was being taken: the file at the name is the lock.
      if (moved++ < 100) continue;
      errno = EWOULDBLOCK;
      return -1;
    }
    if (error != EWOULDBLOCK) {
      tracef("lock: %s cannot be had (%s)", path.c_str(), std::strerror(error));
      errno = error;
      return -1;
    }
    if (tickCount() - start >= waitMs) {
      errno = EWOULDBLOCK;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

NamedLock::NamedLock(std::wstring_view name) {
  key_ = runtimeFolderHost() + "/" + lockFileName(name);
  const int fd = takeLockFile(key_, true, 0);
  if (fd >= 0) {
    fd_ = fd;
    return;
  }
  // Held elsewhere: the object exists and this one does not own it, but it is
  // a valid handle. Another failure leaves the object invalid.
  exists_ = errno == EWOULDBLOCK;
  if (exists_) fd_ = -2;
}

NamedLock::~NamedLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool NamedLock::valid() const { return fd_ != -1; }

bool NamedLock::alreadyExists() const { return exists_; }

}  // namespace platform::base
