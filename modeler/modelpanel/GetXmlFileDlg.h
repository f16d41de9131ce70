// The model parameter dialogs: CGetXmlFileDlg (dialog 123) picks the model
// XML file, lists its parameters, writes the edited values back into the
// file and derives the source part's path; CDlgModify (dialog 201) edits one
// value. The dialog remembers the last XML file and model folder in
// "XmlPath.ini" beside the module.
#pragma once
#include <string>
#include <vector>

#include "modeler/featstore/KVXParamSetting.h"
#include "platform/ui/dialog.h"

namespace modelpanel {

class CGetXmlFileDlg : public platform::ui::Dialog {
 public:
  explicit CGetXmlFileDlg(QWidget* parent = nullptr);

  std::wstring m_strXmlPath;      // edit 201
  std::wstring m_strModelFolder;  // edit 204
  std::wstring m_strPartPath;     // the source part's full path, or empty
  std::vector<KVXParam> m_vParams;
  std::wstring m_strSettingsPath;  // "XmlPath.ini" beside the module

  // Rebuilds the list and the parameter vector from the model file.
  void FillParameterList();

  // The source part's file name for a model XML path: the name after the
  // last backslash, its extension ".xml" (any case, at the end only) replaced
  // by ".SLDPRT".
  static std::wstring PartFileNameOf(const std::wstring& xmlPath);
  // "XmlPath.ini" in the folder of the module file at modulePath.
  static std::wstring SettingsPathOf(const std::wstring& modulePath);

 protected:
  void initDialog() override;
  void ok() override;

 private:
  void UpdateData(bool save);
  void OnBrowseXml();
  void OnXmlPathChange();
  platform::ui::LRESULT OnListDblClk(platform::ui::NMHDR& header);
  void OnBrowseFolder();

  bool m_bTransferring = false;
};

class CDlgModify : public platform::ui::Dialog {
 public:
  CDlgModify(std::wstring name, double value, QWidget* parent = nullptr);

  std::wstring m_strName;
  double m_dValue;

 protected:
  void initDialog() override;
  void ok() override;
};

// The text of a value as the list shows it ("%.11f").
std::wstring FormatParamValue(double value);

}  // namespace modelpanel
