/*
 * Implements VARIANT lifetime (init, clear, copy), the Variant wrapper's constructors, adopters,
 * by-reference builders and typed readers, and one-dimensional SAFEARRAY storage. Clearing frees
 * what a VARIANT owns, meaning a BSTR, an interface reference or an array, unless it is
 * by-reference, which only borrows its target. Copying deep-copies strings and arrays and AddRefs
 * interfaces. Each reader first calls resolve to follow by-reference chains to the value, then
 * demands an exact type and otherwise returns a fallback. An array holds its elements in one
 * calloc'd block of cbElements each, and per-type helpers copy and clear single elements.
 */
#include "platform/com/variant.h"

#include <cstdlib>
#include <cstring>

#include "platform/com/safearray.h"

namespace platform::com {

// Marks the VARIANT empty without freeing anything, so use variantClear when it may own a value;
// null is ignored.
void variantInit(VARIANT* v) {
  if (!v) return;
  v->vt = VT_EMPTY;
  v->byref = nullptr;
}

// By-reference VARIANTs own nothing, so only their tag is reset; other types without a case hold
// plain values with nothing to free.
HRESULT variantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  HRESULT hr = S_OK;
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      // While the array is locked this fails with E_UNEXPECTED, and the early return leaves v with
      // its array and type.
      hr = safeArrayDestroy(v->parray);
      if (failed(hr)) return hr;
    } else {
      switch (v->vt) {
        case VT_BSTR: freeString(v->bstrVal); break;
        case VT_DISPATCH: if (v->pdispVal) v->pdispVal->Release(); break;
        case VT_UNKNOWN: if (v->punkVal) v->punkVal->Release(); break;
        default: break;
      }
    }
  }
  variantInit(v);
  return hr;
}

HRESULT variantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  // Returning here keeps the later clear of dest from freeing the source's own value.
  if (dest == src) return S_OK;
  // The copy is built in a local so that a failed string or array copy leaves dest unchanged.
  VARIANT copy;
  copy.vt = src->vt;
  if (src->vt & VT_BYREF) {
    // Only the pointer is copied, so both VARIANTs refer to the same target and neither owns it.
    copy.byref = src->byref;
  } else if (src->vt & VT_ARRAY) {
    copy.parray = nullptr;
    if (src->parray) {
      HRESULT hr = safeArrayCopy(src->parray, &copy.parray);
      if (failed(hr)) return hr;
    }
  } else {
    switch (src->vt) {
      case VT_EMPTY: break;
      case VT_I4: copy.lVal = src->lVal; break;
      case VT_I8: copy.llVal = src->llVal; break;
      case VT_R8: copy.dblVal = src->dblVal; break;
      case VT_BOOL: copy.boolVal = src->boolVal; break;
      case VT_BSTR:
        // A null BSTR stays null, which lets a failed allocation be told apart from a null source.
        copy.bstrVal = src->bstrVal ? allocString(stringView(src->bstrVal)) : nullptr;
        if (src->bstrVal && !copy.bstrVal) return E_OUTOFMEMORY;
        break;
      case VT_DISPATCH:
        copy.pdispVal = src->pdispVal;
        if (copy.pdispVal) copy.pdispVal->AddRef();
        break;
      case VT_UNKNOWN:
        copy.punkVal = src->punkVal;
        if (copy.punkVal) copy.punkVal->AddRef();
        break;
      // Any unlisted type tag answers DISP_E_BADVARTYPE, leaving dest as it was.
      default: return DISP_E_BADVARTYPE;
    }
  }
  // dest's old value is released only once the copy has succeeded.
  variantClear(dest);
  *dest = copy;
  return S_OK;
}

// The Variant takes its own reference; a null pointer is kept as a dispatch-typed null.
Variant::Variant(IDispatch* p) {
  vt = VT_DISPATCH;
  pdispVal = p;
  if (p) p->AddRef();
}

Variant::Variant(IUnknown* p) {
  vt = VT_UNKNOWN;
  punkVal = p;
  if (p) p->AddRef();
}

// Takes v's value without AddRef or copy and empties v, so clearing v afterwards cannot free what
// the Variant now owns.
Variant Variant::adopt(VARIANT& v) {
  Variant r;
  static_cast<VARIANT&>(r) = v;
  variantInit(&v);
  return r;
}

// A null array yields an empty Variant; otherwise the tag is VT_ARRAY plus the element type and
// the Variant owns the array.
Variant Variant::adoptArray(SAFEARRAY* array) {
  Variant r;
  if (array) {
    r.vt = static_cast<VARTYPE>(VT_ARRAY | array->vt);
    r.parray = array;
  }
  return r;
}

// Each reference builder borrows its target: clearing frees nothing, and the target must outlive
// the Variant's use.
Variant Variant::reference(VARIANT* target) {
  Variant r;
  r.vt = VT_BYREF | VT_VARIANT;
  r.pvarVal = target;
  return r;
}
Variant Variant::reference(int32_t* target) {
  Variant r;
  r.vt = VT_BYREF | VT_I4;
  r.plVal = target;
  return r;
}
Variant Variant::reference(int64_t* target) {
  Variant r;
  r.vt = VT_BYREF | VT_I8;
  r.pllVal = target;
  return r;
}
Variant Variant::reference(double* target) {
  Variant r;
  r.vt = VT_BYREF | VT_R8;
  r.pdblVal = target;
  return r;
}
Variant Variant::reference(BSTR* target) {
  Variant r;
  r.vt = VT_BYREF | VT_BSTR;
  r.pbstrVal = target;
  return r;
}
Variant Variant::reference(IDispatch** target) {
  Variant r;
  r.vt = VT_BYREF | VT_DISPATCH;
  r.ppdispVal = target;
  return r;
}

// Hands the value to the caller and leaves this empty, so this no longer frees it.
VARIANT Variant::detach() {
  VARIANT v = *this;
  variantInit(this);
  return v;
}

namespace {
// Follows by-reference VARIANTs to the VARIANT that holds the value; for a
// reference to a plain value, a shallow stand-in VARIANT is filled.
const VARIANT* resolve(const VARIANT* v, VARIANT& scratch) {
  // The depth cap of 8 stops reference cycles. A longer chain, a null reference or an unsupported
  // referenced type gives null. For example, VT_BYREF|VT_VARIANT pointing at VT_BYREF|VT_I4 over 4
  // first steps to the inner VARIANT, then fills scratch with VT_I4 and 4.
  for (int depth = 0; depth < 8 && v; ++depth) {
    if (!(v->vt & VT_BYREF)) return v;
    if (!v->byref) return nullptr;
    VARTYPE base = static_cast<VARTYPE>(v->vt & ~VT_BYREF);
    if (base == VT_VARIANT) {
      v = v->pvarVal;
      continue;
    }
    // scratch borrows the referenced BSTR, interface or array without copying or AddRef, so it
    // must never be cleared.
    scratch.vt = base;
    if (base & VT_ARRAY) {
      scratch.parray = *v->pparray;
      return &scratch;
    }
    switch (base) {
      case VT_I4: scratch.lVal = *v->plVal; break;
      case VT_I8: scratch.llVal = *v->pllVal; break;
      case VT_R8: scratch.dblVal = *v->pdblVal; break;
      case VT_BOOL: scratch.boolVal = *v->pboolVal; break;
      case VT_BSTR: scratch.bstrVal = *v->pbstrVal; break;
      case VT_DISPATCH: scratch.pdispVal = *v->ppdispVal; break;
      case VT_UNKNOWN: scratch.punkVal = *v->ppunkVal; break;
      default: return nullptr;
    }
    return &scratch;
  }
  return nullptr;
}
}  // namespace

// Only an exact VT_I4 counts; VT_I8, VT_R8 or VT_BOOL values give the fallback instead of a
// conversion.
int32_t Variant::toInt(int32_t fallback) const {
  VARIANT s;
  const VARIANT* v = resolve(this, s);
  if (v && v->vt == VT_I4) return v->lVal;
  return fallback;
}

int64_t Variant::toInt64(int64_t fallback) const {
  VARIANT s;
  const VARIANT* v = resolve(this, s);
  if (v && v->vt == VT_I8) return v->llVal;
  if (v && v->vt == VT_I4) return v->lVal;
  return fallback;
}

double Variant::toDouble(double fallback) const {
  VARIANT s;
  const VARIANT* v = resolve(this, s);
  if (v && v->vt == VT_R8) return v->dblVal;
  // An integer widens, so 3 gives 3.0.
  if (v && v->vt == VT_I4) return v->lVal;
  return fallback;
}

bool Variant::toBool(bool fallback) const {
  VARIANT s;
  const VARIANT* v = resolve(this, s);
  // Any nonzero VARIANT_BOOL reads as true, not only VARIANT_TRUE.
  if (v && v->vt == VT_BOOL) return v->boolVal != VARIANT_FALSE;
  return fallback;
}

// A non-string value gives an empty string, the same as an empty BSTR.
std::wstring Variant::toString() const {
  VARIANT s;
  const VARIANT* v = resolve(this, s);
  if (v && v->vt == VT_BSTR) return std::wstring(stringView(v->bstrVal));
  return {};
}

IDispatch* Variant::dispatch() const {
  VARIANT s;
  const VARIANT* v = resolve(this, s);
  // The pointer is borrowed: no AddRef is taken for the caller.
  return v && v->vt == VT_DISPATCH ? v->pdispVal : nullptr;
}

IUnknown* Variant::unknown() const {
  VARIANT s;
  const VARIANT* v = resolve(this, s);
  if (v && v->vt == VT_UNKNOWN) return v->punkVal;
  // A dispatch value is returned as its IUnknown base directly, without QueryInterface.
  if (v && v->vt == VT_DISPATCH) return v->pdispVal;
  return nullptr;
}

// ---- SAFEARRAY -------------------------------------------------------------

namespace {
// Zero marks element types that arrays do not support, which safeArrayCreate refuses.
uint32_t elementSize(VARTYPE vt) {
  switch (vt) {
    case VT_VARIANT: return sizeof(VARIANT);
    case VT_R8: return sizeof(double);
    case VT_I4: return sizeof(int32_t);
    case VT_BSTR: return sizeof(BSTR);
    case VT_DISPATCH: return sizeof(IDispatch*);
    case VT_UNKNOWN: return sizeof(IUnknown*);
    default: return 0;
  }
}

void* elementAt(SAFEARRAY* a, uint32_t offset) {
  // The offset is widened to size_t before multiplying, so offset times element size cannot wrap
  // at 32 bits; offset 3 of doubles is byte 24.
  return static_cast<char*>(a->pvData) + size_t(offset) * a->cbElements;
}

// Frees what one element owns and zeroes it.
void clearElement(VARTYPE vt, void* e) {
  switch (vt) {
    case VT_VARIANT: variantClear(static_cast<VARIANT*>(e)); return;
    // The slot is nulled after freeing so that a second clear frees nothing.
    case VT_BSTR: freeString(*static_cast<BSTR*>(e)); *static_cast<BSTR*>(e) = nullptr; return;
    case VT_DISPATCH: {
      auto*& p = *static_cast<IDispatch**>(e);
      if (p) p->Release();
      p = nullptr;
      return;
    }
    case VT_UNKNOWN: {
      auto*& p = *static_cast<IUnknown**>(e);
      if (p) p->Release();
      p = nullptr;
      return;
    }
    default: return;
  }
}

// Copies one element into zeroed or cleared storage.
HRESULT copyElement(VARTYPE vt, void* to, const void* from) {
  switch (vt) {
    case VT_VARIANT: {
      auto* dest = static_cast<VARIANT*>(to);
      // variantCopy clears dest before storing, so dest must first hold a valid empty tag and not
      // leftover bytes.
      variantInit(dest);
      return variantCopy(dest, static_cast<const VARIANT*>(from));
    }
    case VT_R8: *static_cast<double*>(to) = *static_cast<const double*>(from); return S_OK;
    case VT_I4: *static_cast<int32_t*>(to) = *static_cast<const int32_t*>(from); return S_OK;
    case VT_BSTR: {
      BSTR src = *static_cast<const BSTR*>(from);
      BSTR copy = src ? allocString(stringView(src)) : nullptr;
      if (src && !copy) return E_OUTOFMEMORY;
      *static_cast<BSTR*>(to) = copy;
      return S_OK;
    }
    case VT_DISPATCH: {
      IDispatch* p = *static_cast<IDispatch* const*>(from);
      if (p) p->AddRef();
      *static_cast<IDispatch**>(to) = p;
      return S_OK;
    }
    case VT_UNKNOWN: {
      IUnknown* p = *static_cast<IUnknown* const*>(from);
      if (p) p->AddRef();
      *static_cast<IUnknown**>(to) = p;
      return S_OK;
    }
    default: return DISP_E_BADVARTYPE;
  }
}

bool offsetOf(const SAFEARRAY* a, int32_t index, uint32_t* offset) {
  // 64-bit arithmetic keeps index minus bound from overflowing. With lower bound 1 and 3 elements,
  // index 3 gives offset 2, while 4 (offset 3) and 0 (offset -1) are rejected.
  int64_t off = int64_t(index) - a->rgsabound[0].lLbound;
  if (off < 0 || off >= int64_t(a->rgsabound[0].cElements)) return false;
  *offset = static_cast<uint32_t>(off);
  return true;
}
}  // namespace

// The header is calloc'd so cLocks starts at zero; with a count of 0, pvData stays null.
SAFEARRAY* safeArrayCreate(VARTYPE elementType, int32_t lowerBound, uint32_t count) {
  uint32_t size = elementSize(elementType);
  if (size == 0) return nullptr;
  auto* a = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (!a) return nullptr;
  a->cDims = 1;
  a->cbElements = size;
  a->rgsabound[0].cElements = count;
  a->rgsabound[0].lLbound = lowerBound;
  a->vt = elementType;
  if (count > 0) {
    a->pvData = std::calloc(count, size);
    if (!a->pvData) {
      std::free(a);
      return nullptr;
    }
    // VARIANT elements get an explicit empty tag rather than relying on zeroed bytes.
    if (elementType == VT_VARIANT)
      for (uint32_t i = 0; i < count; ++i) variantInit(static_cast<VARIANT*>(elementAt(a, i)));
  }
  return a;
}

HRESULT safeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  // Destruction is refused while any safeArrayAccessData is unmatched.
  if (array->cLocks > 0) return E_UNEXPECTED;
  for (uint32_t i = 0; i < array->rgsabound[0].cElements; ++i)
    clearElement(array->vt, elementAt(array, i));
  std::free(array->pvData);
  std::free(array);
  return S_OK;
}

uint32_t safeArrayGetDim(const SAFEARRAY* array) { return array ? array->cDims : 0; }

HRESULT safeArrayGetVartype(const SAFEARRAY* array, VARTYPE* elementType) {
  if (!array || !elementType) return E_INVALIDARG;
  *elementType = array->vt;
  return S_OK;
}

HRESULT safeArrayGetLBound(const SAFEARRAY* array, uint32_t dimension, int32_t* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dimension != 1) return DISP_E_BADINDEX;
  *bound = array->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT safeArrayGetUBound(const SAFEARRAY* array, uint32_t dimension, int32_t* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dimension != 1) return DISP_E_BADINDEX;
  *bound = static_cast<int32_t>(int64_t(array->rgsabound[0].lLbound) + array->rgsabound[0].cElements - 1);
  return S_OK;
}

HRESULT safeArrayGetElement(SAFEARRAY* array, int32_t index, void* out) {
  if (!array || !out) return E_INVALIDARG;
  uint32_t offset;
  if (!offsetOf(array, index, &offset)) return DISP_E_BADINDEX;
  // out receives a copy that the caller owns: a new BSTR, an AddRef'd interface or a deep-copied
  // VARIANT.
  return copyElement(array->vt, out, elementAt(array, offset));
}

HRESULT safeArrayPutElement(SAFEARRAY* array, int32_t index, const void* value) {
  if (!array || !value) return E_INVALIDARG;
  uint32_t offset;
  if (!offsetOf(array, index, &offset)) return DISP_E_BADINDEX;
  void* e = elementAt(array, offset);
  // Copy first, so that storing an element's own value stays safe.
  // A BSTR or interface is passed as the pointer itself, other elements by
  // their address.
  const void* pointerValue = value;
  // For these types value is the pointer itself; putting it in pointerValue gives copyElement an
  // address to read through.
  bool direct = array->vt == VT_BSTR || array->vt == VT_DISPATCH || array->vt == VT_UNKNOWN;
  // sizeof(VARIANT) is the largest size elementSize returns, so any element fits.
  alignas(VARIANT) unsigned char scratch[sizeof(VARIANT)];
  HRESULT hr = copyElement(array->vt, scratch, direct ? &pointerValue : value);
  if (failed(hr)) return hr;
  // The old element is cleared only after the copy succeeded, so a failure leaves it intact.
  clearElement(array->vt, e);
  std::memcpy(e, scratch, array->cbElements);
  return S_OK;
}

HRESULT safeArrayAccessData(SAFEARRAY* array, void** data) {
  if (!array || !data) return E_INVALIDARG;
  // Each access raises the lock count and must be paired with safeArrayUnaccessData.
  ++array->cLocks;
  *data = array->pvData;
  return S_OK;
}

HRESULT safeArrayUnaccessData(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

HRESULT safeArrayCopy(const SAFEARRAY* array, SAFEARRAY** copy) {
  if (!array || !copy) return E_INVALIDARG;
  *copy = nullptr;
  // The copy keeps the lower bound and count, and its elements are deep copies.
  SAFEARRAY* c = safeArrayCreate(array->vt, array->rgsabound[0].lLbound, array->rgsabound[0].cElements);
  if (!c) return E_OUTOFMEMORY;
  for (uint32_t i = 0; i < array->rgsabound[0].cElements; ++i) {
    HRESULT hr = copyElement(array->vt, elementAt(c, i),
                             elementAt(const_cast<SAFEARRAY*>(array), i));
    if (failed(hr)) {
      // Elements not yet copied are still zeroed or empty, so destroying the partial copy frees
      // only what was copied.
      safeArrayDestroy(c);
      return hr;
    }
  }
  *copy = c;
  return S_OK;
}

SAFEARRAY* makeDoubleArray(std::span<const double> values) {
  SAFEARRAY* a = safeArrayCreate(VT_R8, 0, static_cast<uint32_t>(values.size()));
  // Doubles own nothing, so a raw byte copy suffices.
  if (a && !values.empty()) std::memcpy(a->pvData, values.data(), values.size_bytes());
  return a;
}

std::vector<double> doubleArrayValues(const SAFEARRAY* array) {
  // A null or non-double array gives an empty vector, as an empty double array does.
  if (!array || array->vt != VT_R8) return {};
  const auto* d = static_cast<const double*>(array->pvData);
  return std::vector<double>(d, d + array->rgsabound[0].cElements);
}

SAFEARRAY* makeVariantArray(std::span<const Variant> values) {
  SAFEARRAY* a = safeArrayCreate(VT_VARIANT, 0, static_cast<uint32_t>(values.size()));
  if (!a) return nullptr;
  for (size_t i = 0; i < values.size(); ++i) {
    // On failure the partly filled array is destroyed and null is returned.
    if (failed(variantCopy(static_cast<VARIANT*>(elementAt(a, static_cast<uint32_t>(i))), &values[i]))) {
      safeArrayDestroy(a);
      return nullptr;
    }
  }
  return a;
}

}  // namespace platform::com
