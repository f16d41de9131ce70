// GUID text, HRESULT text and the COM error, thread initialisation, the
// ProgID table and the running-object table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/base/files.h"
#include "platform/base/registry.h"

namespace platform::com {

// ---- GUID --------------------------------------------------------------------

std::optional<GUID> parseGuid(std::wstring_view text) { return detail::parseGuidText(text); }
std::optional<GUID> parseGuid(std::string_view text) { return detail::parseGuidText(text); }

// Gives 38 characters in upper-case hex, braces included, which fit in the 40-byte buffer with the
// terminator.
std::string formatGuidA(const GUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::wstring formatGuid(const GUID& g) {
  std::string a = formatGuidA(g);
  // Widening character by character is enough, because the text is all ASCII.
  return std::wstring(a.begin(), a.end());
}

// ---- HRESULT and COM error ----------------------------------------------------

std::string formatHresult(HRESULT hr) {
  char buf[16];
  // "0x" and eight hex digits make 10 characters, which fit in 16 bytes with the terminator.
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<uint32_t>(hr));
  return buf;
}

ComError::ComError(HRESULT hr, const IID& iid, std::wstring description)
    : std::runtime_error("COM error " + formatHresult(hr) + " in interface " + formatGuidA(iid)),
      hr_(hr),
      iid_(iid),
      description_(std::move(description)) {}

// ---- thread initialisation ------------------------------------------------------

namespace {
// The count is per thread, so initialising COM on one thread does not initialise it on another.
thread_local int tInitCount = 0;
}

// The post-increment compares the old count, so only the call that finds 0 answers S_OK.
HRESULT initialize() { return tInitCount++ == 0 ? S_OK : S_FALSE; }

void uninitialize() {
  if (tInitCount > 0) --tInitCount;
}

bool isInitialized() { return tInitCount > 0; }
int initializeCount() { return tInitCount; }

// ---- ProgIDs ---------------------------------------------------------------------

namespace {
// Only ASCII A–Z are folded, so ProgIDs that differ in the case of other letters remain distinct
// keys.
std::wstring foldCase(std::wstring_view s) {
  std::wstring r(s);
  for (auto& c : r)
    if (c >= L'A' && c <= L'Z') c = c - L'A' + L'a';
  return r;
}

struct ClassTables {
  std::mutex mutex;
  std::map<std::wstring, CLSID> progIds;  // by case-folded ProgID
  struct Running {
    uint32_t cookie;
    CLSID clsid;
    IUnknown* object;  // one reference held
    uint64_t time;     // FILETIME of the registration
  };
  std::vector<Running> running;  // in registration order
  uint32_t nextCookie = 1;
  uint64_t lastTime = 0;
};

// Now as a FILETIME, later than every time given before.
uint64_t NextRegistrationTime(ClassTables& t) {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  const uint64_t now = platform::base::fileTimeFromUnix(since.count() / 1000000000,
                                                         static_cast<uint32_t>(since.count() % 1000000000));
  // Times are strictly increasing even when the clock repeats or goes back. For example, if the
  // last time was 100 and now reads 100, this registration gets 101.
  t.lastTime = std::max(now, t.lastTime + 1);
  return t.lastTime;
}

// The object's COM identity: its IUnknown as QueryInterface gives it.
IUnknown* IdentityOf(IUnknown* object) {
  // The extra reference is released at once. The pointer is used only as a key for comparison, and
  // the caller's own reference keeps the object alive.
  void* identity = nullptr;
  if (failed(object->QueryInterface(IID_IUnknown, &identity)) || !identity) return nullptr;
  static_cast<IUnknown*>(identity)->Release();
  return static_cast<IUnknown*>(identity);
}

ClassTables& tables() {
  static ClassTables* t = new ClassTables;  // lives to the end of the process
  return *t;
}
}  // namespace

void registerProgId(std::wstring_view progId, const CLSID& clsid) {
  auto& t = tables();
  std::lock_guard lock(t.mutex);
  t.progIds[foldCase(progId)] = clsid;
}

void unregisterProgId(std::wstring_view progId) {
  auto& t = tables();
  std::lock_guard lock(t.mutex);
  t.progIds.erase(foldCase(progId));
}

// The class id is set to GUID_NULL first, so every failure leaves it null. The in-memory table is
// searched before the registry, and the registry is read with the ProgID as given, not
// case-folded. An empty ProgID skips the registry.
HRESULT clsidFromProgId(std::wstring_view progId, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  *clsid = GUID_NULL;
  auto& t = tables();
  std::lock_guard lock(t.mutex);
  auto it = t.progIds.find(foldCase(progId));
  if (it != t.progIds.end()) {
    *clsid = it->second;
    return S_OK;
  }
  // A ProgID that an in-process server registered: HKEY_CLASSES_ROOT\<ProgID>\CLSID.
  if (!progId.empty()) {
    auto text = platform::base::registry::getString(platform::base::RegistryRoot::ClassesRoot,
                                                   std::wstring(progId) + L"\\CLSID", L"");
    // A registry value that does not parse as a GUID falls through to CO_E_CLASSSTRING.
    if (text)
      if (auto g = parseGuid(*text)) {
        *clsid = *g;
        return S_OK;
      }
  }
  return CO_E_CLASSSTRING;
}

// ---- running-object table -----------------------------------------------------------

uint32_t registerActiveObject(const CLSID& clsid, IUnknown* object) {
  // A null object registers nothing and returns cookie 0. Cookies skip 0 when the counter wraps,
  // as in the class-object table.
  if (!object) return 0;
  object->AddRef();
  auto& t = tables();
  std::lock_guard lock(t.mutex);
  uint32_t cookie = t.nextCookie++;
  if (t.nextCookie == 0) t.nextCookie = 1;
  t.running.push_back({cookie, clsid, object, NextRegistrationTime(t)});
  return cookie;
}

HRESULT revokeActiveObject(uint32_t cookie) {
  IUnknown* object = nullptr;
  {
    auto& t = tables();
    std::lock_guard lock(t.mutex);
    for (auto it = t.running.begin(); it != t.running.end(); ++it) {
      if (it->cookie == cookie) {
        object = it->object;
        t.running.erase(it);
        break;
      }
    }
  }
  if (!object) return E_INVALIDARG;
  object->Release();  // outside the lock: the object may call back in on destruction
  return S_OK;
}

HRESULT getActiveObject(const CLSID& clsid, IUnknown** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  // The check applies only to the calling thread.
  if (!isInitialized()) return CO_E_NOTINITIALIZED;
  auto& t = tables();
  std::lock_guard lock(t.mutex);
  for (const auto& r : t.running) {
    if (r.clsid == clsid) {
      // The AddRef happens under the lock, so a revoke on another thread cannot release the object
      // between the lookup and the new reference.
      r.object->AddRef();
      *object = r.object;
      return S_OK;
    }
  }
  return MK_E_UNAVAILABLE;
}

HRESULT getActiveObjectTime(IUnknown* object, uint64_t* fileTime) {
  if (!object || !fileTime) return E_INVALIDARG;
  // Comparing identities lets any interface of a registered object find its registration. When the
  // given object's identity cannot be obtained, nothing matches and the result is
  // MK_E_UNAVAILABLE.
  IUnknown* identity = IdentityOf(object);
  auto& t = tables();
  std::lock_guard lock(t.mutex);
  for (const auto& r : t.running) {
    if (identity && IdentityOf(r.object) == identity) {
      *fileTime = r.time;
      return S_OK;
    }
  }
  return MK_E_UNAVAILABLE;
}

}  // namespace platform::com
