// The add-in module's COM exports: the class objects of the add-in server
// and of the part data object, their registration and the type library's,
// and whether the module may be unloaded.
#include "cad/caxaplug/caxa_plug_addin.h"
#include "cad/caxaplug/caxa_plug_edo.h"
#include "cad/caxaplug/module_lock.h"
#include "platform/base/kvx_export.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/com/class_object.h"

namespace pcom = platform::com;
namespace reg = platform::base::registry;

namespace caxaplug {

namespace {

constexpr platform::base::RegistryRoot kClasses = platform::base::RegistryRoot::ClassesRoot;

// The module's object map.
const pcom::ServerRegistration& AddinRegistration() {
  static const pcom::ServerRegistration entry{CLSID_CaxaPlugAddin, L"Selvane", L"CaxaPlugApp.CaxaPlugAddin.1",
                                              L"CaxaPlugApp.CaxaPlugAddin", /*curVer*/ true, L"Apartment", L""};
  return entry;
}

const pcom::ServerRegistration& EdoRegistration() {
  static const pcom::ServerRegistration entry{CLSID_CaxaPlugEDO, L"CaxaPlugEDO Class", L"CaxaPlug.CaxaPlugEDO.1",
                                              L"CaxaPlug.CaxaPlugEDO", /*curVer*/ false, L"both", L""};
  return entry;
}

// The add-in server's registration script: the version-independent ProgID
// has its own description, and the class key carries the add-in's names,
// its type library and the categories by which CAXA finds its add-ins.
bool RegisterAddinServer(const std::wstring& module) {
  const auto& e = AddinRegistration();
  bool ok = pcom::registerInprocServer(e, module);
  ok &= reg::setString(kClasses, e.versionIndependentProgId, L"", L"Selvane2.0");
  const std::wstring key = pcom::classKey(e.clsid);
  ok &= reg::createKey(kClasses, key + L"\\Programmable");
  ok &= reg::setString(kClasses, key, L"Name", L"Selvane");
  ok &= reg::setString(kClasses, key, L"Description", L"Selvane");
  ok &= reg::setString(kClasses, key, L"TypeLib", pcom::formatGuid(LIBID_CaxaPlugLib));
  ok &= reg::setString(kClasses, key + L"\\Required Categories", L"{2D652377-6B3B-450e-840A-5DE09A48B464}",
                       L"IronCAD, LLC Application AddIn Site");
  ok &= reg::setString(kClasses, key + L"\\Implemented Categories", L"{6CA5004A-8CD0-454d-88BA-E9700C9789A6}",
                       L"IRONCAD Application Addins");
  ok &= reg::setString(kClasses, key + L"\\Implemented Categories", L"{35B059DB-BDA6-4d16-AF33-7309088286DC}",
                       L"INOVATE Application Addins");
  return ok;
}

std::wstring TypeLibKey() { return L"TypeLib\\" + pcom::formatGuid(LIBID_CaxaPlugLib); }

// The type library CaxaPlugLib 1.0, beside the module.
bool RegisterTypeLib(const std::wstring& module) {
  const std::wstring key = TypeLibKey() + L"\\1.0";
  return reg::setString(kClasses, key, L"", L"Selvane 1.0 Type Library") &&
         reg::setString(kClasses, key + L"\\0\\win32", L"", module);
}

// A class object that counts LockServer calls as locks on the module.
template <class T>
class ModuleClassFactory final : public pcom::Object<pcom::IClassFactory> {
 public:
  pcom::HRESULT CreateInstance(pcom::IUnknown* outer, const pcom::IID& iid, void** object) override {
    if (!object) return pcom::E_POINTER;
    *object = nullptr;
    if (outer) return pcom::CLASS_E_NOAGGREGATION;
    return pcom::make<T>()->QueryInterface(iid, object);
  }
  pcom::HRESULT LockServer(int32_t lock) override {
    if (lock) LockModule();
    else UnlockModule();
    return pcom::S_OK;
  }
};

}  // namespace

}  // namespace caxaplug

extern "C" KVX_EXPORT pcom::HRESULT DllGetClassObject(const pcom::CLSID& clsid, const pcom::IID& iid, void** object) {
  if (!object) return pcom::E_POINTER;
  *object = nullptr;
  if (clsid == caxaplug::CLSID_CaxaPlugAddin)
    return pcom::make<caxaplug::ModuleClassFactory<caxaplug::CCaxaPlugAddin>>()->QueryInterface(iid, object);
  if (clsid == caxaplug::CLSID_CaxaPlugEDO)
    return pcom::make<caxaplug::ModuleClassFactory<caxaplug::CCaxaPlugEDO>>()->QueryInterface(iid, object);
  return pcom::CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" KVX_EXPORT pcom::HRESULT DllRegisterServer() {
  const std::wstring module = platform::base::modulePathOf(reinterpret_cast<const void*>(&DllGetClassObject));
  const bool ok = caxaplug::RegisterAddinServer(module) &&
                  pcom::registerInprocServer(caxaplug::EdoRegistration(), module) &&
                  caxaplug::RegisterTypeLib(module);
  return ok ? pcom::S_OK : pcom::SELFREG_E_CLASS;
}

extern "C" KVX_EXPORT pcom::HRESULT DllUnregisterServer() {
  const bool ok = pcom::unregisterInprocServer(caxaplug::AddinRegistration()) &&
                  pcom::unregisterInprocServer(caxaplug::EdoRegistration());
  reg::deleteKey(caxaplug::kClasses, caxaplug::TypeLibKey());
  return ok ? pcom::S_OK : pcom::SELFREG_E_CLASS;
}

extern "C" KVX_EXPORT pcom::HRESULT DllCanUnloadNow() {
  return caxaplug::ModuleLockCount() == 0 ? pcom::S_OK : pcom::S_FALSE;
}
