// Millisecond clock and sleep. KVX_CLOCK_SCALE (default 1) scales the
// system's waits for tests: with 0.01 a 1500 ms poll sleeps 15 ms, and the
// clock runs 100 times faster, so time limits measured on it still agree.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include "platform/base/platformbase_export.h"

namespace platform::base {

PLATFORMBASE_API double clockScale();
PLATFORMBASE_API void setClockScale(double scale);   // test hook
PLATFORMBASE_API uint32_t tickCount();               // GetTickCount, scaled
PLATFORMBASE_API void sleep(uint32_t milliseconds);  // Sleep, scaled

// platform/ui installs a hook so that a sleep on the GUI thread keeps processing
// events. The hook gets the real (scaled) ms and returns true if it did the wait.
using SleepHook = std::function<bool(uint32_t realMilliseconds)>;
PLATFORMBASE_API void setSleepHook(SleepHook hook);

// A time by which the calling thread's current work must end, in real time
// (the clock scale does not apply). Long work on the thread (the simulated
// CAD's geometry kernel) asks for it as it goes and gives up once it has
// passed. Deadlines nest for the life of the object; the earliest holds.
class PLATFORMBASE_API WorkDeadline {
 public:
  explicit WorkDeadline(std::chrono::milliseconds budget);
  ~WorkDeadline();
  WorkDeadline(const WorkDeadline&) = delete;
  WorkDeadline& operator=(const WorkDeadline&) = delete;
  bool passed() const;

 private:
  std::chrono::steady_clock::time_point at_;
  std::optional<std::chrono::steady_clock::time_point> previous_;
};
// The calling thread's deadline, if it has one.
PLATFORMBASE_API std::optional<std::chrono::steady_clock::time_point> workDeadline();

}  // namespace platform::base
