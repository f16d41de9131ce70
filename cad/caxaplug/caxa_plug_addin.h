// The add-in server CCaxaPlugAddin that CAXA creates through the module's
// class object and drives through IZAddinServer: InitSelf connects the
// application, document and data-transfer sinks, creates the hidden message
// window, registers the data-transfer format "Vantor2.0" and makes the
// add-in's command and tool bar; DeInitSelf tells the catalogue side that
// the add-in is gone and releases everything.
#pragma once
#include <string>

#include "cad/caxaplug/caxa_addin_dlg.h"
#include "cad/caxaplug/caxa_event_sinks.h"
#include "cad/caxaplug/module_lock.h"
#include "platform/cad/caxa/caxasim.h"
#include "platform/com/picture.h"
#include "platform/com/unknown.h"
#include "platform/win/window.h"

namespace caxaplug {

inline constexpr platform::com::CLSID CLSID_CaxaPlugAddin =
    platform::com::guid("19A80FCD-5934-423F-8490-EBED822EFAA3");
inline constexpr platform::com::IID LIBID_CaxaPlugLib = platform::com::guid("29E44FE6-E8AE-4304-9020-858A654852DC");

// Posted to the catalogue side's window when CAXA unloads the add-in.
inline constexpr platform::win::UINT CaxaPlugUnloadedMessage = 0x60B;
inline constexpr const wchar_t* kCatalogueWindowProperty = L"DeZadorazAriroveProgressFlag";
// The data-transfer format of catalogue parts dropped onto the scene.
inline constexpr const wchar_t* kTransferFormat = L"Vantor2.0";

// The module's string and bitmap resources.
enum : int {
  IDS_TOOLBAR_TITLE = 32792,
  IDS_COMMAND_UNIQUE_NAME = 32793,
  IDS_COMMAND_DISPLAY_NAME = 32794,
  IDS_COMMAND_STATUS = 32795,
  IDS_COMMAND_TOOLTIP = 32796,
  IDB_COMMAND_SMALL = 238,
  IDB_COMMAND_LARGE = 239,
};
// A string of the module's string table; empty for an unknown id.
std::wstring LoadModuleString(int id);
// An OLE picture of one of the module's bitmaps (null when it has none).
platform::com::ComPtr<platform::com::IPictureDisp> MakePictureFromBitmap(int bitmapId);

// The hidden message window of the running add-in, owned by the module (null
// when none).
CCaxaAddInDlg* HiddenMessageWindow();

class CCaxaPlugAddin final : public platform::com::Object<caxasim::IZAddinServer> {
 public:
  CCaxaPlugAddin();
  // Releases the command handler, detaches and releases the application
  // sink and releases the site; the unload notice, the data-transfer sink
  // and the hidden window are left as they are.
  ~CCaxaPlugAddin() override;

  HRESULT InitSelf(IUnknown* site) override;
  HRESULT DeInitSelf() override;

  HRESULT AttachApplicationSinks();
  HRESULT CreateMessageWindow();
  // The command the host made for the add-in, or null when it refused.
  platform::com::ComPtr<IUnknown> CreateAddinCommand();
  HRESULT NotifyCatalogClosed();
  HRESULT ReleaseAddinState();

  // For tests: the parts of the running add-in.
  CCaxaPlugAppEventsSink* ApplicationSink() const { return m_spAppSink.get(); }
  CCaxaPlugUniDataTransferEventsSink* DataTransferSink() const { return m_spTransferSink.get(); }
  IUnknown* CommandHandler() const { return m_spiCommandHandler.get(); }
  IUnknown* Site() const { return m_spiSite.get(); }

 private:
  // Site method 7: the base application.
  HRESULT GetBaseApp(platform::com::ComPtr<caxasim::IZBaseApp>& spiBaseApp) const;
  // Base application method 19, then environment number 2.
  HRESULT GetEnvironment(caxasim::IZBaseApp* spiBaseApp, platform::com::ComPtr<caxasim::IZEnvironment>& spiEnv) const;

  platform::com::ComPtr<CCaxaPlugAppEventsSink> m_spAppSink;
  platform::com::ComPtr<CCaxaPlugUniDataTransferEventsSink> m_spTransferSink;
  platform::com::ComPtr<IUnknown> m_spiCommandHandler;
  platform::com::ComPtr<IUnknown> m_spiSite;
  platform::win::HWND m_hCatalogWindow = nullptr;
  ModuleLock m_moduleLock;
};

}  // namespace caxaplug
