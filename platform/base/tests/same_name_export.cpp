// The one export of a same-name library: it answers through the internal
// function of its own library (same_name_internal.cpp, another translation
// unit, so the call goes through the linker and not through inlining).
#include <cstring>
#include <string>

#include "platform/base/kvx_export.h"

namespace kvxsamename {
std::string owner();
}

extern "C" KVX_EXPORT const char* KVX_SAME_NAME_EXPORT() {
  static const std::string answer = kvxsamename::owner();
  return answer.c_str();
}
