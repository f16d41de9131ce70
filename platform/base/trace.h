// Debugger trace (OutputDebugString). Off by default; KVX_TRACE=stderr or
// KVX_TRACE=<host file> turns it on; tests capture it with a sink.
// Each call is one line (UTF-8, trailing line ends dropped); the file is appended to.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include "platform/base/platformbase_export.h"

namespace platform::base {

PLATFORMBASE_API void trace(std::wstring_view text);
PLATFORMBASE_API void traceA(std::string_view gbkText);
PLATFORMBASE_API void tracef(const char* format, ...) __attribute__((format(printf, 1, 2)));  // GBK/ASCII

using TraceSink = std::function<void(const std::string& utf8Line)>;
PLATFORMBASE_API void setTraceSink(TraceSink sink);   // replaces the environment's sink; empty restores it

}  // namespace platform::base
