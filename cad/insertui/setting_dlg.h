// CSettingDlg: the settings of one CAD program on three pages: where inserted
// parts are saved, how their files are named, and which catalogue attributes
// are written onto them under which names. It edits the CAD's encrypted
// user-settings and attribute-mapping files through their working copies.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "cad/clientcfg/user_settings.h"
#include "cad/insertui/dict_list_ctrl.h"
#include "cad/insertui/naming_modes.h"
#include "platform/ui/dialog.h"

class QComboBox;

namespace insertui {

class AttributeListPage;
class CBmpBtn;
class CBmpTab;
class CMyCug;

// Template 16001 and its controls.
inline constexpr int IDD_SETTING_DLG = 16001;
inline constexpr int IDC_APPLY = 16007;              // hidden "应用"
inline constexpr int IDC_SAVE_LOCAL_ASSEMBLY = 16009;  // first radio: save type 0
inline constexpr int IDC_SAVE_CUSTOM_LOCAL = 16005;    // save type 1
inline constexpr int IDC_SAVE_CUSTOM_NET = 16010;      // save type 2
inline constexpr int IDC_LOCAL_FOLDER = 16011;
inline constexpr int IDC_NET_FOLDER = 16012;
inline constexpr int IDC_BROWSE_LOCAL = 16013;       // hidden "浏览"
inline constexpr int IDC_BROWSE_NET = 16014;         // hidden "浏览"
inline constexpr int IDC_RESTORE = 16015;            // hidden "全部恢复默认设置"
inline constexpr int IDC_ADD_ATTRIBUTE = 16016;      // hidden "增加"
inline constexpr int IDC_DELETE_ATTRIBUTE = 16018;   // hidden "删除"
inline constexpr int IDC_PAGE_STRIP = 16021;
inline constexpr int IDC_UNUSED_GROUP = 16025;
inline constexpr int IDC_ADD_MODE = 16026;           // hidden "增加命名方式"
inline constexpr int IDC_DELETE_MODE = 16027;        // hidden "删除命名方式"
inline constexpr int IDC_MODE_COMBO = 16029;
inline constexpr int IDC_NAMING_FRAME = 16031;
inline constexpr int IDC_PAGE_TITLE = 16043;
inline constexpr int IDC_MODE_LABEL = 16048;
// Buttons made at start.
inline constexpr int IDC_SETTING_CLOSE = 1248;
inline constexpr int IDC_SETTING_RESTORE = 1251;
inline constexpr int IDC_SETTING_OK = 1252;
inline constexpr int IDC_SETTING_CANCEL = 1253;
inline constexpr int IDC_SETTING_APPLY = 1254;
inline constexpr int IDC_SETTING_BROWSE_LOCAL = 1255;
inline constexpr int IDC_SETTING_BROWSE_NET = 1256;
inline constexpr int IDC_SETTING_ADD_ATTRIBUTE = 1257;
inline constexpr int IDC_SETTING_DELETE_ATTRIBUTE = 1258;
inline constexpr int IDC_SETTING_ADD_MODE = 1259;
inline constexpr int IDC_SETTING_DELETE_MODE = 1260;

inline constexpr int kSettingDlgWidth = 550;
inline constexpr int kSettingDlgHeight = 320;

// The page strip's items, leading blanks included: a page is found by
// comparing the clicked item's text with these.
inline constexpr const wchar_t* kSaveOptionsItem = L" 文件保存选型";
inline constexpr const wchar_t* kNamingItem = L" 文件命名方式";
inline constexpr const wchar_t* kAttributeItem = L"   自定义零件属性";

enum SettingPage : int { kSaveOptionsPage = 0, kNamingPage = 1, kAttributePage = 2 };

const platform::ui::DialogTemplate& SettingDlgTemplate();

class CSettingDlg : public platform::ui::Dialog {
 public:
  // The narrow texts are ANSI; the paths are the CAD's encrypted files.
  CSettingDlg(const char* userSetXml, const char* customBomXml, int cadType, const char* partName,
              const char* configName, const char* standardCode, const char* mark);
  ~CSettingDlg() override;

  int GetCurrentPage() const { return m_nCurrentPage; }
  bool IsDirty() const { return m_bDirty; }
  int GetSaveType() const { return m_nSaveType; }
  const clientcfg::CadUserSettings& GetUserSettings() const { return m_userSet; }
  const std::wstring& GetDefaultBomPath() const { return m_strDefaultBomXml; }
  // The naming mode chosen in combo 16029 (from 0); -1 when none is.
  int GetChosenModeIndex() const;

  // The writers of the three pages; true when the page's settings are in
  // the file now.
  bool SaveFileOptions();
  bool SaveNamingModes();
  bool SaveAttributeList();

  CMyCug* GetGrid() const { return m_grid; }
  AttributeListPage* GetAttributePage() const { return m_attributes.get(); }

 protected:
  void initDialog() override;
  void command(int id, int code) override;
  platform::ui::LRESULT message(unsigned message, platform::ui::WPARAM wParam, platform::ui::LPARAM lParam,
                  bool& handled) override;
  void ok() override;
  void cancel() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // UpdateData: the dialog data from the controls (take) or into them (put).
  void TakeData();
  void PutData();
  void MakeButtons();
  void ReadUserSetFile();
  void SetSaveTypeFromRecord();
  void RunRadioPath();
  void OnRadioLocalAssembly();
  void OnRadioCustomLocal();
  void OnRadioCustomNet();
  void OnBrowse(bool local);
  void OnAddNamingMode();
  void OnDeleteNamingMode();
  void OnModeComboDropDown();
  void OnApply();
  bool ApplyCurrentPage();
  void OnRestore();
  platform::ui::LRESULT OnPageSelected(const wchar_t* itemText);
  void ShowPage(int page);
  void ShowSaveOptionsPage();
  void ShowNamingPage();
  void ShowAttributePage();
  void SetPageTitle(const wchar_t* title);
  // Empties a naming-mode combo box and lists the mode numbers 1 to n.
  void FillModeCombo(QComboBox* combo);
  int NamingModeCount() const;
  void UpdateDeleteModeButtons();
  void SetDirty();
  void ClearDirty();
  void ShowControl(int id, bool shown);
  void EnableControl(int id, bool enabled);

  // Dialog data.
  int m_nSaveType = 0;           // radio group 16009
  std::wstring m_strLocalFolder;  // 16011
  std::wstring m_strNetFolder;    // 16012

  std::wstring m_strUserSetXml;
  std::wstring m_strDefaultBomXml;
  std::wstring m_strCustomBomXml;
  clientcfg::CadUserSettings m_userSet;
  int m_nCadType = 0;
  int m_nCurrentPage = kSaveOptionsPage;
  bool m_bDirty = false;
  bool m_bSwitchGuard = true;  // clear while a page switch is handled

  PartFields m_part;
  CBmpTab* m_tab = nullptr;
  std::vector<CBmpBtn*> m_buttons;
  CMyCug* m_grid = nullptr;            // a child of the dialog once created
  CDictListCtrl* m_list = nullptr;     // in place of the template's 16020
  std::unique_ptr<AttributeListPage> m_attributes;  // the rows of the list
};

}  // namespace insertui
