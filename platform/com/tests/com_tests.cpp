/*
 * Tests the COM layer: reference counting and QueryInterface on an object with several interfaces,
 * GUID text, BSTR and VARIANT ownership, SAFEARRAY bounds and element copies, IDispatch argument
 * layout, ProgIDs and active objects, per-thread initialization, ComError and memory streams.
 * Recorder is the shared test object. It implements IShape through DispatchNames and IColoured,
 * records the layout of each Invoke in public fields, and can report its own destruction through a
 * flag.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/base/files.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/stream.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

using namespace platform::com;

namespace {

// IShape derives from IDispatch, so an object implementing it answers IDispatch queries through
// it.
struct IShape : IDispatch {
  static constexpr IID iid = guid("7D2C8116-DC44-0000-0280-030BA6000000");
  virtual HRESULT Area(double* area) = 0;
};
struct IColoured : IUnknown {
  static constexpr IID iid = guid("83A33D22-27C5-11CE-BFD4-00400513BB57");
  virtual int32_t Colour() = 0;
};

// Records each Invoke as it arrives, answering with a fixed result.
class Recorder : public Object<DispatchNames<IShape>, IColoured> {
 public:
  // When a flag is given, the destructor sets it, so a test can see the last release free the
  // object.
  explicit Recorder(bool* destroyed = nullptr) : destroyed_(destroyed) {}
  ~Recorder() override {
    if (destroyed_) *destroyed_ = true;
  }
  HRESULT Area(double* area) override {
    *area = 2.0;
    return S_OK;
  }
  int32_t Colour() override { return 7; }

  // Keeps both the raw DISPPARAMS layout and the positional arguments in natural order, so tests
  // can compare the two. Member 99 fails with an EXCEPINFO whose scode is E_ACCESSDENIED; any
  // other member answers the string "answer".
  HRESULT Invoke(DISPID member, const IID&, LCID, uint16_t flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* info, uint32_t*) override {
    lastMember = member;
    lastFlags = flags;
    args.clear();
    for (uint32_t i = 0; i < params->cArgs; ++i) args.emplace_back(params->rgvarg[i]);
    named.assign(params->rgdispidNamedArgs, params->rgdispidNamedArgs + params->cNamedArgs);
    natural.clear();
    for (uint32_t i = 0; i < positionalCount(*params); ++i)
      natural.emplace_back(*positionalArgument(*params, i));
    // A property put carries its value as the named argument DISPID_PROPERTYPUT, kept apart from
    // the positional arguments.
    if (VARIANT* v = namedArgument(*params, DISPID_PROPERTYPUT)) putValue = Variant(*v);
    if (member == 99) {
      info->scode = E_ACCESSDENIED;
      info->bstrDescription = allocString(L"refused");
      return DISP_E_EXCEPTION;
    }
    if (result) *result = Variant(L"answer").detach();
    return S_OK;
  }

  DISPID lastMember = 0;
  uint16_t lastFlags = 0;
  std::vector<Variant> args;     // as laid out in DISPPARAMS
  std::vector<Variant> natural;  // positional, in natural order
  std::vector<DISPID> named;
  Variant putValue;

 protected:
  // The names that name lookup resolves. The dispatch test shows "colour" finding 11 despite the
  // case difference.
  std::span<const Name> memberNames() const override {
    static const Name names[] = {{L"Area", 10}, {L"Colour", 11}};
    return names;
  }

 private:
  bool* destroyed_;
};

}  // namespace

TEST(ComObject, ReferenceCountsAndQueryInterface) {
  bool destroyed = false;
  {
    ComPtr<Recorder> obj = make<Recorder>(&destroyed);
    // make returns the object with one reference, held by obj.
    EXPECT_EQ(obj->referenceCount(), 1u);

    ComPtr<IColoured> coloured = obj.as<IColoured>();
    ASSERT_TRUE(coloured);
    EXPECT_EQ(coloured->Colour(), 7);
    EXPECT_EQ(obj->referenceCount(), 2u);

    // IUnknown is the identity: the same pointer whichever interface asks.
    ComPtr<IUnknown> u1 = obj.as<IUnknown>(), u2 = coloured.as<IUnknown>();
    EXPECT_EQ(u1.get(), u2.get());
    // obj, coloured, u1 and u2 each hold one reference, giving 4.
    EXPECT_EQ(obj->referenceCount(), 4u);

    // IDispatch answers through the interface that derives from it.
    ComPtr<IDispatch> disp = coloured.as<IDispatch>();
    ASSERT_TRUE(disp);
    // The temporary from as<IShape>() releases its reference at the end of the statement.
    EXPECT_EQ(static_cast<IDispatch*>(obj.as<IShape>().get()), disp.get());

    // Preset to a non-null value to prove that a failed QueryInterface writes null into the out
    // pointer.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(obj->QueryInterface(guid("00000000-0000-0000-0000-000000000001"), &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(obj->QueryInterface(IShape::iid, nullptr), E_POINTER);

    ComPtr<IShape> moved = std::move(disp).as<IShape>();
    u1.reset();
    u2.reset();
    coloured = nullptr;
    disp.reset();
    moved.reset();
    // With every other pointer released, obj's reference is the only one left.
    EXPECT_EQ(obj->referenceCount(), 1u);

    // detach hands out a raw pointer still carrying the reference as<> took, so the count is 2.
    // adopt takes that reference over without adding another.
    IShape* raw = obj.as<IShape>().detach();
    EXPECT_EQ(obj->referenceCount(), 2u);
    ComPtr<IShape> adopted = ComPtr<IShape>::adopt(raw);
    EXPECT_EQ(obj->referenceCount(), 2u);
    EXPECT_FALSE(destroyed);
  }
  // Leaving the scope releases obj and adopted, the last two references, so the destructor runs
  // and sets the flag.
  EXPECT_TRUE(destroyed);
}

TEST(ComGuid, ParseAndFormat) {
  const GUID expected = guid("7D2C8116-DC44-0000-0280-030BA6000000");
  // Each case gives a text and whether parseGuid should accept it. Accepted texts must equal
  // expected whether they have braces or not and in either case.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"{7D2C8116-DC44-0000-0280-030BA6000000}", true},
      {"7d2c8116-dc44-0000-0280-030ba6000000", true},
      {"{7D2C8116-DC44-0000-0280-030BA6000000", false},
      {"7D2C8116-DC44-0000-0280-030BA600000", false},
      {"7D2C8116+DC44-0000-0280-030BA6000000", false},
      {"7D2C8116-DC44-0000-0280-030BA600000G", false},
      {"", false},
  };
  // The failing cases are a missing closing brace (37 characters), one digit short, a plus for a
  // dash, a non-hex digit, and the empty text.
  for (const auto& c : cases) {
    auto g = parseGuid(std::string_view(c.text));
    EXPECT_EQ(g.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(*g, expected) << c.text;
    }
  }
  // Formatting always adds braces and uses upper case, so it need not reproduce the text that was
  // parsed.
  EXPECT_EQ(formatGuid(expected), L"{7D2C8116-DC44-0000-0280-030BA6000000}");
  EXPECT_EQ(parseGuid(formatGuid(IID_IDispatch)), IID_IDispatch);
  // One non-ASCII character in the last digit position makes the whole text fail.
  EXPECT_FALSE(parseGuid(std::wstring_view(L"{7D2C8116-DC44-0000-0280-030BA600000\u00e9}")));
}

TEST(ComBstr, LengthCompareAndOwnership) {
  const wchar_t text[] = L"a\0b";
  // The length, 3, comes from the view rather than the first null, so the embedded null is kept,
  // and a terminator follows at s[3].
  BSTR s = allocString(std::wstring_view(text, 3));
  EXPECT_EQ(stringLength(s), 3u);
  EXPECT_EQ(s[3], L'\0');
  BSTR empty = allocString(L"");
  // A null BSTR compares equal to an empty one, and the empty string sorts before a non-empty one.
  EXPECT_EQ(compareStrings(nullptr, empty), 0);
  EXPECT_LT(compareStrings(empty, s), 0);
  // A null source allocates nothing, and freeString accepts null too.
  EXPECT_EQ(allocString(static_cast<const wchar_t*>(nullptr)), nullptr);
  freeString(s);
  freeString(empty);
  freeString(nullptr);

  Bstr a(L"零件名称");
  Bstr b = a;
  // Copying a Bstr allocates a new string with equal text.
  EXPECT_NE(a.get(), b.get());
  EXPECT_TRUE(a == b);
  EXPECT_EQ(b.str(), L"零件名称");
  *b.put() = allocString(L"x");
  EXPECT_EQ(b.view(), L"x");
}

TEST(ComVariant, CopyAndClearOwnership) {
  // BSTR: a copy owns a string of its own; clearing frees and empties.
  Variant text(L"标准代号");
  Variant copy = text;
  ASSERT_EQ(copy.vt, VT_BSTR);
  // The copy has its own string, so clearing the original leaves the copy intact.
  EXPECT_NE(copy.bstrVal, text.bstrVal);
  EXPECT_EQ(copy.toString(), L"标准代号");
  text.clear();
  EXPECT_EQ(text.vt, VT_EMPTY);
  EXPECT_EQ(copy.toString(), L"标准代号");

  // Interfaces: a copy is a reference, clearing releases it.
  ComPtr<Recorder> obj = make<Recorder>();
  {
    Variant d(static_cast<IDispatch*>(obj.as<IShape>().get()));
    EXPECT_EQ(d.vt, VT_DISPATCH);
    // The Variant holds a reference of its own, so with obj's the count is 2.
    EXPECT_EQ(obj->referenceCount(), 2u);
    VARIANT raw;
    // variantCopy adds a reference (3); variantClear releases it (2) and leaves the VARIANT
    // VT_EMPTY.
    EXPECT_EQ(variantCopy(&raw, &d), S_OK);
    EXPECT_EQ(obj->referenceCount(), 3u);
    EXPECT_EQ(variantClear(&raw), S_OK);
    EXPECT_EQ(raw.vt, VT_EMPTY);
    EXPECT_EQ(obj->referenceCount(), 2u);
  }
  // d's destructor released its reference at the end of the block.
  EXPECT_EQ(obj->referenceCount(), 1u);

  Variant yes(true), no(false);
  EXPECT_EQ(yes.boolVal, VARIANT_TRUE);
  // VARIANT_TRUE has all bits set: -1, not 1.
  EXPECT_EQ(yes.boolVal, -1);
  EXPECT_EQ(no.boolVal, VARIANT_FALSE);
  EXPECT_EQ(Variant(int32_t(5)).toInt(), 5);
  EXPECT_DOUBLE_EQ(Variant(2.5).toDouble(), 2.5);
  // A double is not converted to an int, so toInt returns the given fallback.
  EXPECT_EQ(Variant(2.5).toInt(-1), -1);

  // By reference: the copy points at the same target, and clearing frees nothing.
  BSTR target = allocString(L"by ref");
  Variant ref = Variant::reference(&target);
  Variant refCopy = ref;
  EXPECT_EQ(refCopy.vt, VT_BYREF | VT_BSTR);
  // A by-reference copy shares the pointer. Neither Variant frees target, so the test frees it
  // after both are cleared.
  EXPECT_EQ(refCopy.pbstrVal, &target);
  EXPECT_EQ(refCopy.toString(), L"by ref");
  refCopy.clear();
  ref.clear();
  EXPECT_EQ(stringView(target), L"by ref");
  freeString(target);

  int32_t counter = 3;
  Variant inner = Variant::reference(&counter);
  // A reference to a VARIANT that itself references counter. Reading follows both references, so a
  // later change to counter shows.
  Variant outer = Variant::reference(static_cast<VARIANT*>(&inner));
  counter = 9;
  EXPECT_EQ(outer.toInt(), 9);

  // Moving leaves the source empty; adopt takes over a raw VARIANT.
  Variant moved = std::move(copy);
  // Moving leaves VT_EMPTY behind, so the source's destructor has nothing to free.
  EXPECT_EQ(copy.vt, VT_EMPTY);
  VARIANT rawText = Variant(L"raw").detach();
  Variant adopted = Variant::adopt(rawText);
  // adopt empties the raw VARIANT, so the string has a single owner.
  EXPECT_EQ(rawText.vt, VT_EMPTY);
  EXPECT_EQ(adopted.toString(), L"raw");
}

TEST(ComSafeArray, BoundsElementsAndDeepCopy) {
  // Three BSTR elements indexed from 1, so the upper bound is 1 + 3 - 1 = 3.
  SAFEARRAY* names = safeArrayCreate(VT_BSTR, 1, 3);
  ASSERT_NE(names, nullptr);
  int32_t lo = 0, hi = 0;
  EXPECT_EQ(safeArrayGetLBound(names, 1, &lo), S_OK);
  EXPECT_EQ(safeArrayGetUBound(names, 1, &hi), S_OK);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 3);
  EXPECT_EQ(safeArrayGetDim(names), 1u);
  // Only dimension 1 exists; asking for dimension 2 is DISP_E_BADINDEX.
  EXPECT_EQ(safeArrayGetLBound(names, 2, &lo), DISP_E_BADINDEX);

  Bstr value(L"Part1");
  EXPECT_EQ(safeArrayPutElement(names, 2, value.get()), S_OK);
  // Indexes 0 and 4 fall outside 1..3.
  EXPECT_EQ(safeArrayPutElement(names, 0, value.get()), DISP_E_BADINDEX);
  EXPECT_EQ(safeArrayPutElement(names, 4, value.get()), DISP_E_BADINDEX);
  BSTR got = nullptr;
  EXPECT_EQ(safeArrayGetElement(names, 2, &got), S_OK);
  EXPECT_EQ(stringView(got), L"Part1");
  // PutElement stored a copy and GetElement returned another, so got is a separate string that the
  // caller frees.
  EXPECT_NE(got, value.get());
  freeString(got);

  // A VARIANT holding the array copies it deep and destroys it on clear.
  Variant holder = Variant::adoptArray(names);
  EXPECT_EQ(holder.vt, VT_ARRAY | VT_BSTR);
  Variant copy = holder;
  // Copying a VARIANT array copies the array and its strings. Clearing holder destroys the
  // original, and the copy still has its element.
  EXPECT_NE(copy.parray, holder.parray);
  holder.clear();
  got = nullptr;
  EXPECT_EQ(safeArrayGetElement(copy.parray, 2, &got), S_OK);
  EXPECT_EQ(stringView(got), L"Part1");
  freeString(got);

  // A locked array cannot go.
  void* data = nullptr;
  EXPECT_EQ(safeArrayAccessData(copy.parray, &data), S_OK);
  // Destroy is refused while the data is accessed. The unaccess that follows is needed so copy can
  // be destroyed when it goes.
  EXPECT_EQ(safeArrayDestroy(copy.parray), E_UNEXPECTED);
  EXPECT_EQ(safeArrayUnaccessData(copy.parray), S_OK);

  const double xyz[] = {1.5, -2.0, 3.25};
  Variant point = Variant::adoptArray(makeDoubleArray(xyz));
  EXPECT_EQ(point.vt, VT_ARRAY | VT_R8);
  EXPECT_EQ(doubleArrayValues(point.parray), std::vector<double>({1.5, -2.0, 3.25}));

  // Arrays of interfaces hold references.
  ComPtr<Recorder> obj = make<Recorder>();
  {
    SAFEARRAY* docs = safeArrayCreate(VT_DISPATCH, 0, 2);
    IDispatch* d = obj.as<IShape>().get();
    EXPECT_EQ(safeArrayPutElement(docs, 0, d), S_OK);
    // Putting an interface element adds a reference (2). Getting one adds another (3) that the
    // caller releases.
    EXPECT_EQ(obj->referenceCount(), 2u);
    IDispatch* out = nullptr;
    EXPECT_EQ(safeArrayGetElement(docs, 0, &out), S_OK);
    EXPECT_EQ(obj->referenceCount(), 3u);
    out->Release();
    EXPECT_EQ(safeArrayGetElement(docs, 1, &out), S_OK);
    // An element that was never set comes out as a null interface pointer.
    EXPECT_EQ(out, nullptr);
    // Adopting docs into a Variant destroys the array at the end of the block, which takes the
    // count back to 1.
    Variant all = Variant::adoptArray(docs);
  }
  EXPECT_EQ(obj->referenceCount(), 1u);

  const Variant items[] = {Variant(int32_t(1)), Variant(L"two")};
  Variant list = Variant::adoptArray(makeVariantArray(items));
  VARIANT second;
  // A VARIANT element comes out as a copy, adopted on the next line so it is freed.
  EXPECT_EQ(safeArrayGetElement(list.parray, 1, &second), S_OK);
  EXPECT_EQ(Variant::adopt(second).toString(), L"two");
  // Boolean elements are not offered, so creation returns null.
  EXPECT_EQ(safeArrayCreate(VT_BOOL, 0, 1), nullptr);
}

TEST(ComDispatch, InvokeArgumentOrderAndNamedPut) {
  ComPtr<Recorder> rec = make<Recorder>();
  IDispatch* disp = rec.as<IShape>().get();

  Variant result;
  // Three arguments are passed in natural order, and the callee sees them reversed in rgvarg.
  EXPECT_EQ(callMethod(disp, 0x03000206, {Variant(int32_t(1)), Variant(2.5), Variant(L"three")}, &result), S_OK);
  EXPECT_EQ(rec->lastFlags, DISPATCH_METHOD);
  EXPECT_EQ(rec->lastMember, 0x03000206);
  ASSERT_EQ(rec->args.size(), 3u);
  EXPECT_EQ(rec->args[0].toString(), L"three");  // the last argument comes first
  EXPECT_DOUBLE_EQ(rec->args[1].toDouble(), 2.5);
  EXPECT_EQ(rec->args[2].toInt(), 1);
  ASSERT_EQ(rec->natural.size(), 3u);
  EXPECT_EQ(rec->natural[0].toInt(), 1);
  EXPECT_EQ(rec->natural[2].toString(), L"three");
  EXPECT_TRUE(rec->named.empty());
  EXPECT_EQ(result.toString(), L"answer");

  // A put passes the value as the one named argument DISPID_PROPERTYPUT,
  // ahead of any index arguments.
  const Variant index[] = {Variant(int32_t(4))};
  // With the value true and one index 4, rgvarg holds the value first and then the index, while
  // the natural order holds the index alone.
  EXPECT_EQ(putProperty(disp, 0x0300010C, Variant(true), index), S_OK);
  EXPECT_EQ(rec->lastFlags, DISPATCH_PROPERTYPUT);
  ASSERT_EQ(rec->named.size(), 1u);
  EXPECT_EQ(rec->named[0], DISPID_PROPERTYPUT);
  ASSERT_EQ(rec->args.size(), 2u);
  EXPECT_EQ(rec->args[0].vt, VT_BOOL);
  EXPECT_EQ(rec->args[0].boolVal, VARIANT_TRUE);
  ASSERT_EQ(rec->natural.size(), 1u);
  EXPECT_EQ(rec->natural[0].toInt(), 4);
  EXPECT_TRUE(rec->putValue.toBool());

  EXPECT_EQ(getProperty(disp, 0x03000201, &result), S_OK);
  EXPECT_EQ(rec->lastFlags, DISPATCH_PROPERTYGET);
  // A property get with no index passes no arguments.
  EXPECT_TRUE(rec->args.empty());

  // An exception raised by the callee comes back as its own code.
  EXPECT_EQ(callMethod(disp, 99, {}, &result), E_ACCESSDENIED);

  DISPID id = 0;
  // Name lookup ignores case, so "colour" finds Colour's id 11.
  EXPECT_EQ(dispatchIdOf(disp, L"colour", &id), S_OK);
  EXPECT_EQ(id, 11);
  EXPECT_EQ(dispatchIdOf(disp, L"Volume", &id), DISP_E_UNKNOWNNAME);
  // A failed lookup still writes DISPID_UNKNOWN into the out id.
  EXPECT_EQ(id, DISPID_UNKNOWN);
  // A null dispatch pointer fails with E_POINTER.
  EXPECT_EQ(callMethod(nullptr, 1), E_POINTER);
}

TEST(ComActivation, ProgIdAndRunningObjects) {
  const CLSID clsid = guid("19A80FCD-5934-423F-8490-EBED822EFAA3");
  CLSID found;
  // Before registration the ProgID is unknown, and the out CLSID is set to GUID_NULL.
  EXPECT_EQ(clsidFromProgId(L"Simulated.Application", &found), CO_E_CLASSSTRING);
  EXPECT_EQ(found, GUID_NULL);
  registerProgId(L"Simulated.Application", clsid);
  // ProgIDs match regardless of case.
  EXPECT_EQ(clsidFromProgId(L"SIMULATED.application", &found), S_OK);
  EXPECT_EQ(found, clsid);

  ComPtr<IUnknown> got;
  // Active objects need initialization on this thread, so the lookup fails until then.
  // ScopedInitialize lasts to the end of the test.
  EXPECT_EQ(getActiveObject(clsid, got.put()), CO_E_NOTINITIALIZED);
  ScopedInitialize com;
  EXPECT_EQ(getActiveObject(clsid, got.put()), MK_E_UNAVAILABLE);
  EXPECT_FALSE(got);

  ComPtr<Recorder> app = make<Recorder>();
  uint32_t cookie = registerActiveObject(clsid, app.as<IUnknown>().get());
  EXPECT_NE(cookie, 0u);
  // The registration holds a reference of its own until it is revoked.
  EXPECT_EQ(app->referenceCount(), 2u);
  EXPECT_EQ(getActiveObject(clsid, got.put()), S_OK);
  EXPECT_EQ(got.get(), app.as<IUnknown>().get());
  EXPECT_EQ(got.as<IColoured>()->Colour(), 7);
  // A class with nothing registered gives MK_E_UNAVAILABLE.
  EXPECT_EQ(getActiveObject(guid("D68FB801-C8A3-40f2-A5A1-21121E4447FD"), got.put()), MK_E_UNAVAILABLE);
  // The registration's time, found through any interface of the object.
  uint64_t registered = 0, again = 0;
  EXPECT_EQ(getActiveObjectTime(app.as<IColoured>().get(), &registered), S_OK);
  // The time is a file time, so it is compared against one converted from a Unix time.
  EXPECT_GT(registered, platform::base::fileTimeFromUnix(1600000000));
  EXPECT_EQ(getActiveObjectTime(app.as<IUnknown>().get(), &again), S_OK);
  EXPECT_EQ(again, registered);
  // An object that was never registered has no time, and a null out pointer is E_INVALIDARG.
  EXPECT_EQ(getActiveObjectTime(make<Recorder>().as<IUnknown>().get(), &again), MK_E_UNAVAILABLE);
  EXPECT_EQ(getActiveObjectTime(app.as<IUnknown>().get(), nullptr), E_INVALIDARG);

  EXPECT_EQ(revokeActiveObject(cookie), S_OK);
  EXPECT_EQ(revokeActiveObject(cookie), E_INVALIDARG);
  // Revoking drops the registration's reference, and a second revoke with the same cookie fails.
  EXPECT_EQ(app->referenceCount(), 1u);
  EXPECT_EQ(getActiveObject(clsid, got.put()), MK_E_UNAVAILABLE);
  EXPECT_EQ(getActiveObjectTime(app.as<IUnknown>().get(), &again), MK_E_UNAVAILABLE);
  // Registered again, as a program started again: a later time.
  cookie = registerActiveObject(clsid, app.as<IUnknown>().get());
  EXPECT_EQ(getActiveObjectTime(app.as<IUnknown>().get(), &again), S_OK);
  EXPECT_GT(again, registered);
  EXPECT_EQ(revokeActiveObject(cookie), S_OK);
  // Unregistering a ProgID ignores case as well.
  unregisterProgId(L"simulated.application");
  EXPECT_EQ(clsidFromProgId(L"Simulated.Application", &found), CO_E_CLASSSTRING);
}

TEST(ComApartment, CountedPerThread) {
  // Initialization is counted per thread: the first call returns S_OK, a nested one S_FALSE, and
  // another thread starts from zero.
  EXPECT_FALSE(isInitialized());
  EXPECT_EQ(initialize(), S_OK);
  EXPECT_EQ(initialize(), S_FALSE);
  std::thread([] {
    EXPECT_FALSE(isInitialized());
    EXPECT_EQ(initialize(), S_OK);
    uninitialize();
  }).join();
  // Each uninitialize undoes one initialize, so after the first one the thread is still
  // initialized.
  uninitialize();
  EXPECT_TRUE(isInitialized());
  uninitialize();
  EXPECT_FALSE(isInitialized());
  uninitialize();  // unbalanced: stays at zero
  EXPECT_EQ(initializeCount(), 0);
}

TEST(ComError, CarriesResultAndInterface) {
  try {
    check(E_NOINTERFACE, IShape::iid);
    FAIL() << "no exception";
  } catch (const ComError& e) {
    EXPECT_EQ(e.error(), E_NOINTERFACE);
    EXPECT_EQ(e.interfaceId(), IShape::iid);
    // what() carries the failing code in hex.
    EXPECT_NE(std::string(e.what()).find("0x80004002"), std::string::npos);
  }
  // check returns success codes unchanged, so S_FALSE comes back as S_FALSE.
  EXPECT_EQ(check(S_FALSE), S_FALSE);
  EXPECT_TRUE(failed(MK_E_UNAVAILABLE));
  EXPECT_TRUE(succeeded(S_FALSE));
}

TEST(ComStream, MemoryStreams) {
  ComPtr<IStream> s = createMemoryStream();
  const char text[] = "GIF89a";
  uint32_t n = 0;
  EXPECT_EQ(s->Write(text, 6, &n), S_OK);
  EXPECT_EQ(n, 6u);
  uint64_t pos = 0;
  // From the end of 6 bytes, a move of -3 gives position 3.
  EXPECT_EQ(s->Seek(-3, STREAM_SEEK_END, &pos), S_OK);
  EXPECT_EQ(pos, 3u);
  char buf[8] = {};
  EXPECT_EQ(s->Read(buf, 8, &n), S_FALSE);  // short read at the end
  EXPECT_EQ(n, 3u);
  EXPECT_STREQ(buf, "89a");
  // A target before the start is refused.
  EXPECT_EQ(s->Seek(-1, STREAM_SEEK_SET, &pos), STG_E_INVALIDFUNCTION);
  STATSTG st;
  EXPECT_EQ(s->Stat(&st, 0), S_OK);
  // Stat reports the size, 6, whatever the position.
  EXPECT_EQ(st.cbSize, 6u);

  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
  // The view reads bytes, which must outlive it, and any write is refused.
  ComPtr<IStream> view = createMemoryStreamView(bytes);
  EXPECT_EQ(view->Write("x", 1, &n), STG_E_ACCESSDENIED);
  EXPECT_EQ(view->Seek(2, STREAM_SEEK_SET, nullptr), S_OK);
  // readToEnd starts at the current position, 2, so it returns the last three bytes.
  EXPECT_EQ(readToEnd(view.get()), std::vector<uint8_t>({3, 4, 5}));
  EXPECT_TRUE(view.as<IUnknown>());
}
