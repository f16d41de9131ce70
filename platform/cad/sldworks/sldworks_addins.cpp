// The add-in side of the simulated SolidWorks: callback registration, menus
// and toolbars as the program records them, commands invoked by name, model
// views, dimensions, rebuild, and the application's, documents' and views'
// events through connection points.
#include "platform/cad/sldworks/sldworks_addins.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <span>

#include "platform/base/text.h"
#include "platform/cad/sldworks/sldworks_addins_state.h"
#include "platform/cad/sldworks/sldworks_no_late_binding.h"
#include "platform/cad/sldworks/sldworks_part.h"
#include "platform/cad/sldworks/sldworks_state.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"

namespace platform::cad::sldworks {

namespace pb = platform::base;
namespace pc = platform::com;
using json = nlohmann::json;
using pc::ComPtr;
using pc::E_INVALIDARG;
using pc::E_NOTIMPL;
using pc::E_POINTER;
using pc::S_OK;

namespace {

// Copies the characters into a new std::wstring, so the result stays valid after the BSTR is
// freed.
std::wstring text(BSTR value) { return std::wstring(pc::stringView(value)); }

// Raises notification `id` with `arguments` on every sink of a connection
// point, through the sink's event dispinterface.
void raiseEvent(pc::ConnectionPoint* point, const IID& events, pc::DISPID id,
                std::initializer_list<pc::Variant> arguments = {}) {
  // A null point means no sink ever asked for this connection point, so there is no one to notify.
  if (!point) return;
  // The arguments are copied once into a vector, so every sink is handed the same span.
  const std::vector<pc::Variant> args(arguments);
  point->raise([&](pc::IUnknown* sink) {
    ComPtr<IDispatch> dispatch;
    // Sinks that do not answer the event dispinterface are skipped. The HRESULT of the call is
    // dropped, so a failing sink reports nothing to the code that raised the event.
    if (sink->QueryInterface(events, dispatch.putVoid()) == S_OK && dispatch)
      pc::callMethod(dispatch.get(), id, std::span<const pc::Variant>(args));
  });
}

// A connection-point container that is a face of another object: it lives
// as long as that object and counts its references there.
class EventsFace final : public pc::IConnectionPointContainer {
 public:
  // `owner` and `point` are references to the owner's own members. The face sees the owner pointer
  // once it is assigned later, and it shares the lazily made connection point that raiseEvent is
  // given.
  EventsFace(pc::IUnknown*& owner, ComPtr<pc::ConnectionPoint>& point, const IID& events)
      : owner_(owner), point_(point), events_(events) {}
  // Identity and reference counting go to the owner, so a QueryInterface from this face reaches
  // the owner's other interfaces.
  HRESULT QueryInterface(const IID& iid, void** object) override { return owner_->QueryInterface(iid, object); }
  uint32_t AddRef() override { return owner_->AddRef(); }
  uint32_t Release() override { return owner_->Release(); }
  HRESULT FindConnectionPoint(const IID& iid, pc::IConnectionPoint** point) override {
    if (!point) return E_POINTER;
    *point = nullptr;
    // Only the events IID given at construction is offered. Any other IID is refused.
    if (iid != events_) return pc::CONNECT_E_NOCONNECTION;
    // The point is made on the first request, with this face as its container. Later requests
    // return that same point, so all sinks advise on the one point the events are raised on.
    if (!point_) point_ = pc::make<pc::ConnectionPoint>(events_, this);
    *point = point_.get();
    (*point)->AddRef();
    return S_OK;
  }

 private:
  pc::IUnknown*& owner_;
  ComPtr<pc::ConnectionPoint>& point_;
  IID events_;
};

}  // namespace

// Parts, assemblies and drawings each have their own event dispinterface. Any other type gets the
// null IID, and documentAddinInterface then refuses a connection-point container for it.
IID documentEventsIid(int32_t type) {
  switch (type) {
    case kDocPart:
      return kPartDocEventsIid;
    case kDocAssembly:
      return kAssemblyDocEventsIid;
    case kDocDrawing:
      return kDrawingDocEventsIid;
    default:
      return IID{};
  }
}

// ---- the application's side ----

struct ProgramAddins {
  // The application's add-in face.
  class Face final : public ISldWorksAddins {
   public:
    explicit Face(ProgramAddins& owner) : owner_(owner) {}
    // The face delegates to `application`. That pointer is assigned by applicationAddinInterface
    // before the face is handed out.
    HRESULT QueryInterface(const IID& iid, void** object) override {
      return owner_.application->QueryInterface(iid, object);
    }
    uint32_t AddRef() override { return owner_.application->AddRef(); }
    uint32_t Release() override { return owner_.application->Release(); }

    // `done` is set false first, so a failing `enter` leaves it false. Only whether `module` is
    // non-zero is logged, not its value. A second call with the same cookie replaces the earlier
    // callbacks. A null `callbacks` is stored too, but callbackCookies and invokeCommand treat it
    // as absent.
    HRESULT SetAddinCallbackInfo(int64_t module, IDispatch* callbacks, int32_t cookie, VARIANT_BOOL* done) override {
      if (done) *done = pc::VARIANT_FALSE;
      // `enter` runs before the lock is taken. Any non-zero answer is returned unchanged, and no
      // record is touched.
      if (HRESULT hr = sim().enter("SldWorks.SetAddinCallbackInfo",
                                   std::to_string(module != 0) + ", " + std::to_string(cookie));
          hr)
        return hr;
      std::lock_guard guard(sim().lock());
      owner_.callbacks[cookie] = callbacks;
      if (done) *done = pc::VARIANT_TRUE;
      return S_OK;
    }
    // Answers "20.0.0" until AddinHost::setRevision changes the stored text.
    HRESULT RevisionNumber(BSTR* revision) override {
      if (!revision) return E_POINTER;
      *revision = nullptr;
      if (HRESULT hr = sim().enter("SldWorks.RevisionNumber"); hr) return hr;
      std::lock_guard guard(sim().lock());
      *revision = pc::allocString(owner_.revision);
      return S_OK;
    }
    HRESULT AddMenu(int32_t docType, BSTR menu, int32_t position, int32_t* result) override {
      if (result) *result = 0;
      const std::wstring name = text(menu);
      if (HRESULT hr = sim().enter("SldWorks.AddMenu", std::to_string(docType) + ", " + pb::wideToUtf8(name) + ", " +
                                                           std::to_string(position));
          hr)
        return hr;
      std::lock_guard guard(sim().lock());
      auto& menus = owner_.menus;
      // A duplicate is a menu with the same document type and name. It keeps its first position,
      // and *result stays 0. The same name under another document type counts as a separate menu.
      if (std::any_of(menus.begin(), menus.end(),
                      [&](const MenuRecord& m) { return m.docType == docType && m.menu == name; }))
        return S_OK;
      menus.push_back({docType, name, position});
      if (result) *result = 1;
      return S_OK;
    }
    HRESULT AddMenuItem2(int32_t docType, int32_t cookie, BSTR item, int32_t position, BSTR callback, BSTR enable,
                         BSTR hint, int32_t* result) override {
      if (result) *result = 0;
      // The record is built before `enter` so that its converted texts can also be logged.
      MenuItemRecord record{docType, cookie, text(item), position, text(callback), text(enable), text(hint)};
      if (HRESULT hr =
              sim().enter("SldWorks.AddMenuItem2",
                          std::to_string(docType) + ", " + std::to_string(cookie) + ", " + pb::wideToUtf8(record.item) +
                              ", " + std::to_string(position) + ", " + pb::wideToUtf8(record.callback) + ", " +
                              pb::wideToUtf8(record.enable) + ", " + pb::wideToUtf8(record.hint));
          hr)
        return hr;
      std::lock_guard guard(sim().lock());
      // An item goes into a menu of its document type that exists.
      const size_t at = record.item.rfind(L'@');
      const std::wstring menu = at == std::wstring::npos ? std::wstring() : record.item.substr(at + 1);
      if (std::none_of(owner_.menus.begin(), owner_.menus.end(),
                       [&](const MenuRecord& m) { return m.docType == docType && m.menu == menu; }))
        return S_OK;
      owner_.items.push_back(std::move(record));
      // *result is the item count after the push, so the third stored item answers 3. RemoveMenu
      // shrinks the list, so the numbers can repeat.
      if (result) *result = static_cast<int32_t>(owner_.items.size());
      return S_OK;
    }
    HRESULT RemoveMenu(int32_t docType, BSTR menu, BSTR callback, VARIANT_BOOL* removed) override {
      if (removed) *removed = pc::VARIANT_FALSE;
      const std::wstring name = text(menu);
      // `callback` is only logged. It plays no part in what is removed.
      if (HRESULT hr = sim().enter("SldWorks.RemoveMenu", std::to_string(docType) + ", " + pb::wideToUtf8(name) + ", " +
                                                              pb::wideToUtf8(text(callback)));
          hr)
        return hr;
      std::lock_guard guard(sim().lock());
      const size_t before = owner_.menus.size();
      std::erase_if(owner_.menus, [&](const MenuRecord& m) { return m.docType == docType && m.menu == name; });
      // Items go when they end in "@" plus the menu name. For "Open@File" and "File", the size
      // check (9 > 4) keeps the start index non-negative, and the comparison from index 9-4-1=4
      // sees "@File". Items are erased even when no menu matched.
      std::erase_if(owner_.items, [&](const MenuItemRecord& i) {
        return i.docType == docType && i.item.size() > name.size() &&
               i.item.compare(i.item.size() - name.size() - 1, std::wstring::npos, L"@" + name) == 0;
      });
      // `removed` reports only menus, not items.
      if (removed) *removed = owner_.menus.size() < before ? pc::VARIANT_TRUE : pc::VARIANT_FALSE;
      return S_OK;
    }
    HRESULT AddToolbar4(int32_t cookie, BSTR title, int32_t smallBitmap, int32_t largeBitmap, int32_t menuPosition,
                        int32_t docTypes, int32_t* toolbarId) override {
      // This is the one menu or toolbar member here that fails with E_POINTER on a null out
      // pointer.
      if (!toolbarId) return E_POINTER;
      *toolbarId = 0;
      const std::wstring name = text(title);
      if (HRESULT hr = sim().enter("SldWorks.AddToolbar4", std::to_string(cookie) + ", " + pb::wideToUtf8(name) + ", " +
                                                               std::to_string(smallBitmap) + ", " +
                                                               std::to_string(largeBitmap) + ", " +
                                                               std::to_string(menuPosition) + ", " +
                                                               std::to_string(docTypes));
          hr)
        return hr;
      std::lock_guard guard(sim().lock());
      ToolbarRecord record;
      // Ids grow from 1 and are never reused after RemoveToolbar2. Adding the same title twice
      // makes two toolbars.
      record.id = owner_.nextToolbarId++;
      record.cookie = cookie;
      record.title = name;
      record.smallBitmap = smallBitmap;
      record.largeBitmap = largeBitmap;
      record.menuPosition = menuPosition;
      record.docTypes = docTypes;
      owner_.toolbars.push_back(record);
      *toolbarId = record.id;
      return S_OK;
    }
    HRESULT AddToolbarCommand2(int32_t cookie, int32_t toolbarId, int32_t index, BSTR callback, BSTR enable,
                               BSTR tip, BSTR hint, VARIANT_BOOL* added) override {
      if (added) *added = pc::VARIANT_FALSE;
      ToolbarRecord::Button button{index, text(callback), text(enable), text(tip), text(hint)};
      if (HRESULT hr =
              sim().enter("SldWorks.AddToolbarCommand2",
                          std::to_string(cookie) + ", " + std::to_string(toolbarId) + ", " + std::to_string(index) +
                              ", " + pb::wideToUtf8(button.callback) + ", " + pb::wideToUtf8(button.enable) + ", " +
                              pb::wideToUtf8(button.tip) + ", " + pb::wideToUtf8(button.hint));
          hr)
        return hr;
      std::lock_guard guard(sim().lock());
      for (auto& toolbar : owner_.toolbars) {
        // The button goes only to the toolbar whose id and cookie both match. Otherwise `added`
        // stays false and the answer is still S_OK. Button indices are not checked for duplicates.
        if (toolbar.id != toolbarId || toolbar.cookie != cookie) continue;
        toolbar.buttons.push_back(std::move(button));
        if (added) *added = pc::VARIANT_TRUE;
        break;
      }
      return S_OK;
    }
    HRESULT RemoveToolbar2(int32_t cookie, int32_t toolbarId, VARIANT_BOOL* removed) override {
      if (removed) *removed = pc::VARIANT_FALSE;
      if (HRESULT hr =
              sim().enter("SldWorks.RemoveToolbar2", std::to_string(cookie) + ", " + std::to_string(toolbarId));
          hr)
        return hr;
      std::lock_guard guard(sim().lock());
      const size_t before = owner_.toolbars.size();
      // A toolbar goes only when both its id and its cookie match. Its buttons go with it.
      std::erase_if(owner_.toolbars,
                    [&](const ToolbarRecord& t) { return t.id == toolbarId && t.cookie == cookie; });
      if (removed) *removed = owner_.toolbars.size() < before ? pc::VARIANT_TRUE : pc::VARIANT_FALSE;
      return S_OK;
    }

   private:
    Model::Impl& sim() { return owner_.sim; }
    ProgramAddins& owner_;
  };

  explicit ProgramAddins(Model::Impl& s) : sim(s) {}

  Model::Impl& sim;
  // Assigned on every applicationAddinInterface request. The faces forward QueryInterface, AddRef
  // and Release to it.
  pc::IUnknown* application = nullptr;  // the object these are faces of
  // Stays null until a sink's container asks for it. documentLoaded then raises nothing.
  ComPtr<pc::ConnectionPoint> point;    // DSldWorksEvents
  Face face{*this};
  // Bound by reference to `application` and `point`, so it sees their later assignments.
  EventsFace events{application, point, kSldWorksEventsIid};
  // A std::map, so callbackCookies lists the cookies in ascending order.
  std::map<int32_t, ComPtr<IDispatch>> callbacks;
  std::vector<MenuRecord> menus;
  std::vector<MenuItemRecord> items;
  std::vector<ToolbarRecord> toolbars;
  int32_t nextToolbarId = 1;
  std::wstring revision = L"20.0.0";
};

namespace {

ProgramAddins& programAddins(Model::Impl& sim) {
  // Made lazily and held by the simulation. setRevision and invokeCommand call this with the lock
  // already held, so the lock is taken again here.
  std::lock_guard guard(sim.lock());
  if (!sim.addins) sim.addins = std::make_shared<ProgramAddins>(sim);
  return *sim.addins;
}

}  // namespace

void* applicationAddinInterface(Model::Impl& sim, pc::IUnknown& application, const IID& iid) {
  // Other IIDs get null, so only these two interfaces are answered from the add-in side.
  if (iid != ISldWorksAddins::iid && iid != pc::IConnectionPointContainer::iid) return nullptr;
  ProgramAddins& addins = programAddins(sim);
  std::lock_guard guard(sim.lock());
  addins.application = &application;
  if (iid == ISldWorksAddins::iid) return static_cast<ISldWorksAddins*>(&addins.face);
  return static_cast<pc::IConnectionPointContainer*>(&addins.events);
}

// ---- a document's side ----

class ModelViewImpl;

struct DocumentAddins {
  class Face final : public IModelDocAddins {
   public:
    explicit Face(DocumentAddins& owner) : owner_(owner) {}
    HRESULT QueryInterface(const IID& iid, void** object) override {
      return owner_.document.QueryInterface(iid, object);
    }
    uint32_t AddRef() override { return owner_.document.AddRef(); }
    uint32_t Release() override { return owner_.document.Release(); }
    HRESULT GetFirstModelView(IDispatch** view) override;
    HRESULT Parameter(BSTR name, IDispatch** dimension) override;
    HRESULT EditRebuild3(VARIANT_BOOL* rebuilt) override;

   private:
    DocumentAddins& owner_;
  };

  // `owner` is the document seen as IModelDoc2. It is the identity that EventsFace forwards to.
  explicit DocumentAddins(DocumentImpl& d) : document(d), owner(static_cast<IModelDoc2*>(&d)) {}

  DocumentImpl& document;
  pc::IUnknown* owner;
  ComPtr<pc::ConnectionPoint> point;  // the document type's events
  Face face{*this};
  // The events IID is fixed by the document's type when the add-in state is first made.
  EventsFace events{owner, point, documentEventsIid(document.type())};
  // Views are held strongly here. Each view refers back only through a weak_ptr, so the two do not
  // keep each other alive.
  std::vector<ComPtr<ModelViewImpl>> views;
  // Stays true after documentClosing clears `views`. A closed document therefore shows no views,
  // and GetFirstModelView answers null.
  bool viewsMade = false;

  Model::Impl& sim() { return *document.simulation(); }
  // Every document shows in one view until more are added.
  std::vector<ComPtr<ModelViewImpl>>& allViews();
};

class ModelViewImpl final : public pc::Object<NoLateBinding<IModelView>, pc::IConnectionPointContainer> {
 public:
  ModelViewImpl(std::weak_ptr<DocumentAddins> document, int number)
      : document_(std::move(document)), number_(number) {}

  HRESULT GetNext(IDispatch** view) override {
    if (!view) return E_POINTER;
    *view = nullptr;
    // Once the document's add-in state is gone, the answer is S_OK with a null view, and nothing
    // is logged.
    auto document = document_.lock();
    if (!document) return S_OK;
    if (HRESULT hr = document->sim().enter("ModelView.GetNext", label(*document)); hr) return hr;
    std::lock_guard guard(document->sim().lock());
    auto& views = document->allViews();
    // The search is linear. The last view, or a view no longer in the list, leaves *view null.
    for (size_t i = 0; i + 1 < views.size(); ++i) {
      if (views[i].get() != this) continue;
      *view = static_cast<IModelView*>(views[i + 1].get());
      (*view)->AddRef();
      break;
    }
    return S_OK;
  }
  HRESULT FindConnectionPoint(const IID& iid, pc::IConnectionPoint** point) override {
    if (!point) return E_POINTER;
    *point = nullptr;
    // The view is its own container. Its single point is made on first request and shared by all
    // its sinks.
    if (iid != kModelViewEventsIid) return pc::CONNECT_E_NOCONNECTION;
    if (!point_) point_ = pc::make<pc::ConnectionPoint>(kModelViewEventsIid, this);
    *point = point_.get();
    (*point)->AddRef();
    return S_OK;
  }

  pc::ConnectionPoint* point() const { return point_.get(); }
  void disconnect() {
    if (point_) point_->disconnectAll();
  }
  std::string label(DocumentAddins& document) const {
    // A document titled "Bracket" with view number 2 is logged as "Bracket:2".
    return pb::wideToUtf8(document.document.title()) + ":" + std::to_string(number_);
  }

 private:
  std::weak_ptr<DocumentAddins> document_;
  int number_;
  ComPtr<pc::ConnectionPoint> point_;
};

namespace {

// A document's dimensions: a part's features' own (changing one makes the
// part again at its next rebuild), else the named values seeded or saved
// with the document.
std::optional<double> dimensionValue(DocumentImpl& document, const std::string& name) {
  // A part's feature dimension is checked first, so a name found both there and in the seeded
  // values answers the part's value.
  if (const auto& part = document.part())
    if (const double* value = part->dimension(name)) return *value;
  // `value` falls back to an empty object when there is no "dimensions" key. The returned
  // temporary lives as long as the reference.
  const json& seeded = document.modelling().value("dimensions", json::object());
  // Non-numeric entries count as absent. "D1": "10mm" gives nullopt.
  if (!seeded.is_object() || !seeded.contains(name) || !seeded[name].is_number()) return std::nullopt;
  return seeded[name].get<double>();
}

// Every dimension is set here. NaN and the infinities are no length or angle
// any feature is made of: they are refused (false), before any rebuild
// hands them to the kernel.
bool setDimensionValue(DocumentImpl& document, const std::string& name, double value) {
  if (!std::isfinite(value)) return false;
  // When the part has no feature dimension of that name, `setDimension` is false and the value is
  // seeded below instead.
  if (const auto& part = document.part(); part && part->setDimension(name, value)) return true;
  // `operator[]` creates the "dimensions" object when it is missing.
  document.modelling()["dimensions"][name] = value;
  return true;
}

}  // namespace

class DimensionImpl final : public pc::Object<NoLateBinding<IDimension>> {
 public:
  DimensionImpl(ComPtr<DocumentImpl> document, std::string name)
      : document_(std::move(document)), name_(std::move(name)) {}

  HRESULT SetValue3(double value, int32_t scope, const VARIANT& configurations, int32_t* result) override {
    // Every early exit leaves kSetValueInvalidInput. The HRESULT is S_OK even when the value is
    // refused, so callers must read `result`.
    if (result) *result = kSetValueInvalidInput;
    Model::Impl& sim = *document_->simulation();
    if (HRESULT hr = sim.enter("Dimension.SetValue3", pb::wideToUtf8(document_->title()) + ", " + name_ + ", " +
                                                                 std::to_string(value) + ", " +
                                                                 std::to_string(scope));
        hr)
      return hr;
    // The configuration names come as an array of texts; this program's
    // parts have one configuration, so any scope sets it.
    if (configurations.vt != pc::VT_EMPTY && configurations.vt != (pc::VT_ARRAY | pc::VT_BSTR))
      return S_OK;
    // Only scopes 0 to 2 are accepted. The configuration names are checked only for their variant
    // type; they are never read.
    if (scope < kThisConfiguration || scope > kSpecifyConfiguration) return S_OK;
    std::lock_guard guard(sim.lock());
    if (!setDimensionValue(*document_, name_, value)) return S_OK;
    if (result) *result = kSetValueSuccessful;
    return S_OK;
  }
  // The configuration argument is ignored. If `enter` fails, *value is left untouched.
  HRESULT GetValue2(BSTR, double* value) override {
    if (!value) return E_POINTER;
    Model::Impl& sim = *document_->simulation();
    if (HRESULT hr = sim.enter("Dimension.GetValue2", pb::wideToUtf8(document_->title()) + ", " + name_); hr) return hr;
    std::lock_guard guard(sim.lock());
    *value = dimensionValue(*document_, name_).value_or(0.0);
    return S_OK;
  }

 private:
  ComPtr<DocumentImpl> document_;
  std::string name_;
};

std::vector<ComPtr<ModelViewImpl>>& DocumentAddins::allViews() {
  if (!viewsMade) {
    viewsMade = true;
    // The default view is number 1. It receives the document's shared add-in state as a weak
    // reference. That state is set by documentAddins before any caller can reach here.
    views.push_back(pc::make<ModelViewImpl>(document.addins, 1));
  }
  return views;
}

HRESULT DocumentAddins::Face::GetFirstModelView(IDispatch** view) {
  if (!view) return E_POINTER;
  *view = nullptr;
  if (HRESULT hr = owner_.sim().enter("ModelDoc.GetFirstModelView", pb::wideToUtf8(owner_.document.title())); hr)
    return hr;
  std::lock_guard guard(owner_.sim().lock());
  auto& views = owner_.allViews();
  if (!views.empty()) {
    *view = static_cast<IModelView*>(views.front().get());
    (*view)->AddRef();
  }
  return S_OK;
}

HRESULT DocumentAddins::Face::Parameter(BSTR name, IDispatch** dimension) {
  if (!dimension) return E_POINTER;
  *dimension = nullptr;
  const std::string wanted = pb::wideToUtf8(text(name));
  if (HRESULT hr = owner_.sim().enter("ModelDoc.Parameter", pb::wideToUtf8(owner_.document.title()) + ", " + wanted);
      hr)
    return hr;
  std::lock_guard guard(owner_.sim().lock());
  // An empty name is refused before any lookup. An unknown name gives a null dimension with S_OK.
  if (wanted.empty() || !dimensionValue(owner_.document, wanted)) return S_OK;
  // A new dimension object is made on each call, so two calls with the same name return distinct
  // objects.
  auto found = pc::make<DimensionImpl>(ComPtr<DocumentImpl>(&owner_.document), wanted);
  *dimension = static_cast<IDimension*>(found.detach());
  return S_OK;
}

HRESULT DocumentAddins::Face::EditRebuild3(VARIANT_BOOL* rebuilt) {
  if (!rebuilt) return E_POINTER;
  // A scripted failure is a rebuild that fails, as the program answers it.
  const MemberCall call = loggedQuiet("ModelDoc.EditRebuild3", pb::wideToUtf8(owner_.document.title()));
  const auto& part = owner_.document.part();
  if (!part) {
    // A document of another type has nothing to make again.
    *rebuilt = pc::VARIANT_FALSE;
    // For a document that is not a part, a non-zero `enter` leaves *rebuilt false and still
    // answers S_OK.
    if (owner_.sim().enter(call.name, call.arguments)) return S_OK;
    *rebuilt = pc::VARIANT_TRUE;
    return S_OK;
  }
  // For a part, the call goes through runMember with `rebuilt` as its output. `rebuilt` is true
  // when the part model's rebuild succeeds.
  return runMember(part, call, outs(rebuilt), [&](PartModel& p) -> HRESULT {
    *rebuilt = p.rebuild() ? pc::VARIANT_TRUE : pc::VARIANT_FALSE;
    return S_OK;
  });
}

namespace {

DocumentAddins& documentAddins(DocumentImpl& document) {
  std::lock_guard guard(document.simulation()->lock());
  // Created on the first request for a document face or a document container, and kept on the
  // document.
  if (!document.addins) document.addins = std::make_shared<DocumentAddins>(document);
  return *document.addins;
}

}  // namespace

void* documentAddinInterface(DocumentImpl& document, const IID& iid) {
  // The part and drawing interfaces are answered only by documents of that type. Both hand back
  // the document's IModelDoc2.
  if (iid == kPartDocIid && document.type() == kDocPart) return static_cast<IModelDoc2*>(&document);
  if (iid == kDrawingDocIid && document.type() == kDocDrawing) return static_cast<IModelDoc2*>(&document);
  if (iid == IModelDocAddins::iid) return static_cast<IModelDocAddins*>(&documentAddins(document).face);
  // Documents whose type has no events IID get no container.
  if (iid == pc::IConnectionPointContainer::iid && documentEventsIid(document.type()) != IID{})
    return static_cast<pc::IConnectionPointContainer*>(&documentAddins(document).events);
  return nullptr;
}

void documentLoaded(Model::Impl& sim, const ComPtr<DocumentImpl>& document) {
  std::lock_guard guard(sim.lock());
  // Nothing is raised until some sink's container has asked for the application's connection
  // point. The sinks are called while the lock is held.
  if (!sim.addins || !sim.addins->point) return;
  raiseEvent(sim.addins->point.get(), kSldWorksEventsIid, kDocumentLoadNotify,
             {pc::Variant(document->title()), pc::Variant(document->path())});
}

void documentClosing(Model::Impl& sim, const ComPtr<DocumentImpl>& document) {
  std::lock_guard guard(sim.lock());
  // Without add-in state the document never had a face, a container or a view made, so nothing is
  // raised.
  auto addins = document->addins;  // kept while its sinks let go
  if (!addins) return;
  // The document's sinks hear its destroy notice first and are then disconnected. After that, each
  // view raises its own notice and is disconnected.
  raiseEvent(addins->point.get(), documentEventsIid(document->type()), kDocumentDestroyNotify);
  if (addins->point) addins->point->disconnectAll();
  // The loop iterates over a copy, so a sink that changes the view list cannot disturb it.
  for (const auto& view : std::vector<ComPtr<ModelViewImpl>>(addins->views)) {
    raiseEvent(view->point(), kModelViewEventsIid, kViewDestroyNotify);
    view->disconnect();
  }
  addins->views.clear();
}

void programStopping(Model::Impl& sim) {
  std::lock_guard guard(sim.lock());
  // Unlike documentClosing, this disconnects every sink without raising any destroy notice.
  for (const auto& document : sim.documents) {
    if (!document->addins) continue;
    if (document->addins->point) document->addins->point->disconnectAll();
    for (const auto& view : document->addins->views) view->disconnect();
    document->addins->views.clear();
  }
  if (sim.addins) {
    if (sim.addins->point) sim.addins->point->disconnectAll();
    // Clearing the callbacks makes invokeCommand answer E_INVALIDARG afterwards. Menus and
    // toolbars are kept.
    sim.addins->callbacks.clear();
  }
}

std::wstring addBuiltPart(Model& model, const std::wstring& name, const std::string& modellingJson, bool close) {
  Model::Impl& sim = model.impl();
  std::lock_guard guard(sim.lock());
  auto document = sim.add(kDocPart, name, {});
  // Parsing does not throw. Text that is not valid JSON leaves the part with an empty modelling
  // object.
  json modelling = json::parse(modellingJson, nullptr, false);
  document->modelling() = modelling.is_discarded() ? json::object() : modelling;
  if (close) sim.close(document);
  // The title is answered even when the part was closed just above.
  return document->title();
}

// ---- AddinHost ----

namespace {

ComPtr<DocumentImpl> openDocument(Model& model, const std::wstring& title) {
  // Null when no open document has that title.
  return model.impl().findByTitle(title);
}

}  // namespace

std::vector<MenuRecord> AddinHost::menus() const {
  std::lock_guard guard(model_.impl().lock());
  // Answers a copy taken under the lock. It is empty when no add-in state was ever made.
  return model_.impl().addins ? model_.impl().addins->menus : std::vector<MenuRecord>{};
}

std::vector<MenuItemRecord> AddinHost::menuItems() const {
  std::lock_guard guard(model_.impl().lock());
  return model_.impl().addins ? model_.impl().addins->items : std::vector<MenuItemRecord>{};
}

std::vector<ToolbarRecord> AddinHost::toolbars() const {
  std::lock_guard guard(model_.impl().lock());
  return model_.impl().addins ? model_.impl().addins->toolbars : std::vector<ToolbarRecord>{};
}

std::vector<int32_t> AddinHost::callbackCookies() const {
  std::lock_guard guard(model_.impl().lock());
  std::vector<int32_t> out;
  if (model_.impl().addins)
    for (const auto& [cookie, callbacks] : model_.impl().addins->callbacks)
      if (callbacks) out.push_back(cookie);
  return out;
}

HRESULT AddinHost::invokeCommand(const std::wstring& method, pc::Variant* result) {
  ComPtr<IDispatch> callbacks;
  {
    std::lock_guard guard(model_.impl().lock());
    // Creates empty add-in state if none exists yet. The search then fails with E_INVALIDARG.
    ProgramAddins& addins = programAddins(model_.impl());
    std::optional<int32_t> cookie;
    // Menu items are searched first, in the order they were added, then toolbar buttons. The first
    // match wins. A method named as an `enable` matches too.
    for (const auto& item : addins.items)
      if (!cookie && (item.callback == method || item.enable == method)) cookie = item.cookie;
    for (const auto& toolbar : addins.toolbars)
      for (const auto& button : toolbar.buttons)
        if (!cookie && (button.callback == method || button.enable == method)) cookie = toolbar.cookie;
    if (!cookie) return E_INVALIDARG;
    auto found = addins.callbacks.find(*cookie);
    if (found == addins.callbacks.end() || !found->second) return E_INVALIDARG;
    // The callbacks are copied out so the lock can be released before the command is invoked.
    callbacks = found->second;
  }
  model_.impl().call("Command", {{"method", pb::wideToUtf8(method)}});
  // The command runs without the program's lock: it may show dialogs while
  // other threads look at the model.
  pc::DISPID id = 0;
  // The method is looked up by name on each invocation and called with no arguments.
  if (HRESULT hr = pc::dispatchIdOf(callbacks.get(), method, &id); pc::failed(hr)) return hr;
  pc::Variant answer;
  const HRESULT hr = pc::callMethod(callbacks.get(), id, std::span<const pc::Variant>(), &answer);
  // `result` is filled even when Invoke fails, with whatever `answer` holds.
  if (result) *result = std::move(answer);
  return hr;
}

void AddinHost::setRevision(const std::wstring& revision) {
  std::lock_guard guard(model_.impl().lock());
  programAddins(model_.impl()).revision = revision;
}

bool AddinHost::addModelView(const std::wstring& title) {
  std::lock_guard guard(model_.impl().lock());
  auto document = openDocument(model_, title);
  if (!document) return false;
  DocumentAddins& addins = documentAddins(*document);
  // The default view is made first, so the first added view is numbered 2.
  auto& views = addins.allViews();
  views.push_back(pc::make<ModelViewImpl>(document->addins, static_cast<int>(views.size()) + 1));
  return true;
}

int AddinHost::modelViewCount(const std::wstring& title) const {
  std::lock_guard guard(model_.impl().lock());
  auto document = openDocument(model_, title);
  if (!document) return -1;
  // Counting makes the default view, so a document nobody asked about answers 1. A closed document
  // is not found and answers -1.
  return static_cast<int>(documentAddins(*document).allViews().size());
}

bool AddinHost::closeDocument(const std::wstring& title) {
  ComPtr<IDispatch> application;
  {
    std::lock_guard guard(model_.impl().lock());
    // Only the presence check runs under the lock. The close then goes through the application's
    // own CloseDoc, as a user's close would.
    if (!openDocument(model_, title)) return false;
    application = model_.impl().application;
  }
  ComPtr<ISldWorks> app;
  // False when no application is recorded or it does not answer ISldWorks. True only when CloseDoc
  // answers S_OK.
  if (!application || app.queryFrom(application.get()) != S_OK) return false;
  const pc::Bstr name(title);
  return app->CloseDoc(name.get()) == S_OK;
}

size_t AddinHost::applicationSinkCount() const {
  std::lock_guard guard(model_.impl().lock());
  auto& addins = model_.impl().addins;
  // Zero until a sink's container has asked for the application's connection point.
  return addins && addins->point ? addins->point->sinkCount() : 0;
}

size_t AddinHost::documentSinkCount(const std::wstring& title) const {
  std::lock_guard guard(model_.impl().lock());
  auto document = openDocument(model_, title);
  if (!document || !document->addins || !document->addins->point) return 0;
  return document->addins->point->sinkCount();
}

size_t AddinHost::viewSinkCount(const std::wstring& title) const {
  std::lock_guard guard(model_.impl().lock());
  auto document = openDocument(model_, title);
  // The views are not made here. Views whose points were never requested add nothing to the count.
  if (!document || !document->addins) return 0;
  size_t count = 0;
  for (const auto& view : document->addins->views) count += view->point() ? view->point()->sinkCount() : 0;
  return count;
}

bool AddinHost::setDimension(const std::wstring& title, const std::wstring& name, double value) {
  std::lock_guard guard(model_.impl().lock());
  auto document = openDocument(model_, title);
  // Empty names are refused here. NaN and the infinities are refused by setDimensionValue. This
  // path logs no `enter` call.
  if (!document || name.empty()) return false;
  return setDimensionValue(*document, pb::wideToUtf8(name), value);
}

bool AddinHost::dimension(const std::wstring& title, const std::wstring& name, double& value) const {
  std::lock_guard guard(model_.impl().lock());
  auto document = openDocument(model_, title);
  if (!document) return false;
  const auto found = dimensionValue(*document, pb::wideToUtf8(name));
  // `value` is left untouched when there is no such dimension.
  if (!found) return false;
  value = *found;
  return true;
}

}  // namespace platform::cad::sldworks
