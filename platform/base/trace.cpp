// Debugger trace: off unless KVX_TRACE names stderr or a file, or a test
// installs a sink.
#include "platform/base/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/base/text.h"

namespace platform::base {
namespace {

// Both statics live inside functions, so they are built on first use whatever order other files'
// statics start in.
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
TraceSink& installedSink() {
  static TraceSink sink;
  return sink;
}

// The sink is copied under the lock and called after it is released, so a sink that calls
// setTraceSink does not deadlock on the mutex.
void emit(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  TraceSink sink;
  {
    std::lock_guard<std::mutex> lock(sinkMutex());
    sink = installedSink();
  }
  if (sink) {
    sink(line);
    return;
  }
  // The variable is read for each line, so changing KVX_TRACE takes effect at the next line.
  const char* target = std::getenv("KVX_TRACE");
  if (!target || !*target) return;
  line += '\n';
  // The lock is held while writing, so lines from different threads never interleave.
  std::lock_guard<std::mutex> lock(sinkMutex());
  if (std::strcmp(target, "stderr") == 0) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    return;
  }
  // The file is opened, appended to and closed for each line; when it cannot be opened the line is
  // dropped.
  if (FILE* file = std::fopen(target, "ae")) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
  }
}

}  // namespace

void trace(std::wstring_view text) { emit(wideToUtf8(text)); }

void traceA(std::string_view gbkText) { emit(gbkToUtf8(gbkText)); }

void tracef(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The length is measured on a copy because a va_list can be walked only once; a format error or
  // an empty result leaves the text empty.
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
  }
  va_end(args);
  emit(gbkToUtf8(text));
}

void setTraceSink(TraceSink sink) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  installedSink() = std::move(sink);
}

}  // namespace platform::base
