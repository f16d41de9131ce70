// A test add-in server for the host program: started by the simulated CAXA
// through its class object, it takes the base application, serves the part
// data object in the process and creates caxaplug's message window, so that
// a launcher's InsertPartMessage runs caxaplug's insert handling inside the
// host. The add-in's own server (with its command, tool bar and event sinks)
// replaces it once it exists.
#include "cad/caxaplug/caxa_addin_dlg.h"
#include "cad/caxaplug/caxa_plug_edo.h"
#include "cad/caxaplug/download_part_process.h"
#include "platform/base/kvx_export.h"
#include "platform/cad/caxa/caxasim.h"
#include "platform/com/class_object.h"

namespace {

namespace pcom = platform::com;

constexpr pcom::CLSID kProbeServer = pcom::guid("5E1F0C2A-9B7D-4C3E-8A61-2F4B7D9E0C13");

class ProbeServer final : public pcom::Object<caxasim::IZAddinServer> {
 public:
  pcom::HRESULT InitSelf(pcom::IUnknown* site) override {
    auto addinSite = pcom::ComPtr<pcom::IUnknown>(site).as<caxasim::IZAddinSite>();
    if (!addinSite) return pcom::E_FAIL;
    pcom::HRESULT hr = addinSite->GetBaseApp(caxaplug::g_spiBaseApp.put());
    if (pcom::failed(hr) || !caxaplug::g_spiBaseApp) return pcom::E_FAIL;
    edoCookie_ = pcom::registerClassObject(caxaplug::CLSID_CaxaPlugEDO,
                                           pcom::make<pcom::ClassFactory<caxaplug::CCaxaPlugEDO>>().get());
    return dlg_.Create() ? pcom::S_OK : pcom::E_FAIL;
  }
  pcom::HRESULT DeInitSelf() override {
    dlg_.DestroyWindow();
    if (edoCookie_) pcom::revokeClassObject(edoCookie_);
    edoCookie_ = 0;
    caxaplug::g_spiBaseApp = nullptr;
    return pcom::S_OK;
  }

 private:
  caxaplug::CCaxaAddInDlg dlg_;
  uint32_t edoCookie_ = 0;
};

}  // namespace

extern "C" KVX_EXPORT pcom::HRESULT DllGetClassObject(const pcom::CLSID& clsid, const pcom::IID& iid, void** object) {
  if (!object) return pcom::E_POINTER;
  *object = nullptr;
  if (clsid != kProbeServer) return pcom::CLASS_E_CLASSNOTAVAILABLE;
  return pcom::make<pcom::ClassFactory<ProbeServer>>()->QueryInterface(iid, object);
}
