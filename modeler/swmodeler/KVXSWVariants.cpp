/*
 * Converts between SolidWorks' variant arrays and plain buffers, and between its wide names and
 * ANSI text. ArrayOf is the one check of variant shape and element type that each array reader
 * passes first. The interface reader walks the array element by element between its bounds, while
 * the double reader copies a block of data directly. GetTransformedNormal uses both double
 * conversions around a math-utility call, one to build its input vector and one to read back the
 * result.
 */
#include "modeler/swmodeler/KVXSWVariants.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "platform/base/text.h"
#include "platform/com/hresult.h"
#include "platform/com/safearray.h"

using namespace platform::com;

namespace {

// The array of a variant whose type is VT_ARRAY | one of the element types;
// DISP_E_TYPEMISMATCH otherwise.
SAFEARRAY* ArrayOf(const VARIANT& v, std::initializer_list<VARTYPE> elementTypes) {
  // By-reference variants and null arrays are refused like non-arrays, so the callers only ever
  // index a direct array.
  if ((v.vt & VT_ARRAY) == 0 || (v.vt & VT_BYREF) != 0 || v.parray == nullptr) throw ComError(DISP_E_TYPEMISMATCH);
  VARTYPE type = 0;
  check(safeArrayGetVartype(v.parray, &type));
  for (VARTYPE wanted : elementTypes)
    if (type == wanted) return v.parray;
  throw ComError(DISP_E_TYPEMISMATCH);
}

}  // namespace

void DispatchArrayToInterfaces(const VARIANT& array, const IID& iid, std::vector<ComPtr<IUnknown>>& interfaces) {
  SAFEARRAY* elements = ArrayOf(array, {VT_DISPATCH, VT_UNKNOWN});
  // An empty array has upper bound lower - 1, so the loop makes no entries; the 64-bit index keeps
  // ++index from overflowing when upper is INT32_MAX.
  int32_t lower = 0, upper = -1;
  check(safeArrayGetLBound(elements, 1, &lower));
  check(safeArrayGetUBound(elements, 1, &upper));
  for (int64_t index = lower; index <= upper; ++index) {
    // The element type decides what the copy is; both are IUnknown-based.
    IUnknown* element = nullptr;
    check(safeArrayGetElement(elements, static_cast<int32_t>(index), &element));
    ComPtr<IUnknown> held;
    // attach takes the element's reference over, so held releases it when the iteration ends; the
    // entry keeps only the reference the query added.
    held.attach(element);
    ComPtr<IUnknown> entry;
    // A null element or a failed query still pushes a null entry, keeping entries aligned with
    // array positions.
    if (held) held->QueryInterface(iid, entry.putVoid());
    interfaces.push_back(std::move(entry));
  }
}

void VariantToDoubles(double* buffer, int n, const VARIANT& array) {
  if (n <= 0) return;
  SAFEARRAY* values = ArrayOf(array, {VT_R8});
  if (values->rgsabound[0].cElements < static_cast<uint32_t>(n)) throw ComError(DISP_E_BADINDEX);
  void* data = nullptr;
  // The access call holds the data pointer for memcpy; unaccess releases it.
  check(safeArrayAccessData(values, &data));
  std::memcpy(buffer, data, sizeof(double) * static_cast<std::size_t>(n));
  safeArrayUnaccessData(values);
}

int VariantDoubleCount(const VARIANT& array) {
  const uint32_t count = ArrayOf(array, {VT_R8})->rgsabound[0].cElements;
  // A count past INT_MAX, e.g. 0x80000000, is clamped to 0x7fffffff instead of turning negative.
  return count > 0x7fffffffu ? 0x7fffffff : static_cast<int>(count);
}

void DoublesToVariant(const double* buffer, int n, VARIANT& array) {
  // A negative n makes an empty array rather than an error.
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  SAFEARRAY* values = makeDoubleArray(std::span<const double>(buffer, count));
  if (values == nullptr) throw ComError(E_OUTOFMEMORY);
  // The old content is cleared only after the new array exists, so an allocation failure leaves
  // the variant as it was.
  variantClear(&array);
  array.vt = VT_ARRAY | VT_R8;
  array.parray = values;
}

const char* BstrToAnsi(const wchar_t* text) {
  static char buffer[260];
  std::memset(buffer, 0, sizeof buffer);
  if (text == nullptr) return buffer;
  const std::string ansi = platform::base::fromWide(std::wstring_view(text, std::wcslen(text)));
  std::size_t length = 0;
  // The loop advances by whole characters: a GBK lead byte takes two bytes, unless it is the last
  // byte. At length 258, a two-byte character would reach 260 > 259, so the copy stops at 258 and
  // the memset zero terminates it.
  while (length < ansi.size()) {
    const std::size_t step =
        platform::base::isGbkLeadByte(static_cast<unsigned char>(ansi[length])) && length + 1 < ansi.size() ? 2 : 1;
    if (length + step > sizeof buffer - 1) break;
    length += step;
  }
  std::memcpy(buffer, ansi.data(), length);
  return buffer;
}

bool GetTransformedNormal(sw::IMathUtility* mathUtility, sw::IMathTransform* transform, double normal[3]) {
  // Without a math utility, normal keeps the values the caller put in it.
  if (mathUtility == nullptr) return true;
  const double unitZ[3] = {0.0, 0.0, 1.0};
  Variant data;
  DoublesToVariant(unitZ, 3, data);
  ComPtr<IDispatch> made, moved;
  mathUtility->CreateVector(data, made.put());
  ComPtr<sw::IMathVector> vector = made.as<sw::IMathVector>();
  if (!vector) return true;
  vector->MultiplyTransform(transform, moved.put());
  ComPtr<sw::IMathVector> result = moved.as<sw::IMathVector>();
  if (!result) return true;
  Variant values;
  result->GetArrayData(values.put());
  VariantToDoubles(normal, 3, values);
  return true;
}
