// Test main for the window tests: the main thread is the GUI thread, and each
// test program gets a runtime folder of its own, which the peer processes it
// starts inherit, so that parallel test programs do not see each other's
// windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/win/gui_thread.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::string dir = (std::filesystem::temp_directory_path() /
                     ("kvxwin-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  // A runtime folder is private to its user.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  ::setenv("KVX_RUNTIME_DIR", dir.c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  platform::win::ensureGuiThread();
  int rc = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return rc;
}
