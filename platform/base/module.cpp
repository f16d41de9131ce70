// Modules and dynamic libraries.
#include "platform/base/module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/base/file_guard.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace platform::base {
namespace {

// Per-thread text of the last failure in this file. Each failing load or lookup overwrites it and
// successful calls leave it alone, so lastLibraryError reports the latest failure on the calling
// thread.
thread_local std::string t_lastError;

// readlink writes no terminating zero, so its returned length builds the string, and one byte of
// the buffer is kept spare. A failed or empty read gives "".
std::string programHostPath() {
  std::vector<char> buffer(PATH_MAX);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

// Host path of the module that contains `address`; the program's own path for
// an address in the program.
std::string moduleHostPath(const void* address) {
  Dl_info info{};
  struct link_map* map = nullptr;
  // RTLD_DL_LINKMAP also hands back the object's link_map entry. A result of 0 means no loaded
  // object contains the address, and the path is then "".
  if (!address || ::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return {};
  // The program's own entry has an empty l_name, so that case, or a missing name, falls back to
  // /proc/self/exe rather than trusting dli_fname.
  if (!map || !map->l_name || !*map->l_name || !info.dli_fname) return programHostPath();
  // realpath resolves links and relative names. When it fails, the name dladdr gave is used as it
  // is.
  char* resolved = ::realpath(info.dli_fname, nullptr);
  std::string path = resolved ? resolved : info.dli_fname;
  std::free(resolved);
  return path;
}

// For example, "/usr/lib/libx.so" gives "/usr/lib", "/x" gives "/" (a cut at 0 keeps the root),
// and a name with no slash gives "".
std::string folderOf(const std::string& hostPath) {
  size_t cut = hostPath.rfind('/');
  return cut == std::string::npos ? std::string() : hostPath.substr(0, cut == 0 ? 1 : cut);
}

bool endsWithNoCase(std::wstring_view text, std::wstring_view suffix) {
  return text.size() >= suffix.size() && compareNoCase(text.substr(text.size() - suffix.size()), suffix) == 0;
}

// dlerror is cleared first so that the text read after a failure belongs to this dlopen.
// RTLD_LOCAL keeps the library's symbols out of the lookup for libraries loaded later.
void* openHost(const std::string& hostPath) {
  ::dlerror();
  void* handle = ::dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = ::dlerror();
    t_lastError = error ? error : "cannot load " + hostPath;
  }
  return handle;
}

}  // namespace

std::wstring modulePathOf(const void* addressInModule) {
  std::string host = moduleHostPath(addressInModule);
  // No module holding the address gives "". Otherwise the host path is mapped back to Windows
  // form.
  return host.empty() ? std::wstring() : fromHostPath(host);
}

std::wstring programPath() { return fromHostPath(programHostPath()); }

// Example: "C:\x\featstore.DLL" splits into folder "C:\x\" and base "featstore", giving
// "C:\x\libfeatstore.so". "featstore" gives "libfeatstore.so", while "plugin.arx" and "libz.so.1"
// come back unchanged.
std::wstring libraryFileName(std::wstring_view windowsName) {
  size_t cut = windowsName.find_last_of(L"\\/");
  std::wstring_view folder = cut == std::wstring_view::npos ? std::wstring_view() : windowsName.substr(0, cut + 1);
  std::wstring_view name = cut == std::wstring_view::npos ? windowsName : windowsName.substr(cut + 1);
  // An empty name, as with a trailing separator, returns the input untouched.
  if (name.empty()) return std::wstring(windowsName);
  // Host form already: "libx.so" or "libx.so.1".
  if (name.size() > 3 && name.substr(0, 3) == L"lib" &&
      (endsWithNoCase(name, L".so") || name.find(L".so.") != std::wstring_view::npos)) {
    return std::wstring(windowsName);
  }
  std::wstring_view base = name;
  // ".dll" is matched without regard to case, and its four characters are cut.
  if (endsWithNoCase(name, L".dll")) {
    base = name.substr(0, name.size() - 4);
  } else if (name.find(L'.') != std::wstring_view::npos) {
    return std::wstring(windowsName);  // another kind of file: kept as it is
  }
  // LoadLibrary adds ".dll" to a name without extension.
  return std::wstring(folder) + L"lib" + std::wstring(base) + L".so";
}

void* loadLibrary(std::wstring_view windowsName) {
  std::wstring fileName = libraryFileName(windowsName);
  if (fileName.empty()) {
    t_lastError = "empty library name";
    return nullptr;
  }
  // A name with a separator is mapped and loaded only from that place. A bare name goes through
  // the folder search below.
  if (fileName.find_first_of(L"\\/") != std::wstring::npos) {
    std::string host = toHostPath(fileName);
    if (host.empty()) {
      t_lastError = "path not mapped: " + wideToUtf8(fileName);
      return nullptr;
    }
    return openHost(host);
  }
  std::string name = wideToUtf8(fileName);
  // The address of a static of this library makes moduleHostPath find the platform base library's
  // own file, whichever module calls.
  static const int self = 0;
  for (const std::string& folder : {folderOf(moduleHostPath(&self)), folderOf(programHostPath())}) {
    if (folder.empty()) continue;
    std::string candidate = folder + (folder.back() == '/' ? "" : "/") + name;
    struct stat st;
    // stat only checks that the file exists. If that file then fails to load, the failure is
    // returned and the later folders are not tried.
    if (::stat(candidate.c_str(), &st) == 0) return openHost(candidate);
  }
  // Found in neither folder, the bare name goes to dlopen's own search path.
  return openHost(name);
}

bool isLibraryLoaded(std::wstring_view windowsPath) {
  const std::string host = toHostPath(libraryFileName(windowsPath));
  if (host.empty()) return false;
  // RTLD_NOLOAD returns a handle only for an object already in the process and never loads one.
  void* handle = ::dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return false;
  ::dlclose(handle);  // drops the reference that the check took
  return true;
}

// Device and inode are compared, so another path, or a link, to the same file still matches. A
// link at `windowsPath` itself fails the lstat S_ISREG test and gives false.
bool isLoadedLibraryFile(std::wstring_view windowsPath) {
  const std::string host = toHostPath(windowsPath);
  struct stat file;
  if (host.empty() || ::lstat(host.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return false;
  struct Search {
    dev_t device;
    ino_t inode;
    bool found = false;
  } search{file.st_dev, file.st_ino};
  ::dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        struct stat loaded;
        // Entries with an empty name (the program itself among them) are skipped. Returning 1
        // stops dl_iterate_phdr at the first match.
        if (info->dlpi_name && *info->dlpi_name && ::stat(info->dlpi_name, &loaded) == 0 &&
            loaded.st_dev == s->device && loaded.st_ino == s->inode)
          s->found = true;
        return s->found ? 1 : 0;
      },
      &search);
  // The program itself is not listed by name.
  struct stat program;
  // The program is checked on its own, through /proc/self/exe, because the iteration above skips
  // it.
  const std::string self = programHostPath();
  if (!search.found && !self.empty() && ::stat(self.c_str(), &program) == 0)
    search.found = program.st_dev == file.st_dev && program.st_ino == file.st_ino;
  return search.found;
}

void* getProcAddress(void* library, const char* symbol) {
  // A null library or symbol gives nullptr without touching the last error text.
  if (!library || !symbol) return nullptr;
  ::dlerror();
  void* address = ::dlsym(library, symbol);
  if (!address) {
    const char* error = ::dlerror();
    t_lastError = error ? error : std::string("symbol not found: ") + symbol;
  }
  return address;
}

void freeLibrary(void* library) {
  // Null is accepted and ignored.
  if (library) ::dlclose(library);
}

// Returns a copy of the calling thread's text only.
std::string lastLibraryError() { return t_lastError; }

}  // namespace platform::base
