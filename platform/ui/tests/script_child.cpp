// A second process for the scripted user's tests: shows the test dialog
// modally; the "问" button asks a message box and a folder. Writes the
// edit's text, the radio value, the message box's answer and the picked
// folder (UTF-8 lines) to the file named by argv[1]; exits with the dialog's
// result.
#include <QApplication>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/base/text.h"
#include "platform/ui/file_pickers.h"
#include "platform/ui/message_box.h"
#include "platform/win/gui_thread.h"
#include "scripted_dialog.h"

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::win::ensureGuiThread();
  int answer = 0;
  std::wstring folder = L"C:\\start";
  int result = 0;
  std::wstring name;
  int radio = -2;
  {
    platform::ui::Dialog dialog(kvxtest::scriptedDialogTemplate(), "CScriptedDlg");
    dialog.onCommand(kvxtest::kAskButton, [&] {
      answer = platform::ui::messageBox(nullptr, L"继续吗？", L"Vantor", platform::ui::MB_OKCANCEL);
      platform::ui::browseForFolder(&dialog, L"选择目录", folder);
    });
    result = dialog.exec();
    name = dialog.itemText(kvxtest::kNameEdit);
    radio = dialog.radioValue(kvxtest::kFirstRadio);
  }
  std::ofstream out(argv[1]);
  out << platform::base::wideToUtf8(name) << '\n'
      << radio << '\n'
      << answer << '\n'
      << platform::base::wideToUtf8(folder) << '\n';
  return result;
}
