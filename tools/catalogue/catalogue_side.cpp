/*
 * Prepares the catalogue's files for an insertion and the paths it needs. The user settings start
 * from clientcfg's default file for the CAD, and only a few of its fields are then overwritten.
 * The attribute mapping is built from nothing. Both are written as plain XML through the path that
 * CreateEncryptedFile hands to its callback, and a false from the callback fails the whole write.
 * The helpers beside them turn host paths into Windows form and copy the model into the work
 * folder's downloads.
 */
#include "tools/catalogue/catalogue_side.h"

#include <tinyxml.h>

#include <iostream>

#include "cad/clientcfg/cad_folders.h"
#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/insert_job.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/clientcfg/xml_text.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace pb = platform::base;

namespace catalogue {

namespace {

// Both the element name and its text are converted from wide to GBK, which matches the GB2312
// declaration of the files built here.
void AddText(TiXmlNode* parent, const std::wstring& name, const std::wstring& text) {
  clientcfg::AppendTextElement(pb::wideToGbk(name).c_str(), parent, pb::wideToGbk(text).c_str());
}

// The text of the first element of that name under the parent, made when
// missing.
bool SetText(TiXmlNode* parent, const char* name, const std::string& text) {
  // A null parent returns false. A lookup that found nothing, such as a missing CAD choice or
  // CADIsFirst, therefore fails the write instead of crashing.
  if (!parent) return false;
  TiXmlElement* element = parent->FirstChildElement(name);
  // InsertEndChild stores a copy of the temporary element, so the inserted node comes from its
  // return value.
  if (!element) element = parent->InsertEndChild(TiXmlElement(name))->ToElement();
  return clientcfg::SetChildText(element, text.c_str());
}

}  // namespace

std::wstring SettingsFilePath(const std::wstring& fileName) {
  std::wstring folder;
  // The folder comes in Windows form, hence the backslash separator.
  clientcfg::GetCadClientCfgDir(folder);
  return folder + L"\\" + fileName;
}

bool WriteUserSettings(const std::wstring& path, const UserSettings& settings) {
  return clientcfg::CreateEncryptedFile(path, [&](const char* plain) {
    // The default file is written first so that the sections looked up below exist.
    if (!clientcfg::WriteDefaultUserSet(plain, settings.cadType, settings.defaults)) return false;
    TiXmlDocument document;
    if (!clientcfg::LoadXmlFile(document, plain)) return false;
    TiXmlElement* root = document.RootElement();
    TiXmlElement* saveOption = root ? root->FirstChildElement("FileSaveOption") : nullptr;
    TiXmlElement* nameForm = root ? root->FirstChildElement("FileNameForm") : nullptr;
    TiXmlElement* other = root ? root->FirstChildElement("Other") : nullptr;
    // When any of the three sections is missing, the write stops before anything is saved.
    if (!saveOption || !nameForm || !other) return false;
    const clientcfg::CadTypeNames names = clientcfg::CadTypeName(settings.cadType);
    bool ok = SetText(saveOption, "SaveType", pb::wideToGbk(settings.saveType)) &&
              SetText(saveOption, "SaveAdd", pb::wideToGbk(settings.saveFolder));
    // Each CAD has its own element under FileNameForm, named by CadTypeName.
    TiXmlElement* choice = nameForm->FirstChildElement(names.cadName);
    ok = ok && SetText(choice, "ChooseNumber", std::to_string(settings.chooseNumber));
    // With an empty fileName, the default file's FileName is left untouched.
    if (!settings.fileName.empty()) ok = ok && SetText(choice, "FileName", pb::wideToGbk(settings.fileName));
    TiXmlElement* firstRun = other->FirstChildElement("CADIsFirst");
    ok = ok && SetText(firstRun, names.firstRunKey, settings.firstRun ? "Yes" : "No");
    return ok && clientcfg::SaveXmlFile(document, plain);
  });
}

// Each attribute becomes one Item under DefClientInfo/bomCfg/ProList, in the given order. Sys and
// Visible are always "Yes".
bool WriteAttributeMapping(const std::wstring& path, const std::vector<Attribute>& attributes) {
  return clientcfg::CreateEncryptedFile(path, [&](const char* plain) {
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "GB2312", "yes"));
    TiXmlNode* root = document.InsertEndChild(TiXmlElement("DefClientInfo"));
    TiXmlNode* bomCfg = root->InsertEndChild(TiXmlElement("bomCfg"));
    TiXmlNode* list = bomCfg->InsertEndChild(TiXmlElement("ProList"));
    for (const Attribute& a : attributes) {
      TiXmlNode* item = list->InsertEndChild(TiXmlElement("Item"));
      AddText(item, L"DeName", a.deName);
      AddText(item, L"CusName", a.cusName);
      AddText(item, L"Sys", L"Yes");
      AddText(item, L"Value", a.value);
      AddText(item, L"Visible", L"Yes");
    }
    return clientcfg::SaveXmlFile(document, plain);
  });
}

std::wstring WindowsPath(const std::filesystem::path& host) {
  // The path is made absolute and normalised first, so a relative work folder such as "." turns
  // into a full path before it is converted.
  return pb::fromHostPath(std::filesystem::absolute(host).lexically_normal().string());
}

// Resolves the running executable through Linux's /proc, so the result is the real folder even
// when the program was started through a link.
std::filesystem::path ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

std::filesystem::path CopyDownload(const std::filesystem::path& work, const std::filesystem::path& source) {
  namespace fs = std::filesystem;
  const fs::path downloads = work / "downloads";
  std::error_code ec;
  // An error here is not checked, because copy_file then fails and reports the reason.
  fs::create_directories(downloads, ec);
  const fs::path download = downloads / source.filename();
  // overwrite_existing lets a rerun replace the previous download. An empty path is the failure
  // signal to callers.
  if (!fs::copy_file(source, download, fs::copy_options::overwrite_existing, ec)) {
    std::cerr << "catalogue: cannot copy " << source << ": " << ec.message() << "\n";
    return {};
  }
  return download;
}

}  // namespace catalogue
