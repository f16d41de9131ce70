// Named locks: a lock file per name in the runtime folder, held with flock.
// The kernel drops an flock when its last descriptor closes, so a lock is
// released when its process ends, however it ends. The descriptor is
// close-on-exec so programs that the system starts never inherit the lock.
#include "platform/base/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>

#include "platform/base/folders.h"
#include "platform/base/text.h"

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

}  // namespace

NamedLock::NamedLock(std::wstring_view name) {
  key_ = runtimeFolderHost() + "/" + lockFileName(name);
  int fd = ::open(key_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    fd_ = fd;
    return;
  }
  if (errno == EWOULDBLOCK) exists_ = true;
  ::close(fd);
  // Held elsewhere: the object exists and this one does not own it, but it is
  // a valid handle. Another failure leaves the object invalid.
  if (exists_) fd_ = -2;
}

NamedLock::~NamedLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool NamedLock::valid() const { return fd_ != -1; }

bool NamedLock::alreadyExists() const { return exists_; }

}  // namespace platform::base
