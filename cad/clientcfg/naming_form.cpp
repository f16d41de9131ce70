/*
 * Builds part file names from the user's naming modes and writes the naming section of a plain
 * user-settings XML file. ComposeFileName picks two values by the mode's list position, from the
 * job's catalogue texts or the mode's own fields, and wraps them in the mode's prefix, separators
 * and suffix. WriteNamingModes loads the file once, rewrites "FormList" with RewriteFormList and
 * the CAD's choice with WriteNamingChoice, then saves it.
 */
#include "cad/clientcfg/naming_form.h"

#include <string>

#include <tinyxml.h>

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/part_file_name.h"
#include "cad/clientcfg/xml_text.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace pb = platform::base;

namespace clientcfg {

namespace {

// A catalogue text as part of a file name: the path separators and the
// characters that a Windows file name cannot hold become "_", so that the
// text can never name another folder.
std::wstring FileNamePart(const std::wstring& text) {
  std::wstring part = text;
  for (wchar_t& c : part) {
    if (IsForbiddenInFileName(c)) c = L'_';
  }
  return part;
}

}  // namespace

std::optional<std::wstring> ComposeFileName(const std::vector<NamingMode>& modes, int index, const PartFields& part) {
  // With three modes, index 3 or -1 yields no name rather than a fallback.
  if (index < 0 || index >= static_cast<int>(modes.size())) return std::nullopt;
  const NamingMode& mode = modes[index];
  std::wstring first, second;
  bool fromCatalogue = true;
  // The case is chosen by list position, not by the mode's Number field.
  switch (index) {
    case 0:
      first = FileNamePart(part.PartName);
      second = FileNamePart(part.ConfigName);
      break;
    case 1:
      first = FileNamePart(part.StandardCode);
      second = FileNamePart(part.ConfigName);
      break;
    case 2:
      first = FileNamePart(part.Mark);
      second = mode.Field2;
      break;
    // The mode's own fields are user-typed, not catalogue texts, so they are neither sanitized nor
    // checked for dot-only names.
    default:
      first = mode.Field1;
      second = mode.Field2;
      fromCatalogue = false;
  }
  // Example: prefix "A", separators "-", "_" and "", values "Bolt" and "M8", suffix "" give
  // "A-Bolt_M8".
  std::wstring name = mode.Prefix + mode.Separator1 + first + mode.Separator2 + second + mode.Separator3 + mode.Suffix;
  // "." and ".." name folders: a name made of dots (and blanks, which Windows
  // drops at the end) would move a folder built from it.
  if (fromCatalogue && !name.empty() && name.find_first_not_of(L". ") == std::wstring::npos) {
    // Example: " .." becomes " __"; blanks stay.
    for (wchar_t& c : name)
      if (c == L'.') c = L'_';
  }
  return name;
}

bool RewriteFormList(TiXmlElement* fileNameForm, const std::vector<NamingMode>& modes) {
  TiXmlElement* formList = FirstElementNamed(fileNameForm, "FormList");
  if (!formList) return false;
  // Every child goes first, so a shorter list leaves no stale modes behind.
  formList->Clear();
  int position = 0;
  for (const NamingMode& mode : modes) {
    ++position;
    // Element names follow list order from 1, whatever each mode's Number holds.
    TiXmlElement element(Gbk((L"方式" + std::to_wstring(position)).c_str()));
    auto append = [&element](const wchar_t* name, const std::wstring& text) {
      AppendTextElement(Gbk(name).c_str(), &element, pb::wideToGbk(text).c_str());
    };
    append(L"编号", std::to_wstring(mode.Number));
    append(L"前置编码", mode.Prefix);
    append(L"分隔符1", mode.Separator1);
    append(L"字段1", mode.Field1);
    append(L"分隔符2", mode.Separator2);
    append(L"字段2", mode.Field2);
    append(L"分隔符3", mode.Separator3);
    append(L"后置编码", mode.Suffix);
    formList->InsertEndChild(element);
  }
  return true;
}

bool WriteNamingChoice(TiXmlElement* fileNameForm, const char* cadName, int chooseNumber,
                       const std::wstring& fileName) {
  TiXmlElement* cad = FirstElementNamed(fileNameForm, cadName);
  if (!cad) return false;
  if (TiXmlElement* choose = FirstElementNamed(cad, "ChooseNumber"))
    SetChildText(choose, std::to_string(chooseNumber).c_str());
  if (TiXmlElement* name = FirstElementNamed(cad, "FileName")) SetChildText(name, pb::wideToGbk(fileName).c_str());
  return true;
}

bool WriteNamingModes(const char* plainPath, int cadType, const std::vector<NamingMode>& modes,
                      int chooseNumber, const std::wstring& fileName) {
  TiXmlDocument document;
  if (!LoadXmlFile(document, plainPath)) return false;
  TiXmlElement* set = document.FirstChildElement("Set");
  if (TiXmlElement* form = FirstElementNamed(set, "FileNameForm")) {
    // Both results are ignored; a missing "FormList" or CAD element leaves that part unchanged,
    // and the file is still saved.
    RewriteFormList(form, modes);
    WriteNamingChoice(form, CadTypeName(cadType).cadName, chooseNumber, fileName);
  }
  return SaveXmlFile(document, plainPath);
}

}  // namespace clientcfg
