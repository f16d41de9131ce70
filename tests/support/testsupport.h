// Small helpers shared by the test programs: a temporary folder removed at the
// end of a test, an environment variable set for the length of a scope, and a
// wait for a condition in real time.
#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

namespace kvxtest {

// Assigns an object to itself through a second name, as code that copies one
// element of a container onto another can, without the compiler's warning on
// a written-out `x = x`.
template <class T>
void AssignToItself(T& object) {
  T& same = object;
  object = same;
}

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("kvxtest-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
    // Private, like the folders it stands in for (a runtime folder must be).
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Host path of a file of the source tree; ctest passes the tree's root in
// KVX_SOURCE_DIR.
inline std::string sourcePath(const std::string& relative) {
  const char* root = std::getenv("KVX_SOURCE_DIR");
  return std::string(root ? root : ".") + "/" + relative;
}

// Clears an environment variable for the length of a scope.
class ScopedUnset {
 public:
  explicit ScopedUnset(const char* name) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::unsetenv(name);
  }
  ~ScopedUnset() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
  }
  ScopedUnset(const ScopedUnset&) = delete;
  ScopedUnset& operator=(const ScopedUnset&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The bytes of a host file; "" when it cannot be read.
inline std::string readTextFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits in real time until the condition holds; false when it still does not
// after timeoutMs. GUI tests wait with pumpUntil (qt_wait.h), which handles
// the GUI thread's events meanwhile.
template <class Predicate>
bool waitFor(Predicate condition, int timeoutMs = 20000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace kvxtest
