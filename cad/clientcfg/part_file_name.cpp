#include "cad/clientcfg/part_file_name.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include <tinyxml.h>

#include "cad/clientcfg/ansi_text.h"
#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/naming_form.h"
#include "cad/clientcfg/xml_text.h"
#include "crypto/cipherold/md5.h"
#include "platform/base/file_guard.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace pb = platform::base;

namespace clientcfg {

PartNameRule PartNameRuleOf(int cadType) {
  PartNameRule rule;
  switch (cadType) {
    case kCadCATIA: rule.singleByteOnly = true; break;
    case kCadUG: rule.insertionNamedAfterDownload = true; break;
    case kCadCAXA: rule.namesAFile = false; break;
    default: break;
  }
  return rule;
}

bool IsForbiddenInFileName(wchar_t c) {
  return c < 0x20 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos;
}

bool IsUsableFileName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name)
    if (IsForbiddenInFileName(c)) return false;
  return true;
}

std::wstring UnusableFileNameText(const std::wstring& name) {
  return L"文件名 \"" + name + L"\" 含有特殊字符，无法导入！";
}

std::wstring PartKeyOf(const CadInsertInfo& job) {
  std::string bytes;
  for (const std::wstring& field : {job.PartID, job.PartName, job.ConfigName, job.StandardCode, job.Mark,
                                    pb::fileNameOf(job.DownPath)}) {
    const std::string utf8 = pb::wideToUtf8(field);
    bytes += std::to_string(utf8.size()) + ":" + utf8;
  }
  std::string digest;
  MyMd5().encA(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned int>(bytes.size()),
               digest);
  return pb::utf8ToWide(digest);
}

namespace {

// Whether the stream holds the pattern, read in blocks, a pattern's length
// kept over from one block to the next.
bool StreamHolds(std::FILE* file, const std::vector<std::string>& patterns) {
  size_t longest = 0;
  for (const std::string& p : patterns) longest = std::max(longest, p.size());
  std::string window;
  char block[1 << 16];
  for (;;) {
    const size_t read = std::fread(block, 1, sizeof block, file);
    if (read == 0) return false;
    window.append(block, read);
    for (const std::string& p : patterns)
      if (window.find(p) != std::string::npos) return true;
    if (window.size() > longest) window.erase(0, window.size() - longest);
  }
}

}  // namespace

bool FileHoldsPartKey(const std::wstring& path, const std::wstring& key) {
  if (key.empty()) return false;
  const std::string narrow = pb::wideToUtf8(key);
  std::string wide;
  for (char c : narrow) wide += {c, '\0'};
  // A file of a shared folder is another user's to place: opened only as a
  // regular file, never waited on as a FIFO.
  std::FILE* file = pb::openRegularFile(path);
  if (!file) return false;
  const bool holds = StreamHolds(file, {narrow, wide});
  std::fclose(file);
  return holds;
}

std::vector<BomItem> PartAttributes(std::vector<BomItem> mapped, const CadUserSettings& settings) {
  if (!settings.PartKey.empty()) mapped.push_back({L"", kPartKeyAttribute, settings.PartKey});
  return mapped;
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

bool Confirmed(std::wstring name) {
  while (!name.empty() && name.back() == L' ') name.pop_back();
  return !name.empty() && name != L"uninitialized";
}

// The n-th name of a part's sequence (from 0); none where the download's own
// name would repeat the first.
std::optional<std::wstring> NameInSequence(const std::wstring& first, const std::wstring& own,
                                           const std::wstring& key, int n) {
  if (n == 0) return first;
  if (n == 1) return pb::compareNoCase(first, own) == 0 ? std::nullopt : std::optional(own);
  const std::wstring mark = key.empty() ? own : own + L"_" + key.substr(0, kPartKeyInName);
  if (n == 2) return key.empty() ? std::nullopt : std::optional(mark);
  return mark + L"_" + std::to_wstring(n - 1);
}

// What a file of the folder is to this part.
struct ThisPart {
  std::wstring key;       // its key, "" where it was not named
  std::wstring download;  // its download, which may lie in the folder
  // Whether what lies at the path is this part's own regular file: the
  // download, or a file holding the key. A folder, a link (wherever it
  // leads), a FIFO or a device is never this part's file.
  bool Holds(const std::wstring& path) const {
    if (!pb::isRegularFileWithin(path, UINT64_MAX)) return false;
    return pb::compareNoCase(pb::fullPath(path), pb::fullPath(download)) == 0 || FileHoldsPartKey(path, key);
  }
};

// Whether the folder holds anything of the name that is not this part's
// regular file: another part's file, a file of unknown content, a folder, a
// link (also one leading nowhere), a FIFO. Saving there would replace what
// is not this part's, fail, or write elsewhere; the part takes the next name.
bool TakenInFolder(const PartFolder& where, const std::wstring& name, const ThisPart& part) {
  const std::wstring base = pb::joinPath(where.folder, name);
  for (const std::wstring& extension : where.extensions) {
    if (extension.find_first_of(L"*?") == std::wstring::npos) {
      const std::wstring path = base + extension;
      if ((pb::pathExists(path) || pb::isSymbolicLink(path)) && !part.Holds(path)) return true;
      continue;
    }
    for (const pb::FindEntry& entry : pb::findFiles(where.folder, name + extension))
      if (!part.Holds(pb::joinPath(where.folder, entry.name))) return true;
  }
  return false;
}

// The first name of the sequence that is free where the road saves.
std::wstring FirstFreeName(const std::wstring& first, const std::wstring& own, const ThisPart& part,
                           const PartFolder& where) {
  if (where.folder.empty() && !where.takenElsewhere) return first;
  for (int n = 0;; ++n) {
    const std::optional<std::wstring> name = NameInSequence(first, own, part.key, n);
    if (!name) continue;
    if (!where.folder.empty() && TakenInFolder(where, *name, part)) continue;
    if (where.takenElsewhere && where.takenElsewhere(*name)) continue;
    return *name;
  }
}

}  // namespace

PartFileNameChoice PartFileNameOf(const CadUserSettings& settings, int cadType, const PartFolder& where) {
  const PartNameRule rule = PartNameRuleOf(cadType);
  const std::wstring own = pb::fileTitleOf(settings.DownPartPath);
  const std::wstring first = settings.PartFileName.empty() ? own : settings.PartFileName;
  PartFileNameChoice choice;
  // A name that cannot name a file is refused as it is, before any folder
  // is looked at.
  const auto usable = [&rule](const std::wstring& name) {
    return !rule.namesAFile || (IsUsableFileName(name) && (!rule.singleByteOnly || SingleByteName(name)));
  };
  choice.name = first;
  choice.usable = usable(first);
  if (!choice.usable || !rule.namesAFile) return choice;
  choice.name = FirstFreeName(first, own, {settings.PartKey, settings.DownPartPath}, where);
  choice.usable = usable(choice.name);
  return choice;
}

std::wstring DownloadFileNameOf(const CadUserSettings& settings, const PartFolder& where) {
  const std::wstring own = pb::fileTitleOf(settings.DownPartPath);
  return FirstFreeName(settings.DownPartName.empty() ? own : settings.DownPartName, own,
                       {settings.PartKey, settings.DownPartPath}, where);
}

namespace {

// The first name the chosen mode gives the job's part; the download's own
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

// "Other" / "PartFiles": the part each of the last kPartFilesKept names was
// given to, oldest first.
class PartFiles {
 public:
  explicit PartFiles(TiXmlElement* other) : other_(other) {
    list_ = FirstElementNamed(other, "PartFiles");
    if (!list_) list_ = other_->InsertEndChild(TiXmlElement("PartFiles"))->ToElement();
  }

  // The first name of the sequence that no other part was given; given to
  // this part from now on, as its newest entry. The loop ends: each name it
  // passes over is held by another entry.
  std::wstring Claim(const std::wstring& first, const std::wstring& own, const std::wstring& key) {
    const std::string part = pb::wideToUtf8(key);
    for (int n = 0;; ++n) {
      const std::optional<std::wstring> name = NameInSequence(first, own, key, n);
      if (!name) continue;
      TiXmlElement* holder = Holder(*name);
      if (holder && PartOf(holder) != part) continue;
      if (holder) list_->RemoveChild(holder);
      Record(*name, part);
      return *name;
    }
  }

 private:
  static std::string PartOf(TiXmlElement* file) {
    std::wstring part;
    ReadTextElement(file, "Part", part);
    return pb::wideToUtf8(part);
  }

  TiXmlElement* Holder(const std::wstring& name) const {
    const std::string gbk = pb::wideToGbk(name);
    for (TiXmlElement* file = list_->FirstChildElement("File"); file; file = file->NextSiblingElement("File")) {
      const TiXmlElement* element = FirstElementNamed(file, "Name");
      const char* text = element ? element->GetText() : nullptr;
      if (text && pb::compareNoCase(pb::gbkToWide(text), name) == 0) return file;
    }
    return nullptr;
  }

  // Appends the entry and lets the oldest ones go beyond kPartFilesKept.
  void Record(const std::wstring& name, const std::string& part) {
    TiXmlElement file("File");
    AppendTextElement("Name", &file, pb::wideToGbk(name).c_str());
    AppendTextElement("Part", &file, part.c_str());
    list_->InsertEndChild(file);
    int count = 0;
    for (TiXmlElement* f = list_->FirstChildElement("File"); f; f = f->NextSiblingElement("File")) ++count;
    while (count-- > kPartFilesKept) list_->RemoveChild(list_->FirstChildElement("File"));
  }

  TiXmlElement* other_;
  TiXmlElement* list_ = nullptr;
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
  const std::wstring key = PartKeyOf(job);
  PartFiles given(other);
  SetOtherText(other, "PartFileName", given.Claim(NameByMode(modes, chooseNumber, fileName, job), own, key));
  SetOtherText(other, "PartKey", key);
  if (PartNameRuleOf(cadType).insertionNamedAfterDownload)
    SetOtherText(other, "DownPartName", given.Claim(own, own, key));
  return SaveXmlFile(document, plainPath);
}

}  // namespace clientcfg
