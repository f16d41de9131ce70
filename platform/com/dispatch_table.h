// Objects reached only through IDispatch::Invoke, built from a table of
// members instead of a hand-written switch.
//
// A member is a dispatch id, the kind of call it answers (method, property
// get or property put), the types of its arguments in natural order (for a
// put, the new value is the last one) and a handler. Invoke looks the member
// up, checks the kind and the number of arguments, converts each argument to
// its declared type and calls the handler with the converted arguments. A
// call that does not fit answers as COM does: DISP_E_MEMBERNOTFOUND for an
// unknown id or kind, DISP_E_BADPARAMCOUNT for a wrong number of arguments,
// DISP_E_PARAMNOTFOUND for a put without its value, DISP_E_NONAMEDARGS for
// other named arguments, and DISP_E_TYPEMISMATCH (with the argument's slot in
// rgvarg in *argumentError) for an argument that does not convert.
//
// Conversions: VT_I4 takes a 32-bit integer, a boolean or a whole double;
// VT_BOOL takes a boolean or an integer (non-zero is true); VT_BSTR takes a
// string only; VT_R8 takes a double or an integer; VT_DISPATCH takes an
// object (an IUnknown is queried for IDispatch) or nothing (VT_EMPTY, a null
// object); VT_VARIANT takes anything as it stands. A by-reference argument is
// read through its reference, except for a parameter declared
// VT_BYREF | type, which takes only a reference to that type, unconverted, so
// that the handler can write through it.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/platformcom_export.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace platform::com {

// The converted arguments of one call, in natural order.
class DispatchArguments {
 public:
  explicit DispatchArguments(std::vector<Variant> values) : values_(std::move(values)) {}
  size_t size() const { return values_.size(); }
  const Variant& at(size_t i) const { return values_.at(i); }
  int32_t integer(size_t i) const { return values_.at(i).toInt(); }
  bool boolean(size_t i) const { return values_.at(i).toBool(); }
  double real(size_t i) const { return values_.at(i).toDouble(); }
  std::wstring text(size_t i) const { return values_.at(i).toString(); }
  IDispatch* object(size_t i) const { return values_.at(i).dispatch(); }  // not AddRef'd
  // The target of a VT_BYREF parameter.
  VARIANT& reference(size_t i) const { return const_cast<Variant&>(values_.at(i)); }

 private:
  std::vector<Variant> values_;
};

// The handler's result goes into `result` (left empty when the member gives
// none); a failing HRESULT is the call's answer.
using DispatchHandler = std::function<HRESULT(const DispatchArguments& args, Variant& result)>;

struct DispatchMember {
  DISPID id = 0;
  uint16_t kind = DISPATCH_METHOD;  // one of DISPATCH_METHOD, _PROPERTYGET, _PROPERTYPUT
  std::vector<VARTYPE> parameters;  // natural order; a put's value last
  std::string name;                 // what the object calls it, for its call log
  DispatchHandler handler;
};

// Converts one argument to a declared parameter type (rules above).
PLATFORMCOM_API HRESULT convertDispatchArgument(const VARIANT& in, VARTYPE wanted, Variant& out);

class PLATFORMCOM_API DispatchTable {
 public:
  void add(DispatchMember member) { members_.push_back(std::move(member)); }
  // Shorthands for the three kinds.
  void method(DISPID id, std::string name, std::vector<VARTYPE> parameters, DispatchHandler handler) {
    add({id, DISPATCH_METHOD, std::move(parameters), std::move(name), std::move(handler)});
  }
  void get(DISPID id, std::string name, std::vector<VARTYPE> parameters, DispatchHandler handler) {
    add({id, DISPATCH_PROPERTYGET, std::move(parameters), std::move(name), std::move(handler)});
  }
  void put(DISPID id, std::string name, VARTYPE value, std::function<HRESULT(const DispatchArguments&)> handler) {
    add({id, DISPATCH_PROPERTYPUT, {value}, std::move(name),
         [h = std::move(handler)](const DispatchArguments& args, Variant&) { return h(args); }});
  }

  // The member answering that id and call kind; null when none does.
  const DispatchMember* find(DISPID id, uint16_t flags) const;
  bool knows(DISPID id) const;
  const std::vector<DispatchMember>& members() const { return members_; }

  // Reads and converts the arguments of a call to `member`.
  static HRESULT arguments(const DispatchMember& member, const DISPPARAMS* params,
                           std::vector<Variant>& out, uint32_t* argumentError);

 private:
  std::vector<DispatchMember> members_;
};

// Base of an object whose IDispatch answers its table. `alsoAnswers` lists
// further interface ids (dual interfaces of the object) that QueryInterface
// answers with the same IDispatch. The derived object fills table() in its
// constructor; beforeCall() runs before each handler (a call log, scripted
// failures) and a failing answer ends the call with it.
class PLATFORMCOM_API DispatchObject : public Object<IDispatch> {
 public:
  HRESULT GetTypeInfoCount(uint32_t* count) override;
  HRESULT GetTypeInfo(uint32_t, LCID, void** typeInfo) override;
  HRESULT GetIDsOfNames(const IID&, wchar_t** names, uint32_t count, LCID, DISPID* ids) override;
  HRESULT Invoke(DISPID member, const IID& riid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* exception, uint32_t* argumentError) override;

 protected:
  explicit DispatchObject(std::initializer_list<IID> alsoAnswers = {}) : alsoAnswers_(alsoAnswers) {}
  DispatchTable& table() { return table_; }
  void alsoAnswer(const IID& iid) { alsoAnswers_.push_back(iid); }
  virtual HRESULT beforeCall(const DispatchMember&, const DispatchArguments&) { return S_OK; }
  void* queryExtra(const IID& iid) override;

 private:
  DispatchTable table_;
  std::vector<IID> alsoAnswers_;
};

}  // namespace platform::com
