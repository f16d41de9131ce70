// The settings dialog's writer of the naming part of a user-settings file:
// "FormList" rewritten from the dialog's naming modes, and the CAD's chosen
// mode ("ChooseNumber") and file name ("FileName").
#pragma once
#include <string>
#include <vector>

#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/clientcfg_export.h"

class TiXmlElement;

namespace clientcfg {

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
