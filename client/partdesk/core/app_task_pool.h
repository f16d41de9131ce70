// partdesk's background engine: one request thread that loads the list of
// catalogue applications, and worker threads that open the applications the
// user clicks. The threads reach the main window only by posting messages
// (main_window_link.h).
//
// Every thread the pool starts is kept until it has ended: a stop asks the
// running threads to leave and waits a while for them (2000 ms for the
// request thread, 5000 ms for the workers), and the destructor waits for all
// of them before the queue and the maps go away. A stop also cancels the
// downloads that its workers have under way, whose results would be thrown
// away. Each start has its own running flag, so threads of an earlier start
// that are still finishing never see the flag of a later start.
#pragma once
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "client/partdesk/core/app_entry.h"
#include "client/partdesk/core/open_app.h"

class AppTaskPool : public PackageDownloads {
 public:
  AppTaskPool();
  ~AppTaskPool() override;
  AppTaskPool(const AppTaskPool&) = delete;
  AppTaskPool& operator=(const AppTaskPool&) = delete;

  // Stops a running request thread, then starts AppListThreadProc; -1 when
  // the thread could not be made.
  int StartRequestThread();
  // Stops running workers, then starts `count` OpenWorkerThreadProc threads
  // (a negative count starts none; at most kMaxWorkers).
  int StartWorkers(int count);
  // Empties the open queue and the downloads.
  void Clear();
  // Queues a copy of the entry when it can be opened (0); otherwise shows
  // string 144 and refuses it (-1).
  int QueueOpen(const AppEntry& entry);
  // Takes the first queued entry; false when the queue is empty.
  bool PopOpen(AppEntry& entry);
  // Waits until an entry is queued, the token is stopped or the time is up.
  void WaitForQueue(std::stop_token running, unsigned milliseconds);

  // The downloads of viewer packages (viewerPath -> viewerName).
  bool BeginDownload(const std::wstring& viewerPath, const std::wstring& viewerName) override;
  bool IsDownloading(const std::wstring& viewerPath) const override;
  void EndDownload(const std::wstring& viewerPath) override;

  bool IsRequestRunning() const;
  bool AreWorkersRunning() const;
  size_t QueuedCount() const;

  static constexpr int kMaxWorkers = 64;
  static constexpr unsigned kRequestStopWaitMs = 2000;
  static constexpr unsigned kWorkerStopWaitMs = 5000;

 private:
  struct Runner {
    std::jthread thread;
    std::shared_ptr<bool> done;  // guarded by threadsMutex_
  };
  // Asks the runners to stop and waits up to `ms` for all of them; those
  // still running are kept in retired_ until they end.
  void StopRunners(std::list<Runner>& runners, unsigned ms);
  void ReapRetired();
  template <class Proc>
  Runner Launch(Proc proc);

  mutable std::mutex queueMutex_;
  std::condition_variable_any queueCv_;
  std::deque<AppEntry> queue_;

  mutable std::mutex downloadsMutex_;
  std::map<std::wstring, std::wstring> downloads_;

  mutable std::mutex threadsMutex_;
  std::condition_variable exitCv_;
  std::list<Runner> request_;
  std::list<Runner> workers_;
  std::list<Runner> retired_;
};

// The request thread: loads the server list, then the assigned applications,
// and posts WM_CLIENT_APPITEM with the failure code when the list failed.
void AppListThreadProc(AppTaskPool& pool, std::stop_token running);
// A worker: opens queued entries until its running flag is cleared.
void OpenWorkerThreadProc(AppTaskPool& pool, std::stop_token running);
