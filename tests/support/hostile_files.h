// What a careless user or a hostile program can put where the system reads a
// file, and a guard that keeps a reader stuck on one from hanging the test.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace kvxtest {

struct HostileFile {
  const char* what;
  std::function<void(const std::filesystem::path&)> plant;
};

// A FIFO without a writer, a link to /dev/zero, a folder, and a sparse file
// of `hugeBytes` (it takes no room on the disk). Each plants itself at a path
// where nothing is.
inline std::vector<HostileFile> hostileFiles(uint64_t hugeBytes) {
  return {
      {"a FIFO", [](const std::filesystem::path& at) { ::mkfifo(at.c_str(), 0600); }},
      {"a link to /dev/zero",
       [](const std::filesystem::path& at) { std::filesystem::create_symlink("/dev/zero", at); }},
      {"a folder", [](const std::filesystem::path& at) { std::filesystem::create_directory(at); }},
      {"a huge file",
       [hugeBytes](const std::filesystem::path& at) {
         const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
         if (fd >= 0 && ::ftruncate(fd, static_cast<off_t>(hugeBytes)) == 0) ::close(fd);
       }},
  };
}

// Runs `read` on another thread: true when it returned within 5 s. A reader
// stuck on a FIFO at `at` is let go before this returns false (every open it
// makes meets a writer), so that the test fails instead of hanging.
inline bool returnsAtOnce(const std::filesystem::path& at, const std::function<void()>& read) {
  auto reading = std::async(std::launch::async, read);
  const bool done = reading.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  while (reading.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    const int writer = ::open(at.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  }
  return done;
}

}  // namespace kvxtest
