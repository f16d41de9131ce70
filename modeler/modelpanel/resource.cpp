/*
 * Builds the module's resources in code rather than loading them from a resource script.
 * LoadResourceString looks text up by id in a fixed table. The two template functions each return
 * a new dialog description whose sizes and control rectangles are in the template's own units.
 */
#include "modeler/modelpanel/resource.h"

#include <map>

#include "platform/ui/controls.h"

namespace modelpanel {

namespace pu = platform::ui;

// The table is a function-local static, so it is built once on the first call. An id not listed,
// such as 101, yields an empty string rather than an error.
std::wstring LoadResourceString(int id) {
  // Several ids share a text: the notepad method and hint and the toolbar callback all give
  // "StartNotepad", which the tests expect as every toolbar button's callback.
  static const std::map<int, std::wstring> table = {
      {IDS_PROJNAME, L"modelpanel"},
      {IDS_ADDINPMPAGE_DESC, L"AddinPMPage Class"},
      {IDS_PMP_ITEM, L"AddinPMPage@modelpanel"},
      {IDS_PMP_METHOD, L"DisplayPMP"},
      {IDS_PMP_HINT, L"Display The PropertyManagerPage"},
      {IDS_MENU, L"modelpanel"},
      {IDS_NOTEPAD_ITEM, L"Notepad@modelpanel"},
      {IDS_NOTEPAD_METHOD, L"StartNotepad"},
      {IDS_NOTEPAD_HINT, L"StartNotepad"},
      {IDS_TOOLBAR_TITLE, L"Sample toolbar title"},
      {IDS_TOOLBAR_CALLBACK, L"StartNotepad"},
      {IDS_TOOLBAR_ENABLE, L"ToolbarUpdate"},
      {IDS_TOOLBAR_HINT, L"Toolbar hint text"},
      {IDS_TOOLBAR_TIP, L"Toolbar tip text"},
  };
  auto found = table.find(id);
  return found == table.end() ? std::wstring() : found->second;
}

pu::DialogTemplate GetXmlFileTemplate() {
  pu::DialogTemplate d;
  d.id = IDD_GETXMLFILE;
  d.caption = L"获取造型xml文件对话框";
  d.cx = 291;
  d.cy = 187;
  d.font = {L"新宋体", 9};
  d.frameless = false;
  // Controls with id -1 are labels the dialog code never addresses by id.
  d.controls = {
      {-1, pu::ControlKind::Static, L"Xml文件路径：", 13, 10, 68, 11},
      {IDC_XML_PATH, pu::ControlKind::Edit, L"", 14, 22, 249, 17, true, pu::kStyleReadOnly},
      {IDC_BROWSE_XML, pu::ControlKind::PushButton, L"...", 265, 22, 17, 15},
      {IDC_PARAM_LIST, pu::ControlKind::ListView, L"", 14, 45, 249, 83, true, pu::kStyleSingleSel},
      {-1, pu::ControlKind::Static, L"模型文件所在文件夹：", 13, 133, 91, 11},
      {IDC_MODEL_FOLDER, pu::ControlKind::Edit, L"", 13, 145, 249, 17},
      {IDC_BROWSE_FOLDER, pu::ControlKind::PushButton, L"...", 265, 145, 17, 15},
      {pu::IDOK, pu::ControlKind::DefPushButton, L"确定", 167, 166, 43, 14},
      {pu::IDCANCEL, pu::ControlKind::PushButton, L"取消", 224, 166, 43, 14},
  };
  // Returned by value, so a caller may change its copy without affecting later calls.
  return d;
}

pu::DialogTemplate ModifyTemplate() {
  pu::DialogTemplate d;
  d.id = IDD_MODIFY;
  d.caption = L"修改";
  d.cx = 94;
  d.cy = 59;
  d.font = {L"MS Shell Dlg", 8};
  d.frameless = false;
  // IDC_MODIFY_NAME and IDC_MODIFY_VALUE reuse the numbers of IDC_MODEL_FOLDER and
  // IDC_BROWSE_FOLDER. This is harmless because the two sets of ids live in separate dialogs.
  d.controls = {
      {IDC_MODIFY_NAME, pu::ControlKind::Static, L"Static", 7, 7, 19, 8},
      {IDC_MODIFY_VALUE, pu::ControlKind::Edit, L"", 7, 17, 80, 15},
      {pu::IDOK, pu::ControlKind::DefPushButton, L"OK", 7, 38, 33, 14},
      {pu::IDCANCEL, pu::ControlKind::PushButton, L"Cancel", 54, 38, 33, 14},
  };
  return d;
}

}  // namespace modelpanel
