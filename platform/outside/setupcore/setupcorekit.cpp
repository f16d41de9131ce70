/*
 * Lets a test see and hold each installer call through two environment variables; the call itself
 * always returns 0.
 */
#include "platform/outside/setupcore/setupcorekit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern "C" int setupcoreRecordCall(const char* what) {
  if (const char* record = std::getenv("KVX_SETUPCORE_RECORD"); record && *record) {
    // A record file that cannot be opened is skipped silently.
    if (FILE* file = std::fopen(record, "a")) {
      std::fprintf(file, "%s %d\n", what ? what : "", static_cast<int>(::getpid()));
      std::fclose(file);
    }
  }
  if (const char* release = std::getenv("KVX_SETUPCORE_RELEASE"); release && *release) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    struct stat st;
    // Polls every 10 ms, and after 60 s returns even if the file never appears.
    while (::stat(release, &st) != 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return 0;
}
