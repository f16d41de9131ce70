// Millisecond clock and sleep. KVX_CLOCK_SCALE (default 1) scales the
// system's waits for tests: with 0.01 a 1500 ms poll sleeps 15 ms, and the
// clock runs 100 times faster, so time limits measured on it still agree.
#pragma once
#include <cstdint>
#include <functional>

namespace platform::base {

double clockScale();
void setClockScale(double scale);   // test hook
uint32_t tickCount();               // GetTickCount, scaled
void sleep(uint32_t milliseconds);  // Sleep, scaled

// platform/ui installs a hook so that a sleep on the GUI thread keeps processing
// events. The hook gets the real (scaled) ms and returns true if it did the wait.
using SleepHook = std::function<bool(uint32_t realMilliseconds)>;
void setSleepHook(SleepHook hook);

}  // namespace platform::base
