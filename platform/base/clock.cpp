// Millisecond clock and sleep, both scaled by KVX_CLOCK_SCALE for tests.
#include "platform/base/clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace platform::base {
namespace {

// Zero means no override, so clockScale falls back to the environment variable.
std::atomic<double> g_scaleOverride{0.0};  // 0: not set
// The innermost live WorkDeadline of this thread; each constructor saves the one it replaces and
// its destructor puts it back, so deadlines must end in reverse order of creation.
thread_local std::optional<std::chrono::steady_clock::time_point> t_deadline;

std::mutex& hookMutex() {
  static std::mutex m;
  return m;
}
SleepHook& installedHook() {
  static SleepHook hook;
  return hook;
}

}  // namespace

// Override first, then KVX_CLOCK_SCALE; text strtod cannot parse, or a non-finite or non-positive
// value, gives 1.
double clockScale() {
  double scale = g_scaleOverride.load();
  if (scale > 0) return scale;
  const char* env = std::getenv("KVX_CLOCK_SCALE");
  if (!env || !*env) return 1.0;
  char* end = nullptr;
  double value = std::strtod(env, &end);
  return (end != env && std::isfinite(value) && value > 0) ? value : 1.0;
}

// A non-finite or non-positive scale clears the override rather than being stored.
void setClockScale(double scale) { g_scaleOverride.store(std::isfinite(scale) && scale > 0 ? scale : 0.0); }

uint32_t tickCount() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  // Dividing by the scale speeds the clock: with 0.01, 15 real ms read as 1500.
  double ms = std::chrono::duration<double, std::milli>(since).count() / clockScale();
  // Going through uint64_t wraps the count modulo 2^32.
  return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void sleep(uint32_t milliseconds) {
  if (milliseconds == 0xFFFFFFFFu) {  // INFINITE
    while (true) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  double real = std::round(milliseconds * clockScale());
  // Capped below 0xFFFFFFFF, the value read above as infinite.
  auto realMs = static_cast<uint32_t>(std::min(real, 4294967294.0));
  SleepHook hook;
  {
    std::lock_guard<std::mutex> lock(hookMutex());
    // The hook is copied under the lock and called outside it, so a long wait holds no mutex.
    hook = installedHook();
  }
  if (hook && hook(realMs)) return;
  if (realMs == 0) std::this_thread::yield();
  else std::this_thread::sleep_for(std::chrono::milliseconds(realMs));
}

void setSleepHook(SleepHook hook) {
  std::lock_guard<std::mutex> lock(hookMutex());
  installedHook() = std::move(hook);
}

WorkDeadline::WorkDeadline(std::chrono::milliseconds budget)
    : at_(std::chrono::steady_clock::now() + budget), previous_(t_deadline) {
  // An earlier enclosing deadline wins: with 100 ms left outside, a 500 ms budget still ends at
  // 100 ms.
  if (previous_ && *previous_ < at_) at_ = *previous_;
  t_deadline = at_;
}

WorkDeadline::~WorkDeadline() { t_deadline = previous_; }

bool WorkDeadline::passed() const { return std::chrono::steady_clock::now() >= at_; }

std::optional<std::chrono::steady_clock::time_point> workDeadline() { return t_deadline; }

}  // namespace platform::base
