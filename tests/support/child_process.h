// A program started by a test as a real child process: extra environment
// variables, standard output and error captured in files, a bounded wait,
// and a kill when the test ends early.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kvxtest {

// The folder of the running test program (build/bin), where every program is.
inline std::string binFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

class ChildProcess {
 public:
  // argv[0] is a host path (binFolder() + "/name"). env entries replace or
  // add to this process's environment; an empty value removes the variable.
  // stdoutFile and stderrFile (host paths) take the output when given.
  ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
               const std::string& stdoutFile = {}, const std::string& stderrFile = {}) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const size_t eq = entry.find('=');
      if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : env) {
      if (value.empty()) all.erase(name);
      else all[name] = value;
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : all) envText.push_back(name + "=" + value);
    std::vector<char*> envp, args;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvCopy = argv;
    for (auto& a : argvCopy) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!stdoutFile.empty())
      posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!stderrFile.empty())
      posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ChildProcess() { kill(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }
  bool running() const { return pid_ > 0 && !ended_; }

  // Waits up to timeoutMs (real time) for the end; true with its exit code
  // (128 + signal when a signal ended it) when it ended.
  bool wait(int timeoutMs, int* exitCode = nullptr) {
    if (pid_ <= 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ended_) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        ended_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (r < 0 || std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (exitCode) *exitCode = code_;
    return true;
  }

  void kill() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      wait(10000);
    }
  }

 private:
  pid_t pid_ = 0;
  bool ended_ = false;
  int code_ = -1;
};

inline std::string readTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kvxtest
