/*
 * Reads the version from the setting "windows_version" (fallback "6.1") as "major.minor" or
 * "major.minor.platform". A text that does not fully parse gives the default WindowsVersion as a
 * whole, never a partly filled one.
 */
#include "platform/base/version.h"

#include <charconv>
#include <string>

#include "platform/base/settings.h"

namespace platform::base {
namespace {

// Reads a decimal number at `pos` and moves past it and one following '.'.
bool number(const std::string& text, size_t& pos, uint32_t& value) {
  const char* begin = text.data() + pos;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr == begin) return false;
  pos = static_cast<size_t>(ptr - text.data());
  if (pos < text.size() && text[pos] == '.') ++pos;
  return true;
}

}  // namespace

WindowsVersion windowsVersion() {
  const WindowsVersion defaults;
  const std::string text = setting("windows_version", "6.1");
  WindowsVersion version;
  size_t pos = 0;
  // "6.1" fills major 6 and minor 1 and keeps platformId 2; "6" fails at the minor and gives the
  // defaults.
  if (!number(text, pos, version.major) || !number(text, pos, version.minor)) return defaults;
  if (pos < text.size() && !number(text, pos, version.platformId)) return defaults;
  // "6.1." passes the checks above because the last '.' was consumed, but the trailing dot refuses
  // it; "6.1x" already failed at 'x'.
  if (pos != text.size() || text.back() == '.') return defaults;
  return version;
}

}  // namespace platform::base
