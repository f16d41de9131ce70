/*
 * Builds DISPPARAMS from arguments given in natural order and calls IDispatch::Invoke for property
 * gets, property puts and method calls. It also reads arguments back out of a DISPPARAMS for code
 * that implements Invoke. Every call goes through one helper that owns the EXCEPINFO and turns an
 * exception answer into its error code. The VARIANTs placed in DISPPARAMS are bit copies, so the
 * caller's Variants must outlive the call. A case-insensitive name comparison serves GetIDsOfNames
 * implementations.
 */
#include "platform/com/dispatch.h"

#include <vector>

namespace platform::com {
namespace {
// Shallow copies of `args` in reverse order, as DISPPARAMS wants them. The
// VARIANTs still belong to the caller's Variants.
std::vector<VARIANT> reversed(std::span<const Variant> args) {
  std::vector<VARIANT> out;
  out.reserve(args.size() + 1);
  // Counts i down to 0 without the unsigned index underflowing; args (a, b, c) give [c, b, a].
  for (size_t i = args.size(); i-- > 0;) out.push_back(args[i]);
  return out;
}

HRESULT invoke(IDispatch* object, DISPID id, uint16_t flags, DISPPARAMS& params, Variant* result) {
  if (!object) return E_POINTER;
  VARIANT* out = nullptr;
  if (result) out = result->put();
  EXCEPINFO info;
  uint32_t argError = 0;
  HRESULT hr = object->Invoke(id, IID_NULL, 0, flags, &params, out, &info, &argError);
  // Both strings are freed whatever Invoke answered, so the exception text is never passed to the
  // caller.
  freeString(info.bstrSource);
  freeString(info.bstrDescription);
  // An exception answer carrying a failing scode is reported as that scode; otherwise
  // DISP_E_EXCEPTION itself is returned.
  if (hr == DISP_E_EXCEPTION && info.scode != S_OK && failed(info.scode)) hr = info.scode;
  return hr;
}
}  // namespace

HRESULT getProperty(IDispatch* object, DISPID id, Variant* result, std::span<const Variant> args) {
  std::vector<VARIANT> v = reversed(args);
  DISPPARAMS params;
  params.rgvarg = v.empty() ? nullptr : v.data();
  params.cArgs = static_cast<uint32_t>(v.size());
  return invoke(object, id, DISPATCH_PROPERTYGET, params, result);
}

HRESULT putProperty(IDispatch* object, DISPID id, const VARIANT& value, std::span<const Variant> args) {
  std::vector<VARIANT> v;
  v.reserve(args.size() + 1);
  v.push_back(value);  // the value comes first: it is the named argument
  // Example: args (i, j) and value v give rgvarg [v, j, i] with cArgs 3 and cNamedArgs 1, so the
  // one named slot comes first.
  for (const VARIANT& a : reversed(args)) v.push_back(a);
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params;
  params.rgvarg = v.data();
  params.rgdispidNamedArgs = &named;
  params.cArgs = static_cast<uint32_t>(v.size());
  params.cNamedArgs = 1;
  HRESULT hr = invoke(object, id, DISPATCH_PROPERTYPUT, params, nullptr);
  return hr;
}

HRESULT callMethod(IDispatch* object, DISPID id, std::span<const Variant> args, Variant* result) {
  std::vector<VARIANT> v = reversed(args);
  DISPPARAMS params;
  params.rgvarg = v.empty() ? nullptr : v.data();
  params.cArgs = static_cast<uint32_t>(v.size());
  return invoke(object, id, DISPATCH_METHOD, params, result);
}

HRESULT dispatchIdOf(IDispatch* object, std::wstring_view name, DISPID* id) {
  if (!object || !id) return E_POINTER;
  // GetIDsOfNames takes mutable, null-terminated names, which a string_view need not be, hence the
  // copy.
  std::wstring copy(name);
  wchar_t* names[1] = {copy.data()};
  return object->GetIDsOfNames(IID_NULL, names, 1, 0, id);
}

uint32_t positionalCount(const DISPPARAMS& params) {
  // Clamped to 0 when a DISPPARAMS names more arguments than it holds.
  return params.cArgs >= params.cNamedArgs ? params.cArgs - params.cNamedArgs : 0;
}

VARIANT* positionalArgument(const DISPPARAMS& params, uint32_t i) {
  // Example: cArgs 3 with one named argument leaves 2 positional; i 0 maps to rgvarg[2] and i 1 to
  // rgvarg[1].
  uint32_t n = positionalCount(params);
  if (i >= n || !params.rgvarg) return nullptr;
  // Named arguments occupy the first cNamedArgs slots; positional ones follow,
  // last argument first.
  return &params.rgvarg[params.cArgs - 1 - i];
}

VARIANT* namedArgument(const DISPPARAMS& params, DISPID id) {
  if (!params.rgvarg || !params.rgdispidNamedArgs) return nullptr;
  // k is bounded by cArgs too, so a named count larger than the array never reads past its end.
  for (uint32_t k = 0; k < params.cNamedArgs && k < params.cArgs; ++k)
    if (params.rgdispidNamedArgs[k] == id) return &params.rgvarg[k];
  return nullptr;
}

bool equalNamesNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    wchar_t x = a[i], y = b[i];
    // Only ASCII A to Z are folded; any other characters must match exactly.
    if (x >= L'A' && x <= L'Z') x = x - L'A' + L'a';
    if (y >= L'A' && y <= L'Z') y = y - L'A' + L'a';
    if (x != y) return false;
  }
  return true;
}

}  // namespace platform::com
