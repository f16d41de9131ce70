// Test main of the driver tests: the main thread is the GUI thread,
// and each program has a runtime folder of its own, so that parallel test
// programs never see each other's hint windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/win/gui_thread.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("kvxdriver-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);  // a runtime folder is private
  ::setenv("KVX_RUNTIME_DIR", dir.c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  platform::win::ensureGuiThread();
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return rc;
}
