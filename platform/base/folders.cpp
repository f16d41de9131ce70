// Special folders: environment overrides, then the XDG defaults.
#include "platform/base/folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/trace.h"

namespace platform::base {
namespace {

// The test hook that puts the fallback runtime folders in another folder
// than /tmp (setFolderOverride only; the environment has no say).
constexpr const char* kFallbackBaseHook = "runtime fallback base";
// How many names the fallback runtime folder may take.
constexpr int kFallbackRuntimeFolders = 9;

std::mutex& overrideMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, std::string>& overrides() {
  static std::map<std::string, std::string> m;
  return m;
}

// The test hook, then the environment; "" when neither is set.
std::string configured(const char* envName) {
  {
    std::lock_guard<std::mutex> lock(overrideMutex());
    auto it = overrides().find(envName);
    if (it != overrides().end()) return it->second;
  }
  const char* value = std::getenv(envName);
  return value ? std::string(value) : std::string();
}

std::string envOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

std::string dataHome() {
  const char* home = std::getenv("HOME");
  return envOr("XDG_DATA_HOME", std::string(home && *home ? home : "/tmp") + "/.local/share");
}

std::string trimSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

void makeTree(const std::string& host, mode_t mode) {
  for (size_t i = 1; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '/') ::mkdir(host.substr(0, i).c_str(), mode);
  }
}

}  // namespace

std::wstring appDataFolder() {
  std::string host = configured("KVX_APPDATA");
  if (host.empty()) host = dataHome();
  return fromHostPath(trimSlash(host));
}

std::wstring commonAppDataFolder() {
  std::string host = configured("KVX_COMMON_APPDATA");
  if (host.empty()) host = dataHome() + "/common";
  return fromHostPath(trimSlash(host));
}

std::wstring tempFolder() {
  std::string host = configured("KVX_TEMP");
  if (host.empty()) host = envOr("TMPDIR", "/tmp");
  host = trimSlash(host);
  makeTree(host, 0777);
  std::wstring folder = fromHostPath(host);
  // "C:\" stays a root; any other folder ends without '\'.
  if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  return folder;
}

namespace {

// Why the folder looked at as `st` is no private folder of this user's; ""
// when it is. Only the permission bits count: a sticky or set-group bit
// opens nothing to others.
std::string refusalOf(const std::string& host, const struct stat& st) {
  const std::string folder = "the folder " + host;
  if (S_ISLNK(st.st_mode)) return folder + " is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return host + " is not a folder";
  if (st.st_uid != ::geteuid()) return folder + " belongs to user " + std::to_string(st.st_uid) + ", not to this user";
  if ((st.st_mode & 0777) != 0700) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return folder + " has mode " + mode + ", not 0700";
  }
  return {};
}

}  // namespace

std::string privateFolderRefusal(const std::string& host) {
  const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat st;
    if ((error == ELOOP || error == ENOTDIR) && ::lstat(host.c_str(), &st) == 0) return refusalOf(host, st);
    return "the folder " + host + " cannot be made (" + std::strerror(error) + ")";
  }
  struct stat st;
  const std::string why = ::fstat(fd, &st) != 0
                              ? "the folder " + host + " cannot be looked at (" + std::strerror(errno) + ")"
                              : refusalOf(host, st);
  ::close(fd);
  return why;
}

std::string privateFolderRefusalByName(const std::string& host) {
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0) return "the folder " + host + " cannot be made (" + std::strerror(errno) + ")";
  return refusalOf(host, st);
}

namespace {

// The folder in which the fallback runtime folders are made: /tmp, or the
// test hook's folder.
std::string fallbackBase() {
  std::lock_guard<std::mutex> lock(overrideMutex());
  auto it = overrides().find(kFallbackBaseHook);
  return it != overrides().end() ? it->second : std::string("/tmp");
}

std::mutex& fallbackMutex() {
  static std::mutex m;
  return m;
}

// The fallback runtime folder last found (under fallbackMutex), so that each
// call looks at one folder only while it stays good.
std::string& fallbackFound() {
  static std::string found;
  return found;
}

// The runtime folder without XDG_RUNTIME_DIR: "/tmp/vantor-<uid>", or, when
// that is not a private folder of this user's (another user made it first,
// with any mode, or put a link there), the first of "/tmp/vantor-<uid>-2"
// to "-9" that is one. Every process of the user looks for the same names
// in the same order and takes the first one that is good, making it only
// when none is, so all of them agree on one folder; another user cannot
// turn a folder of this user's into one of theirs. "" (with a message on
// stderr and in the trace saying why) when every name is taken.
std::string fallbackRuntimeFolder() {
  std::lock_guard<std::mutex> lock(fallbackMutex());
  const std::string first = fallbackBase() + "/vantor-" + std::to_string(::geteuid());
  std::string& found = fallbackFound();
  // The folder found before is looked at without a descriptor (a process
  // out of descriptors keeps its runtime folder): another user can neither
  // take a folder of this user's nor remove it from /tmp to put a link in
  // its place.
  if (!found.empty() && found.compare(0, first.size(), first) == 0 && privateFolderRefusalByName(found).empty())
    return found;
  struct stat st;
  found.clear();
  std::vector<std::string> names;
  for (int n = 1; n <= kFallbackRuntimeFolders; ++n) names.push_back(n == 1 ? first : first + "-" + std::to_string(n));
  std::vector<std::string> refusals(names.size());
  // The first good folder that is there; when none is, the first that can
  // be made (a folder that another process made meanwhile is looked at as
  // it is).
  for (size_t i = 0; i < names.size(); ++i) {
    if (::lstat(names[i].c_str(), &st) == 0 && (refusals[i] = privateFolderRefusal(names[i])).empty())
      return found = names[i];
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (::mkdir(names[i].c_str(), 0700) != 0 && errno != EEXIST) {
      refusals[i] = "the folder " + names[i] + " cannot be made (" + std::strerror(errno) + ")";
      continue;
    }
    if ((refusals[i] = privateFolderRefusal(names[i])).empty()) {
      if (i > 0)
        tracef("folders: the runtime folder is refused: %s; %s is used in its place", refusals[0].c_str(),
               names[i].c_str());
      return found = names[i];
    }
  }
  std::string told = "folders: no runtime folder of this user's can be had: " + refusals[0] +
                     ", and so are the names \"-2\" to \"-" + std::to_string(kFallbackRuntimeFolders) +
                     "\" after it; set XDG_RUNTIME_DIR to a folder of this user's";
  tracef("%s", told.c_str());
  std::fprintf(stderr, "%s\n", told.c_str());
  return {};
}

}  // namespace

std::string runtimeFolderHost() {
  std::string host = configured("KVX_RUNTIME_DIR");
  if (host.empty()) {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (!xdg || !*xdg) return fallbackRuntimeFolder();
    host = std::string(xdg) + "/vantor";
  }
  host = trimSlash(host);
  makeTree(host, 0700);
  return host;
}

std::wstring appDataSubfolder(std::wstring_view below) {
  std::wstring base = appDataFolder();
  while (!base.empty() && base.back() == L'\\') base.pop_back();
  std::wstring folder = base + L'\\';
  for (const wchar_t c : below) {
    if (c == L'\\' || c == L'/') {
      if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    } else {
      folder += c;
    }
  }
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  const std::string baseHost = toHostPath(base), host = toHostPath(folder);
  if (baseHost.empty() || host.size() <= baseHost.size()) return folder;
  if (!isFolder(folder)) {
    createFolderTree(base);
    for (size_t i = baseHost.size() + 1; i <= host.size(); ++i) {
      if (i == host.size() || host[i] == '/') ::mkdir(host.substr(0, i).c_str(), 0700);
    }
  }
  // Opened without following a link, so that only the folder itself changes.
  const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) {
      if (::fchmod(fd, st.st_mode & 07700) == 0)
        tracef("folders: %s was open to other users; it is closed to them now", host.c_str());
    }
    ::close(fd);
  }
  return folder;
}

void setFolderOverride(const char* envName, const std::string& hostPath) {
  if (!envName) return;
  {
    std::lock_guard<std::mutex> lock(overrideMutex());
    if (hostPath.empty()) overrides().erase(envName);
    else overrides()[envName] = hostPath;
  }
  std::lock_guard<std::mutex> lock(fallbackMutex());
  fallbackFound().clear();
}

}  // namespace platform::base
