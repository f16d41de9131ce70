// What keeps the add-in module loaded (DllCanUnloadNow): live objects of its
// classes and LockServer calls on its class objects.
#pragma once
#include <atomic>

namespace caxaplug {

inline std::atomic<long> g_moduleLocks{0};

inline void LockModule() { ++g_moduleLocks; }
inline void UnlockModule() { --g_moduleLocks; }
inline long ModuleLockCount() { return g_moduleLocks.load(); }

// A member that holds the module for the life of its object.
struct ModuleLock {
  ModuleLock() { LockModule(); }
  ~ModuleLock() { UnlockModule(); }
  ModuleLock(const ModuleLock&) = delete;
  ModuleLock& operator=(const ModuleLock&) = delete;
};

}  // namespace caxaplug
