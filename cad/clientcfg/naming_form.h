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

// Names the part of an insert job in the plain user settings: "Other" /
// "PartFileName" becomes the name it is saved under, and, for a CAD that names
// an inserted part after its download, "DownPartName" the download's own name.
// The name is what the chosen naming mode gives this part; the download's own
// name (without folder and extension) when no name was ever confirmed or the
// job lacks the catalogue texts that the mode takes; the stored FileName
// itself when no mode in the list is chosen. A name never names two parts:
// "Other" / "PartFiles" keeps which part each name was given to (by the
// part's catalogue texts, id and download file name), and a part whose name
// was given to another part takes its download's own name instead, followed
// by "_2", "_3", ... while that too was given to another. The same part
// inserted again so gets the name, and the file, it got before. False only
// when the copy cannot be loaded or saved.
CLIENTCFG_API bool WritePartFileName(const char* plainPath, int cadType, const CadInsertInfo& job);

// The name a part is saved under when its insertion did not name it: the
// settings' FileName once the user confirmed one, else the downloaded
// model's own name (without its folder and extension), so that parts
// inserted before any confirmation never share the name "uninitialized".
CLIENTCFG_API std::wstring SavedPartName(const std::wstring& fileName, const std::wstring& downloadPath);

// False for a name that cannot name a file of the save folder: empty, "." or
// "..", or holding a folder separator, a drive colon, a wildcard, a quote, an
// angle bracket, a bar or a control character.
CLIENTCFG_API bool IsUsableFileName(const std::wstring& name);

// The name a road saves the part of this insertion under, and whether it may:
// one rule for every road, with what a road holds differently in its
// profile's PartNameRule (insert_preamble.h). The name is the one the
// insertion gave its part (PartFileName), else SavedPartName. A name that is
// not usable is refused: the road shows UnusableFileNameText and keeps the
// download.
struct PartFileNameChoice {
  std::wstring name;
  bool usable = false;
};
CLIENTCFG_API PartFileNameChoice PartFileNameOf(const CadUserSettings& settings, int cadType);
// The name a part inserted after its download is saved under: the one the
// insertion gave it (DownPartName), else the download's own name.
CLIENTCFG_API std::wstring DownloadFileNameOf(const CadUserSettings& settings);

// The message of a refused name: "文件名 "name" 含有特殊字符，无法导入！".
CLIENTCFG_API std::wstring UnusableFileNameText(const std::wstring& name);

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
