// Processes: Windows command lines split into argv and started with
// posix_spawn (no shell is involved), waits with a time limit, kill, shell
// open, and the running processes from /proc.
#include "platform/base/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/base/files.h"
#include "platform/base/text.h"

// The spawned children get this process's environment unchanged.
extern char** environ;

namespace platform::base {
namespace {

// This one mutex guards all three tables below. They are function-local statics, so each is built
// on first use.
std::mutex& processMutex() {
  static std::mutex m;
  return m;
}
// Exit codes of children already reaped, so a second wait still reports them.
std::map<int, int>& reapedCodes() {
  // Keyed by pid. spawn erases an entry when a new child takes the same pid.
  static std::map<int, int> m;
  return m;
}
// Every shellOpen call, in order, kept until clearShellOpenRecords.
std::vector<ShellOpenRecord>& shellRecords() {
  static std::vector<ShellOpenRecord> v;
  return v;
}
// A program path that shellOpen runs as a function inside this process instead of starting a
// process. It is matched without regard to case.
struct InProcessEntry {
  std::wstring path;
  InProcessProgram start;
};
std::vector<InProcessEntry>& inProcessPrograms() {
  static std::vector<InProcessEntry> v;
  return v;
}

// Example: exit(3) gives 3 and death by SIGKILL (9) gives 137. Any other status gives -1.
int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Kept because waitpid consumes the status: later waits and killProcess must still see that the
// child ended, and with what code.
void rememberExit(int pid, int status) {
  std::lock_guard<std::mutex> lock(processMutex());
  reapedCodes()[pid] = exitCodeOf(status);
}

bool reapedCode(int pid, int* exitCode) {
  std::lock_guard<std::mutex> lock(processMutex());
  auto it = reapedCodes().find(pid);
  if (it == reapedCodes().end()) return false;
  if (exitCode) *exitCode = it->second;
  return true;
}

// Needs a regular file this process may execute, so a searchable folder does not count.
bool isExecutableFile(const std::string& host) {
  struct stat st;
  return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(host.c_str(), X_OK) == 0;
}

bool endsWithExe(std::wstring_view path) {
  return path.size() >= 4 && compareNoCase(path.substr(path.size() - 4), L".exe") == 0;
}

// The host program for a Windows-form argv[0]: the mapped path, or without
// ".exe" when only that exists. A bare name is looked up beside this program,
// then on PATH.
std::string resolveProgram(std::wstring_view program) {
  // "tool.exe" is also tried as "tool", so a host build without the extension is found.
  std::wstring_view stripped = endsWithExe(program) ? program.substr(0, program.size() - 4) : program;
  // With a folder in the name, the mapped path is tried, then the path without ".exe". If neither
  // is executable, the mapped path is returned anyway so that spawning it fails.
  if (program.find_first_of(L"\\/") != std::wstring_view::npos) {
    std::string host = toHostPath(program);
    if (isExecutableFile(host)) return host;
    std::string bare = toHostPath(stripped);
    return isExecutableFile(bare) ? bare : host;
  }
  std::vector<std::string> folders;
  char self[PATH_MAX];
  // This program's own folder is searched before PATH.
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string exe(self, static_cast<size_t>(n));
    folders.push_back(exe.substr(0, exe.rfind('/')));
  }
  if (const char* path = std::getenv("PATH")) {
    std::string all = path;
    size_t start = 0;
    // The `<=` lets a trailing colon yield a last empty entry, and empty entries mean ".".
    // Example: "/bin::/usr/bin:" gives "/bin", ".", "/usr/bin", ".".
    while (start <= all.size()) {
      size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      folders.push_back(end > start ? all.substr(start, end - start) : ".");
      start = end + 1;
    }
  }
  for (const auto& folder : folders) {
    // In each folder the name as given is tried before the stripped one.
    for (std::wstring_view name : {program, stripped}) {
      std::string candidate = folder + "/" + wideToUtf8(name);
      if (isExecutableFile(candidate)) return candidate;
    }
  }
  // With nothing found, the name is returned as is. posix_spawn does no PATH search, so it takes
  // the name relative to the working folder.
  return wideToUtf8(program);
}

// Returns the child's pid, or 0 when posix_spawn fails. args[0] becomes the child's argv[0], and
// the folder change happens in the child only.
int spawn(const std::string& program, const std::vector<std::string>& args, const std::string& folder) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with no signals blocked and every signal at its default action, whatever this
  // process blocks or ignores.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return 0;
  // A new process may reuse the id of one reaped earlier.
  std::lock_guard<std::mutex> lock(processMutex());
  reapedCodes().erase(static_cast<int>(pid));
  return static_cast<int>(pid);
}

void appendShellLog(const ShellOpenRecord& record) {
  // Only when KVX_SHELL_LOG names a file: one line per call, file and parameters separated by a
  // tab, and the folder is not written. "ae" appends, and the "e" makes the stream close-on-exec.
  const char* log = std::getenv("KVX_SHELL_LOG");
  if (!log || !*log) return;
  std::string line = wideToUtf8(record.file) + "\t" + wideToUtf8(record.parameters) + "\n";
  if (FILE* file = std::fopen(log, "ae")) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
  }
}

std::wstring quoteAlways(std::wstring_view arg) {
  // Quoted for splitCommandLine: backslashes double only before a quote.
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

}  // namespace

std::wstring quoteArgument(std::wstring_view argument) {
  // An argument is left bare only when it is non-empty and has no space, tab, newline, vertical
  // tab or quote. An empty one becomes "".
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
    return std::wstring(argument);
  return quoteAlways(argument);
}

// /proc/self/cmdline holds argv separated by NUL bytes. Each argument is quoted as needed and
// joined with spaces, so splitCommandLine gives the same argv back.
std::wstring processCommandLine() {
  std::FILE* file = std::fopen("/proc/self/cmdline", "rb");
  if (!file) return {};
  std::string bytes;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
  std::fclose(file);
  std::wstring line;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\0', start);
    // The NUL after the last argument moves start to the end, so it adds no empty argument.
    if (end == std::string::npos) end = bytes.size();
    if (!line.empty()) line += L' ';
    line += quoteArgument(utf8ToWide(std::string_view(bytes).substr(start, end - start)));
    start = end + 1;
  }
  return line;
}

// Example: "C:\d\a b.exe" x "y z" a\\"b gives C:\d\a b.exe, x, y z and a\b. In the last one, two
// backslashes and a quote give one backslash and open quoting, which the end of the line closes.
std::vector<std::wstring> splitCommandLine(std::wstring_view commandLine) {
  std::vector<std::wstring> args;
  size_t i = 0, n = commandLine.size();
  auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  while (i < n && blank(commandLine[i])) ++i;
  if (i == n) return args;
  // The program name: quotes group, backslashes are plain characters.
  std::wstring program;
  // An unclosed quote makes the rest of the line the program name.
  if (commandLine[i] == L'"') {
    ++i;
    while (i < n && commandLine[i] != L'"') program += commandLine[i++];
    if (i < n) ++i;
  } else {
    while (i < n && !blank(commandLine[i])) program += commandLine[i++];
  }
  args.push_back(std::move(program));
  // The arguments: 2n backslashes and a quote give n backslashes and toggle
  // quoting; 2n+1 give n backslashes and a literal quote; inside quotes, ""
  // gives a literal quote and ends the quoting.
  while (true) {
    while (i < n && blank(commandLine[i])) ++i;
    if (i >= n) break;
    std::wstring arg;
    bool quoted = false;
    size_t backslashes = 0;
    while (i < n) {
      wchar_t c = commandLine[i];
      if (c == L'\\') {
        ++backslashes;
        ++i;
        continue;
      }
      if (c == L'"') {
        arg.append(backslashes / 2, L'\\');
        bool literal = backslashes % 2 == 1;
        backslashes = 0;
        ++i;
        if (literal) {
          arg += L'"';
        } else if (quoted && i < n && commandLine[i] == L'"') {
          arg += L'"';
          ++i;
          quoted = false;
        } else {
          quoted = !quoted;
        }
        continue;
      }
      arg.append(backslashes, L'\\');
      backslashes = 0;
      // Backslashes that come before any other character are written as they stand. A blank
      // outside quotes ends the argument.
      if (!quoted && blank(c)) break;
      arg += c;
      ++i;
    }
    arg.append(backslashes, L'\\');
    args.push_back(std::move(arg));
  }
  return args;
}

// Returns the pid, or 0 when the line is empty or the working folder does not map. argv[0] is
// replaced by the resolved host path.
int startProcess(std::wstring_view commandLine, std::wstring_view workingFolder) {
  std::vector<std::wstring> wideArgs = splitCommandLine(commandLine);
  if (wideArgs.empty() || wideArgs[0].empty()) return 0;
  std::string program = resolveProgram(wideArgs[0]);
  std::vector<std::string> args;
  args.push_back(program);
  for (size_t i = 1; i < wideArgs.size(); ++i) args.push_back(wideToUtf8(wideArgs[i]));
  std::string folder;
  if (!workingFolder.empty()) {
    folder = toHostPath(workingFolder);
    if (folder.empty()) return 0;
  }
  return spawn(program, args, folder);
}

// True when the process ended within the time limit, and 0xFFFFFFFF waits without one. The pidfd
// becomes readable when the process ends, so poll wakes at once. Without a pidfd, the loop sleeps
// in short steps.
bool waitProcess(int pid, uint32_t timeoutMs, int* exitCode) {
  if (pid <= 0) return false;
  if (reapedCode(pid, exitCode)) return true;
  using Clock = std::chrono::steady_clock;
  const bool forever = timeoutMs == 0xFFFFFFFFu;
  const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool child = true;
  bool ended = false;
  while (true) {
    if (child) {
      int status = 0;
      pid_t rc = ::waitpid(pid, &status, WNOHANG);
      if (rc == pid) {
        rememberExit(pid, status);
        if (exitCode) *exitCode = exitCodeOf(status);
        ended = true;
        break;
      }
      // ECHILD comes for a process that is not this one's child, or one another thread has already
      // reaped. In that second case its code is in the table.
      if (rc < 0 && errno == ECHILD) {
        child = false;  // someone else's process: wait for it to go
        if (reapedCode(pid, exitCode)) {
          ended = true;
          break;
        }
      }
    }
    // For a process that is not a child, only its end can be seen, so the exit code reported is 0.
    if (!child && processEnded(pid)) {
      if (exitCode) *exitCode = 0;
      ended = true;
      break;
    }
    auto now = Clock::now();
    if (!forever && now >= deadline) break;
    int slice = 50;
    if (!forever) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      // The +1 makes up for the truncated milliseconds so the last slice reaches the deadline.
      // Each slice stays at most 50 ms so that waitpid is tried again.
      slice = static_cast<int>(std::min<long long>(left + 1, 50));
    }
    if (pidfd >= 0) {
      struct pollfd p = {pidfd, POLLIN, 0};
      ::poll(&p, 1, slice);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(slice, 5)));
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  return ended;
}

// Signal 0 only tests that the pid exists. A child not yet reaped still exists, and another user's
// process gives EPERM, so neither counts as ended.
bool processEnded(int pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

// False for a pid already reaped here, or when SIGKILL cannot be sent. For a child, the blocking
// waitpid records its code (137). A process that is not a child gets ECHILD, nothing is recorded,
// and the result is still true.
bool killProcess(int pid) {
  if (pid <= 0) return false;
  if (reapedCode(pid, nullptr)) return false;  // already ended
  if (::kill(pid, SIGKILL) != 0) return false;
  int status = 0;
  pid_t rc;
  do {
    rc = ::waitpid(pid, &status, 0);
  } while (rc < 0 && errno == EINTR);
  if (rc == pid) rememberExit(pid, status);
  return true;
}

int shellOpen(std::wstring_view file, std::wstring_view parameters, std::wstring_view folder) {
  // Each call is recorded and logged before anything else, even in record-only mode or with an
  // empty file.
  ShellOpenRecord record{std::wstring(file), std::wstring(parameters), std::wstring(folder)};
  {
    std::lock_guard<std::mutex> lock(processMutex());
    shellRecords().push_back(record);
  }
  appendShellLog(record);
  const char* recordOnly = std::getenv("KVX_SHELL_RECORD_ONLY");
  if (recordOnly && std::strcmp(recordOnly, "1") == 0) return 1;
  if (file.empty()) return 0;

  InProcessProgram inProcess;
  {
    std::lock_guard<std::mutex> lock(processMutex());
    for (const InProcessEntry& entry : inProcessPrograms()) {
      // registerInProcessProgram leaves at most one entry per path. The function is copied so it
      // runs after the mutex is released, and it may itself call functions here that take the
      // mutex.
      if (compareNoCase(entry.path, file) == 0) inProcess = entry.start;
    }
  }
  if (inProcess) {
    inProcess(parameters);
    return 1;
  }

  // A URL has "://" anywhere, or starts with "mailto:" (matched with case).
  bool isUrl = file.find(L"://") != std::wstring_view::npos || file.substr(0, 7) == L"mailto:";
  if (!isUrl) {
    std::string host = toHostPath(file);
    std::string bare = endsWithExe(file) ? toHostPath(file.substr(0, file.size() - 4)) : std::string();
    // An executable is started directly, and the parameters are appended unquoted as the rest of a
    // Windows command line.
    if (isExecutableFile(host) || isExecutableFile(bare)) {
      std::wstring commandLine = quoteArgument(file);
      if (!parameters.empty()) commandLine += L" " + std::wstring(parameters);
      return startProcess(commandLine, folder);
    }
    if (host.empty()) return 0;
    struct stat st;
    // A non-URL that does not exist gives 0, and no opener is started.
    if (::stat(host.c_str(), &st) != 0) return 0;
  }
  // Anything else goes to the desktop's opener, as one argument.
  const char* opener = std::getenv("KVX_OPENER");
  // KVX_OPENER replaces xdg-open. The opener's name, as given, becomes the child's argv[0].
  std::string program = opener && *opener ? opener : "xdg-open";
  std::string target = isUrl ? wideToUtf8(file) : toHostPath(file);
  if (!isUrl && target[0] != '/') target = "./" + target;  // never read as an option
  // An opener given without a slash is found as resolveProgram finds programs: beside this
  // program, then on PATH.
  std::string resolved = program.find('/') != std::string::npos ? program : resolveProgram(utf8ToWide(program));
  std::string workFolder = folder.empty() ? std::string() : toHostPath(folder);
  return spawn(resolved, {program, target}, workFolder);
}

void registerInProcessProgram(std::wstring_view path, InProcessProgram start) {
  // Any entry with the same path, compared without regard to case, is dropped first, so the new
  // start function replaces it.
  unregisterInProcessProgram(path);
  std::lock_guard<std::mutex> lock(processMutex());
  inProcessPrograms().push_back({std::wstring(path), std::move(start)});
}

void unregisterInProcessProgram(std::wstring_view path) {
  std::lock_guard<std::mutex> lock(processMutex());
  std::erase_if(inProcessPrograms(), [path](const InProcessEntry& e) { return compareNoCase(e.path, path) == 0; });
}

std::vector<ShellOpenRecord> shellOpenRecords() {
  std::lock_guard<std::mutex> lock(processMutex());
  // Returns a copy taken under the mutex.
  return shellRecords();
}

void clearShellOpenRecords() {
  std::lock_guard<std::mutex> lock(processMutex());
  shellRecords().clear();
}

// Only numeric /proc entries are processes. The kernel appends " (deleted)" to the exe link of a
// program whose file was removed or replaced, and that suffix is cut.
std::vector<RunningProcess> runningProcesses() {
  std::vector<RunningProcess> result;
  DIR* proc = ::opendir("/proc");
  if (!proc) return result;
  while (struct dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    std::string link = std::string("/proc/") + e->d_name + "/exe";
    char target[PATH_MAX];
    ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;  // a kernel thread, or another user's process
    std::string path(target, static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
      path.resize(path.size() - deleted.size());
    }
    result.push_back({static_cast<int>(pid), fromHostPath(path)});
  }
  ::closedir(proc);
  return result;
}

int currentProcessId() { return static_cast<int>(::getpid()); }

}  // namespace platform::base
