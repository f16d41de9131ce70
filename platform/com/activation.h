// Finding running programs: ProgIDs mapped to class ids (the registry's
// HKEY_CLASSES_ROOT\<ProgID>\CLSID), and the running-object table in which a
// program registers its application object while it runs. Both live in this
// process: a simulated CAD program registers itself here and the drivers find
// it through the calls the system makes.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/com/unknown.h"
#include "platform/com/platformcom_export.h"

namespace platform::com {

// Registers (or re-points) a ProgID. ProgIDs compare without regard to case.
PLATFORMCOM_API void registerProgId(std::wstring_view progId, const CLSID& clsid);
PLATFORMCOM_API void unregisterProgId(std::wstring_view progId);
// CLSIDFromProgID: CO_E_CLASSSTRING for an unknown ProgID (clsid is then
// GUID_NULL), E_INVALIDARG for a null out pointer.
PLATFORMCOM_API HRESULT clsidFromProgId(std::wstring_view progId, CLSID* clsid);

// RegisterActiveObject: the table keeps a reference to `object` until revoked.
// Returns a non-zero cookie (0 when object is null).
PLATFORMCOM_API uint32_t registerActiveObject(const CLSID& clsid, IUnknown* object);
// RevokeActiveObject: drops the registration and its reference; E_INVALIDARG
// for an unknown cookie.
PLATFORMCOM_API HRESULT revokeActiveObject(uint32_t cookie);
// GetActiveObject: a new reference to the object registered first for clsid,
// MK_E_UNAVAILABLE when none runs, CO_E_NOTINITIALIZED when the calling thread
// has not initialised COM.
PLATFORMCOM_API HRESULT getActiveObject(const CLSID& clsid, IUnknown** object);
// IRunningObjectTable::GetTimeOfLastChange of the registration whose object
// is `object`, found as a client finds it (EnumRunning, then the object of
// the same COM identity): the time noted when it was registered, as no
// program here notes a later change (NoteChangeTime). A FILETIME (100 ns
// units since 1601, UTC); no two registrations share one. MK_E_UNAVAILABLE
// when the object is not registered, E_INVALIDARG for a null argument.
PLATFORMCOM_API HRESULT getActiveObjectTime(IUnknown* object, uint64_t* fileTime);

}  // namespace platform::com
