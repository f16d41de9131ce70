/*
 * Connects the add-in to its host and later disconnects it. InitSelf keeps the host's site and
 * builds the application and data-transfer sinks. It stores the base application in the global
 * g_spiBaseApp, which the part-download code also reads. It then attaches the sinks to the
 * application, its open documents and its transfer manager, makes the module's single hidden
 * message window, and asks the host for the add-in's command and control bar. DeInitSelf undoes
 * these steps in roughly reverse order: command, application sink, catalogue notice and hidden
 * window, transfer sink, site and global application.
 */
#include "cad/caxaplug/caxa_plug_addin.h"

#include "cad/caxaplug/download_part_process.h"
#include "cad/insertui/hint_exports.h"
#include "platform/base/module.h"
#include "platform/base/trace.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace caxaplug {

namespace pcom = platform::com;
namespace pw = platform::win;
using pcom::ComPtr;
using pcom::E_FAIL;
using pcom::S_FALSE;
using pcom::S_OK;

namespace {

// The module's only hidden window. CreateMessageWindow creates it, DestroyHiddenWindow deletes it,
// and it is null in between.
CCaxaAddInDlg* g_pAddInDlg = nullptr;

// The window is destroyed before its object is deleted, and the pointer is reset, so a second call
// does nothing. CreateMessageWindow and NotifyCatalogClosed both rely on this.
void DestroyHiddenWindow() {
  if (!g_pAddInDlg) return;
  g_pAddInDlg->DestroyWindow();
  delete g_pAddInDlg;
  g_pAddInDlg = nullptr;
}

}  // namespace

CCaxaAddInDlg* HiddenMessageWindow() { return g_pAddInDlg; }

// The texts are fixed here rather than read from the module. Any id not listed gives an empty
// string, which would then be handed on as is.
std::wstring LoadModuleString(int id) {
  switch (id) {
    case IDS_TOOLBAR_TITLE: return L"Selvane工具栏";
    case IDS_COMMAND_UNIQUE_NAME: return L"联系我们a";
    case IDS_COMMAND_DISPLAY_NAME: return L"启动Vantor应用中心";
    case IDS_COMMAND_STATUS: return L"启动Vantor应用中心，享受更多便捷服务。";
    case IDS_COMMAND_TOOLTIP: return L"联系我们d";
    default: return L"";
  }
}

// The picture owns its bitmap: here the module's path and the bitmap's id.
ComPtr<pcom::IPictureDisp> MakePictureFromBitmap(int bitmapId) {
  // Only the two command bitmaps are known. Any other id gives null, which CreateAddinCommand
  // passes to the host as a missing picture.
  if (bitmapId != IDB_COMMAND_SMALL && bitmapId != IDB_COMMAND_LARGE) return nullptr;
  // The path comes from the address of a function in this module, so the bitmap is loaded from the
  // add-in's own file and not from the host's executable.
  const std::wstring module = platform::base::modulePathOf(reinterpret_cast<const void*>(&MakePictureFromBitmap));
  return pcom::createPictureDisp(module, bitmapId);
}

CCaxaPlugAddin::CCaxaPlugAddin() = default;

CCaxaPlugAddin::~CCaxaPlugAddin() {
  ReleaseAddinState();
  if (m_spAppSink) {
    m_spAppSink->DetachApplication();
    m_spAppSink = nullptr;
  }
  m_spiSite = nullptr;
}

// The output is cleared first, so any failure leaves it null. The site is queried anew on every
// call.
HRESULT CCaxaPlugAddin::GetBaseApp(ComPtr<caxasim::IZBaseApp>& spiBaseApp) const {
  spiBaseApp = nullptr;
  ComPtr<caxasim::IZAddinSite> site;
  HRESULT hr = site.queryFrom(m_spiSite.get());
  // A failed query returns its own HRESULT. A query that succeeds but gives a null site becomes
  // E_FAIL, so the caller never sees success without a site.
  if (pcom::failed(hr) || !site) return pcom::failed(hr) ? hr : E_FAIL;
  return site->GetBaseApp(spiBaseApp.put());
}

// Requires a non-null spiBaseApp. If the manager comes back null with a success code, that code is
// returned and spiEnv stays null, so callers check spiEnv as well.
HRESULT CCaxaPlugAddin::GetEnvironment(caxasim::IZBaseApp* spiBaseApp, ComPtr<caxasim::IZEnvironment>& spiEnv) const {
  spiEnv = nullptr;
  ComPtr<caxasim::IZEnvironmentMgr> spiEnvMgr;
  HRESULT hr = spiBaseApp->get_EnvironmentMgr(spiEnvMgr.put());
  if (pcom::failed(hr) || !spiEnvMgr) return hr;
  return spiEnvMgr->GetEnvironment(2, spiEnv.put());
}

// Each step that fails ends the start with its HRESULT; nothing done before
// is undone (a second InitSelf then fails at once, the site being held).
HRESULT CCaxaPlugAddin::InitSelf(IUnknown* site) {
  // A second start is refused while a site is held; only DeInitSelf releases it.
  if (m_spiSite) return E_FAIL;
  m_spiSite = site;
  if (!m_spiSite) return E_FAIL;

  // Existing sinks are reused, so a start that failed after this point can be retried once the
  // site is cleared.
  if (!m_spAppSink) m_spAppSink = pcom::make<CCaxaPlugAppEventsSink>();
  if (!m_spAppSink) return E_FAIL;
  if (!m_spTransferSink) m_spTransferSink = pcom::make<CCaxaPlugUniDataTransferEventsSink>();
  if (!m_spTransferSink) return E_FAIL;

  ComPtr<caxasim::IZBaseApp> spiBaseApp;
  HRESULT hr = GetBaseApp(spiBaseApp);
  if (pcom::failed(hr) || !spiBaseApp) return hr;
  // Must be set before AttachApplicationSinks, which lists the documents through this global and
  // returns E_FAIL without it.
  g_spiBaseApp = spiBaseApp;

  if (hr = AttachApplicationSinks(); pcom::failed(hr)) return hr;
  if (hr = CreateMessageWindow(); pcom::failed(hr)) return hr;

  ComPtr<caxasim::IZEnvironment> spiEnv;
  hr = GetEnvironment(spiBaseApp.get(), spiEnv);
  if (pcom::failed(hr) || !spiEnv) return hr;

  // The command is optional: a refused one leaves a null handler.
  m_spiCommandHandler = CreateAddinCommand();
  const std::wstring csToolbarTitle = LoadModuleString(IDS_TOOLBAR_TITLE);

  hr = GetEnvironment(spiBaseApp.get(), spiEnv);
  if (pcom::failed(hr) || !spiEnv) return hr;
  ComPtr<IUnknown> spiRibbonBar;
  // The host must have ribbon bar 0. Without it the control bar is never made, and InitSelf
  // returns that call's code.
  hr = spiEnv->GetRibbonBar(0, spiRibbonBar.put());
  if (pcom::failed(hr) || !spiRibbonBar) return hr;
  ComPtr<IUnknown> spiControlBar;
  pcom::Bstr title(csToolbarTitle);
  // The control bar is owned by the site. Its pointer is released on return, and
  // CreateControlBar's result becomes InitSelf's result.
  return spiEnv->CreateControlBar(m_spiSite.get(), title.get(), spiControlBar.put());
}

HRESULT CCaxaPlugAddin::AttachApplicationSinks() {
  if (m_spAppSink && m_spiSite) {
    ComPtr<caxasim::IZBaseApp> spiBaseApp;
    HRESULT hr = GetBaseApp(spiBaseApp);
    if (pcom::failed(hr) || !spiBaseApp) return hr;
    m_spAppSink->AttachApplication(spiBaseApp.as<IUnknown>().get());
  }
  // Documents open before the add-in loaded get their sinks here.
  if (!g_spiBaseApp) return E_FAIL;
  pcom::Variant varDocs;
  HRESULT hr = g_spiBaseApp->get_Documents(varDocs.put());
  if (pcom::failed(hr)) return hr;

  if (!(varDocs.vt & pcom::VT_ARRAY)) return E_FAIL;
  const pcom::VARTYPE elementType = varDocs.vt & pcom::VT_TYPEMASK;
  if (!(elementType & 0x000D)) return E_FAIL;
  pcom::SAFEARRAY* array = varDocs.parray;
  // A null or multi-dimensional array lists no documents and still counts as success.
  if (!array || pcom::safeArrayGetDim(array) != 1) return S_OK;
  // Upper starts one below lower. If the bound queries fail, count is 0 and the result is S_FALSE.
  // For example, bounds 0 and 2 give 3 documents, while bounds 1 and 0 give none.
  int32_t lower = 0, upper = -1;
  pcom::safeArrayGetLBound(array, 1, &lower);
  pcom::safeArrayGetUBound(array, 1, &upper);
  const int32_t count = upper - lower + 1;
  if (count <= 0) return S_FALSE;

  for (int32_t i = 0; i < count; ++i) {
    // Each element is read in the form the array holds it: an interface
    // pointer for interface arrays, a VARIANT for variant arrays. Arrays of
    // any other element type name no documents.
    ComPtr<IUnknown> element;
    if (elementType == pcom::VT_UNKNOWN || elementType == pcom::VT_DISPATCH) {
      IUnknown* raw = nullptr;
      // SafeArrayGetElement hands back an AddRef'd interface, so the pointer is adopted rather
      // than referenced again.
      if (pcom::succeeded(pcom::safeArrayGetElement(array, lower + i, &raw))) element = ComPtr<IUnknown>::adopt(raw);
    } else if (elementType == pcom::VT_VARIANT) {
      pcom::Variant value;
      if (pcom::succeeded(pcom::safeArrayGetElement(array, lower + i, value.put()))) element = value.unknown();
    }
    if (!element) continue;
    ComPtr<caxasim::IZDoc> spiDocDisp;
    // Elements that are not documents are skipped silently.
    if (pcom::succeeded(element->QueryInterface(caxasim::IZDoc::iid, spiDocDisp.putVoid())) && spiDocDisp)
      m_spAppSink->AttachDocument(spiDocDisp.get());
  }
  return S_OK;
}

HRESULT CCaxaPlugAddin::CreateMessageWindow() {
  if (m_spTransferSink && m_spiSite) {
    ComPtr<caxasim::IZBaseApp> spiBaseApp;
    HRESULT hr = GetBaseApp(spiBaseApp);
    if (pcom::failed(hr) || !spiBaseApp) return hr;
    ComPtr<caxasim::IZUniDataTransferMgr> spiUniDataTransferMgr;
    hr = spiBaseApp->get_UniDataTransferMgr(spiUniDataTransferMgr.put());
    if (pcom::failed(hr) || !spiUniDataTransferMgr) return hr;
    m_spTransferSink->AttachTransferManager(spiUniDataTransferMgr.as<IUnknown>().get());
    pcom::Bstr bstrCF(kTransferFormat);
    uint32_t ulCF = 0;
    // The number the host returns for the format is not kept.
    spiUniDataTransferMgr->RegisterFormat(bstrCF.get(), &ulCF);
  }
  // Any earlier window is destroyed first, so the module never holds two.
  DestroyHiddenWindow();
  g_pAddInDlg = new CCaxaAddInDlg();
  g_pAddInDlg->Create();  // hidden: the window is never shown
  return S_OK;
}

ComPtr<IUnknown> CCaxaPlugAddin::CreateAddinCommand() {
  pcom::Bstr csUniqueName(LoadModuleString(IDS_COMMAND_UNIQUE_NAME));
  pcom::Bstr csDisplayName(LoadModuleString(IDS_COMMAND_DISPLAY_NAME));
  pcom::Bstr csStatusString(LoadModuleString(IDS_COMMAND_STATUS));
  pcom::Bstr csTooltip(LoadModuleString(IDS_COMMAND_TOOLTIP));
  // The pictures go to the host, which keeps its own references; the add-in
  // lets go of its references when it returns.
  ComPtr<pcom::IPictureDisp> spiSmallPicture = MakePictureFromBitmap(IDB_COMMAND_SMALL);
  ComPtr<pcom::IPictureDisp> spiLargePicture = MakePictureFromBitmap(IDB_COMMAND_LARGE);
  ComPtr<caxasim::IZAddinSite> site;
  // Without an add-in site, no command is made and InitSelf carries on.
  site.queryFrom(m_spiSite.get());
  if (!site) return nullptr;
  ComPtr<IUnknown> spiCommandHandler;
  HRESULT hr = site->CreateCommand(csUniqueName.get(), csDisplayName.get(), csStatusString.get(), csTooltip.get(),
                                   spiSmallPicture.get(), spiLargePicture.get(), spiCommandHandler.put());
  if (pcom::failed(hr) || !spiCommandHandler) return nullptr;
  return spiCommandHandler;
}

// Shared by the destructor and DeInitSelf, and it always reports S_OK.
HRESULT CCaxaPlugAddin::ReleaseAddinState() {
  m_spiCommandHandler = nullptr;
  return S_OK;
}

HRESULT CCaxaPlugAddin::DeInitSelf() {
  try {
    const HRESULT hr = ReleaseAddinState();
    if (m_spAppSink) {
      // Its destruction detaches and releases every document sink it holds.
      m_spAppSink->DetachApplication();
      m_spAppSink = nullptr;
    }
    if (m_spTransferSink) {
      // Runs only when the transfer sink exists. Without that sink, neither the catalogue notice
      // nor the hidden window's destruction happens here.
      NotifyCatalogClosed();
      m_spTransferSink = nullptr;
    }
    m_spiSite = nullptr;
    // Cleared last. From here on, GetActiveDoc returns null and the part-download code fails
    // early.
    g_spiBaseApp = nullptr;
    return hr;
  } catch (...) {
    platform::base::trace(L"Exception thrown during DeInitSelf() of CCaxaPlug Add-in!!!\n");
    return E_FAIL;
  }
}

HRESULT CCaxaPlugAddin::NotifyCatalogClosed() {
  // The catalogue program hears that the add-in is gone; nothing waits for it.
  FindFlaggedWindow(kCatalogueWindowProperty, &m_hCatalogWindow);
  if (m_hCatalogWindow) {
    pw::postMessage(m_hCatalogWindow, CaxaPlugUnloadedMessage, 0, 0);
    m_hCatalogWindow = nullptr;
  }
  DestroyHiddenWindow();
  // The transfer manager is detached only after the hidden window is gone.
  if (m_spTransferSink) m_spTransferSink->DetachTransferManager();
  return S_OK;
}

}  // namespace caxaplug
