// The naming page's operations of the settings dialog: the file name that a
// mode gives for the insert job's part, the mode combo box, and the writer of
// the naming part of the user-settings file.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "cad/clientcfg/naming_form.h"
#include "cad/clientcfg/user_settings.h"

class QComboBox;
class QWidget;

namespace insertui {

class CMyCug;

// The insert job's part as the dialog was given it.
using PartFields = clientcfg::PartFields;

// The name mode k gives the part.
using clientcfg::ComposeFileName;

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
