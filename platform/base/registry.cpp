// The registry stand-in, kept as one JSON document:
//   { "HKEY_CURRENT_USER": <key>, "HKEY_LOCAL_MACHINE": <key> }
//   <key> = { "keys": [ {"name": "...", "key": <key>} ... ],
//             "values": [ {"name": "...", "type": "sz"|"dword", "data": ...} ... ] }
// Lists keep the creation order and the names' case.
#include "platform/base/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "platform/base/files.h"
#include "platform/base/settings.h"
#include "platform/base/text.h"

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

json readDocument(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  if (!in) return json::object();
  json document = json::parse(in, nullptr, false);
  return document.is_object() ? document : json::object();
}

// Holds "<file>.lock" exclusively (shared for reading) while it lives.
class FileLock {
 public:
  FileLock(const std::string& host, bool exclusive) {
    const size_t slash = host.rfind('/');
    if (slash != std::string::npos && slash > 0) createFolderTree(fromHostPath(host.substr(0, slash)));
    fd_ = ::open((host + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

// Reads the document; runs `change`, and writes the document back when it
// returns true. The result of `change`, and false when the write failed.
bool update(const std::function<bool(json&)>& change) {
  const std::string host = registry::registryFileHost();
  FileLock lock(host, true);
  try {
    json document = readDocument(host);
    if (!change(document)) return false;
    return writeFileAtomically(fromHostPath(host), document.dump(1) + "\n");
  } catch (const json::exception&) {
    return false;  // a file whose entries have the wrong types, or text that is not UTF-8
  }
}

template <class R>
R query(const std::function<R(json&)>& read) {
  const std::string host = registry::registryFileHost();
  FileLock lock(host, false);
  try {
    json document = readDocument(host);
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
  auto [rootName, path] = resolve(root, key);
  std::vector<std::wstring> parts = splitKey(path);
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
