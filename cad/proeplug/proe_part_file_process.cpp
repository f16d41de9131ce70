#include "cad/proeplug/proe_part_file_process.h"

#include <cmath>
#include <cwchar>

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/part_file_name.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace proeplug {

namespace pb = platform::base;

namespace {

constexpr const wchar_t* kTrace = L"___VTR Pro/E__";

void Trace(const std::wstring& text) { pb::trace(kTrace + text); }

std::wstring Format(const wchar_t* format, const std::wstring& value) {
  std::wstring out = format;
  if (const size_t at = out.find(L"%s"); at != std::wstring::npos) out.replace(at, 2, value);
  return out;
}

std::wstring LowerAscii(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 0x20);
  return text;
}

bool Imported(ProError error) { return error == kProOk || error == kProInSession; }

// Whether a model in session is this catalogue part: it holds every
// catalogue attribute of this insertion as the string parameter that
// SetAttributes gives it (a value cut to a parameter line; a name too long
// for a parameter is never set and not compared). An attribute list with
// nothing to compare tells nothing, and the model is not taken for this part.
bool IsThisPart(ProMdl model, const AttributeList& attributes) {
  ProModelitem item;
  if (ProMdlToModelitem(model, &item) != kProOk) return false;
  bool compared = false;
  for (const auto& [name, value] : attributes) {
    if (name.empty() || name.size() >= static_cast<size_t>(kProNameSize)) continue;
    ProParameter parameter;
    ProParamvalue held;
    if (ProParameterInit(&item, name.c_str(), &parameter) != kProOk ||
        ProParameterValueGet(&parameter, &held) != kProOk || held.type != kProParamString)
      return false;
    if (std::wstring(held.value.s_val, wcsnlen(held.value.s_val, kProLineSize)) != value.substr(0, kProLineSize - 1))
      return false;
    compared = true;
  }
  return compared;
}

// A model of the name in session that is not this part holds the name: the
// load would hand it out in place of the part and the import refuses the
// name. The part then takes the next name of its sequence (PartFileNameOf).
std::function<bool(const std::wstring&)> TakenInSession(const AttributeList& attributes, int createType) {
  return [attributes, createType](const std::wstring& name) {
    ProMdl inSession = nullptr;
    if (ProMdlInit(name.c_str(), createType, &inSession) != kProOk || !inSession || IsThisPart(inSession, attributes))
      return false;
    Trace(L"the model " + name + L" in session is another part; its name is taken");
    return true;
  };
}

// Loads a native part or imports a STEP file as a new model of that name.
// A model of that name in session already is this part inserted again
// (TakenInSession): the load hands it out (kProInSession), the import
// refuses a second model of the name (kProExists), so the one in session is
// taken.
ProError LoadOrImport(const std::wstring& path, bool step, int createType, const std::wstring& name, ProMdl* model) {
  if (!step) return ProMdlLoad(path.c_str(), kProTypePart, false, model);
  const ProError imported =
      ProIntfimportModelCreate(path.c_str(), kProIntfStep, createType, name.c_str(), nullptr, nullptr, model);
  if (imported != kProExists) return imported;
  Trace(L"the model " + name + L" is in session already; it is used again");
  return ProMdlInit(name.c_str(), createType, model) == kProOk ? kProInSession : imported;
}

void SetAttributes(ProMdl model, const AttributeList& attributes) {
  ProModelitem item;
  if (ProMdlToModelitem(model, &item) != kProOk) return;
  for (const auto& [name, value] : attributes) SetModelItemStringParam(&item, name.c_str(), value.c_str());
}

}  // namespace

SavedCopyName WorkOutSavedCopyName(const std::wstring& downloadPath, const std::wstring& fileName) {
  SavedCopyName n;
  // A download without an extension keeps its whole path here, as before.
  const std::wstring extension = pb::extensionOf(downloadPath);
  n.downloadExtension = extension.empty() ? downloadPath : extension;
  const std::wstring lower = LowerAscii(n.downloadExtension);
  n.step = lower == L".stp" || lower == L".step";
  if (n.step) {
    n.stem = fileName;
    n.extensionPart = n.downloadExtension;
  } else if (const size_t cut = fileName.rfind(L'.'); cut != std::wstring::npos) {
    n.stem = fileName.substr(0, cut);
    n.extensionPart = fileName.substr(cut) + n.downloadExtension;
  } else {
    n.extensionPart = fileName + n.downloadExtension;
  }
  return n;
}

int CProEPartFileProcess::ProcessInsertPartToAssem(ProMdl assembly, const clientcfg::CadUserSettings& settings,
                                                   AttributeList attributes, int createType) {
  // 1. Where the download goes: under a name whose copy and model files
  // (every version) in the save folder are this part's, if any, and that no
  // other model in session holds.
  const clientcfg::PartFolder where{m_strSavePath,
                                    {pb::extensionOf(settings.DownPartPath), L".prt.*", L".asm.*"},
                                    TakenInSession(attributes, createType)};
  const SavedCopyName name = WorkOutSavedCopyName(
      settings.DownPartPath, clientcfg::PartFileNameOf(settings, clientcfg::kCadProE, where).name);
  const std::wstring savedCopy = m_strSavePath + L"\\" + name.stem + name.extensionPart;
  Trace(L"[Insert] Save Path is: " + savedCopy);

  // Pro/ENGINEER's model names are short: a name it refuses leaves the
  // download where it is, and nothing is inserted.
  if (name.stem.size() >= 32) {
    pb::trace(std::wstring(kTrace) + L"ProcessInsertPartToAssem() Length: " + std::to_wstring(name.stem.size()) +
              L"; Name: " + name.stem);
    ShowProMessage(kNameTooLongText);
    return 0;
  }

  // 2. The download moves there, unless a file of that name exists: then
  // that file is used and the download stays.
  const bool existing = pb::fileExists(savedCopy);
  if (!existing) {
    Trace(settings.DownPartPath);
    Trace(savedCopy);
    if (!pb::moveFile(settings.DownPartPath, savedCopy)) {
      Trace(L"ProcessInsertPartToAssem() the download cannot be moved");
      ShowProMessage(Format(kMoveFailedText, settings.DownPartPath));
      return 0;
    }
  }

  // 3. The assembly's outline before the part is added.
  ProPoint3d outlineA[2] = {{0, 0, 0}, {0, 0, 0}};
  ProSolidOutlineGet(assembly, outlineA);
  ProWindowId assemblyWindow = 0;
  ProMdlWindowGet(assembly, &assemblyWindow);

  // 5. Load or import.
  ProMdl model = nullptr;
  const ProError loaded = LoadOrImport(savedCopy, name.step, createType, name.stem, &model);

  // A model that could not be loaded or imported: the moved download goes
  // back where it was (or stays where the message says) for another try.
  if (!Imported(loaded) || !model) {
    const std::wstring kept =
        existing || pb::moveFile(savedCopy, settings.DownPartPath) ? settings.DownPartPath : savedCopy;
    Trace(L"ProcessInsertPartToAssem() the model cannot be loaded: " + kept);
    ShowProMessage(Format(kLoadFailedText, kept));
    return 0;
  }
  std::wstring log = savedCopy;
  if (log.size() >= name.extensionPart.size() &&
      LowerAscii(log.substr(log.size() - name.extensionPart.size())) == LowerAscii(name.extensionPart))
    log = log.substr(0, log.size() - name.extensionPart.size()) + L".log";
  pb::deleteFile(log);

  // 7.-8. A model in session already is as good as loaded. Nothing went
  // into the assembly: the moved download goes back for another try.
  ProAsmcomp component;
  ProMatrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  if (ProAsmcompAssemble(assembly, model, identity, &component) != kProOk) {
    if (!existing && !pb::moveFile(savedCopy, settings.DownPartPath))
      Trace(L"ProcessInsertPartToAssem() the download stays at " + savedCopy);
    return 0;
  }
  // 6. The moved download now lives in the session. A file that was there
  // before is the user's: it goes only once the new part has been saved.
  if (!existing) pb::deleteFile(savedCopy);

  // 9. Beside the assembly along x: the part's lowest x comes to the
  // assembly's highest x, from either side.
  ProPoint3d outlineC[2] = {{0, 0, 0}, {0, 0, 0}};
  ProSolidOutlineGet(model, outlineC);
  const int ids[2] = {component.id, -1};
  ProAsmcomppath path;
  ProMatrix transform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  ProAsmcomppathInit(assembly, ids, 1, &path);
  ProAsmcomppathTrfGet(&path, true, transform);
  ProPoint3d c0 = {0, 0, 0}, c1 = {0, 0, 0};
  ProPntTrfEval(outlineC[0], transform, c0);
  ProPntTrfEval(outlineC[1], transform, c1);
  ProMatrix placement = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  placement[3][0] = outlineA[1][0] - c0[0];
  ProAsmcompPositionSet(nullptr, &component, placement);

  // 10.-12. The view and the regeneration.
  ProViewReset(nullptr, nullptr);
  if (ProSolidRegenerate(component.owner, 1) != kProOk)
    Trace(L"ProcessInsert...: ProSolidRegenerate return FALSE. IGNORE and CONTINUE.");
  ProViewRefit(assembly, nullptr);
  ProWindowActivate(assemblyWindow);

  // 13.-14. The catalogue attributes on the part.
  ProMdl part = nullptr;
  if (ProAsmcompMdlGet(&component, &part) != kProOk) return 0;
  SetAttributes(part, attributes);

  // 15. Save; a file that was in the way goes once the part is saved.
  const bool saved = pb::PathIsNetworkPath(m_strSavePath) ? SaveMdlToNetPath(part, m_strSavePath) : SaveModel(part);
  if (existing && saved) pb::deleteFile(savedCopy);
  return 1;
}

bool CProEPartFileProcess::SaveModel(ProMdl model) {
  wchar_t current[kProPathSize] = {};
  ProDirectoryCurrentGet(current);
  ProDirectoryChange(m_strSavePath.c_str());
  const bool saved = ProMdlSave(model) == kProOk;
  ProDirectoryChange(current);
  return saved;
}

bool CProEPartFileProcess::SaveMdlToNetPath(ProMdl model, std::wstring networkFolder) {
  if (!model) return false;
  wchar_t current[kProPathSize] = {};
  ProDirectoryCurrentGet(current);
  if (!pb::isFolder(networkFolder)) {
    ShowProMessage(Format(kNetFolderMissingText, networkFolder));
    return false;
  }
  for (wchar_t letter = L'Z'; letter >= L'A'; --letter) {
    const wchar_t local[3] = {letter, L':', 0};
    while (!networkFolder.empty() && networkFolder.back() == L'\\') networkFolder.pop_back();
    const uint32_t result = pb::WNetAddConnectionW(networkFolder.c_str(), nullptr, local);
    if (result == 0) {
      ProDirectoryChange(local);
      const bool saved = ProMdlSave(model) == kProOk;
      ProDirectoryChange(current);
      pb::WNetCancelConnectionW(local, true);
      if (!saved) Trace(L"SaveMdlToNetPath() 保存文件失败！");
      return saved;
    }
    if (result != pb::kErrorAlreadyAssigned) {
      Trace(L"SaveMdlToNetPath() 映射网络路径到本地发生错误！");
      return false;
    }
  }
  return false;  // every letter is taken
}

int CProEPartFileProcess::ProcessOpenPartInWindow(const clientcfg::CadUserSettings& settings,
                                                  AttributeList attributes, int createType) {
  // The temporary copy's name: no file of the temporary folder is taken over
  // and no other model in session.
  const clientcfg::PartFolder where{
      pb::tempFolder(), {pb::extensionOf(settings.DownPartPath)}, TakenInSession(attributes, createType)};
  const std::wstring fileName = clientcfg::PartFileNameOf(settings, clientcfg::kCadProE, where).name;
  const SavedCopyName name = WorkOutSavedCopyName(settings.DownPartPath, fileName);
  // The temporary copy; the download stays where it is when it cannot be moved.
  const std::wstring temporary = pb::joinPath(pb::tempFolder(), fileName + name.downloadExtension);
  if (!pb::moveFile(settings.DownPartPath, temporary)) {
    Trace(L"ProcessOpenPartInWindow() the download cannot be moved");
    ShowProMessage(Format(kMoveFailedText, settings.DownPartPath));
    return 0;
  }
  ProMdl model = nullptr;
  const ProError loaded = LoadOrImport(temporary, name.step, createType, fileName, &model);
  if (!Imported(loaded) || !model) {
    // The download goes back where it was, or the message says where it is.
    const std::wstring kept = pb::moveFile(temporary, settings.DownPartPath) ? settings.DownPartPath : temporary;
    Trace(L"ProcessOpenPartInWindow() the model cannot be loaded: " + kept);
    ShowProMessage(Format(kLoadFailedText, kept));
    return 0;
  }
  SetAttributes(model, attributes);
  ProWindowId window = 0;
  ProObjectwindowCreate(fileName.c_str(), kProTypePart, &window);
  ProWindowCurrentSet(window);
  if (ProMdlDisplay(model) != kProOk) return 0;
  pb::deleteFile(GetModelFullName(model, false) + fileName + L".log");
  pb::deleteFile(temporary);
  ProWindowActivate(window);
  ProWindowRefit(window);
  return 1;
}

int SetModelItemStringParam(ProModelitem* owner, const wchar_t* name, const wchar_t* value) {
  if (!owner || !name || !value) return 0;
  // The toolkit's buffers: a name of 31 characters, a line of 79.
  if (std::wcslen(name) >= kProNameSize) {
    Trace(L"SetModelItemStringParam() the name is too long: " + std::wstring(name));
    return 0;
  }
  wchar_t paramName[kProNameSize] = {};
  std::wcsncpy(paramName, name, kProNameSize - 1);
  ProParamvalue paramValue;
  paramValue.type = kProParamString;
  std::wcsncpy(paramValue.value.s_val, value, kProLineSize - 1);
  paramValue.value.s_val[kProLineSize - 1] = 0;

  ProParameter parameter;
  const ProError created = ProParameterCreate(owner, paramName, &paramValue, &parameter);
  if (created == kProOk) return 1;
  if (created != kProExists) return 0;
  if (ProParameterInit(owner, paramName, &parameter) != kProOk) return 0;
  return ProParameterValueSet(&parameter, &paramValue) == kProOk ? 1 : 0;
}

void ShowProMessage(const std::wstring& text) {
  void* buttons = nullptr;
  if (ProArrayAlloc(1, sizeof(int), 1, &buttons) != kProOk) return;
  static_cast<int*>(buttons)[0] = kProButtonOk;
  int pressed = 0;
  ProUIMessageDialogDisplay(kProDialogInfo, kProMessageTitle, text.c_str(), static_cast<int*>(buttons), kProButtonOk,
                            &pressed);
  ProArrayFree(&buttons);
}

std::wstring GetModelFullName(ProMdl model, bool withFile) {
  ProMdldata data;
  if (ProMdlDataGet(model, &data) != kProOk) return {};
  std::wstring out = std::wstring(data.device) + L":" + data.path;
  if (withFile) out += std::wstring(data.name) + L"." + data.type + L"." + std::to_wstring(data.version);
  return out;
}

}  // namespace proeplug
