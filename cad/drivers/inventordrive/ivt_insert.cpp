// Opening the downloaded model in Inventor, inserting it into the active
// assembly as an occurrence, and saving the new part, or every part and
// sub-assembly of a new assembly, into the save folder.
#include <cerrno>

#include "cad/clientcfg/cad_type.h"
#include "cad/drivers/driverflow/file_names.h"
#include "cad/drivers/inventordrive/ivt_dispatch.h"
#include "cad/drivers/inventordrive/ivt_driver.h"
#include "cad/drivers/inventordrive/ivt_messages.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace pb = platform::base;
namespace pc = platform::com;

namespace inventordrive {

std::wstring IvtDriver::SaveFolder(const clientcfg::CadUserSettings& settings) {
  std::wstring folder = settings.SaveFolder.empty() ? pb::parentFolder(settings.DownPartPath) : settings.SaveFolder;
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return folder + L"\\";
}

clientcfg::PartFileNameChoice IvtDriver::PartFileName(const clientcfg::CadUserSettings& settings,
                                                      const clientcfg::PartFolder& where) {
  return clientcfg::PartFileNameOf(settings, clientcfg::kCadInventor, where);
}

bool IvtDriver::AcceptsName(const clientcfg::PartFileNameChoice& name) {
  // The download stays for another try once the name is mended.
  if (!name.usable) ShowMessage(clientcfg::UnusableFileNameText(name.name));
  return name.usable;
}

bool IvtDriver::SaveDocumentAs(IDispatch* document, const std::wstring& path) {
  const pc::HRESULT hr =
      document ? pc::callMethod(document, dispid::kDocSaveAs, {Variant(path), Variant(false)}) : pc::E_POINTER;
  if (pc::succeeded(hr)) return true;
  // The document stays open in Inventor; the user saves it by hand.
  ShowMessage(L"保存文件\"" + path + L"\"失败，请用户自行保存。");
  return false;
}

int IvtDriver::OpenLibPart() {
  if (!m_app) return 1;
  const clientcfg::CadUserSettings settings = ReadSettings();
  if (!pb::fileExists(settings.DownPartPath)) {
    ShowErrorHint(L"下载零件不存在！", "0387");
    return 6;
  }
  const clientcfg::PartFileNameChoice name = PartFileName(settings);
  if (!AcceptsName(name)) return 1;
  if (!GetObject(m_app.get(), dispid::kAppReady)) return 0;
  ComPtr<IDispatch> documents = GetObject(m_app.get(), dispid::kAppDocuments);
  if (!documents) {
    ShowErrorHint(L"无法获取当前文档！", "0385");
    return 1;
  }
  ComPtr<IDispatch> opened(
      Call(documents.get(), dispid::kDocsOpen, {Variant(settings.DownPartPath), Variant(true)}).dispatch());
  if (!opened) {
    ShowErrorHint(L"打开零部件失败！", "0386");
    return 1;
  }
  const std::wstring folder = SaveFolder(settings);
  WriteBomInfo(opened.get(), settings);
  bool saved = true;
  switch (GetInt(opened.get(), dispid::kDocType)) {
    case kAssemblyDocument: saved = SaveInsertedAssembly(opened.get(), folder); break;
    case kPartDocument:
      saved = SaveDocumentAs(opened.get(), folder + PartFileName(settings, {folder, {L".ipt"}, {}}).name + L".ipt");
      break;
    default: break;  // other documents are not saved
  }
  // The download stays in place. A model that could not be saved is open
  // but not done: the user was told and saves it by hand.
  return saved ? 0 : 1;
}

int IvtDriver::InsertLibPart() {
  const clientcfg::CadUserSettings settings = ReadSettings();
  if (!m_app) return 1;
  ComPtr<IDispatch> active = GetObject(m_app.get(), dispid::kAppActiveDocument);
  if (!active || GetInt(m_app.get(), dispid::kAppActiveDocumentType) != kAssemblyDocument) return 1;
  if (settings.SaveType == clientcfg::kSaveLocalAssembly) {
    ComPtr<IDispatch> assembly = Query(active.get(), iid::kAssemblyDocument);
    if (!assembly) return 1;
    // An assembly that was never saved has no folder to put the part beside.
    if (pb::folderPrefixOf(GetTextOrThrow(assembly.get(), dispid::kDocFullFileName)).empty()) {
      std::wstring chosen;
      if (SaveAssemblyAs(&chosen) != 0) return 2;
    }
  }
  return InsertIntoAssembly(settings);
}

int IvtDriver::SaveAssemblyAs(std::wstring* chosenPath) {
  if (!m_app) return 1;
  IDispatch* made = nullptr;
  pc::callMethod(m_app.get(), dispid::kAppCreateFileDialog, {Variant::reference(&made)});
  ComPtr<IDispatch> dialog = ComPtr<IDispatch>::adopt(made);
  Put(dialog.get(), dispid::kDlgFilter, Variant(L"Inventor Files (*.iam)|*.iam|All Files (*.*)|*.*"));
  Put(dialog.get(), dispid::kDlgTitle, Variant(L"请先保存装配体"));
  Put(dialog.get(), dispid::kDlgFilterIndex, Variant(int32_t{1}));
  Put(dialog.get(), dispid::kDlgCancelError, Variant(true));
  Call(dialog.get(), dispid::kDlgShow);
  const std::wstring name = GetText(dialog.get(), dispid::kDlgFileName);
  if (chosenPath) *chosenPath = name;
  if (name.empty()) return 1;
  ComPtr<IDispatch> active = GetObject(m_app.get(), dispid::kAppActiveDocument);
  Call(active.get(), dispid::kDocSaveAs, {Variant(name), Variant(false)});
  return pb::fileExists(name) ? 0 : 1;
}

int IvtDriver::InsertIntoAssembly(const clientcfg::CadUserSettings& settings) {
  if (!m_app) return 1;
  const std::wstring& download = settings.DownPartPath;
  if (!pb::fileExists(download)) {
    ShowErrorHint(L"下载零件不存在，请检查！", "0384");
    return 6;
  }
  const clientcfg::PartFileNameChoice name = PartFileName(settings);
  if (!AcceptsName(name)) return 1;
  if (!GetObject(m_app.get(), dispid::kAppReady)) return 1;
  ComPtr<IDispatch> active = GetObject(m_app.get(), dispid::kAppActiveDocument);
  if (!active) return 1;
  if (GetInt(active.get(), dispid::kDocType) != kAssemblyDocument) return 2;
  ComPtr<IDispatch> target = Query(active.get(), iid::kAssemblyDocument);
  if (!target) return 1;

  // The copy beside the target assembly (save type 0) or in the save folder.
  const std::wstring folder = settings.SaveType == clientcfg::kSaveLocalAssembly
                                  ? pb::folderPrefixOf(GetTextOrThrow(target.get(), dispid::kDocFullFileName))
                                  : SaveFolder(settings);
  // The copy, and the part or assembly it becomes under the copy's name.
  const std::wstring fileName =
      PartFileName(settings, {folder, {pb::extensionOf(download), L".ipt", L".iam"}, {}}).name;
  const std::wstring copyPath = folder + fileName + pb::extensionOf(download);
  // A download that already lies where the copy would go is used in place.
  const bool inPlace = pb::compareNoCase(copyPath, download) == 0;
  if (!inPlace) {
    if (!pb::copyFile(download, copyPath, false)) {
      pb::tracef("getLastError:%d", errno);
      ShowMessage(L"你设置的保存路径有误，请自行保存零件！路径名称:" + copyPath);
      // The download stays for the user to save the part by hand.
      return 6;
    }
  }
  // Until Inventor has taken the copy in, the download is the part's file:
  // a copy that did not get in goes, also when an error ends the insertion,
  // and the download stays for another try.
  struct CopyUntilTaken {
    std::wstring path;
    ~CopyUntilTaken() {
      if (!path.empty()) pb::deleteFile(path);
    }
  } copy{inPlace ? std::wstring() : copyPath};

  ComPtr<IDispatch> definition = GetObject(target.get(), dispid::kAsmDefinition);
  if (!definition) return 1;
  ComPtr<IDispatch> occurrences = GetObjectOrThrow(definition.get(), dispid::kDefOccurrences);
  ComPtr<IDispatch> maker = GetObject(m_app.get(), dispid::kAppMatrixMaker);
  ComPtr<IDispatch> matrix(maker ? Call(maker.get(), dispid::kMakeMatrix).dispatch() : nullptr);
  if (!occurrences || !matrix) return 1;
  ComPtr<IDispatch> occurrence(
      Call(occurrences.get(), dispid::kOccsAdd, {Variant(copyPath), Variant(matrix.get())}).dispatch());
  if (!occurrence) {
    // Inventor could not read the model.
    ShowErrorHint(L"打开零部件失败！", "0386");
    return 1;
  }
  copy.path.clear();
  ComPtr<IDispatch> occurrenceDefinition = GetObject(occurrence.get(), dispid::kOccDefinition);
  ComPtr<IDispatch> added = occurrenceDefinition ? GetObject(occurrenceDefinition.get(), dispid::kDefDocument) : nullptr;
  ComPtr<IDispatch> document = Query(added.get(), iid::kDocument);
  if (!document) return 1;

  WriteBomInfo(document.get(), settings);
  std::wstring savedPath;
  bool saved = true, insertedAssembly = false;
  switch (GetInt(document.get(), dispid::kDocType)) {
    case kAssemblyDocument:
      insertedAssembly = true;
      saved = SaveInsertedAssembly(Query(document.get(), iid::kAssemblyDocument).get(), folder, &savedPath);
      break;
    case kPartDocument:
      savedPath = folder + fileName + L".ipt";
      saved = SaveDocumentAs(document.get(), savedPath);
      break;
    default:
      break;
  }
  // The download goes once the part is saved, and so does a copy of another
  // format once its Inventor document is saved; while the save failed, the
  // occurrence still uses the copy and the download stays for another try.
  if (saved && !inPlace) pb::deleteFile(download);
  if (saved && !savedPath.empty() && pb::compareNoCase(copyPath, savedPath) != 0) pb::deleteFile(copyPath);

  if (IsWindowsVersion6()) {
    Call(target.get(), dispid::kAsmFinishNt6, {Variant(true)});
  } else {
    Call(target.get(), dispid::kAsmFinishOther);
  }
  Call(target.get(), dispid::kAsmFinishLast, {Variant(true)});
  // An inserted part that could not be saved stays open in Inventor for the
  // user to save by hand, as before; an inserted assembly that could not be
  // saved whole saved nothing of itself and is a failure.
  return saved || !insertedAssembly ? 0 : 1;
}

bool IvtDriver::SaveInsertedAssembly(IDispatch* assembly, const std::wstring& folder, std::wstring* savedAs) {
  if (!assembly) return false;
  if (!pb::isFolder(folder)) {
    ShowMessage(L"保存文件\"" + folder + L"\"失败，请用户自行保存。");
    return false;
  }
  // The assembly goes into the folder under its own file name; its parts and
  // sub-assemblies go into a folder of their own beside it, named after that
  // file, so that the parts of two assemblies never meet under like
  // occurrence names ("outer_ring" of two bearings). Nothing is half saved:
  // a folder that cannot be made leaves the parts and the assembly unsaved in
  // Inventor, and an assembly is saved only once all its parts were, never
  // pointing at parts that are not there; the user was told and saves them by
  // hand.
  const std::wstring path = folder + pb::fileNameOf(GetTextOrThrow(assembly, dispid::kDocFullFileName));
  const std::wstring ownFolder =
      folder + driverflow::SafeFileName(pb::fileTitleOf(path), pb::fileTitleOf(GetText(assembly, dispid::kDocDisplayName)));
  const std::wstring partsFolder = ownFolder + L"\\";
  if (!pb::isFolder(ownFolder) && !pb::createFolder(ownFolder)) {
    ShowMessage(L"保存文件\"" + ownFolder + L"\"失败，请用户自行保存。");
    return false;
  }
  bool saved = true;
  ComPtr<IDispatch> definition = GetObject(assembly, dispid::kAsmDefinition);
  ComPtr<IDispatch> occurrences = definition ? GetObjectOrThrow(definition.get(), dispid::kDefOccurrences) : nullptr;
  for (int32_t i = GetInt(occurrences.get(), dispid::kCount); i >= 1; --i) {
    try {
      ComPtr<IDispatch> occurrence = GetItem(occurrences.get(), i);
      std::wstring name = GetText(occurrence.get(), dispid::kOccName);
      if (const size_t colon = name.rfind(L':'); colon != std::wstring::npos) name.resize(colon);
      ComPtr<IDispatch> occurrenceDefinition = GetObject(occurrence.get(), dispid::kOccDefinition);
      ComPtr<IDispatch> used = GetObject(occurrenceDefinition.get(), dispid::kDefDocument);
      ComPtr<IDispatch> document = Query(used.get(), iid::kDocument);
      switch (GetInt(document.get(), dispid::kDocType)) {
        case kAssemblyDocument:
          saved = SaveInsertedAssembly(Query(document.get(), iid::kAssemblyDocument).get(), partsFolder) && saved;
          break;
        case kPartDocument: {
          // The occurrence's name must stay a name inside the save folder.
          const std::wstring fallback = pb::fileTitleOf(GetText(document.get(), dispid::kDocDisplayName));
          saved = SaveDocumentAs(document.get(), partsFolder + driverflow::SafeFileName(name, fallback) + L".ipt") && saved;
          break;
        }
        default:
          break;
      }
    } catch (const pc::ComError&) {
      // This occurrence is skipped; the others are still saved.
    }
  }
  if (savedAs) *savedAs = path;
  return saved && SaveDocumentAs(assembly, path);
}

}  // namespace inventordrive
