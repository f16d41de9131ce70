// The user-settings file of a CAD system ("SwUserSet.xml", "CatiaUserSet.xml",
// ...): where inserted parts are saved, the file-naming modes and the CAD's
// chosen mode, the last job's download path and local model making, and the
// first-run key. Every function works on the plain working copy at a narrow
// path; the caller decrypts before and encrypts after (working_copy.h).
//
// The components' builds differ only in the parameters given here: the values
// of a new file (UserSetDefaults) and how the first-run reader answers when
// the key is missing (FirstRunReading).
#pragma once
#include <string>
#include <vector>
#include "cad/clientcfg/clientcfg_export.h"

class TiXmlNode;

namespace clientcfg {

// One naming mode ("方式1", ... under "FormList"). A number that reads as 0
// (missing or not numeric) is stored as -1.
struct NamingMode {
  int Number = -1;
  std::wstring Prefix;      // "前置编码"
  std::wstring Separator1;  // "分隔符1"
  std::wstring Field1;      // "字段1"
  std::wstring Separator2;  // "分隔符2"
  std::wstring Field2;      // "字段2"
  std::wstring Separator3;  // "分隔符3"
  std::wstring Suffix;      // "后置编码"
};

enum SaveTypeValue : int {
  kSaveUnknown = -1,
  kSaveLocalAssembly = 0,  // "LocalAssembly"
  kSaveCustomLocal = 1,    // "CustomLocal"
  kSaveCustomNet = 2,      // "CustomNet"
};

// What a user-settings file says. A new record holds what the reader gives
// for missing texts.
struct CadUserSettings {
  int SaveType = kSaveUnknown;
  std::wstring SaveFolder;          // "SaveAdd"
  bool IsLocalMakeModel = false;    // "Yes" only
  std::wstring DownPartPath;        // full path of the downloaded model file
  std::vector<NamingMode> NamingModes;
  int ChooseNumber = 0;             // position of the chosen mode, from 1
  std::wstring FileName;            // the composed file name
  // The names the part of the last insertion is saved under ("Other" /
  // "PartFileName" and "DownPartName", part_file_name.h); empty when the
  // insertion did not name its part, and in a file whose root is not "Set",
  // where no insertion names one.
  std::wstring PartFileName;        // by the chosen naming mode
  std::wstring DownPartName;        // by the download's own name
  std::wstring PartKey;             // the part's key (part_file_name.h)
};

// The texts of a new file that differ between the components' builds
// (narrow, as written).
struct UserSetDefaults {
  const char* saveType;
  const char* saveAdd;
  const char* chooseNumber;
  const char* fileName;
  const char* separator2;  // "分隔符2" of the three naming modes
};
// insertui and the drivers.
inline constexpr UserSetDefaults kSharedUserSetDefaults{"LocalAssembly", "", "2", "uninitialized ", "_"};
// acadplug, proeplug and nxplug.
inline constexpr UserSetDefaults kAddInUserSetDefaults{"uninitialized ", "uninitialized ", "uninitialized ",
                                                       "uninitialized ", "_"};
// caxaplug.
inline constexpr UserSetDefaults kCaxaUserSetDefaults{"uninitialized ", "uninitialized ", "uninitialized ",
                                                      "uninitialized ", ""};
// The "uninitialized " text of a new file (its trailing blank is dropped on reading).
inline constexpr const char* kUninitialized = "uninitialized ";

// How ReadFirstRunFlag answers.
enum class FirstRunReading {
  // insertui and the drivers: the flag is cleared first; a missing key gives
  // true with the flag false.
  Shared,
  // The add-ins: the flag is written only when the key exists; a missing key
  // gives false and the flag is left as it was.
  AddIn,
};

// Replaces any file at the path with a new plain file for that CAD.
CLIENTCFG_API bool WriteDefaultUserSet(const char* path, int cadType,
                         const UserSetDefaults& defaults = kSharedUserSetDefaults);
// Appends a naming-mode element: number, the two fields, separator 2 and
// five empty texts.
CLIENTCFG_API bool AppendNamingMode(TiXmlNode* formList, const char* elementName, const char* number,
                      const char* field1, const char* field2, const char* separator2 = "_");

// True when the file has "FileSaveOption", "FileNameForm" and "Other"; the
// fields read before a missing one keep their values. Naming modes are
// appended to what the record holds.
CLIENTCFG_API bool ReadUserSettings(const char* path, CadUserSettings& settings, int cadType);
CLIENTCFG_API bool ReadFormList(TiXmlNode* fileNameForm, std::vector<NamingMode>& modes);
CLIENTCFG_API bool ReadNamingMode(TiXmlNode* modeElement, std::vector<NamingMode>& modes);
CLIENTCFG_API bool ReadCadNamingChoice(const char* cadName, TiXmlNode* fileNameForm, int& chooseNumber,
                         std::wstring& fileName);
// The save type of a "SaveType" text.
CLIENTCFG_API int SaveTypeOf(const std::wstring& text);

// Reads Other/CADIsFirst/<first-run key of the CAD type>; the flag is true
// only for "Yes". A file that cannot be loaded shows "配置文件已损坏，请修复！"
// (caption "Vantor") and gives false. How a missing key and the flag's
// earlier value are handled is the reading's (FirstRunReading).
CLIENTCFG_API bool ReadFirstRunFlag(const char* path, int cadType, bool& isFirst, FirstRunReading reading);
// Sets the key's "Yes" to "No" and saves the file (changed or not).
CLIENTCFG_API bool ClearFirstRunFlag(const char* path, const char* firstRunKey);
// Sets the text of Other/<elementName> and saves the file.
// Every component writes the job's download path into "DownPartPath"; swdrive
// also writes "IsLocalMakeModel".
CLIENTCFG_API bool WriteDownPartPath(const char* path, const char* elementName, const char* text);

}  // namespace clientcfg
