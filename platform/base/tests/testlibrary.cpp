// A library that the module tests load by its Windows name ("kvxbasetest.dll").
#include <string>

#include "platform/base/kvx_export.h"
#include "platform/base/module.h"

extern "C" KVX_EXPORT int kvxbasetest_answer() { return 42; }

// The library's own path, as the module functions see it from inside.
extern "C" KVX_EXPORT const wchar_t* kvxbasetest_own_path() {
  static const std::wstring path = platform::base::modulePathOf(reinterpret_cast<const void*>(&kvxbasetest_answer));
  return path.c_str();
}
