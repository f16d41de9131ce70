#include "cad/clientcfg/naming_form.h"

#include <string>
#include <string_view>

#include <tinyxml.h>

#include "cad/clientcfg/ansi_text.h"
#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/insert_preamble.h"
#include "cad/clientcfg/xml_text.h"
#include "crypto/cipherold/md5.h"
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

// Every character of the name has an ANSI form of one byte.
bool SingleByteName(const std::wstring& name) {
  std::string ansi;
  if (!AnsiPathOf(name, ansi)) return false;
  for (unsigned char c : ansi)
    if (pb::isGbkLeadByte(c)) return false;
  return true;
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

PartFileNameChoice PartFileNameOf(const CadUserSettings& settings, int cadType) {
  const PartNameRule rule = InsertRoadProfileOf(cadType).partName;
  PartFileNameChoice choice;
  choice.name = settings.PartFileName.empty() ? SavedPartName(settings.FileName, settings.DownPartPath)
                                              : settings.PartFileName;
  choice.usable =
      !rule.namesAFile || (IsUsableFileName(choice.name) && (!rule.singleByteOnly || SingleByteName(choice.name)));
  return choice;
}

std::wstring DownloadFileNameOf(const CadUserSettings& settings) {
  return settings.DownPartName.empty() ? pb::fileTitleOf(settings.DownPartPath) : settings.DownPartName;
}

std::wstring UnusableFileNameText(const std::wstring& name) {
  return L"文件名 \"" + name + L"\" 含有特殊字符，无法导入！";
}

namespace {

// What tells one catalogue part from another: its id, its four catalogue
// texts and its download's file name, as a digest.
std::string PartIdentity(const CadInsertInfo& job) {
  std::string bytes;
  for (const std::wstring& field : {job.PartID, job.PartName, job.ConfigName, job.StandardCode, job.Mark,
                                    pb::fileNameOf(job.DownPath)}) {
    const std::string utf8 = pb::wideToUtf8(field);
    bytes += std::to_string(utf8.size()) + ":" + utf8;
  }
  std::string digest;
  MyMd5().encA(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned int>(bytes.size()),
               digest);
  return digest;
}

// The base name the chosen mode gives the job's part; the download's own
// name where it gives none.
std::wstring NameByMode(const std::vector<NamingMode>& modes, int chooseNumber, const std::wstring& fileName,
                        const CadInsertInfo& job) {
  const std::wstring own = pb::fileTitleOf(job.DownPath);
  if (!Confirmed(fileName)) return own;
  const int index = chooseNumber - 1;
  // No mode of the list chosen: the stored name is the user's choice.
  if (index < 0 || index >= static_cast<int>(modes.size())) return fileName;
  const bool hasTexts = index == 0   ? !job.PartName.empty() || !job.ConfigName.empty()
                        : index == 1 ? !job.StandardCode.empty() || !job.ConfigName.empty()
                        : index == 2 ? !job.Mark.empty()
                                     : true;
  const std::optional<std::wstring> name = hasTexts ? ComposeFileName(modes, index, PartFieldsOf(job)) : std::nullopt;
  return name && !name->empty() ? *name : own;
}

// "Other" / "PartFiles": the part each name was given to.
class PartFiles {
 public:
  explicit PartFiles(TiXmlElement* other) : other_(other) {
    for (TiXmlElement* file = FirstElementNamed(FirstElementNamed(other, "PartFiles"), "File"); file;
         file = file->NextSiblingElement("File")) {
      Entry entry;
      std::wstring part;
      ReadTextElement(file, "Name", entry.name);
      ReadTextElement(file, "Part", part);
      entry.part = pb::wideToUtf8(part);
      if (!entry.name.empty()) entries_.push_back(std::move(entry));
    }
  }

  // The first of `base`, the download's own name, and that name with "_2",
  // "_3", ... that no other part was given; given to this part from now on.
  // The loop ends: each name it passes over is held by another entry.
  std::wstring Claim(const std::wstring& base, const std::wstring& own, const std::string& part) {
    for (int n = 0;; ++n) {
      if (n == 1 && pb::compareNoCase(base, own) == 0) continue;
      const std::wstring name = n == 0 ? base : n == 1 ? own : own + L"_" + std::to_wstring(n);
      const Entry* holder = Holder(name);
      if (holder && holder->part != part) continue;
      if (!holder) Record(name, part);
      return name;
    }
  }

 private:
  struct Entry {
    std::wstring name;
    std::string part;
  };

  const Entry* Holder(const std::wstring& name) const {
    for (const Entry& entry : entries_)
      if (pb::compareNoCase(entry.name, name) == 0) return &entry;
    return nullptr;
  }

  void Record(const std::wstring& name, const std::string& part) {
    TiXmlElement* list = FirstElementNamed(other_, "PartFiles");
    if (!list) list = other_->InsertEndChild(TiXmlElement("PartFiles"))->ToElement();
    TiXmlElement file("File");
    AppendTextElement("Name", &file, pb::wideToGbk(name).c_str());
    AppendTextElement("Part", &file, part.c_str());
    list->InsertEndChild(file);
    entries_.push_back({name, part});
  }

  TiXmlElement* other_;
  std::vector<Entry> entries_;
};

// Sets the text of Other/<name>, made when missing.
void SetOtherText(TiXmlElement* other, const char* name, const std::wstring& text) {
  TiXmlElement* element = FirstElementNamed(other, name);
  if (!element) element = other->InsertEndChild(TiXmlElement(name))->ToElement();
  SetChildText(element, pb::wideToGbk(text).c_str());
}

}  // namespace

bool WritePartFileName(const char* plainPath, int cadType, const CadInsertInfo& job) {
  TiXmlDocument document;
  if (!LoadXmlFile(document, plainPath)) return false;
  TiXmlElement* set = document.FirstChildElement("Set");
  TiXmlElement* form = FirstElementNamed(set, "FileNameForm");
  TiXmlElement* other = FirstElementNamed(set, "Other");
  if (!form || !other) return true;
  int chooseNumber = 0;
  std::wstring fileName;
  ReadCadNamingChoice(CadTypeName(cadType).cadName, form, chooseNumber, fileName);
  std::vector<NamingMode> modes;
  ReadFormList(form, modes);

  const std::wstring own = pb::fileTitleOf(job.DownPath);
  const std::string part = PartIdentity(job);
  PartFiles given(other);
  SetOtherText(other, "PartFileName", given.Claim(NameByMode(modes, chooseNumber, fileName, job), own, part));
  if (InsertRoadProfileOf(cadType).partName.insertionNamedAfterDownload)
    SetOtherText(other, "DownPartName", given.Claim(own, own, part));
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
