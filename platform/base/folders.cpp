// Special folders: environment overrides, then the XDG defaults.
#include "platform/base/folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/base/files.h"
#include "platform/base/trace.h"

namespace platform::base {
namespace {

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

std::string runtimeFolderHost() {
  std::string host = configured("KVX_RUNTIME_DIR");
  if (host.empty()) {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    host = xdg && *xdg ? std::string(xdg) + "/vantor" : "/tmp/vantor-" + std::to_string(::getuid());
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
  std::lock_guard<std::mutex> lock(overrideMutex());
  if (hostPath.empty()) overrides().erase(envName);
  else overrides()[envName] = hostPath;
}

}  // namespace platform::base
