/*
 * Runs the pool's request and worker threads, and the queue and download map they share. Each
 * start takes the current runners out under threadsMutex_, stops them, joins retired runners that
 * have ended, and launches new jthreads. Each jthread's stop token serves as that thread's running
 * flag. A thread sets its shared done flag under threadsMutex_ and signals exitCv_; StopRunners
 * waits on that signal, and the running checks read the flag. Workers take what QueueOpen queues,
 * waiting on queueCv_ with their token.
 */
#include "client/partdesk/core/app_task_pool.h"

#include <chrono>
#include <exception>
#include <system_error>

#include "client/partdesk/core/app_list.h"
#include "client/partdesk/core/main_window_link.h"
#include "client/partdesk/core/notices.h"
#include "client/partdesk/core/open_app.h"
#include "platform/base/trace.h"

AppTaskPool::AppTaskPool() = default;

AppTaskPool::~AppTaskPool() {
  // Runners are moved out under the lock and joined after it is released. Each ending thread locks
  // threadsMutex_ to set its done flag, so joining while holding the lock would keep that thread
  // from finishing.
  std::list<Runner> all;
  {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    all.splice(all.end(), request_);
    all.splice(all.end(), workers_);
    all.splice(all.end(), retired_);
  }
  for (auto& r : all) r.thread.request_stop();
  queueCv_.notify_all();
  // Every thread has left before the queue and the maps go away.
  for (auto& r : all)
    if (r.thread.joinable()) r.thread.join();
}

template <class Proc>
AppTaskPool::Runner AppTaskPool::Launch(Proc proc) {
  Runner runner;
  runner.done = std::make_shared<bool>(false);
  std::shared_ptr<bool> done = runner.done;
  runner.thread = std::jthread([this, proc, done](std::stop_token running) {
    try {
      proc(*this, running);
    } catch (...) {
      platform::base::traceA("partdesk: a pool thread ended by an exception");
    }
    {
      std::lock_guard<std::mutex> lock(threadsMutex_);
      *done = true;
    }
    exitCv_.notify_all();
  });
  return runner;
}

void AppTaskPool::StopRunners(std::list<Runner>& runners, unsigned ms) {
  std::unique_lock<std::mutex> lock(threadsMutex_);
  for (auto& r : runners) r.thread.request_stop();
  queueCv_.notify_all();
  // wait_for releases the lock while it waits, so ending threads can set their flags. After the
  // time is up (for example 5000 ms for workers), every runner moves to retired_ without a join,
  // so a thread that has not ended does not hold up the new start.
  exitCv_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
    for (auto& r : runners)
      if (!*r.done) return false;
    return true;
  });
  retired_.splice(retired_.end(), runners);
}

void AppTaskPool::ReapRetired() {
  std::list<Runner> finished;
  {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    for (auto it = retired_.begin(); it != retired_.end();) {
      // The successor is taken before the splice, because the splice moves the node into finished.
      auto next = std::next(it);
      if (*it->done) finished.splice(finished.end(), retired_, it);
      it = next;
    }
  }
  for (auto& r : finished) r.thread.join();  // ended already: returns at once
}

int AppTaskPool::StartRequestThread() {
  std::list<Runner> old;
  {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    old.swap(request_);
  }
  if (!old.empty()) StopRunners(old, kRequestStopWaitMs);
  ReapRetired();
  try {
    Runner runner = Launch(AppListThreadProc);
    std::lock_guard<std::mutex> lock(threadsMutex_);
    request_.push_back(std::move(runner));
  } catch (const std::system_error&) {
    return -1;
  }
  return 0;
}

int AppTaskPool::StartWorkers(int count) {
  std::list<Runner> old;
  {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    old.swap(workers_);
  }
  if (!old.empty()) StopRunners(old, kWorkerStopWaitMs);
  ReapRetired();
  // For example, 100 becomes 64. Zero or a negative count launches none and still returns 0 after
  // the old workers were stopped.
  if (count > kMaxWorkers) count = kMaxWorkers;
  for (int i = 0; i < count; ++i) {
    try {
      Runner runner = Launch(OpenWorkerThreadProc);
      std::lock_guard<std::mutex> lock(threadsMutex_);
      workers_.push_back(std::move(runner));
    } catch (const std::system_error&) {
      // A worker that could not be made is skipped.
    }
  }
  return 0;
}

void AppTaskPool::Clear() {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.clear();
  }
  std::lock_guard<std::mutex> lock(downloadsMutex_);
  downloads_.clear();
}

int AppTaskPool::QueueOpen(const AppEntry& entry) {
  if (!entry.CanOpen()) {
    ShowClientNotice(kNoticeInfo, IDS_OPEN_REFUSED);
    return -1;
  }
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(entry);
  }
  queueCv_.notify_one();
  return 0;
}

bool AppTaskPool::PopOpen(AppEntry& entry) {
  std::lock_guard<std::mutex> lock(queueMutex_);
  if (queue_.empty()) return false;
  entry = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

void AppTaskPool::WaitForQueue(std::stop_token running, unsigned milliseconds) {
  std::unique_lock<std::mutex> lock(queueMutex_);
  // This wait_for overload also ends when a stop is requested on running, so a stopping worker
  // does not sleep out its 100 ms.
  queueCv_.wait_for(lock, running, std::chrono::milliseconds(milliseconds),
                    [&] { return !queue_.empty(); });
}

size_t AppTaskPool::QueuedCount() const {
  std::lock_guard<std::mutex> lock(queueMutex_);
  return queue_.size();
}

bool AppTaskPool::BeginDownload(const std::wstring& viewerPath, const std::wstring& viewerName) {
  std::lock_guard<std::mutex> lock(downloadsMutex_);
  // emplace keeps an existing key, so a second begin for the same viewerPath returns false and
  // leaves the first name in place.
  return downloads_.emplace(viewerPath, viewerName).second;
}

bool AppTaskPool::IsDownloading(const std::wstring& viewerPath) const {
  std::lock_guard<std::mutex> lock(downloadsMutex_);
  return downloads_.count(viewerPath) != 0;
}

void AppTaskPool::EndDownload(const std::wstring& viewerPath) {
  std::lock_guard<std::mutex> lock(downloadsMutex_);
  downloads_.erase(viewerPath);
}

bool AppTaskPool::IsRequestRunning() const {
  std::lock_guard<std::mutex> lock(threadsMutex_);
  for (auto& r : request_)
    if (!*r.done) return true;
  return false;
}

bool AppTaskPool::AreWorkersRunning() const {
  std::lock_guard<std::mutex> lock(threadsMutex_);
  for (auto& r : workers_)
    if (!*r.done) return true;
  return false;
}

void AppListThreadProc(AppTaskPool& pool, std::stop_token running) {
  std::wstring reply;
  int result = 0;
  try {
    result = RequestAppList(reply, running);
  } catch (const std::exception&) {
    ShowClientNotice(kNoticeInfo, IDS_LIST_REQUEST_FAILED);
    result = 0;
  }
  // A thrown request or parse has become result 0 by here, so only a returned nonzero code is
  // posted to the window; an empty reply skips parsing.
  if (result == 0 && !reply.empty()) {
    try {
      result = ParseAppList(reply, pool, running);
    } catch (const std::exception&) {
      ShowClientNotice(kNoticeInfo, IDS_LIST_PARSE_FAILED);
      result = 0;
    }
  }
  if (IsMainWindowSet()) LoadAssignedApps();
  if (result != 0) PostToMainWindow(WM_CLIENT_APPITEM, result, 0);
}

void OpenWorkerThreadProc(AppTaskPool& pool, std::stop_token running) {
  AppEntry entry;
  // The stop is checked before each pop, so a stopped worker takes no further entry; OpenApp gets
  // the same token for the entry under way.
  while (!running.stop_requested()) {
    if (pool.PopOpen(entry)) {
      try {
        OpenApp(pool, entry, running);
      } catch (...) {
        // An exception while opening is swallowed; the worker goes on.
      }
    } else {
      pool.WaitForQueue(running, 100);
    }
  }
}
