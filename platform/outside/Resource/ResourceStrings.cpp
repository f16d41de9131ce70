/*
 * Answers LoadResourceString from a table compiled in from the included list, searching it in
 * order, so the first entry with the id wins.
 */
#include "platform/outside/Resource/ResourceStrings.h"

#include <cstring>

namespace {

struct Entry {
  unsigned id;
  const char* text;
};

constexpr Entry kTable[] = {
#define KVX_RESOURCE_STRING(id, text) {id, text},
#include "platform/outside/Resource/ResourceStrings.inc"
#undef KVX_RESOURCE_STRING
};

}  // namespace

extern "C" int LoadResourceString(unsigned id, char* buffer, int bufferSize) {
  if (buffer == nullptr || bufferSize <= 0) return 0;
  buffer[0] = '\0';
  for (const Entry& e : kTable) {
    if (e.id != id) continue;
    size_t n = std::strlen(e.text);
    // Leaves room for the zero: bufferSize 4 and text "abcdef" copy 3 characters and return 3.
    if (n > static_cast<size_t>(bufferSize - 1)) n = static_cast<size_t>(bufferSize - 1);
    std::memcpy(buffer, e.text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
  }
  return 0;
}
