// The registry stand-in: what add-ins and COM servers register (their
// classes, add-in keys, start-up entries). Keys and values live under the
// roots HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; HKEY_CLASSES_ROOT is
// HKEY_LOCAL_MACHINE\Software\Classes, as on Windows for machine-wide
// registrations.
//
// Everything is kept in one JSON file per user: the setting "registry_file"
// (environment KVX_REGISTRY_FILE, a host path), default
// $XDG_CONFIG_HOME/vantor/registry.json (~/.config/...). HKEY_LOCAL_MACHINE
// is therefore per user here too. Every change is a read-modify-write of the
// file under an exclusive lock of "<file>.lock", written to a temporary file
// beside it and renamed over it, so other processes see the old or the new
// file, never half of one, and never lose each other's changes.
//
// The file is read only when it is a regular file (a link is not followed,
// nothing waits on a FIFO), at most 64 MiB, nested at most 256 deep, JSON
// with an object at the top. Any other file is damaged: it reads as empty
// and is never written over. The next change moves it, as it is, to
// "<file>.damaged-<local time>" (a name of its own for every damaged file),
// says so on stderr and in the trace, and starts a new registry with that
// change. A file that cannot be read now (no right to read it, a failed
// read) is neither moved nor written: the change fails (false). Each change
// also removes the new files that writers killed before their rename left
// beside the registry. A writer that cannot open the lock file (a regular
// file of its own) or does not get the lock within 10 s of platform time
// (clock scale) writes nothing and returns false.
//
// Key paths use '\' and are case-insensitive, as are value names; a key keeps
// the case it was created with. The value name "" is the key's default value.
// Values are REG_SZ (wide text) or REG_DWORD.
#pragma once
#include "platform/base/platformbase_export.h"
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/base/platformbase_export.h"

namespace platform::base {

enum class RegistryRoot { CurrentUser, LocalMachine, ClassesRoot };

// Parses "HKEY_CURRENT_USER", "HKCU", "HKEY_LOCAL_MACHINE", "HKLM",
// "HKEY_CLASSES_ROOT", "HKCR" (case-insensitive).
PLATFORMBASE_API std::optional<RegistryRoot> registryRootFromName(std::wstring_view name);

namespace registry {

// RegCreateKeyEx: creates the key and its parents; true when it exists after.
PLATFORMBASE_API bool createKey(RegistryRoot root, std::wstring_view key);
PLATFORMBASE_API bool keyExists(RegistryRoot root, std::wstring_view key);
// RegDeleteTree + RegDeleteKey: the key with everything below it. False when
// it did not exist. A root itself cannot be deleted.
PLATFORMBASE_API bool deleteKey(RegistryRoot root, std::wstring_view key);

// RegSetValueEx: creates the key when needed.
PLATFORMBASE_API bool setString(RegistryRoot root, std::wstring_view key, std::wstring_view name, std::wstring_view value);
PLATFORMBASE_API bool setDword(RegistryRoot root, std::wstring_view key, std::wstring_view name, uint32_t value);
// RegQueryValueEx: empty when the key or value is missing or of the other type.
PLATFORMBASE_API std::optional<std::wstring> getString(RegistryRoot root, std::wstring_view key, std::wstring_view name);
PLATFORMBASE_API std::optional<uint32_t> getDword(RegistryRoot root, std::wstring_view key, std::wstring_view name);
// RegDeleteValue: false when it did not exist.
PLATFORMBASE_API bool deleteValue(RegistryRoot root, std::wstring_view key, std::wstring_view name);

// RegEnumKeyEx / RegEnumValue: names in the order they were created.
PLATFORMBASE_API std::vector<std::wstring> subKeys(RegistryRoot root, std::wstring_view key);
PLATFORMBASE_API std::vector<std::wstring> valueNames(RegistryRoot root, std::wstring_view key);

// The file the registry is kept in (host path).
PLATFORMBASE_API std::string registryFileHost();

}  // namespace registry
}  // namespace platform::base
