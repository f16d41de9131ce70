// SwDriver: inserting the part into the active assembly, opening it on its
// own, converting STEP downloads and writing the catalogue attributes.
#include <cwctype>

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/custom_bom.h"
#include "cad/clientcfg/part_file_name.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/drivers/swdrive/sw_driver.h"
#include "cad/drivers/swdrive/sw_messages.h"
#include "platform/base/files.h"
#include "platform/ui/file_pickers.h"
#include "platform/ui/message_box.h"

namespace pb = platform::base;
namespace pc = platform::com;

namespace swdrive {

namespace {

// Owns a BSTR made from a text for one call.
class Text {
 public:
  // Allocates the BSTR at once; the destructor frees it, and copying is deleted so that two
  // objects never free the same BSTR.
  explicit Text(std::wstring_view text) : s_(pc::allocString(text)) {}
  ~Text() { pc::freeString(s_); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  operator pc::BSTR() const { return s_; }

 private:
  pc::BSTR s_;
};

// Copies the text out of a BSTR that a COM call handed over and frees that BSTR, so callers keep
// only the std::wstring.
std::wstring TakeText(pc::BSTR s) {
  std::wstring out(pc::stringView(s));
  pc::freeString(s);
  return out;
}

// Lowers each character separately, so ".STP" becomes ".stp" before any extension comparison.
std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

// The comparison ignores case: "bolt.STEP" counts, "bolt.stpx" does not.
bool IsStep(const std::wstring& path) {
  const std::wstring extension = Lower(pb::extensionOf(path));
  return extension == L".stp" || extension == L".step";
}

// Any number of trailing backslashes collapse to one: "D:\lib\\\" and "D:\lib" both give
// "D:\lib\".
std::wstring WithOneBackslash(std::wstring folder) {
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return folder + L"\\";
}

}  // namespace

// Needs m_saveFolder already set, as both callers do. The name is looked up against the part and
// assembly extensions plus the download's own extension, when it has one, and the result is stored
// in m_fileName.
void SwDriver::NameInSaveFolder() {
  // The download's copy, the part or assembly it becomes, and what local
  // making writes.
  clientcfg::PartFolder where{m_saveFolder, {L".sldprt", L".sldasm"}, {}};
  const std::wstring extension = pb::extensionOf(m_modelPath);
  if (!extension.empty()) where.extensions.push_back(extension);
  m_fileName = clientcfg::PartFileNameOf(m_settings, clientcfg::kCadSolidWorks, where).name;
}

// When the encrypted mapping cannot be read, the callback never runs and items stays empty, but
// PartAttributes still runs on that empty list. Each item then becomes a text custom property
// under the configuration named by an empty text.
void SwDriver::WriteAttributes(IModelDoc2* document) {
  std::vector<clientcfg::BomItem> items;
  clientcfg::ReadEncryptedFile(m_customBomPath, [&](const char* plain) {
    clientcfg::CustomBomDocument mapping;
    mapping.Load(pb::gbkToWide(plain));
    items = mapping.Items();
    return true;
  });
  items = clientcfg::PartAttributes(std::move(items), m_settings);
  const Text configuration(L"");
  for (const clientcfg::BomItem& item : items) {
    const Text name(item.CusName), value(item.Value);
    pc::VARIANT_BOOL added = pc::VARIANT_FALSE;
    document->AddCustomInfo(configuration, name, platform::cad::sldworks::kCustomInfoText, value, &added);
  }
}

// Returns 2 on a cancelled dialog or a wrong file type, which InsertLibPart passes on. Returns 0
// with path set to the chosen name whether or not SaveAs succeeded.
int SwDriver::SaveUnsavedAssembly(IModelDoc2* document, std::wstring& path) {
  const std::wstring title = L"插入零件前请先保存装配体";
  std::wstring chosen;
  for (;;) {
    chosen.clear();
    if (!platform::ui::pickSaveFile(nullptr, L"SolidWorks 装配体(*.sldasm)|*.*||", L"sldasm", chosen)) {
      ShowFailure(title, "0356");
      return 2;
    }
    // A bare "asm" becomes "asm.sldasm"; a name such as "asm.txt" keeps its type and is refused
    // just below.
    if (chosen.find(L'.') == std::wstring::npos) chosen += L".sldasm";
    if (Lower(pb::extensionOf(chosen)) != L".sldasm") {
      ShowFailure(L"保存失败，错误的文件类型", "0357");
      return 2;
    }
    // An existing file is replaced only when the user says so; otherwise
    // the dialog asks again.
    if (!pb::fileExists(chosen)) break;
    const int answer = platform::ui::messageBox(nullptr, chosen + L" 已存在。\n要替换它吗？", title,
                                                platform::ui::MB_OKCANCEL | platform::ui::MB_ICONWARNING);
    // Only the OK answer (1) accepts the replacement; any other answer shows the dialog again.
    if (answer == 1) break;
  }
  const Text target(chosen);
  int32_t errors = 0, warnings = 0;
  pc::VARIANT_BOOL saved = pc::VARIANT_FALSE;
  document->SaveAs(target, 0, 1, &errors, &warnings, &saved);  // the result is not looked at
  path = chosen;
  return 0;
}

// Returns -1 when no document is active or the copy fails, 2 when the active document is no
// assembly or saving it is cancelled, 1 on other failures, and 0 once the part is inserted.
int SwDriver::InsertLibPart(std::vector<clientcfg::ParamPair> params) {
  ComPtr<IModelDoc2> active;
  if (m_app) m_app->get_IActiveDoc2(active.put());
  if (!active) {
    ShowFailure(L"无法获取SolidWorks文档，请重试！", "0358");
    return -1;
  }
  int32_t type = 0;
  active->GetType(&type);
  // Not an assembly: nothing is inserted and the user settings are not loaded.
  if (type != kSwAssembly) return 2;
  if (LoadUserSettings() != 0) return 1;

  ComPtr<IAssemblyDoc> assembly;
  active->QueryInterface(IAssemblyDoc::iid, reinterpret_cast<void**>(assembly.put()));
  if (!assembly) return 1;  // an assembly without its assembly interface: nothing can be added

  pc::BSTR pathText = nullptr;
  active->GetPathName(&pathText);
  std::wstring assemblyPath = TakeText(pathText);
  if (assemblyPath.empty()) {
    if (const int saved = SaveUnsavedAssembly(active.get(), assemblyPath); saved != 0) return saved;
  }

  // Save type 0 puts the part beside the assembly. Types 1 and 2 use the configured folder, which
  // must exist. Any other value keeps the folder as the settings left it.
  if (m_saveType == 0) {
    m_saveFolder = pb::folderPrefixOf(assemblyPath);
  } else if (m_saveType == 1 || m_saveType == 2) {
    if (!pb::pathExists(m_saveFolder)) {
      ShowFailure(L"文件保存路径不存在，请检查！", "0360");
      return 1;
    }
    m_saveFolder = WithOneBackslash(m_saveFolder);
  }
  NameInSaveFolder();

  std::wstring extension = pb::extensionOf(m_modelPath);
  if (m_localMake) {
    extension = Lower(extension);
    m_modelXmlPath = m_modelPath;
    // In local making, m_modelPath must name the model XML. On success MakeModelLocally replaces
    // m_modelPath with the built part's path.
    if (!pb::fileExists(m_modelXmlPath) || extension != L".xml") {
      Trace(L"download make model-xml file failed 2 !");
      return 1;
    }
    if (MakeModelLocally(*this, m_modelXmlPath, m_saveFolder, m_fileName, m_modelPath, std::move(params)) ==
        kMadeLocally) {
      // Both references are handed to InsertComponent, which attaches them. Copying m_app into a
      // ComPtr first adds the reference given away, so m_app keeps its own. A result of 1 from
      // InsertComponent maps to 0 here.
      return InsertComponent(assembly.detach(), ComPtr<ISldWorks>(m_app).detach(), m_modelPath) == 1 ? 0 : 1;
    }
    ShowFailure(L"下载零部件模型失败，请重试！", "0362");
    return 1;
  }

  // For example, "D:\lib\" + "bolt" + ".stp" gives "D:\lib\bolt.stp".
  const std::wstring destination = m_saveFolder + m_fileName + extension;
  if (!pb::copyFile(m_modelPath, destination, false)) {
    ShowFailure(L"文件拷贝下载失败，请检查！", "0363");
    return -1;
  }
  // A part that could not be converted or opened is reported, not inserted.
  return InsertComponent(assembly.detach(), ComPtr<ISldWorks>(m_app).detach(), destination) == 1 ? 0 : 1;
}

// Attaches the two references it is given, so they are released on every return. Returns 1 when
// the part was opened and added, otherwise 0.
int SwDriver::InsertComponent(IAssemblyDoc* assemblyRef, ISldWorks* appRef, std::wstring partPath) {
  ComPtr<IAssemblyDoc> assembly;
  ComPtr<ISldWorks> app;
  assembly.attach(assemblyRef);
  app.attach(appRef);
  if (!assembly || !app) return 0;

  // ConvertStepToSw rewrites partPath to the new .sldprt or .sldasm path on success.
  if (IsStep(partPath) && !m_localMake) {
    // The download goes only once its copy has become a SolidWorks document.
    if (ConvertStepToSw(partPath, ComPtr<ISldWorks>(app).detach()) != 1) {
      pb::deleteFile(partPath);
      ShowFailure(L"添加标准件失败，请重试！", "0367");
      return 0;
    }
    // Only after a successful conversion is the original download removed.
    pb::deleteFile(m_modelPath);
    Trace(L"new part path =" + partPath);
  }

  const int type = DocumentTypeOf(partPath);
  app->DocumentVisible(pc::VARIANT_FALSE, type);
  const Text path(partPath), configuration(L"");
  int32_t errors = 0, warnings = 0;
  ComPtr<IModelDoc2> document;
  app->OpenDoc(path, type, 1, configuration, &errors, &warnings, document.put());
  int result = 1;
  if (document) {
    WriteAttributes(document.get());
    pc::VARIANT_BOOL saved = pc::VARIANT_FALSE;
    document->Save(1, &errors, &warnings, &saved);
    ComPtr<pc::IDispatch> component;
    // The component is placed at the origin, and the returned dispatch is released at once.
    assembly->AddComponent(path, configuration, 0.0, 0.0, 0.0, component.put());
    component = nullptr;
  } else {
    ShowFailure(L"无法打开当前文档，请重试！", "0368");
    result = 0;
  }
  app->DocumentVisible(pc::VARIANT_TRUE, type);
  app->CloseDoc(path);
  return result;
}

// Returns 0 once the part is open, 3 when its STEP conversion fails, and 1 on other failures.
// Unlike insertion, the opened document stays open, and its attributes are written but not saved
// here.
int SwDriver::OpenLibPart(std::vector<clientcfg::ParamPair> params) {
  if (LoadUserSettings() != 0) return 1;
  std::wstring folder = m_saveFolder;
  // With no save folder configured, the part is named and placed in the download's own folder.
  if (folder.empty()) folder = pb::folderOf(m_modelPath);
  m_saveFolder = WithOneBackslash(folder);
  NameInSaveFolder();

  std::wstring extension = pb::extensionOf(m_modelPath);
  std::wstring destination;
  if (m_localMake) {
    extension = Lower(extension);
    m_modelXmlPath = m_modelPath;
    if (!pb::fileExists(m_modelXmlPath) || extension != L".xml") {
      Trace(L"download make model xml file failed 2 !");
      return 1;
    }
    if (MakeModelLocally(*this, m_modelXmlPath, m_saveFolder, m_fileName, m_modelPath, std::move(params)) !=
        kMadeLocally) {
      ShowFailure(L"零件造型或重命名失败，请检查后重试..", "0365");
      return 1;
    }
    destination = m_modelPath;
  } else {
    destination = m_saveFolder + m_fileName + extension;
    // The new download replaces a file of that name; it is deleted only once
    // it has been copied.
    if (pb::copyFile(m_modelPath, destination, false)) pb::deleteFile(m_modelPath);
    if (!pb::fileExists(destination)) {
      ShowFailure(L"标准件下载失败！", "0366");
      return 1;
    }
    if (IsStep(destination)) {
      // On success, destination now names the SolidWorks file that is opened below.
      if (ConvertStepToSw(destination, ComPtr<ISldWorks>(m_app).detach()) != 1) return 3;
      Trace(L"new part path =" + destination);
    }
  }

  if (!m_app) return 1;
  const Text path(destination), configuration(L"");
  int32_t errors = 0, warnings = 0;
  ComPtr<IModelDoc2> document;
  m_app->OpenDoc(path, DocumentTypeOf(destination), 1, configuration, &errors, &warnings, document.put());
  if (!document) return 1;
  WriteAttributes(document.get());
  return 0;
}

// Attaches appRef. Returns 1 with path replaced by the saved SolidWorks file, otherwise 0.
int ConvertStepToSw(std::wstring& path, ISldWorks* appRef) {
  ComPtr<ISldWorks> app;
  app.attach(appRef);
  if (!pb::fileExists(path)) {
    Trace(L"stp文件不存在");
    return 0;
  }
  if (!IsStep(path)) {
    Trace(L"\n不是stp文件");
    return 0;
  }
  if (!app) return 0;
  const std::wstring base = pb::withoutExtension(path);
  // Only one file is deleted: the .sldprt when it exists, otherwise the .sldasm.
  if (pb::fileExists(base + L".sldprt") || pb::fileExists(base + L".sldasm")) {
    Trace(L"\nsteo格式转solidworks同名文件已存在，删除，保证最新文件");
    pb::deleteFile(pb::fileExists(base + L".sldprt") ? base + L".sldprt" : base + L".sldasm");
  }
  pc::VARIANT_BOOL loaded = pc::VARIANT_FALSE;
  {
    const Text file(path), arguments(L"r");
    int32_t value = 0;
    app->LoadFile(file, arguments, &value, &loaded);
  }
  ComPtr<IModelDoc2> document;
  // Only a loaded file counts: the active document is otherwise the user's
  // own, which must not be saved over and deleted as the conversion.
  if (loaded) {
    ComPtr<pc::IDispatch> active;
    app->get_ActiveDoc(active.put());
    if (active) active->QueryInterface(IModelDoc2::iid, reinterpret_cast<void**>(document.put()));
  }
  if (!document) {
    Trace(L"\n打开stp文件失败");
    return 0;
  }
  pc::BSTR nameText = nullptr;
  document->GetPathName(&nameText);
  const std::wstring loadedPath = TakeText(nameText);
  int32_t type = 0;
  document->GetType(&type);
  const std::wstring stepPath = path;
  // The loaded document's type picks the extension: "bolt.stp" becomes "bolt.sldasm" for an
  // assembly, otherwise "bolt.sldprt".
  const std::wstring newPath = base + (type == kSwAssembly ? L".sldasm" : L".sldprt");
  // The path is changed before the save result is known, so after a failed save the caller holds
  // the new name.
  path = newPath;
  const Text target(newPath);
  int32_t errors = 0, warnings = 0;
  pc::VARIANT_BOOL saved = pc::VARIANT_FALSE;
  document->SaveAs(target, 0, 4, &errors, &warnings, &saved);
  if (!saved) {
    Trace(L"\n保存文件失败");
    return 0;
  }
  app->CloseDoc(target);
  Trace(L"\n delete stp file = " + stepPath);
  if (pb::fileExists(stepPath)) pb::deleteFile(stepPath);
  // The document's own path after loading is deleted too, unless it names the new file (ignoring
  // case), so only the converted file remains.
  if (!loadedPath.empty() && pb::fileExists(loadedPath) && pb::compareNoCase(loadedPath, newPath) != 0)
    pb::deleteFile(loadedPath);
  return 1;
}

}  // namespace swdrive
