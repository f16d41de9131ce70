// CInsertDlg: asks where an inserted part goes, into one of the open
// assemblies that the CAD component listed (the insert targets) or opened on
// its own ("直接打开零部件"). Its "设置" button runs the settings dialog with
// the same files. CRadioEX is the radio made for each shown target.
#pragma once
#include <string>
#include <vector>

#include <QRadioButton>

#include "platform/ui/dialog.h"

namespace insertui {

class CBmpBtn;

// Template 16000 and its controls.
inline constexpr int IDD_INSERT_DLG = 16000;
inline constexpr int IDC_INSERT_SETTING = 16000;     // hidden push button "设置"
inline constexpr int IDC_INSERT_GROUP = 16006;       // hidden group box
inline constexpr int IDC_INSERT_LABEL = 16002;       // "请选择："
inline constexpr int IDC_INSERT_OPEN_ALONE = 16003;  // first radio of the group, value 0
// Buttons made at start.
inline constexpr int IDC_INSERT_CLOSE = 1248;
inline constexpr int IDC_INSERT_CONFIRM = 1249;
inline constexpr int IDC_INSERT_SETTING_BTN = 1250;
// The target radios take the ids 2124, 2125, ...
inline constexpr int IDC_FIRST_TARGET_RADIO = 2124;
inline constexpr int kMaxShownTargets = 25;
inline constexpr int kInsertDlgWidth = 350;
inline constexpr int kInsertDlgHeight = 250;

const platform::ui::DialogTemplate& InsertDlgTemplate();

// A radio button made at run time (BS_AUTORADIOBUTTON) that knows its place
// in the target list. Its own click handler changes nothing, so it behaves as
// a plain auto radio button and its parent hears nothing of the click.
class CRadioEX : public QRadioButton {
 public:
  explicit CRadioEX(int position, QWidget* parent = nullptr);
  int GetPosition() const { return m_nPosition; }

 private:
  int m_nPosition;
};

class CInsertDlg : public platform::ui::Dialog {
 public:
  // The count is read once, here. The table of names stays the caller's: it
  // is read, never written or freed.
  CInsertDlg(int* count, wchar_t** targets, const char* userSetXml, const char* customBomXml,
             int cadType, const char* partName, const char* configName, const char* standardCode,
             const char* mark);
  ~CInsertDlg() override;

  // The chosen name after confirming: the caller's own table entry, or null
  // for opening the part on its own.
  wchar_t* GetResult() const { return m_pResult; }
  // The radio value as last exchanged with the controls.
  int GetRadioValue() const { return m_nRadio; }
  const std::vector<std::wstring>& ShownNames() const { return m_shownNames; }
  const std::vector<CRadioEX*>& TargetRadios() const { return m_radios; }

 protected:
  void initDialog() override;
  void command(int id, int code) override;
  void ok() override;
  void cancel() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnSetting();
  void PlaceButtons(int l, int r, int h);

  int m_nRadio = 0;  // 0 "直接打开零部件", k the k-th target
  int m_nCount = 0;
  wchar_t** m_pTargets = nullptr;
  std::string m_userSetXml, m_customBomXml;
  int m_nCadType = 0;
  std::string m_partName, m_configName, m_standardCode, m_mark;
  wchar_t* m_pResult = nullptr;
  CBmpBtn* m_btnClose = nullptr;
  CBmpBtn* m_btnConfirm = nullptr;
  CBmpBtn* m_btnSetting = nullptr;
  std::vector<std::wstring> m_shownNames;
  std::vector<CRadioEX*> m_radios;  // owned through the dialog's children
};

}  // namespace insertui
