// The module's resources: the string table, bitmaps and dialog templates.
#pragma once
#include <string>

#include "platform/ui/dialog_template.h"

namespace modelpanel {

// String table.
inline constexpr int IDS_PROJNAME = 100;
inline constexpr int IDS_ADDINPMPAGE_DESC = 103;
inline constexpr int IDS_PMP_ITEM = 104;
inline constexpr int IDS_PMP_METHOD = 105;
inline constexpr int IDS_PMP_HINT = 106;
inline constexpr int IDS_MENU = 112;
inline constexpr int IDS_NOTEPAD_ITEM = 113;
inline constexpr int IDS_NOTEPAD_METHOD = 114;
inline constexpr int IDS_NOTEPAD_HINT = 115;
inline constexpr int IDS_TOOLBAR_TITLE = 116;
inline constexpr int IDS_TOOLBAR_CALLBACK = 117;
inline constexpr int IDS_TOOLBAR_ENABLE = 118;
inline constexpr int IDS_TOOLBAR_HINT = 119;
inline constexpr int IDS_TOOLBAR_TIP = 120;

// Toolbar strips: the large one 72 x 24, the small one 48 x 16 (three buttons).
inline constexpr int IDB_TOOLBAR_LARGE = 121;
inline constexpr int IDB_TOOLBAR_SMALL = 122;

// Dialog 123, "获取造型xml文件对话框".
inline constexpr int IDD_GETXMLFILE = 123;
inline constexpr int IDC_XML_PATH = 201;
inline constexpr int IDC_BROWSE_XML = 202;
inline constexpr int IDC_PARAM_LIST = 203;
inline constexpr int IDC_MODEL_FOLDER = 204;
inline constexpr int IDC_BROWSE_FOLDER = 205;

// Dialog 201, "修改".
inline constexpr int IDD_MODIFY = 201;
inline constexpr int IDC_MODIFY_NAME = 204;
inline constexpr int IDC_MODIFY_VALUE = 205;

// LoadString: the text of a string-table entry; empty for an unknown id.
std::wstring LoadResourceString(int id);

platform::ui::DialogTemplate GetXmlFileTemplate();
platform::ui::DialogTemplate ModifyTemplate();

}  // namespace modelpanel
