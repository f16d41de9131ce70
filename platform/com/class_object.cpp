/*
 * Keeps the process's own class objects in a mutex-guarded table, each holding one reference under
 * a non-zero cookie. getClassObject searches this table first and otherwise follows the registry's
 * InprocServer32 value to a library, which it loads once and keeps, and calls that library's
 * DllGetClassObject. coCreateInstance gets the IClassFactory by that path and calls CreateInstance
 * on it. registerInprocServer and unregisterInprocServer write and remove the matching
 * HKEY_CLASSES_ROOT keys.
 */
#include "platform/com/class_object.h"

#include <mutex>
#include <vector>

#include "platform/base/module.h"
#include "platform/base/registry.h"

namespace platform::com {

namespace reg = platform::base::registry;
using platform::base::RegistryRoot;

namespace {

struct ClassObjects {
  std::mutex mutex;
  struct Entry {
    uint32_t cookie;
    CLSID clsid;
    IUnknown* object;  // one reference held
  };
  std::vector<Entry> entries;
  uint32_t nextCookie = 1;
  // Libraries of in-process servers, loaded once and kept to the end of the
  // process (there is no CoFreeUnusedLibraries).
  std::vector<std::pair<std::wstring, void*>> libraries;
};

ClassObjects& classObjects() {
  static ClassObjects* t = new ClassObjects;  // lives to the end of the process
  return *t;
}

// Libraries are matched by their exact path text. A failed load is not recorded, so a later call
// tries the load again.
void* serverLibrary(const std::wstring& path) {
  auto& t = classObjects();
  std::lock_guard lock(t.mutex);
  for (auto& [p, lib] : t.libraries)
    if (p == path) return lib;
  void* lib = platform::base::loadLibrary(path);
  if (lib) t.libraries.emplace_back(path, lib);
  return lib;
}

}  // namespace

std::wstring classKey(const CLSID& clsid) { return L"CLSID\\" + formatGuid(clsid); }

// When the counter wraps past the largest value, the next cookie becomes 1, not 0, so 0 stays the
// answer for a null object.
uint32_t registerClassObject(const CLSID& clsid, IUnknown* classObject) {
  if (!classObject) return 0;
  classObject->AddRef();
  auto& t = classObjects();
  std::lock_guard lock(t.mutex);
  uint32_t cookie = t.nextCookie++;
  if (t.nextCookie == 0) t.nextCookie = 1;
  t.entries.push_back({cookie, clsid, classObject});
  return cookie;
}

HRESULT revokeClassObject(uint32_t cookie) {
  IUnknown* object = nullptr;
  {
    auto& t = classObjects();
    std::lock_guard lock(t.mutex);
    for (auto it = t.entries.begin(); it != t.entries.end(); ++it) {
      if (it->cookie == cookie) {
        object = it->object;
        t.entries.erase(it);
        break;
      }
    }
  }
  if (!object) return E_INVALIDARG;
  // The Release runs after the lock is released, so a class object whose destruction calls back
  // into this table does not block on the non-recursive mutex.
  object->Release();
  return S_OK;
}

HRESULT getClassObject(const CLSID& clsid, uint32_t context, const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Only the in-process bit counts: a context without it, such as 0x4 alone, is reported as not
  // registered.
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  ComPtr<IUnknown> registered;
  {
    auto& t = classObjects();
    std::lock_guard lock(t.mutex);
    for (const auto& e : t.entries)
      if (e.clsid == clsid) {
        registered = e.object;
        break;
      }
  }
  if (registered) return registered->QueryInterface(iid, object);

  auto path = reg::getString(RegistryRoot::ClassesRoot, classKey(clsid) + L"\\InprocServer32", L"");
  // A missing or empty InprocServer32 value means no server.
  if (!path || path->empty()) return REGDB_E_CLASSNOTREG;
  void* library = serverLibrary(*path);
  if (!library) return REGDB_E_CLASSNOTREG;
  auto entry = reinterpret_cast<DllGetClassObjectFunction>(
      platform::base::getProcAddress(library, kDllGetClassObjectSymbol));
  if (!entry) return REGDB_E_CLASSNOTREG;
  HRESULT hr = entry(clsid, iid, object);
  // The out pointer is cleared after a failure, even when the library's entry point left it set.
  if (failed(hr)) *object = nullptr;
  return hr;
}

HRESULT coCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  ComPtr<IClassFactory> factory;
  HRESULT hr = getClassObject(clsid, context, IClassFactory::iid, factory.putVoid());
  if (failed(hr)) return hr;
  // A factory call that succeeds but gives no factory is reported as E_UNEXPECTED.
  if (!factory) return E_UNEXPECTED;
  hr = factory->CreateInstance(outer, iid, object);
  if (failed(hr)) *object = nullptr;
  return hr;
}

bool registerInprocServer(const ServerRegistration& e, std::wstring_view modulePath) {
  const auto root = RegistryRoot::ClassesRoot;
  const std::wstring clsidText = formatGuid(e.clsid);
  bool ok = true;
  // ProgID keys are written only for non-empty names. CurVer is written only when curVer is set
  // and the versioned ProgID exists. Each write is tried even after an earlier one failed, and any
  // failure makes the result false.
  if (!e.progId.empty()) {
    ok &= reg::setString(root, e.progId, L"", e.description);
    ok &= reg::setString(root, e.progId + L"\\CLSID", L"", clsidText);
  }
  if (!e.versionIndependentProgId.empty()) {
    ok &= reg::setString(root, e.versionIndependentProgId, L"", e.description);
    ok &= reg::setString(root, e.versionIndependentProgId + L"\\CLSID", L"", clsidText);
    if (e.curVer && !e.progId.empty())
      ok &= reg::setString(root, e.versionIndependentProgId + L"\\CurVer", L"", e.progId);
  }
  const std::wstring key = classKey(e.clsid);
  // Deleting first means that subkeys from an earlier registration of this class do not survive.
  reg::deleteKey(root, key);  // removed and rewritten on every registration
  ok &= reg::setString(root, key, L"", e.description);
  if (!e.progId.empty()) ok &= reg::setString(root, key + L"\\ProgID", L"", e.progId);
  if (!e.versionIndependentProgId.empty())
    ok &= reg::setString(root, key + L"\\VersionIndependentProgID", L"", e.versionIndependentProgId);
  ok &= reg::setString(root, key + L"\\InprocServer32", L"", modulePath);
  if (!e.threadingModel.empty())
    ok &= reg::setString(root, key + L"\\InprocServer32", L"ThreadingModel", e.threadingModel);
  if (!e.typeLib.empty()) ok &= reg::setString(root, key + L"\\TypeLib", L"", e.typeLib);
  return ok;
}

bool unregisterInprocServer(const ServerRegistration& e) {
  const auto root = RegistryRoot::ClassesRoot;
  reg::deleteKey(root, classKey(e.clsid));
  if (!e.progId.empty()) reg::deleteKey(root, e.progId);
  if (!e.versionIndependentProgId.empty()) reg::deleteKey(root, e.versionIndependentProgId);
  // Success means only that the class key is gone; the ProgID deletions are not checked.
  return !reg::keyExists(root, classKey(e.clsid));
}

}  // namespace platform::com
