// Late-bound calls through IDispatch::Invoke.
//
// DISPPARAMS holds the arguments in reverse order, as COM does: the last
// argument is rgvarg[0]. A property put passes the new value as rgvarg[0]
// with the one named argument DISPID_PROPERTYPUT. The helpers below take
// arguments in their natural order and build that layout, and the reading
// helpers give an implementation of Invoke the arguments in natural order.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/com/platformcom_export.h"

namespace platform::com {

struct DISPPARAMS {
  VARIANT* rgvarg = nullptr;              // arguments, last one first
  DISPID* rgdispidNamedArgs = nullptr;    // ids of the first cNamedArgs entries of rgvarg
  uint32_t cArgs = 0;
  uint32_t cNamedArgs = 0;
};

struct EXCEPINFO {
  uint16_t wCode = 0;
  BSTR bstrSource = nullptr;
  BSTR bstrDescription = nullptr;
  HRESULT scode = S_OK;
};

inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;

inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

inline constexpr IID IID_NULL = GUID_NULL;

// ---- calling ----------------------------------------------------------------

// Property get; `args` in natural order (indexed properties).
PLATFORMCOM_API HRESULT getProperty(IDispatch* object, DISPID id, Variant* result,
                    std::span<const Variant> args = {});
// Property put of `value`; `args` in natural order before the value.
PLATFORMCOM_API HRESULT putProperty(IDispatch* object, DISPID id, const VARIANT& value,
                    std::span<const Variant> args = {});
// Method call; `args` in natural order. result may be null.
PLATFORMCOM_API HRESULT callMethod(IDispatch* object, DISPID id, std::span<const Variant> args = {},
                   Variant* result = nullptr);
inline HRESULT callMethod(IDispatch* object, DISPID id, std::initializer_list<Variant> args,
                          Variant* result = nullptr) {
  return callMethod(object, id, std::span<const Variant>(args.begin(), args.size()), result);
}
// The dispatch id of one member name (GetIDsOfNames).
PLATFORMCOM_API HRESULT dispatchIdOf(IDispatch* object, std::wstring_view name, DISPID* id);

// ---- implementing Invoke -----------------------------------------------------

// Number of positional (unnamed) arguments.
PLATFORMCOM_API uint32_t positionalCount(const DISPPARAMS& params);
// Positional argument i in natural order (0 = first); null when absent.
PLATFORMCOM_API VARIANT* positionalArgument(const DISPPARAMS& params, uint32_t i);
// The argument named `id` (DISPID_PROPERTYPUT: the value of a property put).
PLATFORMCOM_API VARIANT* namedArgument(const DISPPARAMS& params, DISPID id);

// Base of an object whose IDispatch answers a fixed table of member names
// (GetIDsOfNames) and no type information; Invoke stays to the derived class.
template <class I>
class DispatchNames : public I {
 public:
  HRESULT GetTypeInfoCount(uint32_t* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(uint32_t, LCID, void** typeInfo) override {
    if (typeInfo) *typeInfo = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(const IID&, wchar_t** names, uint32_t count, LCID, DISPID* ids) override;

 protected:
  struct Name {
    std::wstring_view name;
    DISPID id;
  };
  // Names are matched without regard to ASCII case, as COM does.
  virtual std::span<const Name> memberNames() const = 0;
};

PLATFORMCOM_API bool equalNamesNoCase(std::wstring_view a, std::wstring_view b);

template <class I>
HRESULT DispatchNames<I>::GetIDsOfNames(const IID&, wchar_t** names, uint32_t count, LCID,
                                        DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  if (count == 0) return S_OK;
  // names[0] is the member; further names would be its parameters, which no
  // table here names.
  for (uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (!names[0]) return DISP_E_UNKNOWNNAME;
  for (const auto& n : memberNames()) {
    if (equalNamesNoCase(n.name, names[0])) {
      ids[0] = n.id;
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

}  // namespace platform::com
