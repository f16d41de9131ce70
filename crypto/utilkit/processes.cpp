/*
 * Starts programs and finds running ones through /proc. launch_process builds a quoted command
 * line and starts it through platform/base; given a time, it waits and kills the process on
 * timeout. is_process_running reads each process's program file and mapped files with modulesOf,
 * turns them back into Windows paths and compares them, lower-cased, with the wanted name. The
 * narrow overloads convert their text and call the wide ones.
 */
#include "crypto/utilkit/processes.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/text.h"

namespace pb = platform::base;

namespace {

// Leaves room for two characters, so argument texts over 1022 characters are refused.
constexpr size_t kCommandLineChars = 1024;

// Lower case of ASCII and Latin-1 letters, as the path comparison needs.
std::wstring lowerCase(std::wstring text) {
  for (wchar_t& c : text) {
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = static_cast<wchar_t>(c + 32);
  }
  return text;
}

// The module paths of one process: its program file, then every file mapped
// into it (the loaded libraries). Empty when they cannot be read.
std::vector<std::string> modulesOf(const std::string& pid) {
  std::vector<std::string> modules;
  char exe[4096];
  // readlink writes no terminator, so the string takes the returned length; n ≤ 0 means the
  // process cannot be read and it gives no modules.
  const ssize_t n = ::readlink(("/proc/" + pid + "/exe").c_str(), exe, sizeof exe - 1);
  if (n <= 0) return modules;
  modules.emplace_back(exe, static_cast<size_t>(n));
  std::ifstream maps("/proc/" + pid + "/maps");
  if (!maps) return modules;
  std::set<std::string> seen{modules.front()};
  std::string line;
  while (std::getline(maps, line)) {
    // address perms offset dev inode path
    int field = 0;
    size_t i = 0;
    // Skips the five fields before the path; anonymous mappings have no path, and entries such as
    // [heap] have no leading '/'.
    while (i < line.size() && field < 5) {
      while (i < line.size() && line[i] != ' ') ++i;
      while (i < line.size() && line[i] == ' ') ++i;
      ++field;
    }
    if (i >= line.size() || line[i] != '/') continue;
    std::string path = line.substr(i);
    if (path.size() > 10 && path.compare(path.size() - 10, 10, " (deleted)") == 0) continue;
    // A library appears once per mapped segment; seen, seeded with the program file, keeps one
    // copy of each.
    if (seen.insert(path).second) modules.push_back(std::move(path));
  }
  return modules;
}

}  // namespace

bool launch_process(const wchar_t* program, const wchar_t* arguments, unsigned long milliseconds) {
  if (!program || !*program || !arguments) return false;
  const std::wstring args(arguments);
  if (args.size() > kCommandLineChars - 2) return false;
  // The program is the module to run; the child's own command line is a space
  // followed by the argument text.
  const std::wstring commandLine = L"\"" + std::wstring(program) + L"\" " + args;
  const int pid = pb::startProcess(commandLine);
  if (pid <= 0) return false;
  // With 0 there is no wait, and the child keeps running.
  if (milliseconds == 0) return true;
  if (pb::waitProcess(pid, static_cast<uint32_t>(milliseconds))) return true;
  pb::killProcess(pid);
  return false;
}

bool launch_process(const char* program, const char* arguments, unsigned long milliseconds) {
  if (!program || !arguments) return false;
  const std::wstring p = pb::gbkToWide(program), a = pb::gbkToWide(arguments);
  return launch_process(p.c_str(), a.c_str(), milliseconds);
}

bool is_process_running(const wchar_t* name, bool exact) {
  if (!name) return false;
  const std::wstring wanted = lowerCase(name);
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (!found) {
    const dirent* entry = ::readdir(proc);
    if (!entry) break;
    const std::string pid = entry->d_name;
    // Only numeric names in /proc are processes; self and the like are skipped.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    for (const std::string& hostPath : modulesOf(pid)) {
      // Module paths are host paths; fromHostPath maps them to the caller's Windows form before
      // comparing.
      const std::wstring path = lowerCase(pb::fromHostPath(hostPath));
      if (exact ? path == wanted : path.find(wanted) != std::wstring::npos) {
        found = true;
        break;
      }
    }
  }
  ::closedir(proc);
  return found;
}

bool is_process_running(const char* name, bool exact) {
  if (!name) return false;
  return is_process_running(pb::gbkToWide(name).c_str(), exact);
}
