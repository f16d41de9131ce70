/*
 * Connects the module to AutoCAD: acrxEntryPoint passes every message to the single application
 * object. Its init handler writes the COM registry keys and creates the hidden window, and its
 * unload handler destroys that window and notifies the catalogue window. The hidden window carries
 * the launcher's property from its initialisation on and turns each InsertPartMessage into a call
 * to HandleInsertPartMessage. The remaining exports answer COM's registration and lifetime
 * queries, and no class object is served.
 */
#include "cad/acadplug/acadplug_app.h"

#include "cad/acadplug/insert_handler.h"
#include "cad/insertui/hint_exports.h"
#include "platform/base/registry.h"
#include "platform/cad/acad/aced.h"

namespace pb = platform::base;
namespace pc = platform::com;
namespace pu = platform::ui;
namespace pw = platform::win;

namespace {

CAcadPlugApp g_app;
CBgHideMsgDlg* g_hideDlg = nullptr;
pw::HWND g_unloadTarget = nullptr;
int g_lockCount = 0;

constexpr pb::RegistryRoot kClasses = pb::RegistryRoot::ClassesRoot;

}  // namespace

const pu::DialogTemplate& BgHideMsgDlgTemplate() {
  // Built once, on the first call, and shared by every dialog after.
  static const pu::DialogTemplate t = [] {
    pu::DialogTemplate d;
    d.id = IDD_BG_HIDE_MSG;
    d.caption = L"Dialog";
    d.cx = 316;
    d.cy = 180;
    d.frameless = false;
    d.controls = {
        {pu::IDOK, pu::ControlKind::PushButton, L"OK", 205, 159, 50, 14, true, 0},
        {pu::IDCANCEL, pu::ControlKind::PushButton, L"Cancel", 259, 159, 50, 14, true, 0},
    };
    return d;
  }();
  return t;
}

CBgHideMsgDlg::CBgHideMsgDlg() : pu::Dialog(BgHideMsgDlgTemplate(), "CBgHideMsgDlg") {}

CBgHideMsgDlg::~CBgHideMsgDlg() = default;  // the window goes with its owner

bool CBgHideMsgDlg::Create() {
  m_window = pw::OwnedWindow([](pw::HWND window, pw::UINT message, pw::WPARAM wParam, pw::LPARAM lParam) {
    if (message == InsertPartMessage) return OnInsertPartMessage(wParam, lParam);
    // WM_COPYDATA and everything else: the default processing, no data read.
    return pw::defaultWindowProc(window, message, wParam, lParam);
  });
  // When the window cannot be made, false is returned before the property is set, so no window
  // carries it.
  if (!m_window) return false;
  return OnInitDialog();
}

bool CBgHideMsgDlg::OnInitDialog() {
  pw::setProperty(m_window.get(), kAcadPlugWindowProperty, kAcadPlugWindowPropertyValue);
  return true;
}

pw::LRESULT CBgHideMsgDlg::OnInsertPartMessage(pw::WPARAM, pw::LPARAM) {
  HandleInsertPartMessage();
  return 0;
}

CBgHideMsgDlg* AcadPlugHiddenWindow() { return g_hideDlg; }

void CAcadPlugApp::RegisterServer() {
  if (DllRegisterServer() < 0) acutPrintf(L"Failed to register COM server.\n");
}

AcRx::AppRetCode CAcadPlugApp::OnInitApp(void*) {
  RegisterServer();
  // A window left by an earlier init is destroyed first, so only one carries the property; init
  // reports success whether or not the window came up.
  delete g_hideDlg;
  g_hideDlg = new CBgHideMsgDlg();
  g_hideDlg->Create();
  g_hideDlg->hide();  // never shown
  return AcRx::kRetOK;
}

AcRx::AppRetCode CAcadPlugApp::OnUnloadApp(void*) {
  // The window, and with it the property, is gone before the catalogue window is told of the
  // unload.
  delete g_hideDlg;
  g_hideDlg = nullptr;
  // A return of 0 with a window found means the catalogue window is there; the message is posted,
  // not sent, so unloading does not wait for it.
  if (FindFlaggedWindow(kCatalogueWindowProperty, &g_unloadTarget) == 0 && g_unloadTarget) {
    pw::postMessage(g_unloadTarget, AcadPlugUnloadedMessage, 0, 0);
    g_unloadTarget = nullptr;
  }
  return AcRx::kRetOK;
}

AcRx::AppRetCode CAcadPlugApp::Dispatch(AcRx::AppMsgCode message, void* packet) {
  switch (message) {
    case AcRx::kInitAppMsg: return OnInitApp(packet);
    case AcRx::kUnloadAppMsg: return OnUnloadApp(packet);
    default: return AcRx::kRetOK;  // codes 0 and 3 to 15: the empty tables; others: 0
  }
}

extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message, void* packet) {
  return g_app.Dispatch(message, packet);
}

extern "C" int acrxGetApiVersion() { return 1; }

// The registry script: AppID\{...} = "acadplug" (AppID kept for good),
// acadplug.arx's AppID, and the type library AcadPlugLib 1.0 without types.
extern "C" pc::HRESULT DllRegisterServer() {
  namespace reg = pb::registry;
  const std::wstring appKey = std::wstring(L"AppID\\") + kAcadPlugAppId;
  const std::wstring libKey = std::wstring(L"TypeLib\\") + kAcadPlugLibId + L"\\1.0";
  // && stops at the first failed write, leaving the later keys unwritten and giving E_FAIL.
  const bool ok = reg::setString(kClasses, appKey, L"", L"acadplug") &&
                  reg::setString(kClasses, L"acadplug.arx", L"AppID", kAcadPlugAppId) &&
                  reg::setString(kClasses, libKey, L"", L"acadplug 1.0 Type Library");
  return ok ? pc::S_OK : pc::E_FAIL;
}

extern "C" pc::HRESULT DllUnregisterServer() {
  namespace reg = pb::registry;
  // Results are not checked, and S_OK is always returned.
  reg::deleteKey(kClasses, std::wstring(L"AppID\\") + kAcadPlugAppId);
  reg::deleteKey(kClasses, L"acadplug.arx");
  reg::deleteKey(kClasses, std::wstring(L"TypeLib\\") + kAcadPlugLibId);
  return pc::S_OK;
}

extern "C" pc::HRESULT DllGetClassObject(const pc::GUID&, const pc::IID&, void** object) {
  // The out pointer is cleared even on failure, as COM expects of this export.
  if (object) *object = nullptr;
  return pc::hresult(0x80040111);  // CLASS_E_CLASSNOTAVAILABLE: the module serves no class
}

extern "C" pc::HRESULT DllCanUnloadNow() { return g_lockCount == 0 ? pc::S_OK : pc::S_FALSE; }
