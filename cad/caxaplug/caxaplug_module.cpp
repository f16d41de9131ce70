// The add-in module's COM exports: the class object of the part data object
// and its registration (the add-in server's class comes with the start-up).
#include "cad/caxaplug/caxa_plug_edo.h"
#include "platform/base/kvx_export.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/com/class_object.h"

namespace pcom = platform::com;

namespace caxaplug {

const pcom::ServerRegistration& EdoRegistration() {
  static const pcom::ServerRegistration entry{caxaplug::CLSID_CaxaPlugEDO, L"CaxaPlugEDO Class",
                                              L"CaxaPlug.CaxaPlugEDO.1", L"CaxaPlug.CaxaPlugEDO",
                                              /*curVer*/ false, L"both", L""};
  return entry;
}

}  // namespace caxaplug

extern "C" KVX_EXPORT pcom::HRESULT DllGetClassObject(const pcom::CLSID& clsid, const pcom::IID& iid, void** object) {
  if (!object) return pcom::E_POINTER;
  *object = nullptr;
  if (clsid == caxaplug::CLSID_CaxaPlugEDO) {
    auto factory = pcom::make<pcom::ClassFactory<caxaplug::CCaxaPlugEDO>>();
    return factory->QueryInterface(iid, object);
  }
  return pcom::CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" KVX_EXPORT pcom::HRESULT DllRegisterServer() {
  const std::wstring module = platform::base::modulePathOf(reinterpret_cast<const void*>(&DllGetClassObject));
  return pcom::registerInprocServer(caxaplug::EdoRegistration(), module) ? pcom::S_OK : pcom::SELFREG_E_CLASS;
}

extern "C" KVX_EXPORT pcom::HRESULT DllUnregisterServer() {
  return pcom::unregisterInprocServer(caxaplug::EdoRegistration()) ? pcom::S_OK : pcom::SELFREG_E_CLASS;
}
