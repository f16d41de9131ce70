// Built-in values shared between deliverables: environment, then the settings
// file, then the system's default. Nothing here writes a value anywhere.
#include "platform/base/settings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "platform/base/text.h"

namespace platform::base {
namespace {

// Narrows the view from both ends over bytes that isspace accepts, without copying; the result
// points into s's buffer and is valid only as long as that buffer.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Compares byte by byte after tolower, so only single-byte letters fold; lengths must match first.
bool sameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Looks `key` up in $KVX_SETTINGS_FILE ("key=value" lines, '#' comments).
bool fromSettingsFile(std::string_view key, std::string& value) {
  const char* path = std::getenv("KVX_SETTINGS_FILE");
  if (!path || !*path) return false;
  // A file that cannot be opened makes the first getline fail, so the function returns false.
  std::ifstream file(path, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    std::string_view text = trim(line);
    if (text.empty() || text.front() == '#') continue;
    // Only the first '=' splits the line, so the value may contain '=': "a = b=c" gives key "a"
    // and value "b=c".
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) continue;
    // The first matching line wins and later duplicates are ignored.
    if (sameKey(trim(text.substr(0, eq)), key)) {
      value = std::string(trim(text.substr(eq + 1)));
      return true;
    }
  }
  return false;
}

}  // namespace

std::string setting(std::string_view key, std::string_view defaultValue) {
  std::string envName = "KVX_";
  // For example, "settings_password" becomes "KVX_SETTINGS_PASSWORD".
  for (char c : key) envName += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const char* env = std::getenv(envName.c_str());
  // An empty variable falls through to the file and then to the default.
  if (env && *env) return env;
  std::string value;
  if (fromSettingsFile(key, value)) return value;
  return std::string(defaultValue);
}

std::string settingsPassword() { return setting("settings_password", "kemo71pzt8"); }

// The narrow value is treated as GBK text and widened.
std::wstring settingsPasswordW() { return gbkToWide(settingsPassword()); }

std::string containerTagSalt() { return setting("container_tag_salt", "kvx#9Tq2Lm"); }

}  // namespace platform::base
