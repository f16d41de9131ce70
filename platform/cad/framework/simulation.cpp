/*
 * Implements the call log and the scripted failures of Simulation. call() counts each operation's
 * calls, checks the failure script against that count and appends a numbered Call to the log,
 * whether or not the call fails. The readers copy the log out under the same mutex. state()
 * gathers the log, the failures and the derived modelState() into one JSON object. seed() and
 * seedFromFile() apply failures and seedModel() from JSON of that same shape, and writeState()
 * dumps state() to a file. The mutex is recursive, so seed() can call failCall() while it already
 * holds the lock.
 */
#include "platform/cad/framework/simulation.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/base/files.h"
#include "platform/base/text.h"

namespace platform::cad {

Simulation::Simulation(std::string cadName) : cadName_(std::move(cadName)) {}

Simulation::~Simulation() = default;

CallResult Simulation::call(std::string_view operation, nlohmann::json arguments) {
  std::lock_guard lock(mutex_);
  // Per-operation counts live in a vector that is searched linearly. The first call of a new
  // operation appends it with 0, so its first nth is 1.
  auto count = std::find_if(counts_.begin(), counts_.end(),
                            [&](const auto& entry) { return entry.first == operation; });
  if (count == counts_.end()) count = counts_.insert(counts_.end(), {std::string(operation), 0});
  const uint64_t nth = ++count->second;

  CallResult result;
  // The first matching failure wins, and nth 0 matches every call. Example: failCall("Save", 2)
  // fails the second Save since the start or since clearCalls, because nth is 2 then.
  for (const Failure& failure : failures_) {
    if (failure.operation == operation && (failure.nth == 0 || failure.nth == nth)) {
      result.ok = false;
      result.error = failure.error;
      break;
    }
  }
  // Non-object arguments are wrapped, so a logged Call always has an object. For example,
  // call("Zoom", 2.5) logs {"value": 2.5}, and a null becomes {"value": null}.
  if (!arguments.is_object()) arguments = nlohmann::json{{"value", std::move(arguments)}};
  // sequence_ runs across all operations and is not reset by clearCalls, unlike the per-operation
  // counts.
  calls_.push_back(Call{++sequence_, std::string(operation), std::move(arguments), !result.ok});
  return result;
}

std::vector<Call> Simulation::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<Call> Simulation::callsOf(std::string_view operation) const {
  std::lock_guard lock(mutex_);
  std::vector<Call> out;
  for (const Call& c : calls_)
    if (c.operation == operation) out.push_back(c);
  return out;
}

size_t Simulation::callCount(std::string_view operation) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(
      std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.operation == operation; }));
}

void Simulation::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
  counts_.clear();
}

void Simulation::failCall(std::string_view operation, unsigned nth, nlohmann::json error) {
  std::lock_guard lock(mutex_);
  failures_.push_back(Failure{std::string(operation), nth, std::move(error)});
}

void Simulation::clearFailures() {
  std::lock_guard lock(mutex_);
  failures_.clear();
}

// modelState() runs with the lock held, so the log and the model come from one consistent moment.
nlohmann::json Simulation::state() const {
  std::lock_guard lock(mutex_);
  nlohmann::json out;
  out["cad"] = cadName_;
  nlohmann::json calls = nlohmann::json::array();
  for (const Call& c : calls_) {
    calls.push_back({{"seq", c.sequence}, {"operation", c.operation}, {"arguments", c.arguments},
                     {"failed", c.failed}});
  }
  out["calls"] = std::move(calls);
  nlohmann::json failures = nlohmann::json::array();
  for (const Failure& f : failures_)
    failures.push_back({{"operation", f.operation}, {"call", f.nth}, {"error", f.error}});
  out["failures"] = std::move(failures);
  out["model"] = modelState();
  return out;
}

void Simulation::seed(const nlohmann::json& seed) {
  std::lock_guard lock(mutex_);
  if (seed.contains("failures")) {
    for (const nlohmann::json& f : seed.at("failures")) {
      // An absent "call" becomes 0, which fails every call; an absent "error" becomes null.
      failCall(f.at("operation").get<std::string>(), f.value("call", 0u),
               f.contains("error") ? f.at("error") : nlohmann::json());
    }
  }
  if (seed.contains("model")) seedModel(seed.at("model"));
}

// Exceptions from parsing or from seed() become false, with the path and the message in *error.
// error may be null.
bool Simulation::seedFromFile(const std::string& hostPath, std::string* error) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + hostPath;
    return false;
  }
  try {
    seed(nlohmann::json::parse(in));
    return true;
  } catch (const std::exception& e) {
    if (error) *error = hostPath + ": " + e.what();
    return false;
  }
}

bool Simulation::writeState(const std::string& hostPath) const {
  std::string text;
  try {
    // The text is fully built before the file is touched, so a failed dump leaves no file behind.
    text = state().dump(2) + "\n";
  } catch (const std::exception&) {
    return false;  // a text that is not UTF-8 in the model
  }
  return platform::base::writeFileAtomically(platform::base::utf8ToWide(hostPath), text);
}

}  // namespace platform::cad
