// The framework every simulated CAD program is built on: a log of the calls
// made on it, scripted failures (the n-th call of a named operation fails),
// and its state as JSON, which tests seed and read.
//
// A simulated CAD derives from Simulation, keeps its own objects (documents,
// components, entities...) and adds them to the state through modelState()
// and seedModel(). Each operation of its API starts with call():
//
//   bool SimAcad::openDocument(const std::wstring& path) {
//     if (!call("OpenDocument", {{"path", utf8(path)}})) return false;
//     ...
//   }
//
// State JSON:
//   { "cad": "<name>",
//     "calls": [ {"seq": 1, "operation": "OpenDocument", "arguments": {...}, "failed": false} ],
//     "failures": [ {"operation": "OpenDocument", "call": 2, "error": ...} ],
//     "model": { what modelState() gives } }
// A seed has the same shape: "failures" scripts failures ("call" 0 or absent:
// every call; "error" absent: null), "model" goes to seedModel(); "calls" and
// "cad" are ignored.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cad/framework/cadsim_export.h"

namespace platform::cad {

struct Call {
  uint64_t sequence = 0;     // 1, 2, ... over every operation
  std::string operation;
  nlohmann::json arguments;  // an object, empty when the call has none
  bool failed = false;       // a scripted failure answered it
};

// The answer of call(): true when the operation goes on; false when a
// scripted failure answers it, with the error the script gave (null when it
// gave none), for the simulated CAD to turn into its own failure value.
struct CallResult {
  bool ok = true;
  nlohmann::json error;
  explicit operator bool() const { return ok; }
};

class CADSIM_API Simulation {
 public:
  explicit Simulation(std::string cadName);
  virtual ~Simulation();
  Simulation(const Simulation&) = delete;
  Simulation& operator=(const Simulation&) = delete;

  const std::string& cadName() const { return cadName_; }

  // ---- call log ----
  // Logs a call of the operation and tells whether it goes on.
  CallResult call(std::string_view operation, nlohmann::json arguments = nlohmann::json::object());
  std::vector<Call> calls() const;
  std::vector<Call> callsOf(std::string_view operation) const;
  size_t callCount(std::string_view operation) const;
  // Forgets the logged calls and restarts every operation's count.
  void clearCalls();

  // ---- scripted failures ----
  // The n-th call (1-based, counted since the start or clearCalls) of the
  // operation fails; nth 0 makes every call of it fail. error is handed back
  // in the CallResult.
  void failCall(std::string_view operation, unsigned nth, nlohmann::json error = nullptr);
  void clearFailures();

  // ---- state ----
  nlohmann::json state() const;
  // Seeds failures and the model (shape above). Throws nlohmann::json's
  // exceptions on a seed of the wrong shape.
  void seed(const nlohmann::json& seed);
  // Reads a seed file (host path); false with the reason in *error when it
  // cannot be read, parsed or applied.
  bool seedFromFile(const std::string& hostPath, std::string* error = nullptr);
  // Writes state() to a host path, atomically (temporary file and rename).
  bool writeState(const std::string& hostPath) const;

 protected:
  // The simulated CAD's own objects; both run with the lock held.
  virtual nlohmann::json modelState() const { return nlohmann::json::object(); }
  virtual void seedModel(const nlohmann::json& /*model*/) {}
  // Guards the log, the failures and, for derived classes, their model.
  std::recursive_mutex& mutex() const { return mutex_; }

 private:
  struct Failure {
    std::string operation;
    unsigned nth = 0;
    nlohmann::json error;
  };

  std::string cadName_;
  mutable std::recursive_mutex mutex_;
  std::vector<Call> calls_;
  std::vector<std::pair<std::string, uint64_t>> counts_;
  std::vector<Failure> failures_;
  uint64_t sequence_ = 0;
};

}  // namespace platform::cad
