#include "cad/insertui/hint_exports.h"

namespace pw = platform::win;

// The first top-level window in Z order, of any process, whose property is set.
extern "C" int FindFlaggedWindow(const std::wstring& propertyName, pw::HWND* found) {
  if (found) *found = nullptr;
  for (pw::HWND window = pw::getWindow(pw::desktopWindow(), pw::GW_CHILD); pw::isWindow(window);
       window = pw::getWindow(window, pw::GW_HWNDNEXT)) {
    if (pw::getProperty(window, propertyName) != 0) {
      if (found) *found = window;
      return 0;
    }
  }
  return 1;
}
