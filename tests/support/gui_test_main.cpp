// GoogleTest main for the test programs that open windows (kvx_qt_test_main).
// Without a display and without a chosen platform a Qt program aborts, so it
// defaults to offscreen. Each program gets a runtime folder of its own, which
// the peer processes it starts inherit, so that parallel test programs never
// see each other's windows. The main thread becomes the GUI thread before any
// test runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/win/gui_thread.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::filesystem::path runtime =
      std::filesystem::temp_directory_path() / ("kvxgui-" + std::to_string(::getpid()));
  std::filesystem::create_directories(runtime);
  // A runtime folder is private to its user.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  ::setenv("KVX_RUNTIME_DIR", runtime.c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  platform::win::ensureGuiThread();
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(runtime, ec);
  return rc;
}
