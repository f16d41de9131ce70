// HRESULT: the 32-bit result of every COM call. Negative values are failures.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/com/guid.h"
#include "platform/com/platformcom_export.h"

namespace platform::com {

using HRESULT = int32_t;

// Reinterprets a code written in hex as the signed HRESULT. Any code with the top bit set, such as
// 0x80004005, becomes negative, which is what failed() tests.
constexpr HRESULT hresult(uint32_t code) { return static_cast<HRESULT>(code); }

inline constexpr HRESULT S_OK = 0;
// S_FALSE is positive, so succeeded() accepts it even though it is not S_OK. A short stream read
// and an unchanged object answer with it.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = hresult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = hresult(0x80004002);
inline constexpr HRESULT E_POINTER = hresult(0x80004003);
inline constexpr HRESULT E_ABORT = hresult(0x80004004);
inline constexpr HRESULT E_FAIL = hresult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = hresult(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = hresult(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = hresult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = hresult(0x80070057);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hresult(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = hresult(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = hresult(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = hresult(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = hresult(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = hresult(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = hresult(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = hresult(0x80020009);
inline constexpr HRESULT DISP_E_BADINDEX = hresult(0x8002000B);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = hresult(0x8002000E);
inline constexpr HRESULT MK_E_UNAVAILABLE = hresult(0x800401E3);
inline constexpr HRESULT CO_E_NOTINITIALIZED = hresult(0x800401F0);
inline constexpr HRESULT CO_E_CLASSSTRING = hresult(0x800401F3);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = hresult(0x80040154);
inline constexpr HRESULT STG_E_INVALIDFUNCTION = hresult(0x80030001);
inline constexpr HRESULT STG_E_FILENOTFOUND = hresult(0x80030002);
inline constexpr HRESULT STG_E_ACCESSDENIED = hresult(0x80030005);
inline constexpr HRESULT STG_E_WRITEFAULT = hresult(0x8003001D);
inline constexpr HRESULT STG_E_READFAULT = hresult(0x8003001E);

// Only the sign decides: S_OK, S_FALSE and every other non-negative value succeed.
constexpr bool succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool failed(HRESULT hr) { return hr < 0; }

// "0x80004005"
PLATFORMCOM_API std::string formatHresult(HRESULT hr);

// A failed COM call raised as an exception (_com_error): the HRESULT and the
// IID of the interface whose call failed (GUID_NULL when not known).
class PLATFORMCOM_API ComError : public std::runtime_error {
 public:
  // The interface defaults to GUID_NULL when the caller cannot say which call failed. what()
  // carries the code in hex; a test finds "0x80004002" in it.
  explicit ComError(HRESULT hr, const IID& iid = GUID_NULL, std::wstring description = {});
  HRESULT error() const noexcept { return hr_; }
  const IID& interfaceId() const noexcept { return iid_; }
  const std::wstring& description() const noexcept { return description_; }

 private:
  HRESULT hr_;
  IID iid_;
  std::wstring description_;
};

// Raises ComError when hr is a failure; returns hr otherwise.
inline HRESULT check(HRESULT hr, const IID& iid = GUID_NULL) {
  // Returns hr unchanged on success, so a caller can still tell S_FALSE from S_OK.
  if (failed(hr)) throw ComError(hr, iid);
  return hr;
}

}  // namespace platform::com
