// The installation and the life of a simulated CAD program that runs inside
// the process of the driver that attaches to it (the running-object table is
// per process here).
//
// install() registers the program's ProgIDs and, when given, the path of its
// executable: a shell open of that path starts it in this process, and after
// its start-up delay (platform clock) it registers its application object in
// the running-object table. start() does the same at once; stop() revokes the
// registration and closes the documents; uninstall() stops the program and
// removes its registrations, waiting for start-ups still sleeping.
//
// Header only: each simulated program keeps its own instance, made by the
// program's own library.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/process.h"
#include "platform/com/activation.h"

namespace platform::cad {

// Model: the program's model, with impl().closeAll(). Installation: has
// progId, programPath and startupDelayMs.
template <class Model, class Installation>
class InstalledProgram {
 public:
  // A new model with the application object to register for it (kept alive
  // by the model).
  struct Started {
    std::unique_ptr<Model> model;
    platform::com::IUnknown* application = nullptr;
  };
  using Make = std::function<Started()>;
  // The ProgIDs an installation registers, in order.
  using ProgIds = std::function<std::vector<std::wstring>(const Installation&)>;

  InstalledProgram(const platform::com::CLSID& clsid, Make make, ProgIds progIds = {})
      : clsid_(clsid), make_(std::move(make)), progIds_(std::move(progIds)) {}
  InstalledProgram(const InstalledProgram&) = delete;
  InstalledProgram& operator=(const InstalledProgram&) = delete;

  void install(const Installation& installation) {
    uninstall();
    std::lock_guard lock(mutex_);
    installation_ = installation;
    installed_ = true;
    starts_ = 0;
    for (const auto& progId : progIdsOf(installation)) platform::com::registerProgId(progId, clsid_);
    if (!installation.programPath.empty()) {
      platform::base::registerInProcessProgram(installation.programPath, [this](std::wstring_view) {
        std::lock_guard startLock(mutex_);
        const uint32_t delay = installation_.startupDelayMs;
        // The program takes its start-up time before it registers itself.
        startups_.emplace_back([this, delay] {
          platform::base::sleep(delay);
          std::lock_guard runLock(mutex_);
          if (installed_) startLocked();
        });
      });
    }
  }

  void uninstall() {
    {
      std::lock_guard lock(mutex_);
      if (installed_) {
        for (const auto& progId : progIdsOf(installation_)) platform::com::unregisterProgId(progId);
        if (!installation_.programPath.empty())
          platform::base::unregisterInProcessProgram(installation_.programPath);
      }
      installed_ = false;
    }
    joinStartups();
    stop();
  }

  Model& start() {
    std::lock_guard lock(mutex_);
    return startLocked();
  }

  void stop() {
    std::unique_ptr<Model> model;
    {
      std::lock_guard lock(mutex_);
      if (cookie_) platform::com::revokeActiveObject(cookie_);
      cookie_ = 0;
      model = std::move(model_);
    }
    if (model) model->impl().closeAll();
  }

  Model* running() {
    std::lock_guard lock(mutex_);
    return model_.get();
  }

  int startCount() {
    std::lock_guard lock(mutex_);
    return starts_;
  }

 private:
  std::vector<std::wstring> progIdsOf(const Installation& installation) const {
    return progIds_ ? progIds_(installation) : std::vector<std::wstring>{installation.progId};
  }

  Model& startLocked() {
    if (model_) return *model_;
    Started started = make_();
    model_ = std::move(started.model);
    cookie_ = platform::com::registerActiveObject(clsid_, started.application);
    ++starts_;
    return *model_;
  }

  void joinStartups() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(startups_);
    }
    for (auto& t : threads)
      if (t.joinable()) t.join();
  }

  const platform::com::CLSID clsid_;
  const Make make_;
  const ProgIds progIds_;
  std::mutex mutex_;
  Installation installation_;
  bool installed_ = false;
  std::unique_ptr<Model> model_;
  uint32_t cookie_ = 0;
  int starts_ = 0;
  std::vector<std::thread> startups_;
};

}  // namespace platform::cad
