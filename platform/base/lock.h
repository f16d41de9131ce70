// Named locks for single-instance objects (CreateMutex with a name). The name
// becomes a lock file in the runtime folder held with flock, so the lock is
// released when the process ends, however it ends. The file name keeps
// letters, digits and "-_.{}" of the name and writes every other byte as %XX
// (so distinct names stay distinct); a "Global\" or "Local\" prefix is dropped.
// Programs started by the system do not inherit the lock.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include "platform/base/platformbase_export.h"

namespace platform::base {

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
