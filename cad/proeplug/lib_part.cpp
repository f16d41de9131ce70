// The two insertions the hidden window runs: into the current assembly, or
// the part on its own.
#include <string>

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/custom_bom.h"
#include "cad/clientcfg/part_file_name.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/proeplug/hidden_proe_dialog.h"
#include "cad/proeplug/proe_part_file_process.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/ui/message_box.h"

namespace proeplug {

namespace pb = platform::base;

namespace {

std::wstring Format(const wchar_t* format, const std::wstring& value) {
  std::wstring out = format;
  if (const size_t at = out.find(L"%s"); at != std::wstring::npos) out.replace(at, 2, value);
  return out;
}

// The part's file name names a file in the save folder, not a path
// elsewhere; otherwise the user is told.
bool UsableFileName(const clientcfg::CadUserSettings& settings) {
  const clientcfg::PartFileNameChoice name = clientcfg::PartFileNameOf(settings, clientcfg::kCadProE);
  if (!name.usable) ShowProMessage(clientcfg::UnusableFileNameText(name.name));
  return name.usable;
}

void MissingDownload(const std::wstring& path) {
  platform::ui::messageBox(nullptr, Format(kNoPartAtPathText, path), L"Vantor", platform::ui::MB_OK);
}

}  // namespace

// The settings and the attribute list, read afresh for each insertion from
// copies that are made and deleted here; a file that cannot be read leaves
// empty settings, never those of an earlier insertion.
void CHiddenProEDialog::ReadSettings(const char* customBomPath, const char* userSetPath, AttributeList& attributes) {
  m_userSettings = clientcfg::CadUserSettings{};
  clientcfg::ReadEncryptedFile(pb::gbkToWide(userSetPath), [&](const char* plain) {
    return clientcfg::ReadUserSettings(plain, m_userSettings, clientcfg::kCadProE);
  });
  clientcfg::CustomBomDocument mapping;
  clientcfg::ReadEncryptedFile(pb::gbkToWide(customBomPath), [&](const char* plain) {
    return mapping.Load(pb::gbkToWide(plain));
  });
  attributes.clear();
  for (const auto& item : clientcfg::PartAttributes(mapping.Items(), m_userSettings))
    attributes.emplace_back(item.CusName, item.Value);
}

int CHiddenProEDialog::InsertLibPart(const char* customBomPath, const char* userSetPath) {
  ProMdl assembly = nullptr;
  int type = 0;
  if (ProMdlCurrentGet(&assembly) != kProOk || !assembly || ProMdlTypeGet(assembly, &type) != kProOk ||
      type != kProTypeAssembly) {
    platform::ui::messageBox(nullptr, kOpenAssemblyFirstText, kProMessageTitle, platform::ui::MB_OK);
    return 2;
  }
  AttributeList attributes;
  ReadSettings(customBomPath, userSetPath, attributes);
  if (!pb::fileExists(m_userSettings.DownPartPath)) {
    MissingDownload(m_userSettings.DownPartPath);
    return 2;
  }
  // A save type never confirmed names no folder.
  if (m_userSettings.SaveType == clientcfg::kSaveUnknown) {
    ShowProMessage(kConfirmSettingsText);
    return 2;
  }
  if (!UsableFileName(m_userSettings)) return 2;
  std::wstring saveFolder = m_userSettings.SaveFolder;
  if (m_userSettings.SaveType == clientcfg::kSaveLocalAssembly) {
    const std::wstring assemblyFile = GetModelFullName(assembly, true);
    if (!pb::fileExists(assemblyFile)) {
      ShowProMessage(kSaveAssemblyFirstText);
      return 2;
    }
    saveFolder = pb::folderOf(assemblyFile);
  }
  pb::trace(L"___VTR Pro/E__[Insert] SaveType = " + std::to_wstring(m_userSettings.SaveType) +
            L", SavePath = " + saveFolder);

  CProEPartFileProcess process;
  process.SetSavePath(saveFolder);
  const int inserted = process.ProcessInsertPartToAssem(assembly, m_userSettings, attributes, kProTypePart);

  ProWindowId window = 0;
  if (ProMdlWindowGet(assembly, &window) == kProOk) ProWindowActivate(window);
  // Nothing went into the assembly: no success.
  return inserted == 1 ? 0 : 2;
}

int CHiddenProEDialog::OpenLibPart(const char* customBomPath, const char* userSetPath) {
  AttributeList attributes;
  ReadSettings(customBomPath, userSetPath, attributes);
  if (!pb::fileExists(m_userSettings.DownPartPath)) {
    MissingDownload(m_userSettings.DownPartPath);
    return 2;
  }
  if (!UsableFileName(m_userSettings)) return 2;
  CProEPartFileProcess process;
  return process.ProcessOpenPartInWindow(m_userSettings, attributes, kProTypePart) == 1 ? 0 : 1;
}

}  // namespace proeplug
