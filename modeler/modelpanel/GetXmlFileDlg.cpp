/*
 * A dialog that picks a parameter XML file and a folder of part files, lists the XML's parameters
 * with default and entered values, and lets the user edit entered values by double-click through
 * CDlgModify. m_vParams mirrors the list rows by index; FillParameterList rebuilds both, and edits
 * update both. On OK the values are written back into the XML and the part file named after it is
 * looked up in the folder. Both paths persist in an INI file beside the module, and paths are
 * converted to GBK for KVXParamSetting.
 */
#include "modeler/modelpanel/GetXmlFileDlg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "modeler/modelpanel/resource.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/file_pickers.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/message_box.h"

namespace modelpanel {

namespace pb = platform::base;
namespace pu = platform::ui;

namespace {

constexpr const wchar_t* kSection = L"Path";
constexpr const wchar_t* kXmlKey = L"Xml";
constexpr const wchar_t* kFolderKey = L"SldPart";
// Size, in wide characters, of the buffer readSetting reads into.
constexpr unsigned kPathBuffer = 260;

// An absent key gives the empty default.
std::wstring readSetting(const wchar_t* key, const std::wstring& file) {
  wchar_t buffer[kPathBuffer];
  pb::getProfileString(kSection, key, L"", buffer, kPathBuffer, file);
  return buffer;
}

// The size test comes first so substr never starts before the text; e.g. "a.XML" against ".xml" is
// true.
bool endsWithNoCase(const std::wstring& text, std::wstring_view suffix) {
  return text.size() >= suffix.size() && pb::compareNoCase(std::wstring_view(text).substr(text.size() - suffix.size()), suffix) == 0;
}

}  // namespace

// Fixed notation with 11 decimals, e.g. 2.5 gives "2.50000000000"; 512 bytes hold even the largest
// double, about 309 digits plus 12.
std::wstring FormatParamValue(double value) {
  char text[512];
  std::snprintf(text, sizeof text, "%.11f", value);
  return pb::utf8ToWide(text);
}

// E.g. "gear.Xml" gives "gear.SLDPRT"; a name not ending in .xml is returned unchanged.
std::wstring CGetXmlFileDlg::PartFileNameOf(const std::wstring& xmlPath) {
  std::wstring name = pb::fileNameOf(xmlPath);
  if (endsWithNoCase(name, L".xml")) name.replace(name.size() - 4, 4, L".SLDPRT");
  return name;
}

std::wstring CGetXmlFileDlg::SettingsPathOf(const std::wstring& modulePath) {
  return pb::folderPrefixOf(modulePath) + L"XmlPath.ini";
}

CGetXmlFileDlg::CGetXmlFileDlg(QWidget* parent) : Dialog(GetXmlFileTemplate(), "CGetXmlFileDlg", parent) {
  // The module holding FormatParamValue gives the folder of the settings file.
  m_strSettingsPath = SettingsPathOf(pb::modulePathOf(reinterpret_cast<const void*>(&FormatParamValue)));
  m_strXmlPath = readSetting(kXmlKey, m_strSettingsPath);
  m_strModelFolder = readSetting(kFolderKey, m_strSettingsPath);
  onCommand(IDC_BROWSE_XML, [this] { OnBrowseXml(); });
  onCommand(IDC_BROWSE_FOLDER, [this] { OnBrowseFolder(); });
  // EN_CHANGE fires on every edit of the path, including UpdateData's own writes.
  onCommand(IDC_XML_PATH, [this] { OnXmlPathChange(); }, pu::EN_CHANGE);
  onNotify(IDC_PARAM_LIST, pu::NM_DBLCLK, [this](pu::NMHDR& header) { return OnListDblClk(header); });
}

// With save the controls are read into the members; otherwise the members are written out under
// m_bTransferring, so OnXmlPathChange ignores the changes.
void CGetXmlFileDlg::UpdateData(bool save) {
  if (save) {
    m_strXmlPath = itemText(IDC_XML_PATH);
    m_strModelFolder = itemText(IDC_MODEL_FOLDER);
    return;
  }
  // The transfer's own text changes are not the user's.
  m_bTransferring = true;
  setItemText(IDC_XML_PATH, m_strXmlPath);
  setItemText(IDC_MODEL_FOLDER, m_strModelFolder);
  m_bTransferring = false;
}

void CGetXmlFileDlg::initDialog() {
  UpdateData(false);
  auto* list = control<pu::ListCtrl>(IDC_PARAM_LIST);
  list->InsertColumn(0, L"参数", pu::LVCFMT_LEFT, 100);
  list->InsertColumn(1, L"默认值", pu::LVCFMT_LEFT, 100);
  list->InsertColumn(2, L"输入值", pu::LVCFMT_LEFT, 100);
  list->SetExtendedStyle(list->GetExtendedStyle() | pu::LVS_EX_FULLROWSELECT);
  // Columns 1 and 2 hold the default and the entered value, as FillParameterList fills them.
  FillParameterList();
}

void CGetXmlFileDlg::FillParameterList() {
  auto* list = control<pu::ListCtrl>(IDC_PARAM_LIST);
  list->DeleteAllItems();
  // The vector follows the list: a model without parameters (or one that
  // cannot be read) leaves none of the previous model's values behind, to be
  // written into this model or driven into its source part.
  m_vParams.clear();
  KVXParamSetting setting(pb::wideToGbk(m_strXmlPath).c_str());
  const int count = setting.GetParamCount();
  // A count of zero or less leaves both list and vector empty.
  if (count <= 0) return;
  m_vParams.assign(static_cast<size_t>(count), KVXParam{});
  setting.GetParams(m_vParams.data());
  for (int i = 0; i < count; ++i) {
    const KVXParam& param = m_vParams[static_cast<size_t>(i)];
    // The name field need not be null-terminated; strnlen bounds it by the field's size.
    list->InsertItem(i, pb::gbkToWide(std::string(param.m_szName, strnlen(param.m_szName, sizeof param.m_szName))));
    const std::wstring value = FormatParamValue(param.m_dValue);
    list->SetItemText(i, 1, value);
    // Both columns start equal; only column 2 is edited later.
    list->SetItemText(i, 2, value);
  }
}

void CGetXmlFileDlg::OnBrowseXml() {
  std::wstring path;
  // A cancelled picker changes nothing; a chosen path is saved at once.
  if (!pu::pickOpenFile(this, L"xml文件(*.xml)|*.xml||", path)) return;
  m_strXmlPath = path;
  pb::writeProfileString(kSection, kXmlKey, m_strXmlPath, m_strSettingsPath);
  UpdateData(false);
  FillParameterList();
}

void CGetXmlFileDlg::OnXmlPathChange() {
  if (m_bTransferring) return;
  // Cleared first, so a path to no existing file leaves list and vector empty.
  control<pu::ListCtrl>(IDC_PARAM_LIST)->DeleteAllItems();
  m_vParams.clear();
  UpdateData(true);
  if (pb::fileExists(m_strXmlPath)) FillParameterList();
}

pu::LRESULT CGetXmlFileDlg::OnListDblClk(pu::NMHDR& header) {
  const auto& activate = reinterpret_cast<const pu::NMITEMACTIVATE&>(header);
  const int row = activate.iItem;
  // A row of -1, a double-click off the items, fails this bounds check.
  if (row < 0 || static_cast<size_t>(row) >= m_vParams.size()) return 0;
  auto* list = control<pu::ListCtrl>(IDC_PARAM_LIST);
  const std::wstring name = list->GetItemText(row, 0);
  // Read from column 2, so editing again starts from the last entered value; text that is not a
  // number gives 0.
  const double value = std::wcstod(list->GetItemText(row, 2).c_str(), nullptr);
  CDlgModify modify(name, value);
  if (modify.doModal() == pu::IDOK) {
    list->SetItemText(row, 2, FormatParamValue(modify.m_dValue));
    // List and vector both change, keeping them in step for ok.
    m_vParams[static_cast<size_t>(row)].m_dValue = modify.m_dValue;
  }
  return 0;
}

void CGetXmlFileDlg::OnBrowseFolder() {
  std::wstring folder = m_strModelFolder;
  if (pu::browseForFolder(this, m_strModelFolder, folder) && !folder.empty()) m_strModelFolder = folder;
  // Stored even when the browser was cancelled.
  pb::writeProfileString(kSection, kFolderKey, m_strModelFolder, m_strSettingsPath);
  UpdateData(false);
}

void CGetXmlFileDlg::ok() {
  UpdateData(true);
  {
    KVXParamSetting setting(pb::wideToGbk(m_strXmlPath).c_str());
    if (!m_vParams.empty()) setting.SetParams(m_vParams.data(), static_cast<int>(m_vParams.size()));
  }
  const std::wstring partName = PartFileNameOf(m_strXmlPath);
  // E.g. "D:\parts" becomes "D:\parts\" and the path "D:\parts\gear.SLDPRT"; an empty folder
  // becomes "\".
  if (m_strModelFolder.empty() || m_strModelFolder.back() != L'\\') m_strModelFolder += L'\\';
  m_strPartPath = m_strModelFolder + partName;
  if (!pb::pathExists(m_strPartPath)) {
    pu::messageBox(this, m_strPartPath + L"零件文件不存在", L"", pu::MB_OK);
    // The dialog still ends with IDOK, so a caller sees a missing part as an empty m_strPartPath.
    m_strPartPath.clear();
  }
  pb::writeProfileString(kSection, kXmlKey, m_strXmlPath, m_strSettingsPath);
  // The folder is stored with its added backslash.
  pb::writeProfileString(kSection, kFolderKey, m_strModelFolder, m_strSettingsPath);
  endDialog(pu::IDOK);
}

CDlgModify::CDlgModify(std::wstring name, double value, QWidget* parent)
    : Dialog(ModifyTemplate(), "CDlgModify", parent), m_strName(std::move(name)), m_dValue(value) {}

void CDlgModify::initDialog() {
  // False pushes m_dValue into the edit.
  pu::exchangeDouble(*this, IDC_MODIFY_VALUE, m_dValue, false);
  setItemText(IDC_MODIFY_NAME, m_strName);
}

void CDlgModify::ok() {
  // The fields are checked here and again by the standard OK, so a text
  // that is not a number is reported twice and the dialog stays open.
  pu::exchangeDouble(*this, IDC_MODIFY_VALUE, m_dValue, true);
  if (!pu::exchangeDouble(*this, IDC_MODIFY_VALUE, m_dValue, true)) return;
  endDialog(pu::IDOK);
}

}  // namespace modelpanel
