// What the three parts of the window layer share: handles, this process's
// windows (window.cpp), the registry files (registry.cpp) and the messages
// between processes (transport.cpp). Not part of the public interface; tests
// use only its inline parts (handles, the wire frame and the limits).
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/win/window.h"

namespace platform::win::detail {

// ---- handles ---------------------------------------------------------------------

// The owner's process id in the high 32 bits and a per-process counter
// (seeded at random, so a reused process id does not revive old handles) in
// the low 32 bits. 1 is the desktop.
constexpr uint64_t kDesktop = 1;

inline uint64_t valueOf(HWND h) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h)); }
inline HWND handleOf(uint64_t v) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(v)); }
inline int pidOf(uint64_t v) { return static_cast<int>(v >> 32); }
inline bool isLocal(uint64_t handle) { return pidOf(handle) == ::getpid(); }

// ---- window procedures (window.cpp) ----------------------------------------------------

// Runs the handler of a window of this process on the calling (GUI) thread;
// 0 when it is not a window.
LRESULT deliver(uint64_t handle, UINT message, WPARAM wParam, LPARAM lParam);

// Queues a sent message for the GUI thread. `complete` runs exactly once: with
// the handler's result, or with 0 when the message is never handled.
void queueSent(std::function<LRESULT()> run, std::function<void(LRESULT, std::exception_ptr)> complete);
// The GUI thread's sent messages, for a GUI thread that waits on a socket.
int sentWakeFd();
void drainSent();

// Queues a posted message for the window's GUI thread. False, with onDropped
// run, when the window is not one of this process or the process's posted
// queue is full.
bool queuePosted(uint64_t window, UINT message, WPARAM wParam, LPARAM lParam,
                 std::function<void()> onDropped = {});
// Posted messages of this process not yet handled, and the most it holds.
inline constexpr size_t kMaxPosted = 10000;
size_t postedPending();

// ---- the registry (registry.cpp) ------------------------------------------------------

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

// "<runtime folder>/windows" and the paths of a process in it.
std::string windowsFolder();
std::string fileOf(const std::string& folder, int pid);
std::string socketOf(const std::string& folder, int pid);

// The name of an errno value ("ENOENT"), for the reasons above. Unlike
// strerror it looks up no translation, which reads the environment: the
// server thread gives these reasons while other threads of the process may
// change the environment, and glibc's getenv is not safe against setenv.
std::string errnoName(int error);

// Largest registry file a reader accepts.
inline constexpr size_t kMaxRegistryFile = 1u << 20;

// Writes this process's registry file (temporary file, mode 0600, renamed
// over the old one). Empty on success, else why it failed.
std::string writeOwnFile(const std::string& folder, const std::vector<WindowEntry>& windows);

// The entries of the other live processes of the user. Reads every file at
// most once while it is unchanged; entries of ended processes are dropped and
// their files removed.
std::vector<ProcessEntry> otherProcesses();
std::optional<WindowEntry> otherWindow(uint64_t handle);

// The start time of a live process; false when it does not exist or has ended.
bool processStart(int pid, uint64_t* start);
uint64_t ownStart();

// ---- between processes (transport.cpp) -----------------------------------------------------

// The wire frame: a sender writes one, then the copy-data bytes, and for a
// send reads back the result (8 bytes).
inline constexpr uint32_t kMagic = 0x5758564B;  // "KVXW"
inline constexpr uint32_t kSend = 1;
inline constexpr uint32_t kPost = 2;
inline constexpr uint32_t kMaxData = 64u << 20;
// Copy-data bytes a process holds for sends not yet answered; a send whose
// bytes would go past it waits until others are answered.
inline constexpr uint64_t kMaxPendingData = 256ull << 20;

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
static_assert(sizeof(Frame) == 48);

// Starts listening on this process's socket (once). Empty on success, else
// why other processes cannot reach this process.
std::string startServer(const std::string& folder);
// Binds the socket anew (after the folder came back). Empty on success.
std::string rebindServer(const std::string& folder);

// Sends to a window of another process. timeoutMs < 0 waits without limit;
// *answered tells whether the handler's result came back (false when there is
// no such process, it ended, or the limit passed first).
LRESULT sendRemote(uint64_t handle, UINT message, WPARAM wParam, LPARAM lParam, int timeoutMs,
                   bool* answered);
// Posts to a window of another process without waiting: false when it cannot
// be handed over at once.
bool postRemote(uint64_t handle, UINT message, WPARAM wParam, LPARAM lParam);

// ---- this process's registration (window.cpp) ---------------------------------------

// Registers the process (folder checked, socket listening, file written);
// empty on success, else why its windows cannot be reached.
std::string ensureRegistered();
// Writes the registry file again, e.g. after the folder came back. Empty on
// success.
std::string reregister();

}  // namespace platform::win::detail
