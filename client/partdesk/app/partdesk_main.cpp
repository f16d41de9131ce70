// partdesk: the parts-library desktop client. The application object's
// start: the GUI thread, the notices through the outside notebox, the
// resources, and the main window run modally; when it ends, the program
// ends.
#include "client/partdesk/app/main_dlg.h"
#include "client/partdesk/core/notices.h"
#include "client/partdesk/ui/partdesk_resources.h"
#include "platform/outside/notebox/notebox.h"
#include "platform/win/gui_thread.h"

namespace {

// CVantorClientApp::InitInstance: always false, so the program ends after
// the main window.
bool InitInstance() {
  platform::win::ensureGuiThread();
  RegisterPartdeskResources();
  SetNotebox([](int type, const std::wstring& text) { return ShowNotebox(type, text.c_str(), -1, nullptr); });
  {
    CVantorClientDlg dialog;
    dialog.exec();
  }
  SetNotebox(nullptr);
  return false;
}

}  // namespace

int main() {
  InitInstance();
  return 0;
}
