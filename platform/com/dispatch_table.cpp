/*
 * Implements table-driven IDispatch. Invoke finds the member for an id and call kind, then has
 * DispatchTable::arguments check the named and positional counts and convert each argument through
 * convertDispatchArgument. beforeCall may end the call at that point; otherwise the member's
 * handler runs and its result is handed back. dereference reads through by-reference VARIANTs so
 * that conversions see the plain value. GetIDsOfNames matches against the part of each member name
 * after its last dot, and queryExtra lets further interface ids reach the same IDispatch.
 */
#include "platform/com/dispatch_table.h"

#include <cmath>
#include <string_view>

namespace platform::com {

namespace {

// The value a by-reference VARIANT points at, as a plain VARIANT (bits only).
bool dereference(const VARIANT& in, VARIANT& out) {
  if (!(in.vt & VT_BYREF)) {
    out = in;
    return true;
  }
  // A null reference cannot be read, so the caller reports a type mismatch.
  if (!in.byref) return false;
  const VARTYPE type = in.vt & ~VT_BYREF;
  // A reference to a VARIANT is followed, and followed again if that VARIANT is itself by
  // reference.
  if (type == VT_VARIANT) return dereference(*in.pvarVal, out);
  // Only the listed types are read through; the pointed-at bits are copied without AddRef or
  // string copy, so out is valid only while the caller's argument is.
  out = VARIANT();
  out.vt = type;
  switch (type) {
    case VT_I4: out.lVal = *in.plVal; return true;
    case VT_R8: out.dblVal = *in.pdblVal; return true;
    case VT_BOOL: out.boolVal = *in.pboolVal; return true;
    case VT_BSTR: out.bstrVal = *in.pbstrVal; return true;
    case VT_DISPATCH: out.pdispVal = *in.ppdispVal; return true;
    case VT_UNKNOWN: out.punkVal = *in.ppunkVal; return true;
    default: return false;
  }
}

}  // namespace

HRESULT convertDispatchArgument(const VARIANT& in, VARTYPE wanted, Variant& out) {
  out.clear();
  // A by-reference parameter takes exactly its declared type: VT_BYREF | VT_I4 refuses both a
  // plain VT_I4 and a VT_BYREF | VT_R8.
  if (wanted & VT_BYREF) {
    // Taken as it stands, so that the handler writes through it.
    if (in.vt != wanted || !in.byref) return DISP_E_TYPEMISMATCH;
    return variantCopy(&out, &in);
  }
  // VT_VARIANT is copied before any dereferencing, so a by-reference argument reaches the handler
  // still by reference.
  if (wanted == VT_VARIANT) return variantCopy(&out, &in);
  VARIANT v;
  if (!dereference(in, v)) return DISP_E_TYPEMISMATCH;
  switch (wanted) {
    case VT_I4:
      // A double converts only when it is whole and its magnitude is at most 2147483647: 3.0 gives
      // 3, while 3.5, 3e10 and -2147483648.0 are refused.
      if (v.vt == VT_I4) out = Variant(v.lVal);
      else if (v.vt == VT_BOOL) out = Variant(static_cast<int32_t>(v.boolVal));
      else if (v.vt == VT_R8 && std::trunc(v.dblVal) == v.dblVal && std::fabs(v.dblVal) <= 2147483647.0)
        out = Variant(static_cast<int32_t>(v.dblVal));
      else return DISP_E_TYPEMISMATCH;
      return S_OK;
    case VT_BOOL:
      // Any non-false boolean becomes true, as does any non-zero integer: 5 gives true.
      if (v.vt == VT_BOOL) out = Variant(v.boolVal != VARIANT_FALSE);
      else if (v.vt == VT_I4) out = Variant(v.lVal != 0);
      else return DISP_E_TYPEMISMATCH;
      return S_OK;
    case VT_R8:
      if (v.vt == VT_R8) out = Variant(v.dblVal);
      else if (v.vt == VT_I4) out = Variant(static_cast<double>(v.lVal));
      else return DISP_E_TYPEMISMATCH;
      return S_OK;
    case VT_BSTR:
      // No number is turned into text.
      if (v.vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
      out = Variant(stringView(v.bstrVal));
      return S_OK;
    case VT_DISPATCH:
      // An empty argument, or a null object pointer of either object type, is accepted as a null
      // IDispatch.
      if (v.vt == VT_EMPTY || ((v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) && !v.punkVal)) {
        out = Variant(static_cast<IDispatch*>(nullptr));
        return S_OK;
      }
      if (v.vt == VT_DISPATCH) {
        out = Variant(v.pdispVal);
        return S_OK;
      }
      if (v.vt == VT_UNKNOWN) {
        ComPtr<IDispatch> d;
        // An IUnknown that does not answer IDispatch is a mismatch; d releases its reference on
        // return.
        if (failed(v.punkVal->QueryInterface(IDispatch::iid, d.putVoid())) || !d) return DISP_E_TYPEMISMATCH;
        out = Variant(d.get());
        return S_OK;
      }
      return DISP_E_TYPEMISMATCH;
    default:
      // Any other declared type, such as VT_I2, is refused as unsupported.
      return DISP_E_BADVARTYPE;
  }
}

const DispatchMember* DispatchTable::find(DISPID id, uint16_t flags) const {
  // kind is tested as a bit against flags, so DISPATCH_METHOD | DISPATCH_PROPERTYGET matches the
  // first added member of either kind for that id.
  for (const auto& m : members_)
    if (m.id == id && (m.kind & flags)) return &m;
  return nullptr;
}

bool DispatchTable::knows(DISPID id) const {
  for (const auto& m : members_)
    if (m.id == id) return true;
  return false;
}

HRESULT DispatchTable::arguments(const DispatchMember& member, const DISPPARAMS* params,
                                 std::vector<Variant>& out, uint32_t* argumentError) {
  // A null params reads as a call with no arguments.
  static const DISPPARAMS kNone;
  const DISPPARAMS& p = params ? *params : kNone;
  out.clear();
  const bool isPut = member.kind == DISPATCH_PROPERTYPUT;
  const size_t wanted = member.parameters.size();
  // A put's value is its one named argument; nothing else may be named.
  const VARIANT* value = nullptr;
  if (isPut) {
    // Example: a put declared {VT_I4} needs cArgs 1 and cNamedArgs 1, with that name
    // DISPID_PROPERTYPUT; with no named argument the value is missing, and with any other naming
    // the names are refused.
    if (p.cNamedArgs != 1 || !p.rgdispidNamedArgs || p.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
      return p.cNamedArgs == 0 ? DISP_E_PARAMNOTFOUND : DISP_E_NONAMEDARGS;
    value = namedArgument(p, DISPID_PROPERTYPUT);
    if (!value) return DISP_E_PARAMNOTFOUND;
  } else if (p.cNamedArgs != 0) {
    return DISP_E_NONAMEDARGS;
  }
  const uint32_t positional = positionalCount(p);
  // A put's value counts toward the declared parameters, which list it last.
  if (positional + (isPut ? 1 : 0) != wanted) return DISP_E_BADPARAMCOUNT;

  out.resize(wanted);
  for (uint32_t i = 0; i < wanted; ++i) {
    // Only a put's last declared parameter takes the value; the others read positional arguments
    // in natural order.
    const bool isValue = isPut && i + 1 == wanted;
    const VARIANT* in = isValue ? value : positionalArgument(p, i);
    if (!in) return DISP_E_PARAMNOTFOUND;
    // Example: a three-argument method failing on its first argument (i 0) reports slot 2; a put's
    // value reports slot 0.
    if (HRESULT hr = convertDispatchArgument(*in, member.parameters[i], out[i]); failed(hr)) {
      // The slot in rgvarg, as COM reports it: positional arguments last first.
      if (argumentError) *argumentError = isValue ? 0 : p.cArgs - 1 - i;
      // Arguments already converted are discarded, so a failing call leaves out empty.
      out.clear();
      return hr;
    }
  }
  return S_OK;
}

HRESULT DispatchObject::GetTypeInfoCount(uint32_t* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT DispatchObject::GetTypeInfo(uint32_t, LCID, void** typeInfo) {
  if (typeInfo) *typeInfo = nullptr;
  return E_NOTIMPL;
}

HRESULT DispatchObject::GetIDsOfNames(const IID&, wchar_t** names, uint32_t count, LCID, DISPID* ids) {
  // The tables are made for callers that know the ids; names are only those
  // the object gives its members for its log (the text after the last '.').
  if (!names || !ids) return E_POINTER;
  // Every id is set to DISPID_UNKNOWN first, so names left unmatched, parameter names included,
  // read as unknown.
  for (uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (count == 0) return S_OK;
  if (!names[0]) return DISP_E_UNKNOWNNAME;
  for (const auto& m : table_.members()) {
    const size_t dot = m.name.rfind('.');
    // Example: a member logged as "Document.Save" answers "save"; a name without a dot answers as
    // a whole.
    const std::string shortName = dot == std::string::npos ? m.name : m.name.substr(dot + 1);
    if (equalNamesNoCase(std::wstring(shortName.begin(), shortName.end()), names[0])) {
      ids[0] = m.id;
      // A member name followed by parameter names still resolves the member but fails, since no
      // parameter names are known.
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT DispatchObject::Invoke(DISPID id, const IID& riid, LCID, uint16_t flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO*, uint32_t* argumentError) {
  // Any interface id other than IID_NULL is refused.
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  const DispatchMember* member = table_.find(id, flags);
  // Both an unknown id and a known id called with a kind it does not answer end here.
  if (!member) return DISP_E_MEMBERNOTFOUND;
  std::vector<Variant> values;
  if (HRESULT hr = DispatchTable::arguments(*member, params, values, argumentError); failed(hr)) return hr;
  const DispatchArguments args(std::move(values));
  // beforeCall sees the converted arguments and can end the call before the handler runs.
  if (HRESULT hr = beforeCall(*member, args); failed(hr)) return hr;
  Variant answer;
  const HRESULT hr = member->handler(args, answer);
  if (result) {
    // *result is cleared whatever the handler answers and filled only on success, so after a
    // failed call it is left empty.
    variantClear(result);
    if (succeeded(hr)) *result = answer.detach();
  }
  return hr;
}

void* DispatchObject::queryExtra(const IID& iid) {
  for (const IID& also : alsoAnswers_)
    if (also == iid) return static_cast<IDispatch*>(this);
  return nullptr;
}

}  // namespace platform::com
