// A second process for the scripted user's tests: shows the test dialog
// modally; the "问" button asks a message box and a folder; the list holds
// three rows with check boxes; the combo box is filled with "1" to "3" when
// it opens. Writes the edit's text, the radio value, the message box's
// answer, the picked folder, the list's checks ("010") with its selected row,
// and the combo box's text with the number of drop-downs (UTF-8 lines) to the
// file named by argv[1]; exits with the dialog's result.
#include <QApplication>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/base/text.h"
#include <QComboBox>

#include "platform/ui/file_pickers.h"
#include "platform/ui/list_ctrl.h"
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
  std::string checks;
  int selected = -2;
  std::string comboText;
  int dropDowns = 0;
  {
    platform::ui::Dialog dialog(kvxtest::scriptedDialogTemplate(), "CScriptedDlg");
    dialog.onCommand(kvxtest::kAskButton, [&] {
      answer = platform::ui::messageBox(nullptr, L"继续吗？", L"Vantor", platform::ui::MB_OKCANCEL);
      platform::ui::browseForFolder(&dialog, L"选择目录", folder);
    });
    auto* list = dialog.control<platform::ui::ListCtrl>(kvxtest::kChoiceList);
    list->InsertColumn(0, L"", platform::ui::LVCFMT_LEFT, 30);
    list->InsertColumn(1, L"名称", platform::ui::LVCFMT_LEFT, 80);
    list->SetExtendedStyle(platform::ui::LVS_EX_CHECKBOXES | platform::ui::LVS_EX_FULLROWSELECT);
    for (int i = 0; i < 3; ++i) list->SetItemText(list->InsertItem(i, L""), 1, L"行" + std::to_wstring(i));
    auto* combo = dialog.control<QComboBox>(kvxtest::kNumberCombo);
    dialog.onCommand(kvxtest::kNumberCombo, [&] {
      ++dropDowns;
      combo->clear();
      combo->addItems({"1", "2", "3"});
      combo->setCurrentIndex(-1);
    }, platform::ui::CBN_DROPDOWN);
    result = dialog.exec();
    for (int i = 0; i < 3; ++i) checks += list->GetCheck(i) ? '1' : '0';
    selected = list->GetNextItem(-1, platform::ui::LVNI_SELECTED);
    comboText = combo->currentText().toStdString();
    name = dialog.itemText(kvxtest::kNameEdit);
    radio = dialog.radioValue(kvxtest::kFirstRadio);
  }
  std::ofstream out(argv[1]);
  out << platform::base::wideToUtf8(name) << '\n'
      << radio << '\n'
      << answer << '\n'
      << platform::base::wideToUtf8(folder) << '\n'
      << checks << ' ' << selected << '\n'
      << comboText << ' ' << dropDowns << '\n';
  return result;
}
