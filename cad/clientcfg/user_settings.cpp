/*
 * Reads and writes a CAD client's user-settings XML file through TinyXML. WriteDefaultUserSet
 * builds a fresh document under a "Set" root with three sections: FileSaveOption; FileNameForm,
 * which holds a FormList of three naming modes plus one CAD's choice element; and Other, which
 * holds the CADIsFirst key. ReadUserSettings walks those three sections in that order and returns
 * false at the first missing one, keeping whatever it had already filled in. ReadFirstRunFlag,
 * ClearFirstRunFlag and WriteDownPartPath each load the whole file and reach Other under the
 * document's first element. The last two save the whole document back. The naming-mode element
 * names are wide literals converted with Gbk.
 */
#include "cad/clientcfg/user_settings.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>

#include <tinyxml.h>

#include "cad/clientcfg/ansi_text.h"
#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/xml_text.h"
#include "platform/base/text.h"
#include "platform/ui/message_box.h"

namespace clientcfg {

namespace {

// Narrows the text with CStringToAnsi and parses it with atoi, so empty or non-numeric text gives
// 0. For example "12" gives 12 and "abc" gives 0. The NewText object owns the narrowed buffer for
// the length of the call.
int AtoiOf(const std::wstring& text) {
  const platform::base::NewText<char> narrow(CStringToAnsi(text));
  return std::atoi(narrow.get());
}

}  // namespace

// Builds the mode element on the stack with eight text children in a fixed order, then inserts it
// at the end of the list; TinyXML's InsertEndChild inserts a copy. Returns false only when
// formList is null.
bool AppendNamingMode(TiXmlNode* formList, const char* elementName, const char* number,
                      const char* field1, const char* field2, const char* separator2) {
  if (!formList) return false;
  TiXmlElement mode(elementName);
  AppendTextElement(Gbk(L"编号").c_str(), &mode, number);
  AppendTextElement(Gbk(L"前置编码").c_str(), &mode, "");
  AppendTextElement(Gbk(L"分隔符1").c_str(), &mode, "");
  AppendTextElement(Gbk(L"字段1").c_str(), &mode, field1);
  AppendTextElement(Gbk(L"分隔符2").c_str(), &mode, separator2);
  AppendTextElement(Gbk(L"字段2").c_str(), &mode, field2);
  AppendTextElement(Gbk(L"分隔符3").c_str(), &mode, "");
  AppendTextElement(Gbk(L"后置编码").c_str(), &mode, "");
  formList->InsertEndChild(mode);
  return true;
}

// Deletes any existing file first, so the result never keeps older content. Only the given CAD's
// choice element and first-run key are written; the key starts at "Yes".
bool WriteDefaultUserSet(const char* path, int cadType, const UserSetDefaults& defaults) {
  if (!path || !*path) return false;
  if (AnsiFileExists(path)) DeleteAnsiFile(path);
  const CadTypeNames names = CadTypeName(cadType);

  TiXmlDocument document;
  // InsertEndChild returns the copy now owned by the document, so all later children must be added
  // through these returned pointers.
  document.InsertEndChild(TiXmlDeclaration("1.0", "gb2312", "yes"));
  TiXmlNode* root = document.InsertEndChild(TiXmlElement("Set"));

  TiXmlNode* saveOption = root->InsertEndChild(TiXmlElement("FileSaveOption"));
  AppendTextElement("SaveType", saveOption, defaults.saveType);
  AppendTextElement("SaveAdd", saveOption, defaults.saveAdd);

  TiXmlNode* nameForm = root->InsertEndChild(TiXmlElement("FileNameForm"));
  TiXmlNode* formList = nameForm->InsertEndChild(TiXmlElement("FormList"));
  AppendNamingMode(formList, Gbk(L"方式1").c_str(), "1", Gbk(L"零件名称").c_str(),
                   Gbk(L"配置名称").c_str(), defaults.separator2);
  AppendNamingMode(formList, Gbk(L"方式2").c_str(), "2", Gbk(L"标准代号").c_str(),
                   Gbk(L"配置名称").c_str(), defaults.separator2);
  AppendNamingMode(formList, Gbk(L"方式3").c_str(), "3", Gbk(L"标记").c_str(), "",
                   defaults.separator2);
  TiXmlNode* cadChoice = nameForm->InsertEndChild(TiXmlElement(names.cadName));
  AppendTextElement("ChooseNumber", cadChoice, defaults.chooseNumber);
  AppendTextElement("FileName", cadChoice, defaults.fileName);

  TiXmlNode* other = root->InsertEndChild(TiXmlElement("Other"));
  // Both values start as kUninitialized. ReadUserSettings counts any IsLocalMakeModel text other
  // than "Yes" as false.
  AppendTextElement("IsLocalMakeModel", other, kUninitialized);
  AppendTextElement("DownPartPath", other, kUninitialized);
  TiXmlNode* isFirst = other->InsertEndChild(TiXmlElement("CADIsFirst"));
  AppendTextElement(names.firstRunKey, isFirst, "Yes");

  return SaveXmlFile(document, path);
}

// Matches exactly and is case-sensitive, so "customlocal", an empty string or "uninitialized" all
// give kSaveUnknown.
int SaveTypeOf(const std::wstring& text) {
  if (text == L"LocalAssembly") return kSaveLocalAssembly;
  if (text == L"CustomLocal") return kSaveCustomLocal;
  if (text == L"CustomNet") return kSaveCustomNet;
  return kSaveUnknown;
}

// A missing file, a failed load or a document with no element returns false before settings is
// touched. After that, each missing section returns false but keeps the fields already read. The
// results of ReadFormList and ReadCadNamingChoice are ignored: an empty FormList or an absent CAD
// element does not fail the read, and the affected fields keep their prior values. Naming modes
// are appended to settings.NamingModes, which is not cleared first.
bool ReadUserSettings(const char* path, CadUserSettings& settings, int cadType) {
  if (!AnsiFileExists(path)) return false;
  TiXmlDocument document;
  if (!LoadXmlFile(document, path)) return false;
  TiXmlElement* root = FirstElementOf(document);
  if (!root) return false;

  TiXmlNode* saveOption = root->FirstChild("FileSaveOption");
  if (!saveOption) return false;
  std::wstring saveType;
  ReadTextElement(saveOption, "SaveType", saveType);
  ReadTextElement(saveOption, "SaveAdd", settings.SaveFolder);
  // SaveAdd goes straight into SaveFolder. The SaveType text is mapped only after both reads, so
  // unrecognized text still sets SaveType to kSaveUnknown.
  settings.SaveType = SaveTypeOf(saveType);

  TiXmlNode* nameForm = root->FirstChild("FileNameForm");
  if (!nameForm) return false;
  ReadFormList(nameForm, settings.NamingModes);
  ReadCadNamingChoice(CadTypeName(cadType).cadName, nameForm, settings.ChooseNumber, settings.FileName);

  TiXmlNode* other = root->FirstChild("Other");
  if (!other) return false;
  std::wstring localMake;
  ReadTextElement(other, "IsLocalMakeModel", localMake);
  settings.IsLocalMakeModel = (localMake == L"Yes");
  ReadTextElement(other, "DownPartPath", settings.DownPartPath);
  // These three fields are read only when the root is named "Set". A file with any other root name
  // leaves them as they were.
  if (std::string_view(root->Value()) == "Set") {
    ReadTextElement(other, "PartFileName", settings.PartFileName);
    ReadTextElement(other, "DownPartName", settings.DownPartName);
    ReadTextElement(other, "PartKey", settings.PartKey);
  }
  return true;
}

// Starts at the list's first child of any node type, then visits only the sibling elements after
// it, so text and comments between modes are skipped. An empty FormList returns false and leaves
// modes unchanged.
bool ReadFormList(TiXmlNode* fileNameForm, std::vector<NamingMode>& modes) {
  if (!fileNameForm) return false;
  TiXmlNode* formList = fileNameForm->FirstChild("FormList");
  if (!formList) return false;
  TiXmlNode* mode = formList->FirstChild();
  if (!mode) return false;
  ReadNamingMode(mode, modes);
  for (TiXmlElement* next = mode->NextSiblingElement(); next; next = next->NextSiblingElement()) {
    ReadNamingMode(next, modes);
  }
  return true;
}

// Reads the number and the seven text fields into a new entry. A missing text element leaves its
// field empty.
bool ReadNamingMode(TiXmlNode* modeElement, std::vector<NamingMode>& modes) {
  if (!modeElement) return false;
  NamingMode mode;
  std::wstring number;
  ReadTextElement(modeElement, Gbk(L"编号").c_str(), number);
  mode.Number = AtoiOf(number);
  // atoi gives 0 for a missing, empty, "0" or non-numeric number, and all of these are stored as
  // -1. For example "abc" gives 0, then -1, while "12" stays 12.
  if (mode.Number == 0) mode.Number = -1;
  ReadTextElement(modeElement, Gbk(L"字段1").c_str(), mode.Field1);
  ReadTextElement(modeElement, Gbk(L"字段2").c_str(), mode.Field2);
  ReadTextElement(modeElement, Gbk(L"分隔符1").c_str(), mode.Separator1);
  ReadTextElement(modeElement, Gbk(L"分隔符2").c_str(), mode.Separator2);
  ReadTextElement(modeElement, Gbk(L"分隔符3").c_str(), mode.Separator3);
  ReadTextElement(modeElement, Gbk(L"后置编码").c_str(), mode.Suffix);
  ReadTextElement(modeElement, Gbk(L"前置编码").c_str(), mode.Prefix);
  // If the push_back allocation fails, the function returns false and the vector keeps its earlier
  // entries.
  try {
    modes.push_back(std::move(mode));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Looks up the child named after the CAD. If it is absent, the function returns false and
// chooseNumber and fileName keep the caller's values. A present element with no ChooseNumber text
// sets chooseNumber to 0.
bool ReadCadNamingChoice(const char* cadName, TiXmlNode* fileNameForm, int& chooseNumber,
                         std::wstring& fileName) {
  if (!fileNameForm || !cadName) return false;
  TiXmlNode* choice = fileNameForm->FirstChild(cadName);
  if (!choice) return false;
  std::wstring number;
  ReadTextElement(choice, "ChooseNumber", number);
  chooseNumber = AtoiOf(number);
  ReadTextElement(choice, "FileName", fileName);
  return true;
}

// In Shared mode isFirst is reset to false at entry, so every failure reports "not first". In
// AddIn mode the caller's value is kept on every failure path. A message box appears only when the
// load fails, and a missing file also takes that path because there is no existence check.
bool ReadFirstRunFlag(const char* path, int cadType, bool& isFirst, FirstRunReading reading) {
  if (reading == FirstRunReading::Shared) isFirst = false;
  const char* key = CadTypeName(cadType).firstRunKey;
  TiXmlDocument document;
  if (!LoadXmlFile(document, path)) {
    platform::ui::messageBox(nullptr, L"配置文件已损坏，请修复！", L"Vantor", platform::ui::MB_OK);
    return false;
  }
  TiXmlElement* root = FirstElementOf(document);
  if (!root) return false;
  TiXmlNode* other = root->FirstChild("Other");
  if (!other) return false;
  TiXmlNode* cadIsFirst = other->FirstChild("CADIsFirst");
  if (!cadIsFirst) return false;
  bool flag = false;
  // In Shared mode a missing key still returns true, with isFirst false. In AddIn mode a missing
  // key returns false before isFirst is written.
  const bool keyFound = ReadYesFlag(cadIsFirst, key, flag);
  if (reading == FirstRunReading::AddIn && !keyFound) return false;
  isFirst = flag;
  return true;
}

// Returns false without saving when the file, the key name, the Other or CADIsFirst elements, or
// the key itself is missing.
bool ClearFirstRunFlag(const char* path, const char* firstRunKey) {
  if (!AnsiFileExists(path) || !firstRunKey) return false;
  TiXmlDocument document;
  if (!LoadXmlFile(document, path)) return false;
  TiXmlElement* root = FirstElementOf(document);
  if (!root) return false;
  TiXmlNode* other = root->FirstChild("Other");
  if (!other) return false;
  TiXmlNode* cadIsFirst = other->FirstChild("CADIsFirst");
  if (!cadIsFirst) return false;
  TiXmlNode* key = cadIsFirst->FirstChild(firstRunKey);
  if (!key) return false;
  TiXmlNode* text = key->FirstChild();
  // Only the text "Yes" is changed. Other text, or no text child at all, is left as it is, and the
  // document is still saved, so a key that already reads "No" returns true.
  if (text && std::string(text->Value()) == "Yes") text->SetValue("No");
  return SaveXmlFile(document, path);
}

// Writes any element directly under Other, not only DownPartPath. It replaces the element's first
// child value, or inserts a text child when the element is empty. A null text is written as an
// empty string. A missing element returns false without saving.
bool WriteDownPartPath(const char* path, const char* elementName, const char* text) {
  if (!AnsiFileExists(path) || !elementName) return false;
  TiXmlDocument document;
  if (!LoadXmlFile(document, path)) return false;
  TiXmlElement* root = FirstElementOf(document);
  if (!root) return false;
  TiXmlNode* other = root->FirstChild("Other");
  if (!other) return false;
  TiXmlNode* element = other->FirstChild(elementName);
  if (!element) return false;
  if (TiXmlNode* first = element->FirstChild()) {
    first->SetValue(text ? text : "");
  } else {
    element->InsertEndChild(TiXmlText(text ? text : ""));
  }
  return SaveXmlFile(document, path);
}

}  // namespace clientcfg
