// The variant conversions: arrays of doubles in and out, arrays of interface
// pointers with null elements and elements of another interface, arrays of
// the wrong kind or too short raising the COM error, and the shared ANSI
// buffer of BstrToAnsi.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "modeler/swmodeler/KVXSWVariants.h"
#include "platform/base/text.h"
#include "platform/com/safearray.h"

using namespace platform::com;

namespace {

struct ITestShape : IUnknown {
  static constexpr IID iid = guid("6E1D7B30-5B1A-4C4E-9C55-2B0F0C7A1A01");
  virtual int Id() = 0;

 protected:
  ~ITestShape() = default;
};

struct ITestOther : IUnknown {
  static constexpr IID iid = guid("6E1D7B30-5B1A-4C4E-9C55-2B0F0C7A1A02");

 protected:
  ~ITestOther() = default;
};

class Shape : public Object<ITestShape> {
 public:
  explicit Shape(int id) : id_(id) {}
  int Id() override { return id_; }

 private:
  int id_;
};

class Other : public Object<ITestOther> {};

HRESULT ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ComError& e) {
    return e.error();
  }
  return S_OK;
}

TEST(Variants, DoublesRoundTripAndShortArraysAreRefused) {
  Variant v(L"held before");  // cleared, not leaked, by DoublesToVariant
  const double in[4] = {1.5, -2.0, 3.25, 1e-9};
  DoublesToVariant(in, 4, v);
  ASSERT_EQ(v.vt, VT_ARRAY | VT_R8);
  int32_t lower = -1;
  safeArrayGetLBound(v.parray, 1, &lower);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(doubleArrayValues(v.parray), std::vector<double>(in, in + 4));

  double out[4] = {0, 0, 0, 0};
  VariantToDoubles(out, 3, v);
  EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{1.5, -2.0, 3.25, 0}));

  // Asking for more doubles than the array holds would read past it.
  double guard[6] = {7, 7, 7, 7, 7, 7};
  EXPECT_EQ(ErrorOf([&] { VariantToDoubles(guard, 5, v); }), DISP_E_BADINDEX);
  EXPECT_EQ(guard[0], 7.0);
  EXPECT_EQ(ErrorOf([&] { VariantToDoubles(guard, 0, v); }), S_OK);

  // No array, or an array of another element type.
  EXPECT_EQ(ErrorOf([&] { VariantToDoubles(guard, 1, Variant(2.0)); }), DISP_E_TYPEMISMATCH);
  Variant ints = Variant::adoptArray(safeArrayCreate(VT_I4, 0, 3));
  EXPECT_EQ(ErrorOf([&] { VariantToDoubles(guard, 1, ints); }), DISP_E_TYPEMISMATCH);
  std::vector<ComPtr<IUnknown>> none;
  EXPECT_EQ(ErrorOf([&] { DispatchArrayToInterfaces(ints, ITestShape::iid, none); }), DISP_E_TYPEMISMATCH);
  EXPECT_TRUE(none.empty());

  DoublesToVariant(in, 0, v);
  EXPECT_TRUE(doubleArrayValues(v.parray).empty());
}

TEST(Variants, InterfaceArraysKeepNullsAndPositions) {
  for (VARTYPE elementType : {VT_DISPATCH, VT_UNKNOWN}) {
    SCOPED_TRACE(elementType);
    // Bounds 3 to 6: a shape, null, an object of another interface, a shape.
    SAFEARRAY* array = safeArrayCreate(elementType, 3, 4);
    auto first = make<Shape>(1), last = make<Shape>(4);
    auto other = make<Other>();
    safeArrayPutElement(array, 3, static_cast<IUnknown*>(first.get()));
    safeArrayPutElement(array, 5, static_cast<IUnknown*>(other.get()));
    safeArrayPutElement(array, 6, static_cast<IUnknown*>(last.get()));
    Variant v = Variant::adoptArray(array);

    std::vector<ComPtr<ITestShape>> shapes;
    DispatchArrayToInterfaces(v, shapes);
    ASSERT_EQ(shapes.size(), 4u);
    ASSERT_TRUE(shapes[0]);
    EXPECT_EQ(shapes[0]->Id(), 1);
    EXPECT_FALSE(shapes[1]);
    EXPECT_FALSE(shapes[2]);
    ASSERT_TRUE(shapes[3]);
    EXPECT_EQ(shapes[3]->Id(), 4);
    // The entries are references of the caller's own.
    EXPECT_EQ(static_cast<Shape*>(first.get())->referenceCount(), 3u);  // ours, the array's, the entry
    shapes.clear();
    EXPECT_EQ(static_cast<Shape*>(first.get())->referenceCount(), 2u);

    std::vector<ComPtr<IUnknown>> unknowns;
    DispatchArrayToInterfaces(v, ITestOther::iid, unknowns);
    ASSERT_EQ(unknowns.size(), 4u);
    EXPECT_FALSE(unknowns[0]);
    EXPECT_TRUE(unknowns[2]);
  }
  std::vector<ComPtr<ITestShape>> shapes;
  DispatchArrayToInterfaces(Variant::adoptArray(safeArrayCreate(VT_DISPATCH, 0, 0)), shapes);
  EXPECT_TRUE(shapes.empty());
}

TEST(Variants, BstrToAnsiSharesOneBuffer) {
  const char* first = BstrToAnsi(L"Extrude1");
  EXPECT_STREQ(first, "Extrude1");
  const char* second = BstrToAnsi(L"切除-拉伸2");
  EXPECT_EQ(first, second);  // one buffer: the first text is gone
  EXPECT_EQ(std::string(first), platform::base::wideToGbk(L"切除-拉伸2"));
  EXPECT_STREQ(BstrToAnsi(nullptr), "");

  // Text up to the first null character, as the terminator ends it.
  const wchar_t embedded[] = {L'a', L'b', 0, L'c', 0};
  EXPECT_STREQ(BstrToAnsi(embedded), "ab");

  // Longer than the buffer: cut at a character boundary, never past it.
  EXPECT_EQ(std::strlen(BstrToAnsi(std::wstring(300, L'x').c_str())), 259u);
  const std::string cut = BstrToAnsi(std::wstring(200, L'齿').c_str());  // two bytes each
  EXPECT_EQ(cut.size(), 258u);
  EXPECT_EQ(cut, platform::base::wideToGbk(std::wstring(129, L'齿')));
}

}  // namespace
