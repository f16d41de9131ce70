// The Windows version the system believes it runs on (GetVersionEx). The
// setting "windows_version" (environment KVX_WINDOWS_VERSION) gives it as
// "major.minor" or "major.minor.platform"; the default is 6.1 on the NT
// platform (2). Tests change it to take the roads of other versions.
#pragma once
#include "platform/base/platformbase_export.h"
#include <cstdint>
#include "platform/base/platformbase_export.h"

namespace platform::base {

inline constexpr uint32_t VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr uint32_t VER_PLATFORM_WIN32_NT = 2;

struct WindowsVersion {
  uint32_t major = 6;
  uint32_t minor = 1;
  uint32_t platformId = VER_PLATFORM_WIN32_NT;
};

// Read at each call; a setting that does not parse gives the default.
PLATFORMBASE_API WindowsVersion windowsVersion();

}  // namespace platform::base
