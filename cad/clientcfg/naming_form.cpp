#include "cad/clientcfg/naming_form.h"

#include <string>
#include <string_view>

#include <tinyxml.h>

#include "cad/clientcfg/ansi_text.h"
#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/insert_preamble.h"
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
    if (c < 0x20 || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' ||
        c == L'>' || c == L'|')
      c = L'_';
  }
  return part;
}

bool Confirmed(std::wstring name) {
  while (!name.empty() && name.back() == L' ') name.pop_back();
  return !name.empty() && name != L"uninitialized";
}

}  // namespace

std::optional<std::wstring> ComposeFileName(const std::vector<NamingMode>& modes, int index, const PartFields& part) {
  if (index < 0 || index >= static_cast<int>(modes.size())) return std::nullopt;
  const NamingMode& mode = modes[index];
  std::wstring first, second;
  bool fromCatalogue = true;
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
    default:
      first = mode.Field1;
      second = mode.Field2;
      fromCatalogue = false;
  }
  std::wstring name = mode.Prefix + mode.Separator1 + first + mode.Separator2 + second + mode.Separator3 + mode.Suffix;
  // "." and ".." name folders: a name made of dots (and blanks, which Windows
  // drops at the end) would move a folder built from it.
  if (fromCatalogue && !name.empty() && name.find_first_not_of(L". ") == std::wstring::npos) {
    for (wchar_t& c : name)
      if (c == L'.') c = L'_';
  }
  return name;
}

std::wstring SavedPartName(const std::wstring& fileName, const std::wstring& downloadPath) {
  if (Confirmed(fileName)) return fileName;
  return pb::fileTitleOf(downloadPath);
}

bool IsUsableFileName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name)
    if (c < 0x20 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos) return false;
  return true;
}

namespace {

// Every character of the name has an ANSI form of one byte.
bool SingleByteName(const std::wstring& name) {
  std::string ansi;
  if (!AnsiPathOf(name, ansi)) return false;
  for (unsigned char c : ansi)
    if (pb::isGbkLeadByte(c)) return false;
  return true;
}

}  // namespace

PartFileNameChoice PartFileNameOf(const CadUserSettings& settings, int cadType) {
  const PartNameRule rule = InsertRoadProfileOf(cadType).partName;
  PartFileNameChoice choice;
  choice.name = SavedPartName(settings.FileName, settings.DownPartPath);
  choice.usable =
      !rule.namesAFile || (IsUsableFileName(choice.name) && (!rule.singleByteOnly || SingleByteName(choice.name)));
  return choice;
}

std::wstring UnusableFileNameText(const std::wstring& name) {
  return L"文件名 \"" + name + L"\" 含有特殊字符，无法导入！";
}

bool WritePartFileName(const char* plainPath, int cadType, const PartFields& part) {
  TiXmlDocument document;
  if (!LoadXmlFile(document, plainPath)) return false;
  TiXmlElement* form = FirstElementNamed(document.FirstChildElement("Set"), "FileNameForm");
  const char* cadName = CadTypeName(cadType).cadName;
  int chooseNumber = 0;
  std::wstring fileName;
  if (!form || !ReadCadNamingChoice(cadName, form, chooseNumber, fileName) || !Confirmed(fileName)) return true;
  // A job without the catalogue texts that the mode takes names no part: the
  // stored name stays.
  const int index = chooseNumber - 1;
  const bool hasTexts = index == 0   ? !part.PartName.empty() || !part.ConfigName.empty()
                        : index == 1 ? !part.StandardCode.empty() || !part.ConfigName.empty()
                        : index == 2 ? !part.Mark.empty()
                                     : true;
  if (!hasTexts) return true;
  std::vector<NamingMode> modes;
  ReadFormList(form, modes);
  const std::optional<std::wstring> name = ComposeFileName(modes, index, part);
  if (!name || *name == fileName) return true;
  WriteNamingChoice(form, cadName, chooseNumber, *name);
  return SaveXmlFile(document, plainPath);
}

bool RewriteFormList(TiXmlElement* fileNameForm, const std::vector<NamingMode>& modes) {
  TiXmlElement* formList = FirstElementNamed(fileNameForm, "FormList");
  if (!formList) return false;
  formList->Clear();
  int position = 0;
  for (const NamingMode& mode : modes) {
    ++position;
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
    RewriteFormList(form, modes);
    WriteNamingChoice(form, CadTypeName(cadType).cadName, chooseNumber, fileName);
  }
  return SaveXmlFile(document, plainPath);
}

}  // namespace clientcfg
