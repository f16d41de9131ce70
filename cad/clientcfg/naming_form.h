// The settings dialog's writer of the naming part of a user-settings file:
// "FormList" rewritten from the dialog's naming modes, and the CAD's chosen
// mode ("ChooseNumber") and file name ("FileName").
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "cad/clientcfg/insert_job.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/clientcfg_export.h"

class TiXmlElement;

namespace clientcfg {

// The insert job's part, as the naming modes use it.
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
CLIENTCFG_API std::optional<std::wstring> ComposeFileName(const std::vector<NamingMode>& modes, int index,
                                                          const PartFields& part);

inline PartFields PartFieldsOf(const CadInsertInfo& job) {
  return {job.PartName, job.ConfigName, job.StandardCode, job.Mark};
}

// Empties "FormList" under "FileNameForm" and appends "方式1", "方式2", ...
// (numbered by position, without gaps), each with "编号" (the mode's number),
// "前置编码", "分隔符1", "字段1", "分隔符2", "字段2", "分隔符3" and
// "后置编码". False, and nothing changed, without "FormList".
CLIENTCFG_API bool RewriteFormList(TiXmlElement* fileNameForm, const std::vector<NamingMode>& modes);

// Sets "ChooseNumber" and "FileName" of the CAD's element under
// "FileNameForm" (SetChildText). False, and nothing changed, without the
// CAD's element; a missing child of it is left missing.
CLIENTCFG_API bool WriteNamingChoice(TiXmlElement* fileNameForm, const char* cadName, int chooseNumber,
                       const std::wstring& fileName);

// Loads the plain working copy, finds the root "Set" by name and its
// "FileNameForm", rewrites the form list and the CAD's choice there, and saves
// the copy. False only when the copy cannot be loaded or saved; a missing
// "Set", "FileNameForm", "FormList" or CAD element leaves that part alone.
CLIENTCFG_API bool WriteNamingModes(const char* plainPath, int cadType, const std::vector<NamingMode>& modes,
                      int chooseNumber, const std::wstring& fileName);

}  // namespace clientcfg
