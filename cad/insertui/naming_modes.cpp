/*
 * Holds the naming page's free helpers. One fills the mode combo with numbers. Two add or remove a
 * grid mode and keep both delete buttons in step with the mode count. One writes the chosen mode
 * and the mode list back through the encrypted user-settings file.
 */
#include "cad/insertui/naming_modes.h"

#include <QComboBox>
#include <QWidget>

#include "cad/clientcfg/naming_form.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/insertui/my_cug.h"

namespace insertui {

void FillModeCombo(QComboBox* combo, const std::vector<clientcfg::NamingMode>& modes) {
  if (!combo) return;
  combo->clear();
  // Entries are one-based numbers in list order, so entry index i stands for mode i.
  for (size_t i = 0; i < modes.size(); ++i) combo->addItem(QString::number(static_cast<qulonglong>(i + 1)));
  // Emptying clears the selection; adding entries chooses none of them.
  combo->setCurrentIndex(-1);
}

void AddNamingMode(CMyCug& grid, QWidget* hiddenDelete, QWidget* bitmapDelete) {
  grid.AddMode();
  // Only the count after adding matters. Going from 3 to 4 modes is the first point at which
  // deleting becomes possible.
  if (grid.Modes().size() >= 4) {
    if (hiddenDelete) hiddenDelete->setEnabled(true);
    if (bitmapDelete) {
      bitmapDelete->setEnabled(true);
      bitmapDelete->show();
    }
  }
}

void DeleteNamingMode(CMyCug& grid, QWidget* hiddenDelete, QWidget* bitmapDelete) {
  // Below 4 modes nothing is deleted, but the button state is still set when the count is exactly
  // 3.
  if (grid.Modes().size() >= 4) grid.DeleteLastMode();
  if (grid.Modes().size() == 3) {
    if (hiddenDelete) hiddenDelete->setEnabled(false);
    if (bitmapDelete) {
      bitmapDelete->setEnabled(false);
      bitmapDelete->hide();
    }
  }
}

bool SaveNamingModes(int selectedIndex, const std::vector<clientcfg::NamingMode>& modes, const PartFields& part,
                     clientcfg::CadUserSettings& record, const std::wstring& userSetPath, int cadType) {
  if (selectedIndex != -1) {
    // An empty result from ComposeFileName also keeps the record's previous file name.
    if (auto name = ComposeFileName(modes, selectedIndex, part)) record.FileName = *name;
  }
  return clientcfg::ChangeEncryptedFile(userSetPath, [&](const char* plainPath) {
    // The chosen number is stored one-based, so no selection (-1) is written as 0 and index 1 as
    // 2.
    return clientcfg::WriteNamingModes(plainPath, cadType, modes, selectedIndex + 1, record.FileName);
  });
}

}  // namespace insertui
