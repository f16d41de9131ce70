// The registry stand-in, kept as one JSON document:
//   { "HKEY_CURRENT_USER": <key>, "HKEY_LOCAL_MACHINE": <key> }
//   <key> = { "keys": [ {"name": "...", "key": <key>} ... ],
//             "values": [ {"name": "...", "type": "sz"|"dword", "data": ...} ... ] }
// Lists keep the creation order and the names' case.
#include "platform/base/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <nlohmann/json.hpp>

#include "platform/base/file_guard.h"
#include "platform/base/files.h"
#include "platform/base/lock.h"
#include "platform/base/settings.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace platform::base {

using nlohmann::json;

namespace {

bool sameName(std::wstring_view a, std::wstring_view b) { return compareNoCase(a, b) == 0; }

// The root's name in the file, and the key path below it.
std::pair<const char*, std::wstring> resolve(RegistryRoot root, std::wstring_view key) {
  std::wstring path(key);
  switch (root) {
    case RegistryRoot::CurrentUser:
      return {"HKEY_CURRENT_USER", path};
    case RegistryRoot::LocalMachine:
      return {"HKEY_LOCAL_MACHINE", path};
    case RegistryRoot::ClassesRoot:
      return {"HKEY_LOCAL_MACHINE", path.empty() ? std::wstring(L"Software\\Classes") : L"Software\\Classes\\" + path};
  }
  return {"HKEY_CURRENT_USER", path};
}

// Splits a key path on '\'; empty parts (doubled or outer separators) are dropped.
std::vector<std::wstring> splitKey(std::wstring_view path) {
  std::vector<std::wstring> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find(L'\\', i);
    if (j == std::wstring_view::npos) j = path.size();
    if (j > i) parts.emplace_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// The name of a key or value entry; empty for an entry that is damaged.
std::wstring entryName(const json& entry) {
  if (!entry.is_object()) return {};
  auto it = entry.find("name");
  return it != entry.end() && it->is_string() ? utf8ToWide(it->get<std::string>()) : std::wstring();
}
bool isEntry(const json& entry) {
  auto it = entry.is_object() ? entry.find("name") : entry.end();
  return entry.is_object() && it != entry.end() && it->is_string();
}

json emptyKey() { return json{{"keys", json::array()}, {"values", json::array()}}; }

// The child key entry's "key" object, made when `create`; null when missing.
json* childKey(json& key, const std::wstring& name, bool create) {
  json& keys = key["keys"];
  if (!keys.is_array()) keys = json::array();
  for (json& entry : keys) {
    if (isEntry(entry) && sameName(entryName(entry), name)) {
      if (!entry["key"].is_object()) entry["key"] = emptyKey();
      return &entry["key"];
    }
  }
  if (!create) return nullptr;
  keys.push_back({{"name", wideToUtf8(name)}, {"key", emptyKey()}});
  return &keys.back()["key"];
}

json* findKey(json& document, RegistryRoot root, std::wstring_view key, bool create) {
  auto [rootName, path] = resolve(root, key);
  json& top = document[rootName];
  if (!top.is_object()) {
    if (!create) return nullptr;
    top = emptyKey();
  }
  json* current = &top;
  for (const std::wstring& part : splitKey(path)) {
    current = childKey(*current, part, create);
    if (!current) return nullptr;
  }
  return current;
}

json* findValue(json& key, std::wstring_view name) {
  json& values = key["values"];
  if (!values.is_array()) values = json::array();
  for (json& value : values)
    if (isEntry(value) && sameName(entryName(value), name)) return &value;
  return nullptr;
}

// Bounds that no registry of this system reaches: the file's size and the
// nesting of its arrays and objects (a key level takes two).
constexpr off_t kMaxFileBytes = 64 << 20;
constexpr int kMaxDepth = 256;
// How long a writer waits for the lock (platform time) before it gives up.
constexpr uint32_t kLockWaitMs = 10000;

// True when the arrays and objects of the JSON text nest at most `limit`
// deep (strings are skipped); one pass, nothing allocated.
bool nestingWithin(const std::string& text, int limit) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

enum class FileState { Absent, Read, Damaged, Unreadable };

// Reads the document: Absent when there is no file; Damaged when there is
// one that cannot be taken as a registry: not a regular file (a link, a
// folder, a FIFO, a device), larger or deeper than the bounds, not JSON, or
// not an object at the top; Unreadable when it could not be read now (no
// right to, no descriptor left, a failed read), which says nothing of the
// file. Both are traced with the reason, which `why` receives.
FileState readDocument(const std::string& host, json& document, std::string* why = nullptr) {
  document = json::object();
  struct stat st;
  int fd = openFileItself(host, O_RDONLY, st);
  if (fd < 0 && errno == ENOENT) return FileState::Absent;
  const auto fail = [&](FileState state, const char* reason) {
    tracef("registry: %s cannot be read (%s)", host.c_str(), reason);
    if (why) *why = reason;
    return state;
  };
  if (fd < 0 && errno == ELOOP) return fail(FileState::Damaged, "a link");
  if (fd < 0 && errno == EINVAL) return fail(FileState::Damaged, "not a regular file");
  if (fd < 0) return fail(FileState::Unreadable, std::strerror(errno));
  std::string text;
  const char* damaged = nullptr;
  bool readFailed = false;
  if (st.st_size > kMaxFileBytes) {
    damaged = "too large";
  } else {
    text.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    readFailed = done != text.size();
  }
  ::close(fd);
  if (readFailed) return fail(FileState::Unreadable, "read failed");
  if (damaged) return fail(FileState::Damaged, damaged);
  if (!nestingWithin(text, kMaxDepth)) return fail(FileState::Damaged, "nested too deep");
  json parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return fail(FileState::Damaged, "not JSON");
  if (!parsed.is_object()) return fail(FileState::Damaged, "not an object");
  document = std::move(parsed);
  return FileState::Read;
}

// Moves a damaged registry file, as it is (a link or a folder too, never
// followed), to "<file>.damaged-<local time>", with "-2", "-3"... when an
// earlier damaged file has that name, and tells the user where it went: on
// stderr and in the trace. False, with the file where it was, when it
// cannot be moved.
bool keepAside(const std::string& host, const std::string& why) {
  for (int n = 1; n <= 1000; ++n) {
    const std::string aside = damagedName(host, n);
    int moved = ::renameat2(AT_FDCWD, host.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && errno == EINVAL) {
      // A file system that cannot refuse to replace: the lock that every
      // writer holds keeps the name free between the look and the move.
      struct stat st;
      if (::lstat(aside.c_str(), &st) == 0) errno = EEXIST;
      else moved = ::rename(host.c_str(), aside.c_str());
    }
    if (moved == 0) {
      const std::string told = "registry: " + host + " was damaged (" + why + "); it is kept as " + aside +
                               " and a new registry is started in its place: register again what it held";
      tracef("%s", told.c_str());
      const char* trace = std::getenv("KVX_TRACE");
      if (!trace || std::strcmp(trace, "stderr") != 0) std::fprintf(stderr, "%s\n", told.c_str());
      return true;
    }
    if (errno != EEXIST) break;
  }
  tracef("registry: %s was damaged (%s) and cannot be kept aside (%s); nothing is written", host.c_str(), why.c_str(),
         std::strerror(errno));
  return false;
}

// Holds "<file>.lock" exclusively (shared for reading) while it lives. The
// lock file is a regular file of this user's, never reached through a link,
// and what else is at its name is replaced (LockFile); a lock that is not
// had within the bound is not had (held() is false).
class RegistryLock {
 public:
  RegistryLock(const std::string& host, bool exclusive) {
    const size_t slash = host.rfind('/');
    if (slash != std::string::npos && slash > 0) createFolderTree(fromHostPath(host.substr(0, slash)));
    const std::string path = host + ".lock";
    lock_ = LockFile(path, exclusive, kLockWaitMs);
    if (lock_.state() == LockFile::State::Busy)
      tracef("registry: lock %s is held by another process for too long", path.c_str());
  }
  bool held() const { return lock_.held(); }

 private:
  LockFile lock_;
};

// Reads the document; runs `change`, and writes the document back when it
// returns true. The result of `change`, and false when the write failed.
// Without the lock, or when the file could not be read now, nothing is
// written.
bool update(const std::function<bool(json&)>& change) {
  const std::string host = registry::registryFileHost();
  RegistryLock lock(host, true);
  if (!lock.held()) return false;
  try {
    json document;
    std::string why;
    const FileState state = readDocument(host, document, &why);
    if (state == FileState::Unreadable) return false;
    // A damaged file is never written over: it is kept aside, and the change
    // goes to a new registry.
    if (state == FileState::Damaged && !keepAside(host, why)) return false;
    if (!change(document)) return false;
    // Holding the lock, no other writer is at work: a new file beside the
    // registry is one that a killed writer left.
    removeLeftPartials(fromHostPath(host));
    return writeFileAtomically(fromHostPath(host), document.dump(1) + "\n");
  } catch (const json::exception&) {
    return false;  // a file whose entries have the wrong types, or text that is not UTF-8
  }
}

template <class R>
R query(const std::function<R(json&)>& read) {
  const std::string host = registry::registryFileHost();
  // A reader goes on without the lock: writers rename whole files into
  // place, so it sees the old or the new one.
  RegistryLock lock(host, false);
  try {
    json document;
    readDocument(host, document);
    return read(document);
  } catch (const json::exception&) {
    return R{};
  }
}

bool setValue(RegistryRoot root, std::wstring_view key, std::wstring_view name, const char* type, json data) {
  return update([&](json& document) {
    json* k = findKey(document, root, key, true);
    json* value = findValue(*k, name);
    if (!value) {
      (*k)["values"].push_back({{"name", wideToUtf8(name)}});
      value = &(*k)["values"].back();
    }
    (*value)["type"] = type;
    (*value)["data"] = std::move(data);
    return true;
  });
}

}  // namespace

std::optional<RegistryRoot> registryRootFromName(std::wstring_view name) {
  if (sameName(name, L"HKEY_CURRENT_USER") || sameName(name, L"HKCU")) return RegistryRoot::CurrentUser;
  if (sameName(name, L"HKEY_LOCAL_MACHINE") || sameName(name, L"HKLM")) return RegistryRoot::LocalMachine;
  if (sameName(name, L"HKEY_CLASSES_ROOT") || sameName(name, L"HKCR")) return RegistryRoot::ClassesRoot;
  return std::nullopt;
}

namespace registry {

std::string registryFileHost() {
  const std::string configured = setting("registry_file", "");
  if (!configured.empty()) return configured;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/vantor/registry.json";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/vantor/registry.json";
}

bool createKey(RegistryRoot root, std::wstring_view key) {
  return update([&](json& document) { return findKey(document, root, key, true) != nullptr; });
}

bool keyExists(RegistryRoot root, std::wstring_view key) {
  return query<bool>([&](json& document) { return findKey(document, root, key, false) != nullptr; });
}

bool deleteKey(RegistryRoot root, std::wstring_view key) {
  const auto resolved = resolve(root, key);
  const auto& rootName = resolved.first;
  std::vector<std::wstring> parts = splitKey(resolved.second);
  if (parts.empty()) return false;
  const std::wstring last = parts.back();
  parts.pop_back();
  std::wstring parentPath;
  for (const auto& part : parts) parentPath += part + L"\\";
  return update([&](json& document) {
    json& top = document[rootName];
    if (!top.is_object()) return false;
    json* parent = &top;
    for (const std::wstring& part : splitKey(parentPath)) {
      parent = childKey(*parent, part, false);
      if (!parent) return false;
    }
    json& keys = (*parent)["keys"];
    if (!keys.is_array()) return false;
    for (auto it = keys.begin(); it != keys.end(); ++it) {
      if (isEntry(*it) && sameName(entryName(*it), last)) {
        keys.erase(it);
        return true;
      }
    }
    return false;
  });
}

bool setString(RegistryRoot root, std::wstring_view key, std::wstring_view name, std::wstring_view value) {
  return setValue(root, key, name, "sz", wideToUtf8(value));
}

bool setDword(RegistryRoot root, std::wstring_view key, std::wstring_view name, uint32_t value) {
  return setValue(root, key, name, "dword", value);
}

std::optional<std::wstring> getString(RegistryRoot root, std::wstring_view key, std::wstring_view name) {
  return query<std::optional<std::wstring>>([&](json& document) -> std::optional<std::wstring> {
    json* k = findKey(document, root, key, false);
    json* value = k ? findValue(*k, name) : nullptr;
    if (!value || (*value)["type"] != "sz" || !(*value)["data"].is_string()) return std::nullopt;
    return utf8ToWide((*value)["data"].get<std::string>());
  });
}

std::optional<uint32_t> getDword(RegistryRoot root, std::wstring_view key, std::wstring_view name) {
  return query<std::optional<uint32_t>>([&](json& document) -> std::optional<uint32_t> {
    json* k = findKey(document, root, key, false);
    json* value = k ? findValue(*k, name) : nullptr;
    if (!value || (*value)["type"] != "dword" || !(*value)["data"].is_number_unsigned()) return std::nullopt;
    return (*value)["data"].get<uint32_t>();
  });
}

bool deleteValue(RegistryRoot root, std::wstring_view key, std::wstring_view name) {
  return update([&](json& document) {
    json* k = findKey(document, root, key, false);
    if (!k) return false;
    json& values = (*k)["values"];
    for (auto it = values.begin(); it != values.end(); ++it) {
      if (isEntry(*it) && sameName(entryName(*it), name)) {
        values.erase(it);
        return true;
      }
    }
    return false;
  });
}

std::vector<std::wstring> subKeys(RegistryRoot root, std::wstring_view key) {
  return query<std::vector<std::wstring>>([&](json& document) {
    std::vector<std::wstring> names;
    json* k = findKey(document, root, key, false);
    if (k && (*k)["keys"].is_array())
      for (const json& entry : (*k)["keys"])
        if (isEntry(entry)) names.push_back(entryName(entry));
    return names;
  });
}

std::vector<std::wstring> valueNames(RegistryRoot root, std::wstring_view key) {
  return query<std::vector<std::wstring>>([&](json& document) {
    std::vector<std::wstring> names;
    json* k = findKey(document, root, key, false);
    if (k && (*k)["values"].is_array())
      for (const json& entry : (*k)["values"])
        if (isEntry(entry)) names.push_back(entryName(entry));
    return names;
  });
}

}  // namespace registry
}  // namespace platform::base
