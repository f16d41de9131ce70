/*
 * Simulates a CATIA automation object model in-process: an Application holds Documents, each a
 * part or product document with a tree of Products, their Parameters and Position, a Selection,
 * and a view to update. Every COM method first calls Model::Impl::enter, which logs the call
 * through the shared simulation framework and returns a scripted failure's HRESULT when one is
 * due; only a call that gets past it changes state. All objects share one Model::Impl through a
 * shared_ptr, and its recursive lock guards the document lists, the active document, the
 * saved-file list and the pick queue. Tests drive the same state directly through Model (new
 * documents, components, selections, queued picks, scripted failures) and read it back as JSON.
 * program() hands the application to an InstalledProgram, which controls install, start and stop.
 */
#include "platform/cad/catia/catia.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/text.h"
#include "platform/cad/catia/catia_interfaces.h"
#include "platform/cad/framework/installed_program.h"
#include "platform/cad/framework/simulation.h"
#include "platform/com/activation.h"

namespace platform::cad::catia {

namespace pb = platform::base;
namespace pc = platform::com;
using json = nlohmann::json;
using pc::ComPtr;
using pc::E_FAIL;
using pc::E_INVALIDARG;
using pc::E_NOINTERFACE;
using pc::E_NOTIMPL;
using pc::E_POINTER;
using pc::S_OK;

namespace {

// The class id under which the simulated program registers.
constexpr pc::CLSID kCatiaClsid = guid("6F1D0A52-3B77-4C1E-9A55-0C4B7D2E8A61");


// No late binding: the simulated program is driven through its vtables.
#define KVX_SIM_NO_LATE_BINDING                                                                 \
  HRESULT GetTypeInfoCount(uint32_t* count) override {                                          \
    if (count) *count = 0;                                                                      \
    return S_OK;                                                                                \
  }                                                                                             \
  HRESULT GetTypeInfo(uint32_t, pc::LCID, void** info) override {                              \
    if (info) *info = nullptr;                                                                  \
    return E_NOTIMPL;                                                                           \
  }                                                                                             \
  HRESULT GetIDsOfNames(const IID&, wchar_t**, uint32_t, pc::LCID, pc::DISPID*) override {      \
    return pc::DISP_E_UNKNOWNNAME;                                                              \
  }                                                                                             \
  HRESULT Invoke(pc::DISPID, const IID&, pc::LCID, uint16_t, pc::DISPPARAMS*, VARIANT*,         \
                 pc::EXCEPINFO*, uint32_t*) override {                                          \
    return pc::DISP_E_MEMBERNOTFOUND;                                                           \
  }

// Gives the caller its own reference, as COM out-parameters require: the returned pointer is
// AddRef'ed while the object keeps its own count. A null object gives S_OK with a null *out; a
// null out gives E_POINTER.
template <class T>
HRESULT handOut(const ComPtr<T>& object, T** out) {
  if (!out) return E_POINTER;
  *out = object.get();
  if (*out) (*out)->AddRef();
  return S_OK;
}

// Allocates a new BSTR for the caller to free.
HRESULT handOutText(std::wstring_view text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = pc::allocString(text);
  return S_OK;
}

class ProductImpl;
class DocumentImpl;
class SelectionImpl;

}  // namespace

// Shared by Model and every COM object, each holding it through a shared_ptr (Sim), so the session
// state lives as long as any of them.
struct Model::Impl : platform::cad::Simulation {
  Impl() : Simulation("catia") {}
  // Answers for SelectElement, consumed front-first; Model::queuePick adds to the back under the
  // lock.
  std::deque<Pick> picks;
  std::vector<std::wstring> saved;
  bool visible = false;
  // viewUpdates counts View.Update calls; pickState holds the last SetPick value.
  int viewUpdates = 0;
  int pickState = 0;
  // Holds the application; ApplicationImpl holds this Impl through its Sim, a loop that closeAll
  // breaks by clearing this pointer.
  ComPtr<IDispatch> application;  // ApplicationImpl
  std::vector<ComPtr<DocumentImpl>> documents;
  // Closed documents stay loaded for the rest of the session, as CATIA keeps
  // a document whose products an assembly or a selection still uses: a
  // product's parent is never a freed document.
  std::vector<ComPtr<DocumentImpl>> closed;
  ComPtr<DocumentImpl> active;
  // Shared by both kinds of new document, so newProduct then newPart with no part numbers give
  // Product1 and Part2.
  int newDocumentNumber = 0;

  // Records a call and answers a scripted failure, if one is due: the
  // failure's error is the HRESULT (E_FAIL when the script gave none).
  HRESULT enter(const std::string& member, const std::string& arguments = {}) {
    // Non-empty arguments are logged as {"text": arguments}, which Model::calls reads back; empty
    // ones as an empty object.
    auto result = call(member, arguments.empty() ? json::object() : json{{"text", arguments}});
    if (result) return S_OK;
    // Callers treat any non-zero result as an error to pass back unchanged, so S_OK (zero) is the
    // only value that lets a method go on.
    return result.error.is_number_integer() ? static_cast<HRESULT>(result.error.get<int64_t>()) : E_FAIL;
  }
  // The model's lock (the framework's, which also guards the log).
  std::recursive_mutex& lock() const { return mutex(); }
  void closeAll();
  ComPtr<DocumentImpl> findOpen(std::wstring_view fullName);

 protected:
  json modelState() const override;
};

namespace {

using Sim = std::shared_ptr<Model::Impl>;

// A named string value; ValuateFromString logs "name=value" and changes the value only after enter
// lets the call through.
class ParameterImpl : public pc::Object<Parameter> {
 public:
  ParameterImpl(Sim sim, std::wstring name, std::wstring value)
      : sim_(std::move(sim)), name_(std::move(name)), value_(std::move(value)) {}
  KVX_SIM_NO_LATE_BINDING
  HRESULT ValuateFromString(BSTR* value) override {
    if (!value) return E_POINTER;
    if (HRESULT hr = sim_->enter("Parameter.ValuateFromString",
                                 pb::wideToUtf8(name_) + "=" + pb::wideToUtf8(pc::stringView(*value)));
        hr)
      return hr;
    value_ = pc::stringView(*value);
    return S_OK;
  }
  const std::wstring& name() const { return name_; }
  const std::wstring& value() const { return value_; }

 private:
  Sim sim_;
  std::wstring name_, value_;
};

// An ordered list of parameters. GetItem matches names exactly and returns the first match;
// CreateString appends even when the name exists, so a duplicate is never found by name.
class ParametersImpl : public pc::Object<Parameters> {
 public:
  explicit ParametersImpl(Sim sim) : sim_(std::move(sim)) {}
  KVX_SIM_NO_LATE_BINDING
  HRESULT get_Count(int32_t* count) override {
    if (!count) return E_POINTER;
    if (HRESULT hr = sim_->enter("Parameters.Count"); hr) return hr;
    *count = static_cast<int32_t>(items_.size());
    return S_OK;
  }
  HRESULT GetItem(BSTR* name, IDispatch** item) override {
    if (!name || !item) return E_POINTER;
    *item = nullptr;
    if (HRESULT hr = sim_->enter("Parameters.Item", pb::wideToUtf8(pc::stringView(*name))); hr) return hr;
    for (const auto& p : items_) {
      if (p->name() == pc::stringView(*name)) {
        *item = static_cast<IDispatch*>(p.get());
        p->AddRef();
        return S_OK;
      }
    }
    return E_FAIL;  // no parameter of that name: the caller gets an error
  }
  HRESULT CreateString(BSTR* name, BSTR* value, Parameter** created) override {
    if (!name || !value || !created) return E_POINTER;
    *created = nullptr;
    if (HRESULT hr = sim_->enter("Parameters.CreateString",
                                 pb::wideToUtf8(pc::stringView(*name)) + "=" + pb::wideToUtf8(pc::stringView(*value)));
        hr)
      return hr;
    auto p = pc::make<ParameterImpl>(sim_, std::wstring(pc::stringView(*name)), std::wstring(pc::stringView(*value)));
    items_.push_back(p);
    return handOut<Parameter>(p, created);
  }
  // Lets callers also query the collection interface.
  void* queryExtra(const IID& iid) override {
    return iid == Collection::iid ? static_cast<Collection*>(this) : nullptr;
  }
  const std::vector<ComPtr<ParameterImpl>>& items() const { return items_; }
  // Used when loading a saved tree: it bypasses enter, so nothing is logged and no scripted
  // failure applies.
  void add(std::wstring name, std::wstring value) {
    items_.push_back(pc::make<ParameterImpl>(sim_, std::move(name), std::move(value)));
  }

 private:
  Sim sim_;
  std::vector<ComPtr<ParameterImpl>> items_;
};

// Twelve doubles: by default the first nine form the identity and the last three, which
// SetComponents logs as the origin, are zero.
class PositionImpl : public pc::Object<Position> {
 public:
  explicit PositionImpl(Sim sim) : sim_(std::move(sim)) {}
  KVX_SIM_NO_LATE_BINDING
  HRESULT GetComponents(SAFEARRAY** components) override {
    // The caller supplies an array of at least twelve elements; indices 0 to 11 are filled in
    // order, stopping at the first put that fails with earlier ones already written.
    if (!components || !*components) return E_POINTER;
    if (HRESULT hr = sim_->enter("Position.GetComponents"); hr) return hr;
    for (int32_t i = 0; i < 12; ++i) {
      pc::Variant v(values_[i]);
      if (HRESULT hr = pc::safeArrayPutElement(*components, i, &v); pc::failed(hr)) return hr;
    }
    return S_OK;
  }
  HRESULT SetComponents(SAFEARRAY** components) override {
    if (!components || !*components) return E_POINTER;
    // All twelve values are read and type-checked before the call is logged or stored, so a
    // failure leaves the position unchanged; each must be a double once modifier bits are masked
    // off.
    double read[12];
    for (int32_t i = 0; i < 12; ++i) {
      pc::Variant v;
      if (HRESULT hr = pc::safeArrayGetElement(*components, i, v.put()); pc::failed(hr)) return hr;
      if ((v.vt & pc::VT_TYPEMASK) != pc::VT_R8) return pc::DISP_E_TYPEMISMATCH;
      read[i] = v.toDouble();
    }
    std::string text;
    // Builds the log text from the origin, e.g. an origin at 10, 0, 2.5 logs "origin
    // 10.0,0.0,2.5".
    for (int i = 9; i < 12; ++i) text += (i > 9 ? "," : "") + json(read[i]).dump();
    if (HRESULT hr = sim_->enter("Position.SetComponents", "origin " + text); hr) return hr;
    std::copy(read, read + 12, values_);
    return S_OK;
  }
  const double* values() const { return values_; }
  void set(const double (&values)[12]) { std::copy(values, values + 12, values_); }

 private:
  Sim sim_;
  double values_[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};

class ProductsImpl;

// A reference product owns its children, properties and position. A component points at its
// reference, shares the reference's children and properties, and keeps a position of its own, so
// anything added under one instance of a part shows under all of them.
class ProductImpl : public pc::Object<Product> {
 public:
  // A reference product (the root of a document, or a sub-assembly that a
  // seeded session keeps in the same document).
  ProductImpl(Sim sim, std::wstring partNumber, IDispatch* parent);
  // A component that uses a reference product.
  ProductImpl(Sim sim, std::wstring instanceName, ComPtr<ProductImpl> reference, IDispatch* parent);
  KVX_SIM_NO_LATE_BINDING

  HRESULT get_Name(BSTR* name) override {
    if (HRESULT hr = sim_->enter("Product.Name", pb::wideToUtf8(displayName())); hr) return hr;
    return handOutText(displayName(), name);
  }
  HRESULT get_Parent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    if (HRESULT hr = sim_->enter("Product.Parent", pb::wideToUtf8(displayName())); hr) return hr;
    *parent = parent_;
    if (parent_) parent_->AddRef();
    return S_OK;
  }
  HRESULT get_Products(Products** children) override;
  // A reference returns itself, since referenceOf falls back to this.
  HRESULT get_ReferenceProduct(Product** reference) override {
    if (!reference) return E_POINTER;
    if (HRESULT hr = sim_->enter("Product.ReferenceProduct", pb::wideToUtf8(displayName())); hr) return hr;
    *reference = referenceOf();
    (*reference)->AddRef();
    return S_OK;
  }
  HRESULT get_UserRefProperties(Parameters** properties) override {
    if (HRESULT hr = sim_->enter("Product.UserRefProperties", pb::wideToUtf8(displayName())); hr) return hr;
    return handOut<Parameters>(referenceOf()->properties_, properties);
  }
  HRESULT get_Position(Position** position) override {
    if (HRESULT hr = sim_->enter("Product.Position", pb::wideToUtf8(displayName())); hr) return hr;
    return handOut<Position>(position_, position);
  }
  HRESULT Update() override {
    if (HRESULT hr = sim_->enter("Product.Update", pb::wideToUtf8(displayName())); hr) return hr;
    ++updates_;
    return S_OK;
  }
  // The new part number goes to the reference, so every component of it sees the change.
  HRESULT put_PartNumber(BSTR partNumber) override {
    if (HRESULT hr = sim_->enter("Product.PartNumber", pb::wideToUtf8(pc::stringView(partNumber))); hr) return hr;
    referenceOf()->partNumber_ = pc::stringView(partNumber);
    return S_OK;
  }

  void* queryExtra(const IID& iid) override {
    return iid == BaseObject::iid ? static_cast<BaseObject*>(this) : nullptr;
  }

  ProductImpl* referenceOf() { return reference_ ? reference_.get() : this; }
  std::wstring partNumber() { return referenceOf()->partNumber_; }
  // Components are named by their instance, references by their part number.
  std::wstring displayName() { return reference_ ? instanceName_ : partNumber_; }
  ProductsImpl& children() { return *children_; }
  ParametersImpl& properties() { return *referenceOf()->properties_; }
  PositionImpl& position() { return *position_; }
  void setParent(IDispatch* parent) { parent_ = parent; }
  int updates() const { return updates_; }
  json toJson();

 private:
  Sim sim_;
  std::wstring partNumber_;
  std::wstring instanceName_;
  ComPtr<ProductImpl> reference_;
  ComPtr<ProductsImpl> children_;
  ComPtr<ParametersImpl> properties_;
  ComPtr<PositionImpl> position_;
  // Not owned: the document (loaded until the session ends, even once
  // closed) or the parent's collection (which the parent keeps).
  IDispatch* parent_ = nullptr;
  int updates_ = 0;
};

class ProductsImpl : public pc::Object<Products> {
 public:
  explicit ProductsImpl(Sim sim) : sim_(std::move(sim)) {}
  KVX_SIM_NO_LATE_BINDING
  HRESULT get_Count(int32_t* count) override {
    if (!count) return E_POINTER;
    if (HRESULT hr = sim_->enter("Products.Count"); hr) return hr;
    *count = static_cast<int32_t>(items_.size());
    return S_OK;
  }
  HRESULT GetItem(BSTR* name, IDispatch** item) override {
    if (!name || !item) return E_POINTER;
    *item = nullptr;
    if (HRESULT hr = sim_->enter("Products.GetItem", pb::wideToUtf8(pc::stringView(*name))); hr) return hr;
    for (const auto& p : items_) {
      if (p->displayName() == pc::stringView(*name)) {
        *item = static_cast<IDispatch*>(p.get());
        p->AddRef();
        return S_OK;
      }
    }
    return E_FAIL;
  }
  // The call is logged before the null check, so a null reference is logged and then refused with
  // E_INVALIDARG. Passing a component adds another component of its reference.
  HRESULT AddComponent(Product* reference, Product** component) override {
    if (!component) return E_POINTER;
    *component = nullptr;
    ComPtr<ProductImpl> ref(static_cast<ProductImpl*>(reference));
    if (HRESULT hr = sim_->enter("Products.AddComponent", ref ? pb::wideToUtf8(ref->partNumber()) : ""); hr) return hr;
    if (!ref) return E_INVALIDARG;
    ComPtr<ProductImpl> added = addComponentOf(ComPtr<ProductImpl>(ref->referenceOf()));
    return handOut<Product>(added, component);
  }
  // Positions are 1-based; a VARIANT that does not convert becomes -1, is logged, and fails the
  // range check.
  HRESULT Item(VARIANT index, Product** product) override {
    if (!product) return E_POINTER;
    *product = nullptr;
    const int32_t i = pc::Variant(index).toInt(-1);
    if (HRESULT hr = sim_->enter("Products.Item", std::to_string(i)); hr) return hr;
    if (i < 1 || i > static_cast<int32_t>(items_.size())) return E_INVALIDARG;
    return handOut<Product>(items_[i - 1], product);
  }
  void* queryExtra(const IID& iid) override {
    return iid == Collection::iid ? static_cast<Collection*>(this) : nullptr;
  }

  // The instance number is one more than the number of existing children with the same part
  // number, so adding Bolt three times gives Bolt.1, Bolt.2 and Bolt.3. The new component's parent
  // is this collection.
  ComPtr<ProductImpl> addComponentOf(ComPtr<ProductImpl> reference) {
    int instance = 1;
    for (const auto& p : items_)
      if (p->partNumber() == reference->partNumber()) ++instance;
    auto added = pc::make<ProductImpl>(sim_, reference->partNumber() + L"." + std::to_wstring(instance),
                                       reference, static_cast<IDispatch*>(this));
    items_.push_back(added);
    return added;
  }
  const std::vector<ComPtr<ProductImpl>>& items() const { return items_; }

 private:
  Sim sim_;
  std::vector<ComPtr<ProductImpl>> items_;
};

// A reference starts with empty children, properties and an identity position, and its parent is
// the document or collection given.
ProductImpl::ProductImpl(Sim sim, std::wstring partNumber, IDispatch* parent)
    : sim_(std::move(sim)), partNumber_(std::move(partNumber)), parent_(parent) {
  children_ = pc::make<ProductsImpl>(sim_);
  properties_ = pc::make<ParametersImpl>(sim_);
  position_ = pc::make<PositionImpl>(sim_);
}

// A component takes its reference's children collection but no properties, since properties()
// always goes through the reference.
ProductImpl::ProductImpl(Sim sim, std::wstring instanceName, ComPtr<ProductImpl> reference, IDispatch* parent)
    : sim_(std::move(sim)), instanceName_(std::move(instanceName)), reference_(std::move(reference)), parent_(parent) {
  children_ = reference_->children_;
  position_ = pc::make<PositionImpl>(sim_);
}

HRESULT ProductImpl::get_Products(Products** children) {
  if (HRESULT hr = sim_->enter("Product.Products", pb::wideToUtf8(displayName())); hr) return hr;
  return handOut<Products>(children_, children);
}

// Recursive; because components share their reference's children, a reference used twice appears
// in full under each of its components.
json ProductImpl::toJson() {
  json j;
  j["name"] = pb::wideToUtf8(displayName());
  j["partNumber"] = pb::wideToUtf8(partNumber());
  json props = json::array();
  for (const auto& p : properties().items())
    props.push_back({{"name", pb::wideToUtf8(p->name())}, {"value", pb::wideToUtf8(p->value())}});
  j["properties"] = props;
  j["position"] = std::vector<double>(position_->values(), position_->values() + 12);
  json kids = json::array();
  for (const auto& c : children_->items()) kids.push_back(c->toJson());
  j["children"] = kids;
  return j;
}

// Something picked in the 3D view that is not a product (a face of a part).
class GeometryImpl : public pc::Object<BaseObject> {
 public:
  GeometryImpl(Sim sim, std::wstring name) : sim_(std::move(sim)), name_(std::move(name)) {}
  KVX_SIM_NO_LATE_BINDING
  HRESULT get_Name(BSTR* name) override { return handOutText(name_, name); }
  // Picked geometry has no parent: the result is S_OK with null.
  HRESULT get_Parent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    return S_OK;
  }

 private:
  Sim sim_;
  std::wstring name_;
};

// Holds the picked object and the 3D point it was picked at.
class SelectedElementImpl : public pc::Object<SelectedElement> {
 public:
  SelectedElementImpl(Sim sim, ComPtr<IDispatch> value, const double (&point)[3])
      : sim_(std::move(sim)), value_(std::move(value)) {
    std::copy(point, point + 3, point_);
  }
  KVX_SIM_NO_LATE_BINDING
  HRESULT get_Value(IDispatch** value) override {
    if (HRESULT hr = sim_->enter("SelectedElement.Value"); hr) return hr;
    return handOut<IDispatch>(value_, value);
  }
  HRESULT GetCoordinates(SAFEARRAY** coordinates) override {
    if (!coordinates || !*coordinates) return E_POINTER;
    if (HRESULT hr = sim_->enter("SelectedElement.GetCoordinates"); hr) return hr;
    for (int32_t i = 0; i < 3; ++i) {
      pc::Variant v(point_[i]);
      if (HRESULT hr = pc::safeArrayPutElement(*coordinates, i, &v); pc::failed(hr)) return hr;
    }
    return S_OK;
  }
  IDispatch* value() const { return value_.get(); }

 private:
  Sim sim_;
  ComPtr<IDispatch> value_;
  double point_[3] = {0, 0, 0};
};

class VisPropertySetImpl : public pc::Object<VisPropertySet> {
 public:
  explicit VisPropertySetImpl(Sim sim) : sim_(std::move(sim)) {}
  KVX_SIM_NO_LATE_BINDING
  HRESULT SetPick(int32_t state) override {
    if (HRESULT hr = sim_->enter("VisPropertySet.SetPick", std::to_string(state)); hr) return hr;
    sim_->pickState = state;
    return S_OK;
  }

 private:
  Sim sim_;
};

// The current selection of one document; Add and set put objects at the origin point,
// SelectElement fills it from the next queued pick.
class SelectionImpl : public pc::Object<Selection> {
 public:
  explicit SelectionImpl(Sim sim) : sim_(std::move(sim)) {}
  KVX_SIM_NO_LATE_BINDING
  HRESULT Add(IDispatch* object) override {
    if (HRESULT hr = sim_->enter("Selection.Add", nameOf(object)); hr) return hr;
    if (!object) return E_INVALIDARG;
    const double origin[3] = {0, 0, 0};
    items_.push_back(pc::make<SelectedElementImpl>(sim_, ComPtr<IDispatch>(object), origin));
    return S_OK;
  }
  HRESULT Clear() override {
    if (HRESULT hr = sim_->enter("Selection.Clear"); hr) return hr;
    items_.clear();
    return S_OK;
  }
  HRESULT get_VisProperties(VisPropertySet** properties) override {
    if (HRESULT hr = sim_->enter("Selection.VisProperties"); hr) return hr;
    if (!vis_) vis_ = pc::make<VisPropertySetImpl>(sim_);
    return handOut<VisPropertySet>(vis_, properties);
  }
  HRESULT get_Count(int32_t* count) override {
    if (!count) return E_POINTER;
    if (HRESULT hr = sim_->enter("Selection.Count"); hr) return hr;
    *count = static_cast<int32_t>(items_.size());
    return S_OK;
  }
  HRESULT Item(int32_t index, SelectedElement** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    if (HRESULT hr = sim_->enter("Selection.Item", std::to_string(index)); hr) return hr;
    if (index < 1 || index > static_cast<int32_t>(items_.size())) return E_INVALIDARG;
    return handOut<SelectedElement>(items_[index - 1], element);
  }
  // Joins the filter array's entries 0 to its upper bound with commas and logs them with the
  // quoted prompt. With no queued pick, or one not marked picked, it answers "Cancel" and leaves
  // the selection as it was; otherwise the selection is replaced by count entries, each a geometry
  // named pick.element at pick.point, and a count of 0 gives "Normal" with an empty selection.
  HRESULT SelectElement(SAFEARRAY** filter, BSTR prompt, VARIANT_BOOL, BSTR* status) override {
    if (!status) return E_POINTER;
    std::string filters;
    if (filter && *filter) {
      int32_t upper = -1;
      pc::safeArrayGetUBound(*filter, 1, &upper);
      for (int32_t i = 0; i <= upper; ++i) {
        pc::Variant v;
        pc::safeArrayGetElement(*filter, i, v.put());
        filters += (i ? "," : "") + pb::wideToUtf8(v.toString());
      }
    }
    if (HRESULT hr =
            sim_->enter("Selection.SelectElement", filters + " \"" + pb::wideToUtf8(pc::stringView(prompt)) + "\"");
        hr)
      return hr;
    Pick pick;
    pick.picked = false;
    {
      // The queue is shared with Model::queuePick, which takes the same lock.
      std::lock_guard guard(sim_->lock());
      if (!sim_->picks.empty()) {
        pick = sim_->picks.front();
        sim_->picks.pop_front();
      }
    }
    if (!pick.picked) {
      *status = pc::allocString(L"Cancel");
      return S_OK;
    }
    items_.clear();
    for (int i = 0; i < pick.count; ++i) {
      auto face = pc::make<GeometryImpl>(sim_, pick.element);
      items_.push_back(pc::make<SelectedElementImpl>(sim_, ComPtr<IDispatch>(face.get()), pick.point));
    }
    *status = pc::allocString(L"Normal");
    return S_OK;
  }

  // Replaces the selection with the given objects at the origin; Close passes an empty list to
  // clear it.
  void set(std::vector<ComPtr<IDispatch>> objects) {
    items_.clear();
    const double origin[3] = {0, 0, 0};
    for (auto& o : objects) items_.push_back(pc::make<SelectedElementImpl>(sim_, o, origin));
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : items_) out.push_back(nameOf(e->value()));
    return out;
  }

 private:
  // Asks for the name through BaseObject::get_Name, so naming a product logs a Product.Name call,
  // and a failure scripted for it leaves the name empty. Objects that are null or not BaseObjects
  // get an empty name.
  static std::string nameOf(IDispatch* object) {
    ComPtr<BaseObject> named = ComPtr<IDispatch>(object).as<BaseObject>();
    if (!named) return {};
    pc::Bstr name;
    named->get_Name(name.put());
    return pb::wideToUtf8(name.view());
  }

  Sim sim_;
  std::vector<ComPtr<SelectedElementImpl>> items_;
  ComPtr<VisPropertySetImpl> vis_;
};

// A part or product document. It offers the document interface and the one
// of its kind, never the other kind's.
class DocumentImpl : public pc::Object<ProductDocument, PartDocument> {
 public:
  // The root product's parent is this document's document interface.
  DocumentImpl(Sim sim, bool isProduct, std::wstring name, std::wstring folder, const std::wstring& partNumber)
      : sim_(std::move(sim)), isProduct_(isProduct), name_(std::move(name)), folder_(std::move(folder)) {
    root_ = pc::make<ProductImpl>(sim_, partNumber, documentInterface());
    selection_ = pc::make<SelectionImpl>(sim_);
  }
  KVX_SIM_NO_LATE_BINDING

  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if ((iid == PartDocument::iid && isProduct_) || (iid == ProductDocument::iid && !isProduct_)) return E_NOINTERFACE;
    return Object::QueryInterface(iid, object);
  }
  HRESULT get_FullName(BSTR* fullName) override {
    if (HRESULT hr = sim_->enter("Document.FullName", pb::wideToUtf8(name_)); hr) return hr;
    return handOutText(fullName_(), fullName);
  }
  HRESULT get_Path(BSTR* folder) override {
    if (HRESULT hr = sim_->enter("Document.Path", pb::wideToUtf8(name_)); hr) return hr;
    return handOutText(folder_, folder);
  }
  HRESULT get_Selection(Selection** selection) override {
    if (HRESULT hr = sim_->enter("Document.Selection", pb::wideToUtf8(name_)); hr) return hr;
    return handOut<Selection>(selection_, selection);
  }
  HRESULT Activate() override {
    if (HRESULT hr = sim_->enter("Document.Activate", pb::wideToUtf8(name_)); hr) return hr;
    std::lock_guard guard(sim_->lock());
    sim_->active = ComPtr<DocumentImpl>(this);
    return S_OK;
  }
  // A document never saved has no folder and fails; the file is rewritten at its full name.
  HRESULT Save() override {
    if (HRESULT hr = sim_->enter("Document.Save", pb::wideToUtf8(name_)); hr) return hr;
    if (folder_.empty()) return E_FAIL;  // never saved: there is no file to save to
    return write(fullName_());
  }
  // The target's folder must exist, and a path another open document already has (compared
  // regardless of case) is refused. On success the document takes the new folder and file name, so
  // Documents.GetItem finds it only by the new name.
  HRESULT SaveAs(BSTR* path) override {
    if (!path) return E_POINTER;
    const std::wstring target(pc::stringView(*path));
    if (HRESULT hr = sim_->enter("Document.SaveAs", pb::wideToUtf8(name_) + " -> " + pb::wideToUtf8(target)); hr)
      return hr;
    const std::wstring folder = pb::parentFolder(target);
    if (folder.empty() || !pb::isFolder(folder)) return E_FAIL;
    // Another open document already has that file.
    auto other = sim_->findOpen(target);
    if (other && other.get() != this) return E_FAIL;
    if (HRESULT hr = write(target); pc::failed(hr)) return hr;
    folder_ = folder;
    name_ = pb::fileNameOf(target);
    return S_OK;
  }
  // Moves the document from the open list to the closed list; a second Close finds it gone from
  // the open list and adds nothing. An active document hands over to the most recently added open
  // one, or to none.
  HRESULT Close() override {
    if (HRESULT hr = sim_->enter("Document.Close", pb::wideToUtf8(name_)); hr) return hr;
    std::lock_guard guard(sim_->lock());
    ComPtr<DocumentImpl> self(this);
    if (std::erase(sim_->documents, self)) sim_->closed.push_back(self);
    if (sim_->active == self) sim_->active = sim_->documents.empty() ? nullptr : sim_->documents.back();
    selection_->set({});
    return S_OK;
  }
  HRESULT get_Product(Product** product) override {
    if (HRESULT hr =
            sim_->enter(isProduct_ ? "ProductDocument.Product" : "PartDocument.Product", pb::wideToUtf8(name_));
        hr)
      return hr;
    return handOut<Product>(root_, product);
  }

  // Maps the plain document interface onto the base of this document's own kind.
  void* queryExtra(const IID& iid) override {
    return iid == Document::iid ? static_cast<void*>(documentInterface()) : nullptr;
  }

  Document* documentInterface() {
    return isProduct_ ? static_cast<Document*>(static_cast<ProductDocument*>(this))
                      : static_cast<Document*>(static_cast<PartDocument*>(this));
  }
  // A document never saved has an empty folder, and its full name is just its name.
  std::wstring fullName_() const { return folder_.empty() ? name_ : pb::joinPath(folder_, name_); }
  DocumentInfo info() const { return {name_, fullName_(), folder_, isProduct_}; }
  ProductImpl& root() { return *root_; }
  SelectionImpl& selection() { return *selection_; }
  bool isProduct() const { return isProduct_; }

  json toJson() {
    json j;
    j["name"] = pb::wideToUtf8(name_);
    j["fullName"] = pb::wideToUtf8(fullName_());
    j["folder"] = pb::wideToUtf8(folder_);
    j["kind"] = isProduct_ ? "product" : "part";
    j["root"] = root_->toJson();
    j["selection"] = selection_->names();
    return j;
  }
  // The file of a saved document: our own JSON form.
  std::string fileContent() {
    json j;
    j["format"] = "kvx-catia-document";
    j["kind"] = isProduct_ ? "product" : "part";
    j["root"] = root_->toJson();
    return j.dump(2) + "\n";
  }

 private:
  // The file is written first and the path recorded under the lock only on success, so the saved
  // list holds only files that were written.
  HRESULT write(const std::wstring& path) {
    if (!pb::writeFileAtomically(path, fileContent())) return E_FAIL;
    std::lock_guard guard(sim_->lock());
    sim_->saved.push_back(path);
    return S_OK;
  }

  Sim sim_;
  bool isProduct_;
  std::wstring name_, folder_;
  ComPtr<ProductImpl> root_;
  ComPtr<SelectionImpl> selection_;
};

// Builds a product tree from a saved document's JSON.
void loadTree(const Sim& sim, ProductImpl& product, const json& node, IDispatch* document) {
  // The node's properties go into the reference's list without being logged.
  if (node.contains("properties"))
    for (const auto& p : node["properties"])
      product.properties().add(pb::utf8ToWide(p.value("name", "")), pb::utf8ToWide(p.value("value", "")));
  if (!node.contains("children")) return;
  // Each child gets its own new reference, even one repeating a part number, and its subtree is
  // loaded before the component is added; instance names are rebuilt as partNumber.N, and a
  // position is applied only when it has exactly twelve values.
  for (const auto& child : node["children"]) {
    auto reference = pc::make<ProductImpl>(sim, pb::utf8ToWide(child.value("partNumber", "")), document);
    loadTree(sim, *reference, child, document);
    auto component = product.children().addComponentOf(reference);
    if (child.contains("position") && child["position"].size() == 12) {
      double values[12];
      for (int i = 0; i < 12; ++i) values[i] = child["position"][i].get<double>();
      component->position().set(values);
    }
  }
}

// The part numbers of a STEP file's PRODUCT entities, in file order.
std::vector<std::wstring> stepProducts(const std::string& text) {
  std::vector<std::wstring> ids;
  size_t pos = 0;
  // Counts "PRODUCT(" only when not preceded by a letter, digit or underscore, and takes the first
  // quoted text after it; e.g. "#1=PRODUCT('P1','name',...)" gives P1. An unterminated quote ends
  // the scan.
  while ((pos = text.find("PRODUCT(", pos)) != std::string::npos) {
    const bool plain = pos == 0 || !(std::isalnum(static_cast<unsigned char>(text[pos - 1])) || text[pos - 1] == '_');
    pos += 8;
    if (!plain) continue;
    const size_t open = text.find('\'', pos);
    const size_t close = open == std::string::npos ? open : text.find('\'', open + 1);
    if (close == std::string::npos) break;
    ids.push_back(pb::utf8ToWide(text.substr(open + 1, close - open - 1)));
    pos = close;
  }
  return ids;
}

// The open documents of the session, read from the shared lists under the lock.
class DocumentsImpl : public pc::Object<Documents> {
 public:
  explicit DocumentsImpl(Sim sim) : sim_(std::move(sim)) {}
  KVX_SIM_NO_LATE_BINDING
  HRESULT get_Count(int32_t* count) override {
    if (!count) return E_POINTER;
    if (HRESULT hr = sim_->enter("Documents.Count"); hr) return hr;
    std::lock_guard guard(sim_->lock());
    *count = static_cast<int32_t>(sim_->documents.size());
    return S_OK;
  }
  // Matches the file name exactly, case included, not the full name.
  HRESULT GetItem(BSTR* name, IDispatch** item) override {
    if (!name || !item) return E_POINTER;
    *item = nullptr;
    if (HRESULT hr = sim_->enter("Documents.GetItem", pb::wideToUtf8(pc::stringView(*name))); hr) return hr;
    std::lock_guard guard(sim_->lock());
    for (const auto& d : sim_->documents) {
      if (d->info().name == pc::stringView(*name)) {
        *item = d->documentInterface();
        d->AddRef();
        return S_OK;
      }
    }
    return E_FAIL;
  }
  HRESULT Item(VARIANT index, Document** document) override {
    if (!document) return E_POINTER;
    *document = nullptr;
    const int32_t i = pc::Variant(index).toInt(-1);
    if (HRESULT hr = sim_->enter("Documents.Item", std::to_string(i)); hr) return hr;
    std::lock_guard guard(sim_->lock());
    if (i < 1 || i > static_cast<int32_t>(sim_->documents.size())) return E_INVALIDARG;
    auto& d = sim_->documents[i - 1];
    *document = d->documentInterface();
    d->AddRef();
    return S_OK;
  }
  // The opened document, or the one already open with that path, becomes active.
  HRESULT Open(BSTR path, Document** document) override {
    if (!document) return E_POINTER;
    *document = nullptr;
    const std::wstring file(pc::stringView(path));
    if (HRESULT hr = sim_->enter("Documents.Open", pb::wideToUtf8(file)); hr) return hr;
    ComPtr<DocumentImpl> opened = open(file);
    if (!opened) return E_FAIL;
    std::lock_guard guard(sim_->lock());
    sim_->active = opened;
    *document = opened->documentInterface();
    opened->AddRef();
    return S_OK;
  }
  void* queryExtra(const IID& iid) override {
    return iid == Collection::iid ? static_cast<Collection*>(this) : nullptr;
  }

  // Opens a file as a new document (or finds it open already).
  ComPtr<DocumentImpl> open(const std::wstring& file) {
    // A file already open (full name compared regardless of case) gives back that document without
    // reading the file again.
    if (auto already = sim_->findOpen(file)) return already;
    std::string bytes;
    if (!pb::readFile(file, bytes)) return nullptr;
    const std::wstring name = pb::fileNameOf(file);
    const std::wstring stem = pb::fileTitleOf(file);
    ComPtr<DocumentImpl> doc;
    // The first PRODUCT becomes the root, and if the file has an assembly usage the rest become
    // components of it one level down: products A, B, B in a.stp give a.CATProduct with B.1 and
    // B.2 under A. Having no folder, the document must go through SaveAs before Save works.
    if (bytes.rfind("ISO-10303-21", 0) == 0) {
      // A STEP file becomes a new document that was never saved.
      const auto products = stepProducts(bytes);
      if (products.empty()) return nullptr;
      const bool isProduct = bytes.find("NEXT_ASSEMBLY_USAGE_OCCURRENCE") != std::string::npos;
      doc = pc::make<DocumentImpl>(sim_, isProduct, stem + (isProduct ? L".CATProduct" : L".CATPart"), L"",
                                   products.front());
      for (size_t i = 1; isProduct && i < products.size(); ++i) {
        auto reference = pc::make<ProductImpl>(sim_, products[i], doc->documentInterface());
        doc->root().children().addComponentOf(reference);
      }
    } else {
      // Otherwise the file must parse as our own document JSON; the document keeps the file's name
      // and folder.
      json j = json::parse(bytes, nullptr, false);
      if (j.is_discarded() || !j.is_object() || j.value("format", "") != "kvx-catia-document") return nullptr;
      const bool isProduct = j.value("kind", "") == "product";
      const json root = j.value("root", json::object());
      doc = pc::make<DocumentImpl>(sim_, isProduct, name, pb::parentFolder(file),
                                   pb::utf8ToWide(root.value("partNumber", "")));
      loadTree(sim_, doc->root(), root, doc->documentInterface());
    }
    std::lock_guard guard(sim_->lock());
    sim_->documents.push_back(doc);
    return doc;
  }

 private:
  Sim sim_;
};

class ViewImpl : public pc::Object<View> {
 public:
  explicit ViewImpl(Sim sim) : sim_(std::move(sim)) {}
  KVX_SIM_NO_LATE_BINDING
  HRESULT Update() override {
    if (HRESULT hr = sim_->enter("View.Update"); hr) return hr;
    ++sim_->viewUpdates;
    return S_OK;
  }

 private:
  Sim sim_;
};

class ViewHolderImpl : public pc::Object<ViewHolder> {
 public:
  explicit ViewHolderImpl(Sim sim) : sim_(sim), view_(pc::make<ViewImpl>(sim)) {}
  KVX_SIM_NO_LATE_BINDING
  HRESULT get_ActiveViewer(View** view) override {
    if (HRESULT hr = sim_->enter("Window.ActiveViewer"); hr) return hr;
    return handOut<View>(view_, view);
  }

 private:
  Sim sim_;
  ComPtr<ViewImpl> view_;
};

class ApplicationImpl : public pc::Object<Application> {
 public:
  explicit ApplicationImpl(Sim sim)
      : sim_(sim), documents_(pc::make<DocumentsImpl>(sim)), window_(pc::make<ViewHolderImpl>(sim)) {}
  KVX_SIM_NO_LATE_BINDING
  HRESULT get_Documents(Documents** documents) override {
    if (HRESULT hr = sim_->enter("Application.Documents"); hr) return hr;
    return handOut<Documents>(documents_, documents);
  }
  // With no active document the answer is S_OK and a null document.
  HRESULT get_ActiveDocument(Document** document) override {
    if (!document) return E_POINTER;
    *document = nullptr;
    if (HRESULT hr = sim_->enter("Application.ActiveDocument"); hr) return hr;
    std::lock_guard guard(sim_->lock());
    if (sim_->active) {
      *document = sim_->active->documentInterface();
      sim_->active->AddRef();
    }
    return S_OK;
  }
  HRESULT get_ActiveWindow(ViewHolder** window) override {
    if (HRESULT hr = sim_->enter("Application.ActiveWindow"); hr) return hr;
    return handOut<ViewHolder>(window_, window);
  }
  // Any non-zero VARIANT_BOOL counts as visible.
  HRESULT put_Visible(VARIANT_BOOL visible) override {
    if (HRESULT hr = sim_->enter("Application.Visible", visible ? "true" : "false"); hr) return hr;
    sim_->visible = visible != 0;
    return S_OK;
  }
  DocumentsImpl& documents() { return *documents_; }

 private:
  Sim sim_;
  ComPtr<DocumentsImpl> documents_;
  ComPtr<ViewHolderImpl> window_;
};


// ---- the program: installation, start-up, running object ----

using Program = platform::cad::InstalledProgram<Model, Installation>;

// Built once; each start runs the lambda, which makes a fresh Impl and application and links the
// Impl to the application before returning the Model with the raw application pointer.
Program& program() {
  static Program p(
      kCatiaClsid,
      [] {
        auto impl = std::make_shared<Model::Impl>();
        auto app = pc::make<ApplicationImpl>(impl);
        impl->application = ComPtr<IDispatch>(static_cast<IDispatch*>(app.get()));
        return Program::Started{std::make_unique<Model>(impl), app.get()};
      });
  return p;
}

}  // namespace

// Picks, saved files, counters and the call log are kept.
void Model::Impl::closeAll() {
  std::lock_guard guard(lock());
  active = nullptr;
  documents.clear();
  closed.clear();
  application = nullptr;
}

// Only open documents are searched, closed ones never; full names are compared regardless of case.
ComPtr<DocumentImpl> Model::Impl::findOpen(std::wstring_view fullName) {
  std::lock_guard guard(lock());
  for (const auto& d : documents)
    if (pb::compareNoCase(d->fullName_(), fullName) == 0) return d;
  return nullptr;
}

// These forward to the single InstalledProgram that program() builds.
void install(const Installation& installation) { program().install(installation); }

void uninstall() { program().uninstall(); }

Model& start() { return program().start(); }

void stop() { program().stop(); }

Model* running() { return program().running(); }

int startCount() { return program().startCount(); }

// ---- Model ----

Model::Model(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
Model::~Model() = default;

namespace {

// Numbers come from the shared counter, so the first default is Product1 or Part1 and later ones
// count on.
std::wstring newDocumentName(Model::Impl& impl, const wchar_t* base) {
  return std::wstring(base) + std::to_wstring(++impl.newDocumentNumber);
}

// Walks from the root, one segment per level, skipping empty segments; a segment matches a child's
// part number or instance name, the last match wins, and an empty path gives the root.
ProductImpl* productAt(DocumentImpl& doc, const std::vector<std::wstring>& path) {
  ProductImpl* product = &doc.root();
  for (const auto& partNumber : path) {
    if (partNumber.empty()) continue;
    ProductImpl* next = nullptr;
    for (const auto& child : product->children().items())
      if (child->partNumber() == partNumber || child->displayName() == partNumber) next = child.get();
    if (!next) return nullptr;
    product = next;
  }
  return product;
}

}  // namespace

// The lock is recursive because SaveAs goes through enter and takes it again. That save is logged
// like any other call, and if it fails the document stays open and active with no folder.
void Model::newProduct(const std::wstring& partNumber, const std::wstring& folder) {
  std::lock_guard guard(impl_->lock());
  const std::wstring number = partNumber.empty() ? newDocumentName(*impl_, L"Product") : partNumber;
  auto doc = pc::make<DocumentImpl>(impl_, true, number + L".CATProduct", L"", number);
  impl_->documents.push_back(doc);
  impl_->active = doc;
  if (!folder.empty()) {
    pc::Bstr path(pb::joinPath(folder, number + L".CATProduct"));
    BSTR raw = path.get();
    doc->SaveAs(&raw);
  }
}

void Model::newPart(const std::wstring& partNumber) {
  std::lock_guard guard(impl_->lock());
  const std::wstring number = partNumber.empty() ? newDocumentName(*impl_, L"Part") : partNumber;
  auto doc = pc::make<DocumentImpl>(impl_, false, number + L".CATPart", L"", number);
  impl_->documents.push_back(doc);
  impl_->active = doc;
}

// Adds a component of a new reference under the product the path names in the active document;
// nothing is logged, and it returns false with no active document or a path that does not resolve.
bool Model::addComponent(const std::vector<std::wstring>& path, const std::wstring& partNumber) {
  std::lock_guard guard(impl_->lock());
  if (!impl_->active) return false;
  ProductImpl* parent = productAt(*impl_->active, path);
  if (!parent) return false;
  auto reference = pc::make<ProductImpl>(impl_, partNumber, impl_->active->documentInterface());
  parent->children().addComponentOf(reference);
  return true;
}

// Replaces the active document's selection with the product the path names.
bool Model::select(const std::vector<std::wstring>& path) {
  std::lock_guard guard(impl_->lock());
  if (!impl_->active) return false;
  ProductImpl* product = productAt(*impl_->active, path);
  if (!product) return false;
  impl_->active->selection().set({ComPtr<IDispatch>(static_cast<IDispatch*>(product))});
  return true;
}

// With no active document nothing happens.
void Model::selectFace(const std::wstring& face) {
  std::lock_guard guard(impl_->lock());
  if (!impl_->active) return;
  auto geometry = pc::make<GeometryImpl>(impl_, face);
  impl_->active->selection().set({ComPtr<IDispatch>(static_cast<IDispatch*>(geometry.get()))});
}

void Model::queuePick(const Pick& pick) {
  std::lock_guard guard(impl_->lock());
  impl_->picks.push_back(pick);
}

// Fails the next times calls counted from the current log: with 3 calls of member logged and times
// 2, calls 4 and 5 fail. A times of zero or less schedules nothing.
void Model::failNext(const std::string& member, platform::com::HRESULT hr, int times) {
  const unsigned next = static_cast<unsigned>(impl_->callCount(member)) + 1;
  for (int i = 0; i < times; ++i) impl_->failCall(member, next + static_cast<unsigned>(i), hr);
}

void Model::failCall(const std::string& member, unsigned nth, platform::com::HRESULT hr) {
  impl_->failCall(member, nth, hr);
}

std::vector<DocumentInfo> Model::documents() const {
  std::lock_guard guard(impl_->lock());
  std::vector<DocumentInfo> out;
  for (const auto& d : impl_->documents) out.push_back(d->info());
  return out;
}

// Each call appears as "Member(text)", with " failed" appended when a scripted failure answered
// it.
std::vector<std::string> Model::calls() const {
  std::vector<std::string> out;
  for (const auto& c : impl_->calls()) {
    const std::string text = c.arguments.is_object() ? c.arguments.value("text", "") : std::string();
    out.push_back(c.operation + "(" + text + ")" + (c.failed ? " failed" : ""));
  }
  return out;
}

std::vector<std::wstring> Model::savedFiles() const {
  std::lock_guard guard(impl_->lock());
  return impl_->saved;
}

// Closed documents are left out; activeDocument is "" when no document is active.
json Model::Impl::modelState() const {
  json j;
  j["visible"] = visible;
  j["viewUpdates"] = viewUpdates;
  j["activeDocument"] = active ? pb::wideToUtf8(active->info().name) : "";
  json docs = json::array();
  for (const auto& d : documents) docs.push_back(d->toJson());
  j["documents"] = docs;
  json files = json::array();
  for (const auto& f : saved) files.push_back(pb::wideToUtf8(f));
  j["savedFiles"] = files;
  return j;
}

// The framework's full state, pretty-printed with an indent of two.
std::string Model::stateJson() const { return impl_->state().dump(2); }

}  // namespace platform::cad::catia
