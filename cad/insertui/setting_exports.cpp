#include "cad/insertui/setting_exports.h"

#include "cad/insertui/insert_dlg.h"
#include "cad/insertui/setting_dlg.h"
#include "platform/ui/controls.h"
#include "platform/win/gui_thread.h"

namespace pu = platform::ui;
namespace pw = platform::win;

// Both dialogs live on the GUI thread; a caller on another thread waits there
// for the result. The template and bitmaps are insertui's own
// (RegisterResources in the dialogs' constructors).

extern "C" int CommonFristSetting(const char* userSetXml, const char* customBomXml, int cadType,
                                  const char* partName, const char* configName, const char* standardCode,
                                  const char* mark) {
  return pw::callOnGuiThread<int>([&] {
    insertui::CSettingDlg dialog(userSetXml, customBomXml, cadType, partName, configName, standardCode, mark);
    return dialog.doModal() == pu::IDOK ? 0 : 1;
  });
}

extern "C" int CommonInsertSetting(int* count, wchar_t** targets, const char* userSetXml,
                                   const char* customBomXml, int cadType, const char* partName,
                                   const char* configName, const char* standardCode, const char* mark,
                                   wchar_t** choice) {
  if (!choice || !userSetXml) return 1;
  return pw::callOnGuiThread<int>([&] {
    insertui::CInsertDlg dialog(count, targets, userSetXml, customBomXml, cadType, partName, configName,
                                standardCode, mark);
    if (dialog.doModal() != pu::IDOK) return 1;
    *choice = dialog.GetResult();
    return 0;
  });
}
