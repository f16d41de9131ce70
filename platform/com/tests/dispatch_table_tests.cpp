// Objects built on the dispatch table, called through the late-bound helpers
// and through raw DISPPARAMS where a caller gets the layout wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/dispatch_table.h"

using namespace platform::com;

namespace {

constexpr IID kDualIid = guid("29F0D465-C114-11D2-B77F-0060B0F159EF");

// A small object: a text property, a method with (text, integer, boolean),
// an item by index, a method that fills an object reference, and a member
// that refuses its call.
class Sample : public DispatchObject {
 public:
  Sample() : DispatchObject({kDualIid}) {
    table().get(1, "Sample.Name", {}, [this](const DispatchArguments&, Variant& r) {
      r = Variant(name_);
      return S_OK;
    });
    table().put(1, "Sample.Name", VT_BSTR, [this](const DispatchArguments& a) {
      name_ = a.text(0);
      return S_OK;
    });
    table().method(2, "Sample.Join", {VT_BSTR, VT_I4, VT_BOOL}, [](const DispatchArguments& a, Variant& r) {
      r = Variant(a.text(0) + L"/" + std::to_wstring(a.integer(1)) + (a.boolean(2) ? L"/yes" : L"/no"));
      return S_OK;
    });
    table().get(0, "Sample.Item", {VT_I4}, [](const DispatchArguments& a, Variant& r) {
      if (a.integer(0) < 1) return E_INVALIDARG;
      r = Variant(a.integer(0) * 10);
      return S_OK;
    });
    table().method(3, "Sample.Make", {VT_BYREF | VT_DISPATCH}, [this](const DispatchArguments& a, Variant&) {
      IDispatch** slot = a.reference(0).ppdispVal;
      *slot = this;
      AddRef();
      return S_OK;
    });
    table().method(4, "Sample.Take", {VT_DISPATCH, VT_VARIANT}, [this](const DispatchArguments& a, Variant& r) {
      taken_ = a.object(0);
      r = Variant(a.at(1).vt == VT_EMPTY);
      return S_OK;
    });
    table().method(5, "Sample.Refuse", {}, [](const DispatchArguments&, Variant&) { return E_FAIL; });
  }
  HRESULT beforeCall(const DispatchMember& m, const DispatchArguments&) override {
    log_.push_back(m.name);
    return m.name == blocked_ ? E_ACCESSDENIED : S_OK;
  }
  std::wstring name_ = L"first";
  IDispatch* taken_ = nullptr;
  std::vector<std::string> log_;
  std::string blocked_;
};

}  // namespace

TEST(DispatchTable, MembersAnswerThroughTheLateBoundHelpers) {
  ComPtr<Sample> s = make<Sample>();
  IDispatch* d = s.get();
  Variant r;
  ASSERT_EQ(getProperty(d, 1, &r), S_OK);
  EXPECT_EQ(r.toString(), L"first");
  ASSERT_EQ(putProperty(d, 1, Variant(L"second")), S_OK);
  EXPECT_EQ(s->name_, L"second");
  ASSERT_EQ(callMethod(d, 2, {Variant(L"a"), Variant(int32_t{7}), Variant(true)}, &r), S_OK);
  EXPECT_EQ(r.toString(), L"a/7/yes");  // natural order reaches the handler
  ASSERT_EQ(getProperty(d, 0, &r, std::vector<Variant>{Variant(int32_t{3})}), S_OK);
  EXPECT_EQ(r.toInt(), 30);
  EXPECT_EQ((std::vector<std::string>{"Sample.Name", "Sample.Name", "Sample.Join", "Sample.Item"}), s->log_);

  // An object reference filled through VT_BYREF.
  IDispatch* made = nullptr;
  ASSERT_EQ(callMethod(d, 3, {Variant::reference(&made)}), S_OK);
  EXPECT_EQ(made, d);
  made->Release();

  // The handler's and the hook's failures are the call's answer; no result.
  r = Variant(int32_t{1});
  EXPECT_EQ(callMethod(d, 5, {}, &r), E_FAIL);
  EXPECT_TRUE(r.isEmpty());
  EXPECT_EQ(getProperty(d, 0, &r, std::vector<Variant>{Variant(int32_t{0})}), E_INVALIDARG);
  s->blocked_ = "Sample.Join";
  EXPECT_EQ(callMethod(d, 2, {Variant(L"a"), Variant(int32_t{1}), Variant(false)}, &r), E_ACCESSDENIED);

  // The dual interface id gives the same IDispatch.
  ComPtr<IUnknown> dual;
  ASSERT_EQ(s->QueryInterface(kDualIid, dual.putVoid()), S_OK);
  EXPECT_EQ(static_cast<void*>(dual.get()), static_cast<void*>(d));
  DISPID id = 0;
  EXPECT_EQ(dispatchIdOf(d, L"join", &id), S_OK);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(dispatchIdOf(d, L"Nothing", &id), DISP_E_UNKNOWNNAME);
}

TEST(DispatchTable, ArgumentsConvertToTheDeclaredTypes) {
  ComPtr<Sample> s = make<Sample>();
  IDispatch* d = s.get();
  int32_t byRefNumber = 4;
  BSTR byRefText = allocString(L"ref");
  struct Case {
    const char* label;
    std::vector<Variant> args;
    HRESULT expected;
    std::wstring result;
  };
  const std::vector<Case> cases = {
      {"an integer from a boolean", {Variant(L"x"), Variant(true), Variant(true)}, S_OK, L"x/-1/yes"},
      {"an integer from a whole double", {Variant(L"x"), Variant(2.0), Variant(true)}, S_OK, L"x/2/yes"},
      {"a double is no boolean", {Variant(L"x"), Variant(int32_t{1}), Variant(1.0)}, DISP_E_TYPEMISMATCH, L""},
      {"a boolean from an integer", {Variant(L"x"), Variant(int32_t{5}), Variant(int32_t{0})}, S_OK, L"x/5/no"},
      {"by-reference values are read through", {Variant::reference(&byRefText), Variant::reference(&byRefNumber),
                                                 Variant(true)}, S_OK, L"ref/4/yes"},
      {"a fraction is no integer", {Variant(L"x"), Variant(2.5), Variant(true)}, DISP_E_TYPEMISMATCH, L""},
      {"a number is no string", {Variant(int32_t{1}), Variant(int32_t{1}), Variant(true)}, DISP_E_TYPEMISMATCH, L""},
      {"a string is no boolean", {Variant(L"x"), Variant(int32_t{1}), Variant(L"true")}, DISP_E_TYPEMISMATCH, L""},
      {"an empty argument is no integer", {Variant(L"x"), Variant(), Variant(true)}, DISP_E_TYPEMISMATCH, L""},
      {"too few arguments", {Variant(L"x"), Variant(int32_t{1})}, DISP_E_BADPARAMCOUNT, L""},
      {"too many arguments", {Variant(L"x"), Variant(int32_t{1}), Variant(true), Variant(true)}, DISP_E_BADPARAMCOUNT, L""},
  };
  for (const Case& c : cases) {
    Variant r;
    EXPECT_EQ(callMethod(d, 2, c.args, &r), c.expected) << c.label;
    EXPECT_EQ(r.toString(), c.result) << c.label;
  }
  freeString(byRefText);

  // An object argument takes null and nothing; a VARIANT parameter anything.
  Variant r;
  ASSERT_EQ(callMethod(d, 4, {Variant(static_cast<IDispatch*>(d)), Variant()}, &r), S_OK);
  EXPECT_EQ(s->taken_, d);
  EXPECT_TRUE(r.toBool());
  ASSERT_EQ(callMethod(d, 4, {Variant(), Variant(L"x")}, &r), S_OK);
  EXPECT_EQ(s->taken_, nullptr);
  EXPECT_EQ(callMethod(d, 4, {Variant(L"no object"), Variant()}, &r), DISP_E_TYPEMISMATCH);
  // A by-reference parameter takes only a reference of its type.
  EXPECT_EQ(callMethod(d, 3, {Variant(static_cast<IDispatch*>(d))}), DISP_E_TYPEMISMATCH);
}

TEST(DispatchTable, CallsThatFitNoMemberAreRefused) {
  ComPtr<Sample> s = make<Sample>();
  IDispatch* d = s.get();
  Variant r;
  // Unknown ids and kinds.
  EXPECT_EQ(getProperty(d, 99, &r), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(putProperty(d, 2, Variant(L"x")), DISP_E_MEMBERNOTFOUND);  // a method is no property
  EXPECT_EQ(callMethod(d, 1, {}, &r), DISP_E_MEMBERNOTFOUND);          // a property is no method
  EXPECT_EQ(putProperty(d, 1, Variant(int32_t{3})), DISP_E_TYPEMISMATCH);
  EXPECT_TRUE(s->log_.empty()) << "no refused call reaches the object";

  // Raw layouts: the slot of a mismatched argument is its rgvarg index.
  VARIANT args[3];
  args[0].vt = VT_BOOL;  // third argument
  args[0].boolVal = VARIANT_TRUE;
  args[1].vt = VT_R8;  // second
  args[1].dblVal = 0.5;
  args[2].vt = VT_BSTR;  // first
  Bstr text(L"x");
  args[2].bstrVal = text.get();
  DISPPARAMS params;
  params.rgvarg = args;
  params.cArgs = 3;
  uint32_t slot = 99;
  EXCEPINFO info;
  EXPECT_EQ(d->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &info, &slot), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(slot, 1u);
  // A put without its named value, a method with a named argument, and an
  // interface id other than IID_NULL.
  DISPPARAMS put;
  put.rgvarg = &args[2];
  put.cArgs = 1;
  EXPECT_EQ(d->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, &info, &slot), DISP_E_PARAMNOTFOUND);
  DISPID named = 7;
  params.rgdispidNamedArgs = &named;
  params.cNamedArgs = 1;
  EXPECT_EQ(d->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &info, &slot), DISP_E_NONAMEDARGS);
  EXPECT_EQ(d->Invoke(2, kDualIid, 0, DISPATCH_METHOD, &put, nullptr, &info, &slot), DISP_E_UNKNOWNINTERFACE);
  // Null DISPPARAMS count as no arguments.
  EXPECT_EQ(d->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, &info, &slot), E_FAIL);
}
