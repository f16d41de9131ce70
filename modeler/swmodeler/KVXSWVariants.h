// Exchanging arrays and names with SolidWorks: its automation form of arrays
// is a variant holding a one-dimensional safe array (of doubles, or of
// interface pointers), and its names are wide strings.
//
// The conversions raise platform::com::ComError when the variant holds no
// array of the expected kind or its bounds or data cannot be read; the error
// reaches the caller.
#pragma once
#include <vector>

#include "modeler/swmodeler/SldWorksApi.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// One entry per element of an array of interface pointers, from its lower to
// its upper bound: null for a null element, else the element asked for the
// interface `iid` (null when it does not offer it). The caller owns the
// references it receives.
void DispatchArrayToInterfaces(const platform::com::VARIANT& array, const platform::com::IID& iid,
                               std::vector<platform::com::ComPtr<platform::com::IUnknown>>& interfaces);

// The same, with the entries typed as the interface I.
template <class I>
void DispatchArrayToInterfaces(const platform::com::VARIANT& array, std::vector<platform::com::ComPtr<I>>& out) {
  std::vector<platform::com::ComPtr<platform::com::IUnknown>> entries;
  DispatchArrayToInterfaces(array, I::iid, entries);
  for (auto& entry : entries) {
    platform::com::ComPtr<I> typed;
    // The query answered an I*; it travelled as IUnknown*, the first base of
    // every interface here.
    typed.attach(reinterpret_cast<I*>(entry.detach()));
    out.push_back(std::move(typed));
  }
}

// Copies the first n doubles of the variant's array into the buffer. An
// array that holds fewer than n doubles raises DISP_E_BADINDEX and writes
// nothing.
void VariantToDoubles(double* buffer, int n, const platform::com::VARIANT& array);
// The number of doubles in the variant's array.
int VariantDoubleCount(const platform::com::VARIANT& array);
// Clears the variant and gives it a new array (lower bound 0) of the n
// doubles of the buffer.
void DoublesToVariant(const double* buffer, int n, platform::com::VARIANT& array);
// The wide text (up to its first null character) in the ANSI code page, in
// one static buffer of 260 bytes that the next call overwrites: callers copy
// the result at once. A text whose ANSI form is longer than 259 bytes is cut
// at a character boundary.
const char* BstrToAnsi(const wchar_t* text);

// The unit z vector (0, 0, 1) carried through the transform by the math
// utility, into `normal`: the normal of a sketch plane from the plane's
// transform. Always true; `normal` stays as it was when the math utility
// makes no vector.
bool GetTransformedNormal(sw::IMathUtility* mathUtility, sw::IMathTransform* transform, double normal[3]);
