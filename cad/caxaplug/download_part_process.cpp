/*
 * Opens or inserts a downloaded part file in the host's scene and tags the resulting element. Each
 * entry point first reloads the custom-property mapping and the user settings. From these it takes
 * the part file's path, the element's name and the attributes to write. The element is kept in
 * m_spiElement, which AttachDataObject and WriteMappedAttributes then use. The global
 * g_spiBaseApp, set by the add-in's start and cleared at its end, is the only route to the host.
 */
#include "cad/caxaplug/download_part_process.h"

#include "cad/caxaplug/caxa_plug_edo.h"
#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/part_file_name.h"
#include "cad/clientcfg/working_copy.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/ui/message_box.h"

namespace caxaplug {

namespace pcom = platform::com;
using pcom::ComPtr;

ComPtr<caxasim::IZBaseApp> g_spiBaseApp;

// Null when the add-in is not started, when no document is active, or when the call fails.
ComPtr<caxasim::IZDoc> GetActiveDoc() {
  if (!g_spiBaseApp) return nullptr;
  ComPtr<caxasim::IZDoc> doc;
  if (pcom::failed(g_spiBaseApp->get_ActiveDoc(doc.put()))) return nullptr;
  return doc;
}

namespace {
// Windows paths name one file whatever the case of their letters and the
// kind of their slashes.
std::wstring pathKey(std::wstring path) {
  // Only ASCII letters are lowered. For example, C:/Parts/A.ICS and c:\parts\a.ics both give
  // c:\parts\a.ics.
  for (auto& c : path) {
    if (c == L'/') c = L'\\';
    if (c >= L'A' && c <= L'Z') c = c - L'A' + L'a';
  }
  return path;
}
}  // namespace

// Both settings files are read through working copies that are made afresh
// and deleted after the read: a file that cannot be decrypted gives empty
// settings, never the content an earlier run left in the cache folder.
void CDownLoadPartProcess::LoadSettings(const char* customBomPath, const char* userSetPath) {
  clientcfg::CustomBomDocument mapping;
  clientcfg::ReadEncryptedFile(platform::base::gbkToWide(customBomPath), [&](const char* plain) {
    return mapping.Load(platform::base::gbkToWide(plain));
  });
  // Replaces the previous call's attributes, so each open or insert writes only the current
  // mapping.
  m_attributes = mapping.Items();
  clientcfg::ReadEncryptedFile(platform::base::gbkToWide(userSetPath), [&](const char* plain) {
    return clientcfg::ReadUserSettings(plain, m_userSettings, clientcfg::kCadCAXA);
  });
  m_strPartFile = m_userSettings.DownPartPath;
  // The name names an element of the scene, which any text can.
  m_strPartName = clientcfg::PartFileNameOf(m_userSettings, clientcfg::kCadCAXA).name;
}

void CDownLoadPartProcess::DeletePartFile() const {
  // The file is deleted only when both paths are set and name the same file, as pathKey compares
  // them.
  if (m_strDownloadedFile.empty() || m_strPartFile.empty()) return;
  if (pathKey(m_strPartFile) == pathKey(m_strDownloadedFile))
    platform::base::deleteFile(m_strPartFile);
}

// Returns 6 when the part file is missing and 1 when the host or element cannot be reached. It
// returns 0 only after the element has been named and tagged. OpenDocument's own result is not
// checked; its outcome is judged by whether a scene document comes back.
int CDownLoadPartProcess::OpenDownloadedPart(const char* customBomPath, const char* userSetPath) {
  LoadSettings(customBomPath, userSetPath);
  if (!platform::base::fileExists(m_strPartFile)) return 6;
  if (!g_spiBaseApp) return 1;
  ComPtr<caxasim::IZDoc> spiDoc;
  pcom::Bstr path(m_strPartFile);
  g_spiBaseApp->OpenDocument(path.get(), 0, spiDoc.put());
  auto spiSceneDoc = spiDoc.as<caxasim::IZSceneDoc>();
  if (!spiSceneDoc) return 1;
  // Stored in the member so AttachDataObject can write the attributes to it.
  spiSceneDoc->GetPartElement(m_spiElement.put());
  if (!m_spiElement) return 1;
  pcom::Bstr name(m_strPartName);
  m_spiElement->put_Name(name.get());
  auto spiExt = m_spiElement.as<caxasim::IZElementExtension>();
  if (!spiExt) return 1;
  AttachDataObject(spiExt.get());
  // Here the file is deleted only after the element is tagged.
  DeletePartFile();
  return 0;
}

// Unlike opening, a missing file here also shows the user a message box. An insert that fails
// gives 3.
int CDownLoadPartProcess::InsertDownloadedPart(const char* customBomPath, const char* userSetPath) {
  LoadSettings(customBomPath, userSetPath);
  if (!platform::base::fileExists(m_strPartFile)) {
    platform::ui::messageBox(nullptr, L"CAXA提示：下载零件不存在，请检查！", L"Vantor", platform::ui::MB_OK);
    return 6;
  }
  return InsertIntoScene(m_strPartFile) ? 0 : 3;
}

bool CDownLoadPartProcess::InsertIntoScene(std::wstring partFile) {
  // Checked again because InsertIntoScene takes any path.
  if (!platform::base::fileExists(partFile)) {
    platform::base::trace(L"PathFileExists(stpFilePath)");
    platform::base::trace(partFile);
    platform::base::tracef("DWORD:::::%d", 2);
    return false;
  }
  ComPtr<caxasim::IZDoc> spiActiveDoc = GetActiveDoc();
  if (!spiActiveDoc) {
    platform::base::trace(L"spiActiveDoc = GetActiveDoc();");
    return false;
  }
  auto spiSceneDoc = spiActiveDoc.as<caxasim::IZSceneDoc>();
  if (!spiSceneDoc) {
    platform::base::trace(L"if(spiSceneDoc==NULL);");
    return false;
  }
  pcom::Bstr path(partFile);
  // The previous element is replaced by the inserted one. A failure or a null element ends the
  // insert with false.
  if (pcom::failed(spiSceneDoc->InsertPartFile(path.get(), 0, m_spiElement.put())) || !m_spiElement) return false;
  pcom::Bstr name(m_strPartName);
  m_spiElement->put_Name(name.get());
  // Here deletion comes before tagging, so the file is gone even if tagging fails.
  DeletePartFile();
  auto spiExt = m_spiElement.as<caxasim::IZElementExtension>();
  if (!spiExt) return false;
  AttachDataObject(spiExt.get());
  return true;
}

void CDownLoadPartProcess::AttachDataObject(caxasim::IZElementExtension* spiExt) {
  pcom::Bstr clsid(pcom::formatGuid(CLSID_CaxaPlugEDO));
  ComPtr<IUnknown> spiUnk;
  // If the object cannot be added, nothing else happens: no attributes are written and no Update
  // is made.
  if (pcom::failed(spiExt->AddExtensionDataObject(clsid.get(), -1, spiUnk.put()))) return;
  // The catalogue part id is not known here: the object gets 0.
  if (auto spiEDO = spiUnk.as<ICaxaPlugEDO>()) {
    int32_t lPartID = 0;
    spiEDO->SetPartID(&lPartID);
  }
  // Attributes and Update need the element, which both callers have set by this point.
  if (m_spiElement) {
    WriteMappedAttributes();
    // The finishing call takes 1 (true), as the host's own add-ins pass it.
    m_spiElement->Update(1);
  }
}

bool CDownLoadPartProcess::WriteMappedAttributes() {
  // Returns false only when there is no element or no property manager. Failures of individual
  // properties are ignored, and an empty mapping still gives true.
  if (!m_spiElement) return false;
  ComPtr<caxasim::IZCustomPropMgr> manager;
  if (pcom::failed(m_spiElement->get_CustomPropMgr(-1, manager.put())) || !manager) return false;
  for (const auto& item : m_attributes) {
    pcom::Bstr name(item.CusName);
    // Each value is written as text, whatever its content.
    pcom::Variant value(std::wstring_view(item.Value));
    manager->SetProperty(name.get(), value, -1);
  }
  return true;
}

}  // namespace caxaplug
