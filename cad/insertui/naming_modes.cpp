#include "cad/insertui/naming_modes.h"

#include <QComboBox>
#include <QWidget>

#include "cad/clientcfg/naming_form.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/insertui/my_cug.h"

namespace insertui {
namespace {

// A catalogue text as part of a file name: the path separators and the
// characters that a Windows file name cannot hold become "_", so that the
// text can never name another folder.
std::wstring FileNamePart(const std::wstring& text) {
  std::wstring part = text;
  for (wchar_t& c : part) {
    if (c < 0x20 || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' ||
        c == L'>' || c == L'|')
      c = L'_';
  }
  return part;
}

}  // namespace

std::optional<std::wstring> ComposeFileName(const std::vector<clientcfg::NamingMode>& modes, int index,
                                            const PartFields& part) {
  if (index < 0 || index >= static_cast<int>(modes.size())) return std::nullopt;
  const clientcfg::NamingMode& mode = modes[index];
  std::wstring first, second;
  bool fromCatalogue = true;
  switch (index) {
    case 0:
      first = FileNamePart(part.PartName);
      second = FileNamePart(part.ConfigName);
      break;
    case 1:
      first = FileNamePart(part.StandardCode);
      second = FileNamePart(part.ConfigName);
      break;
    case 2:
      first = FileNamePart(part.Mark);
      second = mode.Field2;
      break;
    default:
      first = mode.Field1;
      second = mode.Field2;
      fromCatalogue = false;
  }
  std::wstring name = mode.Prefix + mode.Separator1 + first + mode.Separator2 + second + mode.Separator3 + mode.Suffix;
  // "." and ".." name folders: a name made of dots (and blanks, which Windows
  // drops at the end) would move a folder built from it.
  if (fromCatalogue && !name.empty() && name.find_first_not_of(L". ") == std::wstring::npos) {
    for (wchar_t& c : name)
      if (c == L'.') c = L'_';
  }
  return name;
}

void FillModeCombo(QComboBox* combo, const std::vector<clientcfg::NamingMode>& modes) {
  if (!combo) return;
  combo->clear();
  for (size_t i = 0; i < modes.size(); ++i) combo->addItem(QString::number(static_cast<qulonglong>(i + 1)));
  // Emptying clears the selection; adding entries chooses none of them.
  combo->setCurrentIndex(-1);
}

void AddNamingMode(CMyCug& grid, QWidget* hiddenDelete, QWidget* bitmapDelete) {
  grid.AddMode();
  if (grid.Modes().size() >= 4) {
    if (hiddenDelete) hiddenDelete->setEnabled(true);
    if (bitmapDelete) {
      bitmapDelete->setEnabled(true);
      bitmapDelete->show();
    }
  }
}

void DeleteNamingMode(CMyCug& grid, QWidget* hiddenDelete, QWidget* bitmapDelete) {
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
    if (auto name = ComposeFileName(modes, selectedIndex, part)) record.FileName = *name;
  }
  return clientcfg::ChangeEncryptedFile(userSetPath, [&](const char* plainPath) {
    return clientcfg::WriteNamingModes(plainPath, cadType, modes, selectedIndex + 1, record.FileName);
  });
}

}  // namespace insertui
