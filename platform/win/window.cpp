// This process's windows and their procedures: the window table, the GUI
// thread's queues of sent and posted messages, and the public calls, which
// hand messages for other processes to transport.cpp and read other
// processes' windows through registry.cpp.
#include "platform/win/window.h"

#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <random>

#include "platform/base/folders.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window_internal.h"

namespace platform::win {
namespace detail {
namespace {

// Returns nanoseconds from a fixed monotonic origin. Window Z stamps come from it, so a window
// made later sorts above one made earlier.
uint64_t monotonicNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Example: tv_sec 5 and tv_nsec 20 give 5000000020.
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// ---- the GUI thread's queue of sent messages ---------------------------------------------------

struct SentTask {
  // Calls the handler on the GUI thread. Its result or thrown exception is then handed to
  // complete.
  std::function<LRESULT()> run;
  std::function<void(LRESULT, std::exception_ptr)> complete;
  // Set before complete is called, so the destructor does not call complete a second time.
  bool completed = false;

  // Whatever run throws is caught and passed on as an exception_ptr. It then reaches the waiting
  // sender instead of unwinding through the GUI thread's loop.
  void execute() {
    LRESULT r = 0;
    std::exception_ptr error;
    try {
      r = run();
    } catch (...) {
      error = std::current_exception();
    }
    completed = true;
    complete(r, error);
  }
  // If the last reference goes before execute ran, complete still fires with 0 and no error, so
  // whoever waits on the task is released.
  ~SentTask() {
    if (!completed && complete) complete(0, nullptr);
  }
};

// Sent tasks wait here in FIFO order under mutex_. Each push both bumps an eventfd, for loops that
// poll it, and schedules a drain on the GUI thread.
class SentQueue {
 public:
  // eventfd can fail and return -1. Every use checks wake_ >= 0, so the queue then still runs
  // through postToGuiThread alone.
  SentQueue() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

  void push(std::shared_ptr<SentTask> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    // The eventfd counter grows by one per push. Three pushes before a drain leave 3, and one read
    // in clearWake resets it to 0.
    uint64_t one = 1;
    if (wake_ >= 0) (void)!::write(wake_, &one, sizeof one);
    // One drain is scheduled per push. If an earlier drain already took this task, the later one
    // finds the deque empty and returns at once.
    postToGuiThread([this] { drain(); });
  }

  // On the GUI thread: handles the waiting sent messages one by one, so that a
  // handler that runs a nested loop lets the later ones through.
  void drain() {
    // The counter is cleared before tasks are taken. A push that arrives during the drain raises
    // it again, so that wake-up is not lost.
    clearWake();
    for (;;) {
      std::shared_ptr<SentTask> task;
      {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) return;
        // The lock is released before execute. A handler can then push further sends without
        // blocking on mutex_.
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task->execute();
    }
  }

  // Returns -1 when the eventfd could not be made.
  int wakeFd() const { return wake_; }

 private:
  void clearWake() {
    uint64_t count;
    // The fd is nonblocking, so with the counter at 0 the read fails and its result is ignored.
    if (wake_ >= 0) (void)!::read(wake_, &count, sizeof count);
  }

  std::mutex mutex_;
  std::deque<std::shared_ptr<SentTask>> tasks_;
  int wake_;
};

SentQueue& sentQueue() {
  static SentQueue* q = new SentQueue;  // used until the process ends
  return *q;
}

// ---- posted messages ---------------------------------------------------------------------------

std::atomic<size_t> gPostedPending{0};

// A posted message on its way; dropped (onDropped run) unless delivered.
struct PostedMessage {
  uint64_t window = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::function<void()> onDropped;
  // Set only once the message holds a slot of gPostedPending, so the destructor gives back only a
  // slot it took.
  bool counted = false;
  ~PostedMessage() {
    if (counted) --gPostedPending;
    // Runs unless delivery cleared it. What the message carries is therefore released exactly once
    // on each path where the message is not delivered.
    if (onDropped) onDropped();
  }
};

// ---- this process's windows ----------------------------------------------------------------------

struct LocalWindow {
  // Process id in the upper 32 bits and counter_ in the lower 32, as built by makeHandle.
  uint64_t handle = 0;
  uint64_t z = 0;
  MessageHandler handler;
  std::map<std::string, intptr_t> properties;
  bool destroying = false;  // WM_DESTROY is being handled (GUI thread only)
};

// Holds this process's window table under one mutex. Each change other processes should see is
// followed by publish, which rewrites this process's file from the whole table.
class Registry {
 public:
  static Registry& instance() {
    static Registry* r = new Registry;  // used until the process ends
    return *r;
  }

  // Registers the process once; empty on success, else why not.
  std::string registerProcess() {
    std::lock_guard lock(mutex_);
    return registerLocked();
  }

  // Rebuilds registration after the folder was lost: it checks the runtime folder, makes this
  // process's folder again, rebinds the server and rewrites the file. Before a first successful
  // registration it fails with "not registered".
  std::string reregister() {
    std::lock_guard lock(mutex_);
    if (folder_.empty()) return "not registered";
    // Only once the runtime folder is back: it is not made again from here.
    const std::string runtime = folder_.substr(0, folder_.rfind('/'));
    if (std::string why = platform::base::privateFolderRefusalByName(runtime); !why.empty()) return why;
    ::mkdir(folder_.c_str(), 0700);
    if (std::string why = platform::base::privateFolderRefusalByName(folder_); !why.empty()) return why;
    if (std::string why = rebindServer(folder_); !why.empty()) return why;
    return publish();
  }

  std::pair<HWND, std::string> create(MessageHandler handler) {
    std::lock_guard lock(mutex_);
    if (std::string why = registerLocked(); !why.empty()) return {nullptr, why};
    auto w = std::make_shared<LocalWindow>();
    // Advances the counter, skipping 0 and any value whose handle is already taken. counter_ wraps
    // at 2^32, so after 0xFFFFFFFF it reaches 0, which is skipped to 1.
    do {
      ++counter_;
    } while (counter_ == 0 || windows_.count(makeHandle(counter_)));
    w->handle = makeHandle(counter_);
    // Z is the clock, but at least one above the last window's. With lastZ_ 100 and a clock
    // reading of 100, the new window gets 101, so stamps stay distinct and rising.
    w->z = std::max(monotonicNow(), lastZ_ + 1);
    lastZ_ = w->z;
    w->handler = std::move(handler);
    windows_[w->handle] = w;
    // A new window is kept only if the file naming it was written. counter_ and lastZ_ stay
    // advanced either way.
    if (std::string why = publish(); !why.empty()) {
      windows_.erase(w->handle);
      return {nullptr, why};
    }
    return {handleOf(w->handle), {}};
  }

  // Returns a shared_ptr, so the caller keeps the window alive after the lock is released even if
  // remove runs meanwhile.
  std::shared_ptr<LocalWindow> find(uint64_t handle) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second;
  }

  // A failed publish is only traced; the window stays removed from the local table.
  bool remove(uint64_t handle) {
    std::lock_guard lock(mutex_);
    if (!windows_.erase(handle)) return false;
    publishOrTrace();
    return true;
  }

  // The local change stays even when publish fails. The result tells only whether other processes
  // were told.
  bool setProperty(uint64_t handle, const std::string& name, intptr_t value) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(handle);
    if (it == windows_.end()) return false;
    it->second->properties[name] = value;
    return publishOrTrace();
  }

  // Returns 0 both for a missing window or name and for a stored value of 0.
  intptr_t removeProperty(uint64_t handle, const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(handle);
    if (it == windows_.end()) return 0;
    auto p = it->second->properties.find(name);
    if (p == it->second->properties.end()) return 0;
    intptr_t value = p->second;
    it->second->properties.erase(p);
    publishOrTrace();
    return value;
  }

  // Fails only for an unknown window. A missing name succeeds with *value set to 0.
  bool property(uint64_t handle, const std::string& name, intptr_t* value) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(handle);
    if (it == windows_.end()) return false;
    auto p = it->second->properties.find(name);
    *value = p == it->second->properties.end() ? 0 : p->second;
    return true;
  }

  // (z, handle) of this process's windows.
  std::vector<std::pair<uint64_t, uint64_t>> order() {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<uint64_t, uint64_t>> out;
    for (const auto& [h, w] : windows_) out.emplace_back(w->z, h);
    return out;
  }

 private:
  Registry() {
    std::random_device rd;
    // Starts the counter at a random value, so the low halves of handles do not begin at the same
    // number in every process.
    counter_ = rd();
  }

  // Example: pid 0x4D2 and counter 7 give 0x000004D200000007.
  uint64_t makeHandle(uint32_t counter) const { return (uint64_t(uint32_t(::getpid())) << 32) | counter; }

  // Under mutex_.
  std::string registerLocked() {
    // Once registered_ is set, every later call returns empty without touching the folders.
    if (registered_) return {};
    ensureGuiThread();
    const std::string folder = windowsFolder();
    const std::string runtime = folder.substr(0, folder.rfind('/'));
    std::string why = platform::base::privateFolderRefusalByName(runtime);
    if (why.empty()) {
      ::mkdir(folder.c_str(), 0700);
      why = platform::base::privateFolderRefusalByName(folder);
    }
    // The server starts only after both folders passed the check. The first refusal stops the
    // chain.
    if (why.empty()) why = startServer(folder);
    if (!why.empty()) return "the runtime folder is refused: " + why;
    // folder_ is set only on success; reregister's "not registered" test relies on that.
    folder_ = folder;
    registered_ = true;
    return {};
  }

  // Under mutex_: this process's file as the table stands.
  std::string publish() {
    std::vector<WindowEntry> entries;
    entries.reserve(windows_.size());
    // Each entry copies the window's handle, z and properties, so the file holds the table as it
    // stands now.
    for (const auto& [h, w] : windows_) entries.push_back(WindowEntry{h, w->z, w->properties});
    return writeOwnFile(folder_, entries);
  }

  bool publishOrTrace() {
    std::string why = publish();
    if (why.empty()) return true;
    platform::base::tracef("windows: other processes do not see this change: %s", why.c_str());
    return false;
  }

  std::mutex mutex_;
  std::map<uint64_t, std::shared_ptr<LocalWindow>> windows_;
  uint32_t counter_ = 0;
  uint64_t lastZ_ = 0;
  bool registered_ = false;
  std::string folder_;
};

}  // namespace

// Returns 0 for an unknown window or an empty handler, so a message to a destroyed window yields
// 0.
LRESULT deliver(uint64_t handle, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = Registry::instance().find(handle);
  if (!w || !w->handler) return 0;
  return w->handler(handleOf(handle), message, wParam, lParam);
}

void queueSent(std::function<LRESULT()> run, std::function<void(LRESULT, std::exception_ptr)> complete) {
  auto task = std::make_shared<SentTask>();
  task->run = std::move(run);
  task->complete = std::move(complete);
  sentQueue().push(std::move(task));
}

// The GUI thread's loop can poll this fd and call drainSent when it becomes readable.
int sentWakeFd() { return sentQueue().wakeFd(); }
void drainSent() { sentQueue().drain(); }

bool queuePosted(uint64_t window, UINT message, WPARAM wParam, LPARAM lParam, std::function<void()> onDropped) {
  auto posted = std::make_shared<PostedMessage>();
  posted->window = window;
  posted->message = message;
  posted->wParam = wParam;
  posted->lParam = lParam;
  posted->onDropped = std::move(onDropped);
  // Dropped (onDropped run) as `posted` goes.
  if (!isLocal(window) || !Registry::instance().find(window)) return false;
  // The slot is taken first and given back on overflow, so posters racing each other cannot
  // together exceed kMaxPosted. When the limit is crossed the post fails, and onDropped runs as
  // posted goes.
  if (++gPostedPending > kMaxPosted) {
    --gPostedPending;
    return false;
  }
  posted->counted = true;
  // The lambda holds the other reference. When it is destroyed, the slot is released, and
  // onDropped runs unless delivery cleared it.
  postToGuiThread([posted] {
    // The window is looked up again on the GUI thread, because it may have been destroyed after
    // the post.
    auto w = Registry::instance().find(posted->window);
    if (!w || !w->handler) return;  // dropped when the last reference goes
    posted->onDropped = nullptr;     // the handler owns what it carries now
    w->handler(handleOf(posted->window), posted->message, posted->wParam, posted->lParam);
  });
  return true;
}

size_t postedPending() { return gPostedPending.load(); }

std::string ensureRegistered() { return Registry::instance().registerProcess(); }
std::string reregister() { return Registry::instance().reregister(); }

}  // namespace detail

using namespace detail;

// ---- windows ------------------------------------------------------------------------------------

HWND createWindow(MessageHandler handler) {
  // An empty handler is refused before anything is registered.
  if (!handler) return nullptr;
  ensureGuiThread();
  auto [window, why] = Registry::instance().create(std::move(handler));
  if (!window) platform::base::tracef("windows: no window made: %s", why.c_str());
  return window;
}

// Checked once on the calling thread and again on the GUI thread. The flag destroying stops a
// WM_DESTROY handler that destroys its own window from running the handler a second time.
bool destroyWindow(HWND window) {
  uint64_t h = valueOf(window);
  if (!isLocal(h) || !Registry::instance().find(h)) return false;
  bool removed = false;
  runOnGuiThread([&] {
    auto w = Registry::instance().find(h);
    if (!w || w->destroying) return;
    w->destroying = true;
    // WM_DESTROY arrives while the window is still in the table, so during it the handler can
    // still read its properties and find still succeeds.
    if (w->handler) w->handler(window, WM_DESTROY, 0, 0);
    removed = Registry::instance().remove(h);
  });
  return removed;
}

// Only WM_CLOSE has an effect; every message yields 0.
LRESULT defaultWindowProc(HWND window, UINT message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) destroyWindow(window);
  return 0;
}

// ---- the desktop and the Z order ------------------------------------------------------------

HWND desktopWindow() { return handleOf(kDesktop); }

std::vector<HWND> topLevelWindows() {
  std::vector<std::pair<uint64_t, uint64_t>> all = Registry::instance().order();
  for (const auto& p : otherProcesses())
    for (const auto& w : p.windows) all.emplace_back(w.z, w.handle);
  // Sorts (z, handle) pairs in descending order, so the newest window comes first. Equal z values
  // fall back to the larger handle.
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a > b; });
  std::vector<HWND> out;
  out.reserve(all.size());
  for (const auto& [z, h] : all) out.push_back(handleOf(h));
  return out;
}

// GW_CHILD works only on the desktop and gives the top window. GW_HWNDNEXT gives the window below,
// and any other command gives null. Each call rebuilds the whole list, so every step reads other
// processes' windows again.
HWND getWindow(HWND window, UINT command) {
  uint64_t h = valueOf(window);
  if (command == GW_CHILD) {
    if (h != kDesktop) return nullptr;
    auto all = topLevelWindows();
    return all.empty() ? nullptr : all.front();
  }
  if (command == GW_HWNDNEXT) {
    if (h == kDesktop) return nullptr;
    auto all = topLevelWindows();
    auto it = std::find(all.begin(), all.end(), window);
    // Null when the window is not in the list or is the last one.
    if (it == all.end() || ++it == all.end()) return nullptr;
    return *it;
  }
  return nullptr;
}

bool isWindow(HWND window) {
  uint64_t h = valueOf(window);
  if (h == kDesktop) return true;
  if (isLocal(h)) return Registry::instance().find(h) != nullptr;
  return otherWindow(h).has_value();
}

// Gives 0 for the desktop and for a window that does not exist; otherwise the process id from the
// handle.
int windowProcessId(HWND window) { return isWindow(window) && valueOf(window) != kDesktop ? pidOf(valueOf(window)) : 0; }

// ---- properties --------------------------------------------------------------------------------

bool setProperty(HWND window, std::wstring_view name, intptr_t value) {
  uint64_t h = valueOf(window);
  // Properties can be set only on this process's windows.
  if (!isLocal(h)) return false;
  return Registry::instance().setProperty(h, platform::base::wideToUtf8(name), value);
}

intptr_t getProperty(HWND window, std::wstring_view name) {
  uint64_t h = valueOf(window);
  std::string key = platform::base::wideToUtf8(name);
  if (isLocal(h)) {
    intptr_t value = 0;
    Registry::instance().property(h, key, &value);
    return value;
  }
  // Another process's window is read from its published entry, so the value is whatever that
  // process last published.
  std::optional<WindowEntry> w = otherWindow(h);
  if (!w) return 0;
  auto it = w->properties.find(key);
  return it == w->properties.end() ? 0 : it->second;
}

intptr_t removeProperty(HWND window, std::wstring_view name) {
  uint64_t h = valueOf(window);
  if (!isLocal(h)) return 0;
  return Registry::instance().removeProperty(h, platform::base::wideToUtf8(name));
}

// ---- messages --------------------------------------------------------------------------------------

namespace {

// A send within the process from a thread that is not the GUI thread: the GUI
// thread runs it while this thread waits (up to timeoutMs when >= 0).
LRESULT sendLocalFromThread(uint64_t h, UINT message, WPARAM wParam, LPARAM lParam, int timeoutMs, bool* answered) {
  // Shared through a shared_ptr because the completion can run after this thread has timed out and
  // returned.
  struct Wait {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    LRESULT result = 0;
    std::exception_ptr error;
  };
  auto wait = std::make_shared<Wait>();
  queueSent([h, message, wParam, lParam] { return deliver(h, message, wParam, lParam); },
            [wait](LRESULT r, std::exception_ptr e) {
              std::lock_guard lock(wait->m);
              wait->result = r;
              wait->error = e;
              wait->done = true;
              wait->cv.notify_all();
            });
  std::unique_lock lock(wait->m);
  if (timeoutMs < 0) {
    wait->cv.wait(lock, [&] { return wait->done; });
  } else if (!wait->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return wait->done; })) {
    return 0;
  }
  *answered = true;
  // An exception thrown by the handler is rethrown on the sending thread.
  if (wait->error) std::rethrow_exception(wait->error);
  return wait->result;
}

// *answered tells whether the handler's result came back.
LRESULT sendWithin(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int timeoutMs, bool* answered) {
  *answered = false;
  uint64_t h = valueOf(window);
  // sendRemote sets *answered itself.
  if (!isLocal(h)) return sendRemote(h, message, wParam, lParam, timeoutMs, answered);
  if (!Registry::instance().find(h)) return 0;
  // On the GUI thread the handler is called directly and the timeout plays no part. Queuing and
  // waiting would block the very thread that drains the queue.
  if (isGuiThread()) {
    *answered = true;
    return deliver(h, message, wParam, lParam);
  }
  return sendLocalFromThread(h, message, wParam, lParam, timeoutMs, answered);
}

}  // namespace

LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  bool answered = false;
  // A timeout of -1 waits until the handler answers.
  return sendWithin(window, message, wParam, lParam, -1, &answered);
}

bool sendMessageTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, unsigned timeoutMs,
                        LRESULT* result) {
  bool answered = false;
  // Clamps to INT_MAX, so 0xFFFFFFFF becomes 2147483647 instead of turning into -1, which would
  // wait forever.
  const int limit = static_cast<int>(std::min<unsigned>(timeoutMs, 0x7FFFFFFF));
  LRESULT r = sendWithin(window, message, wParam, lParam, limit, &answered);
  // *result is 0 whenever no answer came back.
  if (result) *result = answered ? r : 0;
  return answered;
}

bool postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::function<void()> onDropped) {
  uint64_t h = valueOf(window);
  // WM_COPYDATA cannot be posted: its lParam points at a COPYDATASTRUCT that sendCopyData keeps
  // only for the length of a send.
  if (message == WM_COPYDATA) {
    if (onDropped) onDropped();
    return false;
  }
  if (isLocal(h)) return queuePosted(h, message, wParam, lParam, std::move(onDropped));
  // Only the numbers cross to the other process: what lParam points at here
  // is dropped at once.
  bool sent = postRemote(h, message, wParam, lParam);
  // For another process, onDropped runs whether or not postRemote succeeded.
  if (onDropped) onDropped();
  return sent;
}

LRESULT sendCopyData(HWND window, HWND from, uintptr_t tag, std::span<const uint8_t> bytes) {
  // The size is cut to 32 bits. An empty span gives a null pointer and size 0, and the sender's
  // handle travels in wParam.
  COPYDATASTRUCT cds{tag, static_cast<uint32_t>(bytes.size()),
                     bytes.empty() ? nullptr : const_cast<uint8_t*>(bytes.data())};
  return sendMessage(window, WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&cds));
}

}  // namespace platform::win
