// The module's exports: the four COM server functions over its class table
// (the add-in and the page class), and the registration of its six classes
// with the add-in's key under SolidWorks' add-ins.
#include <atomic>

#include "modeler/modelpanel/AddinPMPage.h"
#include "modeler/modelpanel/SwModeler.h"
#include "modeler/modelpanel/modelpanel_module.h"
#include "platform/base/kvx_export.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/com/aggregate.h"
#include "platform/com/class_object.h"

namespace modelpanel {

namespace pb = platform::base;
namespace pc = platform::com;
namespace reg = platform::base::registry;

namespace {

std::atomic<long> g_locks{0};

// The class object of one of the module's classes; a locked class object
// counts as a module lock. Each object can also be made as a part of an
// outer object, which then asks for its non-delegating IUnknown.
template <class T>
class ModuleClassFactory final : public pc::Object<pc::IClassFactory> {
 public:
  pc::HRESULT CreateInstance(pc::IUnknown* outer, const pc::IID& iid, void** object) override {
    return pc::createInstance<T>(outer, iid, object);
  }
  pc::HRESULT LockServer(int32_t lock) override {
    if (lock)
      ModuleLock();
    else
      ModuleUnlock();
    return pc::S_OK;
  }
};

constexpr const wchar_t* kTypeLib = L"{AD191375-4736-41EA-868B-F75DF8C8CF4F}";

}  // namespace

void ModuleLock() { ++g_locks; }
void ModuleUnlock() { --g_locks; }
long ModuleLockCount() { return g_locks.load(); }

std::vector<ClassRegistration> ClassRegistrations() {
  // Each class key carries the identifier of the class's interface.
  return {
      {{CLSID_SwModeler, L"SwModeler Class", L"modelpanel.SwModeler.1", L"modelpanel.SwModeler", true, L"Apartment",
        kTypeLib},
       L"modelpanel.SwModeler.1", L"modelpanel.SwModeler"},
      {{IAddinPMPage::iid, L"AddinPMPage Class", L"modelpanel.AddinPMPage.1", L"modelpanel.AddinPMPage", false,
        L"Apartment", L""},
       L"modelpanel.PMPage.1", L"modelpanel.PMPage"},
      {{IPart::iid, L"Part Class", L"modelpanel.Part.1", L"modelpanel.Part", false, L"Apartment", L""},
       L"modelpanel.Part.1", L"modelpanel.Part"},
      {{IAssembly::iid, L"Assembly Class", L"modelpanel.Assembly.1", L"modelpanel.Assembly", false, L"Apartment", L""},
       L"modelpanel.Assembly.1", L"modelpanel.Assembly"},
      {{IDrawing::iid, L"Drawing Class", L"modelpanel.Drawing.1", L"modelpanel.Drawing", false, L"Apartment", L""},
       L"modelpanel.Drawing.1", L"modelpanel.Drawing"},
      {{IDocView::iid, L"DocView Class", L"modelpanel.DocView.1", L"modelpanel.DocView", false, L"Apartment", L""},
       L"modelpanel.DocView.1", L"modelpanel.DocView"},
  };
}

std::wstring AddinKey() { return L"SOFTWARE\\SolidWorks\\AddIns\\" + pc::formatGuid(CLSID_SwModeler); }

}  // namespace modelpanel

namespace mp = modelpanel;
namespace pc = platform::com;
namespace pb = platform::base;
namespace reg = platform::base::registry;

namespace {

// The ProgID keys of a class under the names it registers (which may differ
// from the names its class key gives).
bool writeProgIdKeys(const mp::ClassRegistration& entry) {
  const std::wstring clsid = pc::formatGuid(entry.server.clsid);
  bool ok = true;
  for (const auto& progId : {entry.progIdKey, entry.versionIndependentKey}) {
    ok &= reg::setString(pb::RegistryRoot::ClassesRoot, progId, L"", entry.server.description);
    ok &= reg::setString(pb::RegistryRoot::ClassesRoot, progId + L"\\CLSID", L"", clsid);
  }
  if (entry.server.curVer)
    ok &= reg::setString(pb::RegistryRoot::ClassesRoot, entry.versionIndependentKey + L"\\CurVer", L"",
                         entry.server.progId);
  return ok;
}

}  // namespace

extern "C" KVX_EXPORT pc::HRESULT DllCanUnloadNow() {
  return mp::ModuleLockCount() == 0 ? pc::S_OK : pc::S_FALSE;
}

extern "C" KVX_EXPORT pc::HRESULT DllGetClassObject(const pc::CLSID& clsid, const pc::IID& iid, void** object) {
  if (!object) return pc::E_POINTER;
  *object = nullptr;
  pc::ComPtr<pc::IClassFactory> factory;
  if (clsid == mp::CLSID_SwModeler)
    factory = pc::make<mp::ModuleClassFactory<mp::CSwModeler>>();
  else if (clsid == mp::CLSID_AddinPMPage)
    factory = pc::make<mp::ModuleClassFactory<mp::CAddinPMPage>>();
  else
    return pc::CLASS_E_CLASSNOTAVAILABLE;
  return factory->QueryInterface(iid, object);
}

extern "C" KVX_EXPORT pc::HRESULT DllRegisterServer() {
  const std::wstring module = pb::modulePathOf(reinterpret_cast<const void*>(&DllGetClassObject));
  bool ok = true;
  for (const auto& entry : mp::ClassRegistrations()) {
    ok &= pc::registerInprocServer(entry.server, module);
    // The ProgID keys go under the names the class registers them by.
    if (entry.progIdKey != entry.server.progId) {
      reg::deleteKey(pb::RegistryRoot::ClassesRoot, entry.server.progId);
      reg::deleteKey(pb::RegistryRoot::ClassesRoot, entry.server.versionIndependentProgId);
    }
    ok &= writeProgIdKeys(entry);
  }
  ok &= reg::createKey(pb::RegistryRoot::ClassesRoot, pc::classKey(mp::CLSID_SwModeler) + L"\\Programmable");
  const std::wstring addin = mp::AddinKey();
  ok &= reg::setDword(pb::RegistryRoot::LocalMachine, addin, L"", 0);
  ok &= reg::setString(pb::RegistryRoot::LocalMachine, addin, L"Description", L"modelpanel AddIn");
  ok &= reg::setString(pb::RegistryRoot::LocalMachine, addin, L"Title", L"modelpanel");
  return ok ? pc::S_OK : pc::SELFREG_E_CLASS;
}

extern "C" KVX_EXPORT pc::HRESULT DllUnregisterServer() {
  bool ok = true;
  for (const auto& entry : mp::ClassRegistrations()) {
    ok &= pc::unregisterInprocServer(entry.server);
    reg::deleteKey(pb::RegistryRoot::ClassesRoot, entry.progIdKey);
    reg::deleteKey(pb::RegistryRoot::ClassesRoot, entry.versionIndependentKey);
  }
  reg::deleteKey(pb::RegistryRoot::LocalMachine, mp::AddinKey());
  return ok ? pc::S_OK : pc::SELFREG_E_CLASS;
}
