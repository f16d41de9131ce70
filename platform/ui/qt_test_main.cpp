// GoogleTest main for test programs that open windows. Without a display and
// without a chosen platform a Qt program aborts, so default to offscreen. The
// main thread becomes the GUI thread before any test runs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/win/gui_thread.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  platform::win::ensureGuiThread();
  return RUN_ALL_TESTS();
}
