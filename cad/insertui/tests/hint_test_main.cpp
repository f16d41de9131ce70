// Test main for the hint window: the main thread is the GUI thread; each test
// program gets a runtime folder of its own (its peers inherit it), so that
// parallel test programs never see each other's hint windows; the platform
// clock runs fast and the shell only records what it would open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/win/gui_thread.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("kvxhint-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  // A runtime folder is private to its user.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  ::setenv("KVX_RUNTIME_DIR", dir.c_str(), 1);
  ::setenv("KVX_CLOCK_SCALE", "0.02", 1);
  ::setenv("KVX_SHELL_RECORD_ONLY", "1", 1);
  ::testing::InitGoogleTest(&argc, argv);
  platform::win::ensureGuiThread();
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return rc;
}
