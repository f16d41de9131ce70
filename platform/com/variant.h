// VARIANT: the tagged value of late-bound calls, and its owning wrapper
// Variant. Types offered: empty, 32-bit integer, double, boolean (VARIANT_TRUE
// is -1), BSTR, IDispatch, IUnknown, one-dimensional SAFEARRAYs, and a
// reference (VT_BYREF) to any of them. VT_I8 (64-bit integer) carries a
// value that a 32-bit integer cannot hold, such as a pointer or handle.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/platformcom_export.h"

namespace platform::com {

using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_I4 = 3,
  VT_I8 = 20,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct SAFEARRAY;

struct VARIANT {
  VARTYPE vt;
  uint16_t wReserved1 = 0, wReserved2 = 0, wReserved3 = 0;
  union {
    int32_t lVal;
    int64_t llVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    int32_t* plVal;
    int64_t* pllVal;
    double* pdblVal;
    VARIANT_BOOL* pboolVal;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    void* byref;
  };
  // An empty VARIANT (VariantInit). Copying a VARIANT copies its bits only;
  // use variantCopy or Variant for a real copy.
  VARIANT() : vt(VT_EMPTY), byref(nullptr) {}
};

PLATFORMCOM_API void variantInit(VARIANT* v);
// Frees what v owns (BSTR, interface reference, array) and makes it empty.
// A by-reference VARIANT owns nothing.
PLATFORMCOM_API HRESULT variantClear(VARIANT* v);
// Clears dest, then makes it a deep copy of src: the BSTR is duplicated, an
// interface gets a new reference, an array is copied element by element. A
// by-reference VARIANT copies the reference itself.
PLATFORMCOM_API HRESULT variantCopy(VARIANT* dest, const VARIANT* src);

// Owning VARIANT (CComVariant / _variant_t).
class PLATFORMCOM_API Variant : public VARIANT {
 public:
  Variant() = default;
  Variant(int32_t value) { vt = VT_I4; lVal = value; }
  Variant(int64_t value) { vt = VT_I8; llVal = value; }
  Variant(double value) { vt = VT_R8; dblVal = value; }
  Variant(bool value) { vt = VT_BOOL; boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; }
  Variant(std::wstring_view text) { vt = VT_BSTR; bstrVal = allocString(text); }
  Variant(const wchar_t* text) : Variant(std::wstring_view(text ? text : L"")) {}
  // New references to the interface.
  Variant(IDispatch* p);
  Variant(IUnknown* p);
  Variant(const VARIANT& other) { variantCopy(this, &other); }
  Variant(const Variant& other) : VARIANT() { variantCopy(this, &other); }
  Variant(Variant&& other) noexcept : VARIANT(other) { other.vt = VT_EMPTY; }
  ~Variant() { variantClear(this); }
  Variant& operator=(const Variant& other) {
    if (this != &other) variantCopy(this, &other);
    return *this;
  }
  Variant& operator=(Variant&& other) noexcept {
    if (this != &other) {
      variantClear(this);
      static_cast<VARIANT&>(*this) = other;
      other.vt = VT_EMPTY;
    }
    return *this;
  }

  // Takes over what v owns and leaves v empty.
  static Variant adopt(VARIANT& v);
  // Takes over an array (vt is VT_ARRAY | the array's element type).
  static Variant adoptArray(SAFEARRAY* array);
  // A VT_BYREF VARIANT pointing at target (which stays the caller's).
  static Variant reference(VARIANT* target);
  static Variant reference(int32_t* target);
  static Variant reference(int64_t* target);
  static Variant reference(double* target);
  static Variant reference(BSTR* target);
  static Variant reference(IDispatch** target);

  // Hands the contents to the caller and leaves this empty.
  VARIANT detach();
  void clear() { variantClear(this); }
  // For out parameters: clears and gives the VARIANT.
  VARIANT* put() {
    variantClear(this);
    return this;
  }

  bool isEmpty() const { return vt == VT_EMPTY; }
  // Readings of the value of the named kind, also through a reference; the
  // fallback when it holds another kind.
  int32_t toInt(int32_t fallback = 0) const;
  // VT_I8, or VT_I4 widened.
  int64_t toInt64(int64_t fallback = 0) const;
  double toDouble(double fallback = 0.0) const;
  bool toBool(bool fallback = false) const;
  std::wstring toString() const;  // BSTR only; "" otherwise
  IDispatch* dispatch() const;    // not AddRef'd
  IUnknown* unknown() const;      // not AddRef'd
};

}  // namespace platform::com
