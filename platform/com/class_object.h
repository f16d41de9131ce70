// Class objects and in-process servers: IClassFactory, the class objects a
// process registers for itself (CoRegisterClassObject), CoCreateInstance over
// those and over in-process servers found in the registry stand-in
// (HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32 names the library, whose
// DllGetClassObject hands out the class object), and the registry entries an
// in-process server writes in DllRegisterServer and removes in
// DllUnregisterServer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/unknown.h"
#include "platform/com/platformcom_export.h"

namespace platform::com {

inline constexpr HRESULT CLASS_E_NOAGGREGATION = hresult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hresult(0x80040111);
inline constexpr HRESULT SELFREG_E_CLASS = hresult(0x80040201);

// Class contexts; only in-process servers exist here.
inline constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr uint32_t CLSCTX_ALL = 0x17;

struct IClassFactory : IUnknown {
  static constexpr IID iid = guid("00000001-0000-0000-C000-000000000046");
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
  virtual HRESULT LockServer(int32_t lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// The class factory of an Object-derived T with a default constructor:
// aggregation is refused, every CreateInstance makes a new T.
template <class T>
class ClassFactory final : public Object<IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    ComPtr<T> instance = make<T>();
    return instance->QueryInterface(iid, object);
  }
  HRESULT LockServer(int32_t) override { return S_OK; }
};

// The export of an in-process server.
using DllGetClassObjectFunction = HRESULT (*)(const CLSID& clsid, const IID& iid, void** object);
inline constexpr const char* kDllGetClassObjectSymbol = "DllGetClassObject";

// CoRegisterClassObject for this process: CoCreateInstance finds the class
// object here before it looks in the registry. Returns a non-zero cookie (0
// for a null object); the table keeps a reference until revoked.
PLATFORMCOM_API uint32_t registerClassObject(const CLSID& clsid, IUnknown* classObject);
// E_INVALIDARG for an unknown cookie.
PLATFORMCOM_API HRESULT revokeClassObject(uint32_t cookie);

// CoGetClassObject: the class object registered in this process, else the
// one of the in-process server the registry names for clsid (its library is
// loaded and kept loaded). REGDB_E_CLASSNOTREG when nothing serves the class.
PLATFORMCOM_API HRESULT getClassObject(const CLSID& clsid, uint32_t context, const IID& iid, void** object);
// CoCreateInstance: the class object's CreateInstance. E_POINTER for a null
// out pointer; *object is null after any failure.
PLATFORMCOM_API HRESULT coCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid,
                                         void** object);

// What an in-process server registers for one class (an object-map entry).
struct ServerRegistration {
  CLSID clsid;
  std::wstring description;               // default value of the class and ProgID keys
  std::wstring progId;                    // "Lib.Class.1"; empty for none
  std::wstring versionIndependentProgId;  // "Lib.Class"; empty for none
  bool curVer = true;                     // the version-independent key gets CurVer
  std::wstring threadingModel;            // "Apartment", "both", ...
  std::wstring typeLib;                   // "{...}" of the type library; empty for none
};

// DllRegisterServer's work for one class, under HKEY_CLASSES_ROOT: the
// ProgID keys with their CLSID (and CurVer), and CLSID\{...}, removed and
// rewritten, with ProgID, VersionIndependentProgID, InprocServer32 =
// modulePath (its ThreadingModel) and TypeLib. Extra values and subkeys are
// the caller's (registry.h). False when a write failed.
PLATFORMCOM_API bool registerInprocServer(const ServerRegistration& entry, std::wstring_view modulePath);
// DllUnregisterServer's: removes the CLSID key and both ProgID keys.
PLATFORMCOM_API bool unregisterInprocServer(const ServerRegistration& entry);
// The key "CLSID\{...}" of a class under HKEY_CLASSES_ROOT.
PLATFORMCOM_API std::wstring classKey(const CLSID& clsid);

// StringFromCLSID: "{XXXXXXXX-...}" as a new BSTR-free wide text.
inline std::wstring stringFromClsid(const CLSID& clsid) { return formatGuid(clsid); }

}  // namespace platform::com
