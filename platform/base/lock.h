// Named locks for single-instance objects (CreateMutex with a name). The name
// becomes a lock file in the runtime folder held with flock, so the lock is
// released when the process ends, however it ends. The file name keeps
// letters, digits and "-_.{}" of the name and writes every other byte as %XX
// (so distinct names stay distinct); a "Global\" or "Local\" prefix is dropped.
// Programs started by the system do not inherit the lock.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include "platform/base/platformbase_export.h"

namespace platform::base {

// Takes an flock (exclusive or shared) on the lock file at the host path
// `path`: a regular file of its own, made (mode 0600) when missing, opened
// without following a link or waiting on a FIFO. Anything else at the name (a
// link, dangling or not, a FIFO, a folder, a socket, a device) is no lock file
// of ours: it is kept aside as "<path>.damaged-<local time>" ("-2", "-3"...
// when that name is taken), a new lock file takes its place, and the trace
// says so. A lock file that was replaced while it was being taken is taken
// again, so a holder always holds the file at the name. Waits up to `waitMs`
// of platform time for another holder (0: one try). The descriptor that holds
// the lock (close it to release), or -1: errno EWOULDBLOCK when another
// holder kept it, another errno (traced) when no lock file could be had.
PLATFORMBASE_API int takeLockFile(const std::string& path, bool exclusive, uint32_t waitMs);

// Where a damaged file at the host path `host` is kept aside: "<host>.damaged-"
// and the local time (YYYYMMDD-HHMMSS), with "-<n>" for the n-th try when the
// earlier names are taken.
PLATFORMBASE_API std::string damagedName(const std::string& host, int n);

class PLATFORMBASE_API NamedLock {
 public:
  // Creates or opens the named object. alreadyExists() tells whether another
  // holder (this or another process) had it; only when this call acquired it
  // (alreadyExists() false) does the object hold it, until destruction.
  explicit NamedLock(std::wstring_view name);
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  bool valid() const;          // false if the lock file could not be made
  bool alreadyExists() const;  // GetLastError() == ERROR_ALREADY_EXISTS

 private:
  int fd_ = -1;
  bool exists_ = false;
  std::string key_;
};

}  // namespace platform::base
