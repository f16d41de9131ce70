// Built-in values that the system shares between deliverables. Each has the
// system's default; an environment variable or the settings file
// ($KVX_SETTINGS_FILE, "key=value" lines) overrides it. Values are never logged.
#pragma once
#include <string>
#include <string_view>
#include "platform/base/platformbase_export.h"

namespace platform::base {

// The password of every client-configuration and insert-job file.
// Environment KVX_SETTINGS_PASSWORD, settings key "settings_password".
PLATFORMBASE_API std::string settingsPassword();
PLATFORMBASE_API std::wstring settingsPasswordW();

// The fixed 10-character salt of the encrypted-file container's tag digits:
// "kvx#9Tq2Lm". Every reader and writer of containers takes it from here.
// Environment KVX_CONTAINER_TAG_SALT, settings key "container_tag_salt".
PLATFORMBASE_API std::string containerTagSalt();

// Any setting by key: environment KVX_<KEY upper-cased>, then the settings file,
// then the default. An empty environment variable counts as unset. The file is
// read at each call ("key=value" lines, blanks trimmed, '#' comment lines,
// keys without regard to case).
PLATFORMBASE_API std::string setting(std::string_view key, std::string_view defaultValue);

}  // namespace platform::base
