// acadplug's module entry: AutoCAD's entry point, the application object
// that answers AutoCAD's messages, the hidden window that the launcher finds
// by its property "ZoDARAutoCADFlag" and sends InsertPartMessage, and the
// module's COM registration.
#pragma once
#include <cstdint>

#include "platform/base/kvx_export.h"
#include "platform/cad/acad/acrx.h"
#include "platform/com/unknown.h"
#include "platform/ui/dialog.h"
#include "platform/win/window.h"

#define ACADPLUG_API KVX_EXPORT

inline constexpr platform::win::UINT InsertPartMessage = 0x5F5;
inline constexpr platform::win::UINT AcadPlugUnloadedMessage = 0x609;
inline constexpr const wchar_t* kAcadPlugWindowProperty = L"ZoDARAutoCADFlag";
inline constexpr intptr_t kAcadPlugWindowPropertyValue = 0x457;
inline constexpr const wchar_t* kCatalogueWindowProperty = L"DeZadorazAriroveProgressFlag";
inline constexpr const wchar_t* kAcadPlugAppId = L"{4BE247E6-8B17-4614-86AC-D4565C943DDF}";
inline constexpr const wchar_t* kAcadPlugLibId = L"{3E8074E2-8291-4384-B4E3-4CE1A5F52A1E}";
inline constexpr int IDD_BG_HIDE_MSG = 141;

const platform::ui::DialogTemplate& BgHideMsgDlgTemplate();

// The hidden, never shown dialog. Its window carries "ZoDARAutoCADFlag"
// (0x457) from its initialisation on and runs the insertion when
// InsertPartMessage arrives.
class CBgHideMsgDlg : public platform::ui::Dialog {
 public:
  CBgHideMsgDlg();
  ~CBgHideMsgDlg() override;
  // Creates the window (modeless, not visible) and runs OnInitDialog.
  bool Create();
  bool OnInitDialog();
  platform::win::HWND GetSafeHwnd() const { return m_window.get(); }
  static platform::win::LRESULT OnInsertPartMessage(platform::win::WPARAM wParam, platform::win::LPARAM lParam);

 private:
  platform::win::OwnedWindow m_window;
};

class CAcadPlugApp {
 public:
  AcRx::AppRetCode OnInitApp(void* packet);
  AcRx::AppRetCode OnUnloadApp(void* packet);
  // Each code from 0 to 15 to its handler; any other code gives 0.
  AcRx::AppRetCode Dispatch(AcRx::AppMsgCode message, void* packet);
  void RegisterServer();
};

// The hidden window now, or null (tests).
CBgHideMsgDlg* AcadPlugHiddenWindow();

extern "C" ACADPLUG_API AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message, void* packet);
extern "C" ACADPLUG_API int acrxGetApiVersion();
extern "C" ACADPLUG_API platform::com::HRESULT DllRegisterServer();
extern "C" ACADPLUG_API platform::com::HRESULT DllUnregisterServer();
extern "C" ACADPLUG_API platform::com::HRESULT DllGetClassObject(const platform::com::GUID& clsid,
                                                                 const platform::com::IID& iid, void** object);
extern "C" ACADPLUG_API platform::com::HRESULT DllCanUnloadNow();
