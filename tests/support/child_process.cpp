/*
 * Starts, waits for and reads child processes through posix_spawn, and runs a function in a forked
 * copy of this process. A ChildProcess keeps the pid until wait or kill reaps the child, then
 * caches its exit code in status_. readLine and readAll share buffer_, so text that readLine
 * fetched past a line end comes first from readAll.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <thread>
#include <utility>

extern char** environ;

namespace kvxtest {

namespace {

int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // Entries are keyed by the name before '=', so a change replaces the inherited entry instead
    // of adding a second one; the map also sorts the result.
    env[entry.substr(0, entry.find('='))] = entry;
  }
  for (const auto& [name, value] : changes) {
    if (value.empty()) env.erase(name);
    else env[name] = name + "=" + value;
  }
  std::vector<std::string> out;
  for (auto& [name, entry] : env) out.push_back(entry);
  return out;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           ChildOptions options) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int fds[2] = {-1, -1};
  if (options.captureOutput) {
    // O_CLOEXEC keeps the read end out of the child, and the dup2 onto 1 gives the child a copy
    // without that flag. With captureOutput set, outputFile is ignored.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  } else if (!options.outputFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, options.outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (options.errorFile.empty()) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  if (!options.errorFile.empty())
    posix_spawn_file_actions_addopen(&actions, 2, options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> args = {program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = mergedEnvironment(options.environment);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so that the pipe reports end of file once the child and its
  // descendants have closed theirs.
  if (fds[1] >= 0) ::close(fds[1]);
  out_ = fds[0];
  // A failed spawn throws nothing: pid_ stays -1, started() is false and wait returns nullopt.
  if (rc == 0) pid_ = pid;
}

ChildProcess::~ChildProcess() {
  kill();
  if (out_ >= 0) ::close(out_);
}

std::optional<int> runForked(const std::function<int()>& body, uint64_t addressBytes, int timeoutMs) {
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    if (addressBytes > 0) {
      const struct rlimit limit = {addressBytes, addressBytes};
      // Exit code 125 reports that the limit could not be set, before body runs.
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
    }
    // An exception must not climb into the test framework's copy in this
    // child: uncaught, as in a program, it ends the child with an abort.
    int code = 0;
    try {
      code = body();
    } catch (...) {
      std::abort();
    }
    ::_exit(code);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    // The child is polled every 5 ms; at the deadline it is killed and reaped so that no zombie
    // remains.
    if (::waitpid(child, &status, WNOHANG) == child) return exitCodeOf(status);
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::optional<int> ChildProcess::wait(int timeoutMs, const std::function<void()>& idle) {
  // Once the child is reaped, every later call returns the cached code, since the pid can no
  // longer be waited for.
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      status_ = exitCodeOf(status);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    if (idle) idle();
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::optional<std::string> ChildProcess::readLine(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    if (out_ < 0) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    // A timeout or an interrupted poll goes round the loop again, where the deadline check ends
    // the wait.
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::read(out_, chunk, sizeof chunk);
    if (n <= 0) {
      if (buffer_.empty()) return std::nullopt;
      // At end of output, a last line without '\n' is returned whole; on the next call read
      // returns 0 and the result is nullopt.
      return std::exchange(buffer_, std::string());
    }
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

std::string ChildProcess::readAll() {
  std::string out = std::exchange(buffer_, std::string());
  if (out_ < 0) return out;
  // It reads until end of file, so it blocks until every writer of the pipe has closed it.
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(out_, chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<size_t>(n));
  return out;
}

void ChildProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  status_ = exitCodeOf(status);
}

std::string runCommand(const std::string& commandLine, int* status) {
  ChildProcess child("/bin/sh", {"-c", commandLine}, {.captureOutput = true});
  // Output is drained before waiting, so a child that writes more than the pipe holds cannot block
  // while this waits for it.
  std::string out = child.readAll();
  const std::optional<int> code = child.started() ? child.wait(60000) : std::nullopt;
  if (status) *status = code.value_or(-1);
  return out;
}

std::string binPath(const std::string& name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

std::string shellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // A quote closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace kvxtest
