// Child processes of the tests: a program started with arguments and extra
// environment, its output inherited, written to files or read line by line
// through a pipe; waited for with a time limit, and killed and reaped when the
// test lets go of it.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kvxtest {

struct ChildOptions {
  // Variables set over this process's environment; an empty value removes
  // the variable.
  std::map<std::string, std::string> environment{};
  // Host file that takes the standard output (and the standard error when
  // errorFile is empty); empty: inherited.
  std::string outputFile{};
  // Host file that takes the standard error; empty: as the output.
  std::string errorFile{};
  // Standard output through a pipe, read with readLine.
  bool captureOutput = false;
};

class ChildProcess {
 public:
  // Starts `program` (a path, or a name looked up in PATH) with `arguments`.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               ChildOptions options = {});
  ~ChildProcess();  // kills and reaps a child that still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0 || status_.has_value(); }
  pid_t pid() const { return pid_; }

  // Waits up to timeoutMs for the child to end, calling `idle` between looks
  // (a GUI test pumps its events there). Its exit code, 128 + the signal that
  // ended it, or nullopt while it still runs.
  std::optional<int> wait(int timeoutMs, const std::function<void()>& idle = {});
  // The next line of the captured output, without its line end; nullopt at
  // the end of the output or after timeoutMs.
  std::optional<std::string> readLine(int timeoutMs = 10000);
  // Everything the child writes to the captured output until it ends.
  std::string readAll();
  // Kills the child and reaps it.
  void kill();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::optional<int> status_;
};

// Whether an address-space limit (RLIMIT_AS) can hold a child of this
// program: not under AddressSanitizer, whose shadow memory alone is larger.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressLimitWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressLimitWorks = false;
#else
inline constexpr bool kAddressLimitWorks = true;
#endif
#else
inline constexpr bool kAddressLimitWorks = true;
#endif

// Runs `body` in a forked copy of this process whose address space is limited
// to `addressBytes` (0: no limit), and waits up to timeoutMs for it: the value
// `body` returned as its exit code, 128 + the signal that ended it (134 for
// an abort, also for an exception that leaves `body`), or nullopt when it
// still ran (it is killed then). For a test of
// what a call does when memory runs out; call it while this process runs no
// other thread that the body needs.
std::optional<int> runForked(const std::function<int()>& body, uint64_t addressBytes, int timeoutMs);

// Runs a shell command line to its end; its standard output, and its exit
// status in `status`.
std::string runCommand(const std::string& commandLine, int* status = nullptr);

// Host path of a program or library built beside the running test program.
std::string binPath(const std::string& name);

// Quotes a text for a POSIX shell.
std::string shellQuote(const std::string& text);

}  // namespace kvxtest
