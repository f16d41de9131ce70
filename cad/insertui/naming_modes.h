// The naming page's operations of the settings dialog: the file name that a
// mode gives for the insert job's part, the mode combo box, and the writer of
// the naming part of the user-settings file.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "cad/clientcfg/user_settings.h"

class QComboBox;
class QWidget;

namespace insertui {

class CMyCug;

// The insert job's part as the dialog was given it.
struct PartFields {
  std::wstring PartName;      // 零件名称
  std::wstring ConfigName;    // 配置名称
  std::wstring StandardCode;  // 标准代号
  std::wstring Mark;          // 标记
};

// The file name of mode k: prefix + separator 1 + first value + separator 2
// + second value + separator 3 + suffix. The values by index: 0 part name and
// configuration, 1 standard code and configuration, 2 mark and the mode's own
// second field, 3 and above the mode's own two fields. No result for an index
// outside the list. Catalogue texts never move the save path: in them, path
// separators and the characters a file name cannot hold become "_", and a
// name made only of dots and blanks has its dots replaced as well.
std::optional<std::wstring> ComposeFileName(const std::vector<clientcfg::NamingMode>& modes, int index,
                                            const PartFields& part);

// Empties the combo box and adds each mode's number (1, 2, ...) in list
// order, leaving nothing selected (the user's pick selects).
void FillModeCombo(QComboBox* combo, const std::vector<clientcfg::NamingMode>& modes);

// "增加命名方式": the grid adds a mode; with 4 or more modes the delete
// buttons (16027, and 1260 shown) are enabled. The caller sets its dirty flag.
void AddNamingMode(CMyCug& grid, QWidget* hiddenDelete, QWidget* bitmapDelete);
// "删除命名方式": only with 4 or more modes the grid deletes the last one,
// so the three default modes always stay; with exactly 3 left the delete
// buttons are disabled (1260 hidden). The caller sets its dirty flag.
void DeleteNamingMode(CMyCug& grid, QWidget* hiddenDelete, QWidget* bitmapDelete);

// SaveNamingModes: composes the file name for the selected entry into the
// record (entry -1 keeps the record's name), then rewrites "FormList" and sets
// the CAD's "ChooseNumber" (selected + 1) and "FileName" in the user-settings
// file through its working copy. False, without a message, when the file
// cannot be decrypted, loaded or written back.
bool SaveNamingModes(int selectedIndex, const std::vector<clientcfg::NamingMode>& modes, const PartFields& part,
                     clientcfg::CadUserSettings& record, const std::wstring& userSetPath, int cadType);

}  // namespace insertui
