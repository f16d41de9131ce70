// Lock files, and named locks for single-instance objects (CreateMutex with
// a name). The name becomes a lock file in the runtime folder held with
// flock (LockFile), so the lock is released when the process ends, however
// it ends. The file name keeps letters, digits and "-_.{}" of the name and
// writes every other byte as %XX (so distinct names stay distinct); a
// "Global\" or "Local\" prefix is dropped. Programs started by the system do
// not inherit the lock.
#pragma once
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include "platform/base/platformbase_export.h"

namespace platform::base {

// What a lock does with what lies at its name and is no lock file of this
// user's: a link (dangling or not), a FIFO, a folder, a socket, a device, or
// a regular file of another user.
enum class NotOwnLockFile {
  // Kept aside as "<path>.damaged-<local time>" ("-2", "-3"... when that
  // name is taken) and a new lock file put in its place, the trace saying
  // so. A holder of what was put aside no longer holds the lock: for a lock
  // that only this user's processes take, in this user's folders, where
  // anything else is damage or another user reaching in.
  Replace,
  // Refused at once: the lock is not had, and cause() says what is there.
  Refuse,
};

// A held flock (exclusive or shared) on the lock file at a host path, for as
// long as the object lives or until release(); the kernel drops it when the
// process ends, however it ends, and programs that the system starts never
// inherit it. The lock file is a regular file of this user's, made (mode
// 0600) when missing, opened without following a link or waiting on a FIFO;
// what else is at the name is replaced or refused (NotOwnLockFile). A lock
// file that was replaced while it was being taken is taken again, so a
// holder always holds the file at the name. This is the one lock file of
// the system: the named locks, the registry's and the installs' are all
// held through it.
class PLATFORMBASE_API LockFile {
 public:
  // How long to wait for another holder: platform time (clock.h) in ms,
  // 0 for one try, or kUntilStopped to wait until the stop token asks.
  static constexpr uint32_t kUntilStopped = UINT32_MAX;
  enum class State { Held, Busy, Stopped, Failed };

  LockFile() = default;  // holds nothing (State::Failed, no cause)
  LockFile(const std::string& path, bool exclusive, uint32_t waitMs, std::stop_token stop = {},
           NotOwnLockFile notOwn = NotOwnLockFile::Replace);
  ~LockFile();
  LockFile(LockFile&& other) noexcept;
  LockFile& operator=(LockFile&& other) noexcept;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Held: this object holds the lock. Busy: another holder kept it for the
  // whole wait. Stopped: the stop token asked while it waited. Failed: no
  // lock file could be had (the trace and cause() say why).
  State state() const { return state_; }
  bool held() const { return state_ == State::Held; }
  // Why the lock is not held, in words for a trace or a message ("" when
  // it is): "held by another process", or what kept the lock file from
  // being had ("... is a file of user 1001 ...").
  const std::string& cause() const { return cause_; }
  void release();

 private:
  int fd_ = -1;
  State state_ = State::Failed;
  std::string cause_;
};

// An flock on a folder itself (opened without following a link, so nothing
// is made in it), shared or exclusive, for work on what the folder holds: the
// kernel drops it when its process ends, however it ends. Waits up to
// `waitMs` of platform time for another holder (0: one try).
class PLATFORMBASE_API FolderLock {
 public:
  FolderLock(std::wstring_view folder, bool exclusive, uint32_t waitMs);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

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

  bool valid() const;          // false if the lock file could not be had
  bool alreadyExists() const;  // GetLastError() == ERROR_ALREADY_EXISTS
  // Why the object is not this one's ("" when it is): held elsewhere, or
  // why no lock file could be had (no runtime folder of this user's, ...).
  const std::string& cause() const;

 private:
  LockFile lock_;
  std::string cause_;
};

}  // namespace platform::base
