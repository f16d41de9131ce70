// One-dimensional SAFEARRAYs of VARIANT, double, 32-bit integer, BSTR,
// IDispatch or IUnknown elements. The array owns its elements: destroying it
// clears VARIANTs, frees BSTRs and releases interfaces.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/com/variant.h"
#include "platform/com/platformcom_export.h"

namespace platform::com {

struct SAFEARRAYBOUND {
  uint32_t cElements;
  int32_t lLbound;
};

struct SAFEARRAY {
  uint16_t cDims;       // always 1 here
  uint16_t fFeatures;
  uint32_t cbElements;  // size of one element in bytes
  uint32_t cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
  VARTYPE vt;           // element type
};

// SafeArrayCreateVector: `count` zeroed elements (empty VARIANTs, null BSTRs
// and interfaces), indexes from lowerBound. Null for an element type not
// offered.
PLATFORMCOM_API SAFEARRAY* safeArrayCreate(VARTYPE elementType, int32_t lowerBound, uint32_t count);
PLATFORMCOM_API HRESULT safeArrayDestroy(SAFEARRAY* array);   // E_UNEXPECTED while accessed
PLATFORMCOM_API uint32_t safeArrayGetDim(const SAFEARRAY* array);
PLATFORMCOM_API HRESULT safeArrayGetVartype(const SAFEARRAY* array, VARTYPE* elementType);
PLATFORMCOM_API HRESULT safeArrayGetLBound(const SAFEARRAY* array, uint32_t dimension, int32_t* bound);
PLATFORMCOM_API HRESULT safeArrayGetUBound(const SAFEARRAY* array, uint32_t dimension, int32_t* bound);
// A copy of the element at index into *out (a VARIANT, double, int32_t, BSTR
// or interface pointer, by the element type): the caller owns the copy.
// DISP_E_BADINDEX outside the bounds.
PLATFORMCOM_API HRESULT safeArrayGetElement(SAFEARRAY* array, int32_t index, void* out);
// Stores a copy of the value at index, freeing what was there. For BSTR,
// IDispatch and IUnknown elements `value` is the BSTR or interface pointer
// itself; for the others it points at the value.
PLATFORMCOM_API HRESULT safeArrayPutElement(SAFEARRAY* array, int32_t index, const void* value);
PLATFORMCOM_API HRESULT safeArrayAccessData(SAFEARRAY* array, void** data);
PLATFORMCOM_API HRESULT safeArrayUnaccessData(SAFEARRAY* array);
// A deep copy.
PLATFORMCOM_API HRESULT safeArrayCopy(const SAFEARRAY* array, SAFEARRAY** copy);

// Conveniences for the common double and VARIANT arrays (lower bound 0).
PLATFORMCOM_API SAFEARRAY* makeDoubleArray(std::span<const double> values);
PLATFORMCOM_API std::vector<double> doubleArrayValues(const SAFEARRAY* array);
PLATFORMCOM_API SAFEARRAY* makeVariantArray(std::span<const Variant> values);

}  // namespace platform::com
