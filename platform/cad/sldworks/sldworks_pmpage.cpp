// Property-manager pages of the simulated SolidWorks (sldworks_pmpage.h): the
// application's page face, pages, their controls, and the user's actions,
// which change a control and tell the page's handler.
#include "platform/cad/sldworks/sldworks_pmpage.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "platform/base/text.h"
#include "platform/cad/sldworks/sldworks_addins_state.h"
#include "platform/cad/sldworks/sldworks_no_late_binding.h"
#include "platform/cad/sldworks/sldworks_state.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace platform::cad::sldworks {

namespace pb = platform::base;
namespace pc = platform::com;
using pc::ComPtr;
using pc::E_NOTIMPL;
using pc::E_POINTER;
using pc::S_OK;

namespace {

template <class... Is>
using Vtable = NoLateBinding<pc::Object<Is...>>;

// The texts of an array of BSTRs or of VARIANTs holding them; nothing for
// anything else.
std::vector<std::wstring> textsOf(const VARIANT& items) {
  std::vector<std::wstring> out;
  const VARIANT* v = &items;
  // A VARIANT passed by reference to a VARIANT is followed one level, so a caller may wrap the
  // array once; a deeper chain of references is not followed.
  if (v->vt == (pc::VT_BYREF | pc::VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  // Anything that is not an array, or an array with no SAFEARRAY behind it, gives an empty list.
  if (!(v->vt & pc::VT_ARRAY) || !v->parray) return out;
  // With low 0 and high -1 as starting values, the loop body runs zero times when the bounds stay
  // unset; bounds 0..2 read indices 0, 1 and 2. Only dimension 1 is read.
  int32_t low = 0, high = -1;
  pc::safeArrayGetLBound(v->parray, 1, &low);
  pc::safeArrayGetUBound(v->parray, 1, &high);
  for (int32_t i = low; i <= high; ++i) {
    // Arrays whose element type is neither BSTR nor VARIANT add nothing.
    if (v->vt == (pc::VT_ARRAY | pc::VT_BSTR)) {
      pc::BSTR text = nullptr;
      pc::safeArrayGetElement(v->parray, i, &text);
      out.emplace_back(pc::stringView(text));
      // The fetched string is freed here once its text has been copied into out.
      pc::freeString(text);
    } else if (v->vt == (pc::VT_ARRAY | pc::VT_VARIANT)) {
      pc::Variant element;
      pc::safeArrayGetElement(v->parray, i, static_cast<VARIANT*>(&element));
      // Variant elements holding anything but a BSTR are skipped, so the result can be shorter
      // than the array.
      if (element.vt == pc::VT_BSTR) out.emplace_back(pc::stringView(element.bstrVal));
    }
  }
  return out;
}

}  // namespace

// What a control holds, whatever its kind.
struct ControlState {
  // AddControl keeps ids unique on a page because it ignores a second control with an id already
  // present.
  int32_t id = 0;
  // kind chooses the object class in AddControl and which PropertyManager actions apply. find uses
  // 0 as its match-any value.
  int16_t kind = 0;
  std::wstring caption, tip, text;
  bool enabled = true, visible = true, checked = false;
  // Until SetRange is called, a numberbox accepts any value within ±1e300. NaN is refused because
  // every range test is a negated comparison.
  double number = 0, minimum = -1e300, maximum = 1e300;
  std::vector<std::wstring> items;
  // -1 means no item is selected. items is used by listboxes and comboboxes.
  int selection = -1;
  // Only a count is held. selectEntities sets it, and no entities are kept.
  int selectedCount = 0;
  // Each SetSelectionFilters call replaces the whole list with the integers it is given.
  std::vector<int32_t> filters;
};

// Declared early because OptionImpl keeps a pointer to its page, and checkOption walks that page's
// controls.
struct PageState;

namespace {

// A control object answers the general interface and its kind's.
template <class Kind>
class ControlImpl : public Vtable<IPropertyManagerPageControl, Kind> {
 public:
  // The COM object and the page share one ControlState, so a change made through either is seen by
  // both. sim_ is a reference, so the Model::Impl must outlive the object.
  ControlImpl(Model::Impl& sim, std::shared_ptr<ControlState> state) : sim_(sim), state_(std::move(state)) {}

  // Every accessor holds the program's lock while it touches the shared state, as the
  // PropertyManager side does.
  HRESULT GetID(int32_t* id) override {
    if (!id) return E_POINTER;
    std::lock_guard guard(sim_.lock());
    *id = state_->id;
    return S_OK;
  }
  HRESULT GetEnabled(VARIANT_BOOL* enabled) override { return getFlag(state_->enabled, enabled); }
  HRESULT SetEnabled(VARIANT_BOOL enabled) override { return setFlag(state_->enabled, enabled); }
  HRESULT GetVisible(VARIANT_BOOL* visible) override { return getFlag(state_->visible, visible); }
  HRESULT SetVisible(VARIANT_BOOL visible) override { return setFlag(state_->visible, visible); }
  HRESULT GetTip(BSTR* tip) override {
    if (!tip) return E_POINTER;
    std::lock_guard guard(sim_.lock());
    *tip = pc::allocString(state_->tip);
    return S_OK;
  }
  HRESULT SetTip(BSTR tip) override {
    std::lock_guard guard(sim_.lock());
    state_->tip = std::wstring(pc::stringView(tip));
    return S_OK;
  }

 protected:
  // The pointer is checked before the lock is taken. The bool is reported as VARIANT_TRUE or
  // VARIANT_FALSE.
  HRESULT getFlag(const bool& flag, VARIANT_BOOL* out) {
    if (!out) return E_POINTER;
    std::lock_guard guard(sim_.lock());
    *out = flag ? pc::VARIANT_TRUE : pc::VARIANT_FALSE;
    return S_OK;
  }
  // Any non-zero VARIANT_BOOL counts as true, not only VARIANT_TRUE.
  HRESULT setFlag(bool& flag, VARIANT_BOOL value) {
    std::lock_guard guard(sim_.lock());
    flag = value != 0;
    return S_OK;
  }
  HRESULT itemCount(int32_t* count) {
    if (!count) return E_POINTER;
    std::lock_guard guard(sim_.lock());
    *count = static_cast<int32_t>(state_->items.size());
    return S_OK;
  }
  // Items are appended, never replaced. Input that textsOf cannot read adds nothing and still
  // returns S_OK.
  HRESULT addItems(const VARIANT& items) {
    std::lock_guard guard(sim_.lock());
    for (auto& t : textsOf(items)) state_->items.push_back(std::move(t));
    return S_OK;
  }
  // The selection is dropped with the items, so it never points past the list. A combobox's edit
  // text is left as it was.
  HRESULT clearItems() {
    std::lock_guard guard(sim_.lock());
    state_->items.clear();
    state_->selection = -1;
    return S_OK;
  }
  HRESULT currentSelection(int16_t* index) {
    if (!index) return E_POINTER;
    std::lock_guard guard(sim_.lock());
    *index = static_cast<int16_t>(state_->selection);
    return S_OK;
  }
  // An index outside the items clears the selection.
  HRESULT setCurrentSelection(int16_t index) {
    std::lock_guard guard(sim_.lock());
    // For example, with three items, index 2 selects the third item, while index 3 or -2 gives -1.
    state_->selection = index >= 0 && static_cast<size_t>(index) < state_->items.size() ? index : -1;
    // Only a combobox copies the chosen item into its edit text. A cleared selection leaves that
    // text unchanged.
    if (state_->kind == kControlCombobox && state_->selection >= 0)
      state_->text = state_->items[static_cast<size_t>(state_->selection)];
    return S_OK;
  }

  Model::Impl& sim_;
  std::shared_ptr<ControlState> state_;
};

// Textboxes and comboboxes share the same text field, and PropertyManager::value reads it for
// both.
class TextboxImpl final : public ControlImpl<IPropertyManagerPageTextbox> {
 public:
  using ControlImpl::ControlImpl;
  HRESULT GetText(BSTR* text) override {
    if (!text) return E_POINTER;
    std::lock_guard guard(sim_.lock());
    *text = pc::allocString(state_->text);
    return S_OK;
  }
  HRESULT SetText(BSTR text) override {
    std::lock_guard guard(sim_.lock());
    state_->text = std::wstring(pc::stringView(text));
    return S_OK;
  }
};

class CheckboxImpl final : public ControlImpl<IPropertyManagerPageCheckbox> {
 public:
  using ControlImpl::ControlImpl;
  HRESULT GetChecked(VARIANT_BOOL* checked) override { return getFlag(state_->checked, checked); }
  HRESULT SetChecked(VARIANT_BOOL checked) override { return setFlag(state_->checked, checked); }
};

// Declared here for OptionImpl and defined once PageState is complete.
void checkOption(PageState& page, int32_t id);

class OptionImpl final : public ControlImpl<IPropertyManagerPageOption> {
 public:
  // The page is held weakly, so an option object kept by an add-in does not keep its page alive.
  OptionImpl(Model::Impl& sim, std::shared_ptr<ControlState> state, std::weak_ptr<PageState> page)
      : ControlImpl(sim, std::move(state)), page_(std::move(page)) {}
  HRESULT GetChecked(VARIANT_BOOL* checked) override { return getFlag(state_->checked, checked); }
  // Checking an option unchecks every other option on the same page. Unchecking affects only this
  // option, and if the page is gone a check sets only this option's flag. No handler is told
  // either way.
  HRESULT SetChecked(VARIANT_BOOL checked) override {
    std::lock_guard guard(sim_.lock());
    auto page = page_.lock();
    // checkOption takes no lock of its own, so here it runs under the guard taken above.
    if (checked && page)
      checkOption(*page, state_->id);
    else
      state_->checked = checked != 0;
    return S_OK;
  }

 private:
  std::weak_ptr<PageState> page_;
};

class ListboxImpl final : public ControlImpl<IPropertyManagerPageListbox> {
 public:
  using ControlImpl::ControlImpl;
  HRESULT AddItems(const VARIANT& items) override { return addItems(items); }
  HRESULT Clear() override { return clearItems(); }
  HRESULT GetItemCount(int32_t* count) override { return itemCount(count); }
  HRESULT GetItemText(int16_t index, BSTR* text) override {
    // The out text is set to null before the range test, so an index outside the items returns
    // E_INVALIDARG with a null BSTR.
    if (!text) return E_POINTER;
    std::lock_guard guard(sim_.lock());
    *text = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= state_->items.size()) return pc::E_INVALIDARG;
    *text = pc::allocString(state_->items[static_cast<size_t>(index)]);
    return S_OK;
  }
  HRESULT GetCurrentSelection(int16_t* index) override { return currentSelection(index); }
  HRESULT SetCurrentSelection(int16_t index) override { return setCurrentSelection(index); }
};

class ComboboxImpl final : public ControlImpl<IPropertyManagerPageCombobox> {
 public:
  using ControlImpl::ControlImpl;
  HRESULT AddItems(const VARIANT& items) override { return addItems(items); }
  HRESULT Clear() override { return clearItems(); }
  HRESULT GetItemCount(int32_t* count) override { return itemCount(count); }
  HRESULT GetCurrentSelection(int16_t* index) override { return currentSelection(index); }
  HRESULT SetCurrentSelection(int16_t index) override { return setCurrentSelection(index); }
  HRESULT GetEditText(BSTR* text) override {
    if (!text) return E_POINTER;
    std::lock_guard guard(sim_.lock());
    *text = pc::allocString(state_->text);
    return S_OK;
  }
  // The edit text is set without touching the selection, so it can differ from the selected item.
  HRESULT SetEditText(BSTR text) override {
    std::lock_guard guard(sim_.lock());
    state_->text = std::wstring(pc::stringView(text));
    return S_OK;
  }
};

class NumberboxImpl final : public ControlImpl<IPropertyManagerPageNumberbox> {
 public:
  using ControlImpl::ControlImpl;
  HRESULT GetValue(double* value) override {
    if (!value) return E_POINTER;
    std::lock_guard guard(sim_.lock());
    *value = state_->number;
    return S_OK;
  }
  HRESULT SetValue(double value) override {
    std::lock_guard guard(sim_.lock());
    // An out-of-range value or NaN leaves number unchanged and returns E_INVALIDARG.
    if (!(value >= state_->minimum && value <= state_->maximum)) return pc::E_INVALIDARG;
    state_->number = value;
    return S_OK;
  }
  // The third argument is ignored.
  HRESULT SetRange(double minimum, double maximum, double) override {
    std::lock_guard guard(sim_.lock());
    // Reversed bounds and NaN bounds are refused. On success, the current number is moved inside
    // the new range; for example, 12 with range 0..10 becomes 10.
    if (!(minimum <= maximum)) return pc::E_INVALIDARG;
    state_->minimum = minimum;
    state_->maximum = maximum;
    state_->number = std::clamp(state_->number, minimum, maximum);
    return S_OK;
  }
};

class SelectionboxImpl final : public ControlImpl<IPropertyManagerPageSelectionbox> {
 public:
  using ControlImpl::ControlImpl;
  // Only an array of 32-bit integers is read, given directly or through one VARIANT reference.
  // Anything else leaves the filters empty and still returns S_OK.
  HRESULT SetSelectionFilters(const VARIANT& filters) override {
    std::lock_guard guard(sim_.lock());
    state_->filters.clear();
    const VARIANT* v = &filters;
    if (v->vt == (pc::VT_BYREF | pc::VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    if (v->vt == (pc::VT_ARRAY | pc::VT_I4) && v->parray) {
      int32_t low = 0, high = -1;
      pc::safeArrayGetLBound(v->parray, 1, &low);
      pc::safeArrayGetUBound(v->parray, 1, &high);
      for (int32_t i = low; i <= high; ++i) {
        int32_t filter = 0;
        pc::safeArrayGetElement(v->parray, i, &filter);
        state_->filters.push_back(filter);
      }
    }
    return S_OK;
  }
  // Reports selectedCount, which only PropertyManager::selectEntities sets.
  HRESULT GetItemCount(int32_t* count) override {
    if (!count) return E_POINTER;
    std::lock_guard guard(sim_.lock());
    *count = state_->selectedCount;
    return S_OK;
  }
};

// Labels and buttons answer the general interface only.
class PlainControlImpl final : public Vtable<IPropertyManagerPageControl> {
 public:
  // Implements the same general methods as ControlImpl over the same ControlState, but with no
  // kind interface.
  PlainControlImpl(Model::Impl& sim, std::shared_ptr<ControlState> state) : sim_(sim), state_(std::move(state)) {}
  HRESULT GetID(int32_t* id) override {
    if (!id) return E_POINTER;
    std::lock_guard guard(sim_.lock());
    *id = state_->id;
    return S_OK;
  }
  HRESULT GetEnabled(VARIANT_BOOL* enabled) override {
    if (!enabled) return E_POINTER;
    std::lock_guard guard(sim_.lock());
    *enabled = state_->enabled ? pc::VARIANT_TRUE : pc::VARIANT_FALSE;
    return S_OK;
  }
  HRESULT SetEnabled(VARIANT_BOOL enabled) override {
    std::lock_guard guard(sim_.lock());
    state_->enabled = enabled != 0;
    return S_OK;
  }
  HRESULT GetVisible(VARIANT_BOOL* visible) override {
    if (!visible) return E_POINTER;
    std::lock_guard guard(sim_.lock());
    *visible = state_->visible ? pc::VARIANT_TRUE : pc::VARIANT_FALSE;
    return S_OK;
  }
  HRESULT SetVisible(VARIANT_BOOL visible) override {
    std::lock_guard guard(sim_.lock());
    state_->visible = visible != 0;
    return S_OK;
  }
  HRESULT GetTip(BSTR* tip) override {
    if (!tip) return E_POINTER;
    std::lock_guard guard(sim_.lock());
    *tip = pc::allocString(state_->tip);
    return S_OK;
  }
  HRESULT SetTip(BSTR tip) override {
    std::lock_guard guard(sim_.lock());
    state_->tip = std::wstring(pc::stringView(tip));
    return S_OK;
  }

 private:
  Model::Impl& sim_;
  std::shared_ptr<ControlState> state_;
};

}  // namespace

struct PageState {
  std::wstring title;
  // This is the add-in's event sink. Once pagesStopping clears it, Show, closing and actions reach
  // no handler.
  ComPtr<IPropertyManagerPage2Handler> handler;
  // Show sets this flag and closePage clears it. Actions and PropertyManager::close require it to
  // be set.
  bool shown = false;
  // Each control's state and the object the page keeps of it.
  std::vector<std::pair<std::shared_ptr<ControlState>, ComPtr<IDispatch>>> controls;

  // kind 0 matches any kind. The first control with the id is returned, and AddControl keeps ids
  // unique.
  ControlState* find(int32_t id, int16_t kind = 0) {
    for (auto& [state, object] : controls)
      if (state->id == id && (kind == 0 || state->kind == kind)) return state.get();
    return nullptr;
  }
};

namespace {

// Each option ends up checked exactly when its id matches, so an id that names no option unchecks
// every option. Every caller already holds the program's lock.
void checkOption(PageState& page, int32_t id) {
  for (auto& [state, object] : page.controls)
    if (state->kind == kControlOption) state->checked = state->id == id;
}

class PageImpl final : public Vtable<IPropertyManagerPage2> {
 public:
  PageImpl(Model::Impl& sim, std::shared_ptr<PageState> state) : sim_(sim), state_(std::move(state)) {}

  HRESULT AddControl(int32_t id, int16_t kind, BSTR caption, int16_t, int32_t options, BSTR tip,
                     IDispatch** control) override {
    if (!control) return E_POINTER;
    *control = nullptr;
    // A non-zero result from enter ends the call with *control still null. The text passed to it
    // leaves out the tip and the unnamed argument.
    if (HRESULT hr = sim_.enter("PropertyManagerPage.AddControl", std::to_string(id) + ", " + std::to_string(kind) +
                                                                      ", \"" + pb::wideToUtf8(pc::stringView(caption)) +
                                                                      "\", " + std::to_string(options));
        hr)
      return hr;
    // The lock is taken only after enter has returned.
    std::lock_guard guard(sim_.lock());
    // A duplicate id returns S_OK with a null control, and the first control stays.
    if (state_->find(id)) return S_OK;
    auto s = std::make_shared<ControlState>();
    s->id = id;
    s->kind = kind;
    s->caption = std::wstring(pc::stringView(caption));
    s->tip = std::wstring(pc::stringView(tip));
    ComPtr<IDispatch> made;
    // A kind the switch does not list also gives S_OK with a null control and adds nothing to the
    // page.
    switch (kind) {
      case kControlLabel:
      case kControlButton: made = pc::make<PlainControlImpl>(sim_, s); break;
      case kControlCheckbox: made = upcast(pc::make<CheckboxImpl>(sim_, s)); break;
      case kControlOption: made = upcast(pc::make<OptionImpl>(sim_, s, state_)); break;
      case kControlTextbox: made = upcast(pc::make<TextboxImpl>(sim_, s)); break;
      case kControlListbox: made = upcast(pc::make<ListboxImpl>(sim_, s)); break;
      case kControlCombobox: made = upcast(pc::make<ComboboxImpl>(sim_, s)); break;
      case kControlNumberbox: made = upcast(pc::make<NumberboxImpl>(sim_, s)); break;
      case kControlSelectionbox: made = upcast(pc::make<SelectionboxImpl>(sim_, s)); break;
      default: return S_OK;
    }
    // controls holds the page's own reference. The AddRef below is the caller's, and
    // outsideReferences counts it.
    state_->controls.emplace_back(s, made);
    *control = made.get();
    (*control)->AddRef();
    return S_OK;
  }
  HRESULT Show(int32_t* result) override {
    // result is only ever set to 0.
    if (result) *result = 0;
    // Once enter succeeds, the page is marked shown even if it already was, and AfterActivation
    // fires again.
    if (HRESULT hr = sim_.enter("PropertyManagerPage.Show", pb::wideToUtf8(state_->title)); hr) return hr;
    ComPtr<IPropertyManagerPage2Handler> handler;
    {
      std::lock_guard guard(sim_.lock());
      state_->shown = true;
      handler = state_->handler;
    }
    // The handler is called after the guard has closed, because it may call back into the
    // simulation.
    if (handler) handler->AfterActivation();
    return S_OK;
  }
  HRESULT Close(VARIANT_BOOL okay) override {
    if (HRESULT hr = sim_.enter("PropertyManagerPage.Close", okay ? "true" : "false"); hr) return hr;
    // Closing a page that is not shown still returns S_OK, because closePage's false is dropped
    // here.
    closePage(sim_, state_, okay != 0);
    return S_OK;
  }

  // Closes a shown page: the handler hears OnClose and AfterClose.
  static bool closePage(Model::Impl& sim, const std::shared_ptr<PageState>& page, bool okay) {
    ComPtr<IPropertyManagerPage2Handler> handler;
    {
      std::lock_guard guard(sim.lock());
      // shown is cleared under the lock before the handler hears anything, so a second close made
      // from inside OnClose returns false.
      if (!page || !page->shown) return false;
      page->shown = false;
      handler = page->handler;
    }
    if (handler) {
      // OnClose receives the okay or cancel reason, and AfterClose follows it.
      handler->OnClose(okay ? kPageCloseOkay : kPageCloseCancel);
      handler->AfterClose();
    }
    return true;
  }

 private:
  // The general interface of a kind's control.
  template <class T>
  static ComPtr<IDispatch> upcast(const ComPtr<T>& object) {
    // Every control is handed out as the IDispatch reached through IPropertyManagerPageControl,
    // the same path for every kind.
    return ComPtr<IDispatch>(static_cast<IDispatch*>(static_cast<IPropertyManagerPageControl*>(object.get())));
  }

  Model::Impl& sim_;
  std::shared_ptr<PageState> state_;
};

}  // namespace

// The application's property-manager face.
class PagesFace final : public ISldWorksPages {
 public:
  // The face has no reference count or identity of its own: QueryInterface, AddRef and Release all
  // go to the application object.
  HRESULT QueryInterface(const IID& iid, void** object) override { return application->QueryInterface(iid, object); }
  uint32_t AddRef() override { return application->AddRef(); }
  uint32_t Release() override { return application->Release(); }

  HRESULT CreatePropertyManagerPage(BSTR title, int32_t options, pc::IUnknown* handler, int32_t* errors,
                                    IDispatch** page) override;

  // applicationPageInterface fills in both pointers before it hands the face out.
  Model::Impl* sim = nullptr;
  pc::IUnknown* application = nullptr;
};

// The program's pages: the one made last is the one the user sees.
struct ProgramPages {
  PagesFace face;
  // Creating a page replaces this pointer. An earlier page's objects keep working, but
  // PropertyManager no longer sees that page.
  std::shared_ptr<PageState> current;
};

HRESULT PagesFace::CreatePropertyManagerPage(BSTR title, int32_t options, pc::IUnknown* handler, int32_t* errors,
                                           IDispatch** page) {
  if (!page) return E_POINTER;
  *page = nullptr;
  // errors starts as kPageNoHandler, so every early return below reports that value, including a
  // failing enter.
  if (errors) *errors = kPageNoHandler;
  if (HRESULT hr = sim->enter("SldWorks.CreatePropertyManagerPage",
                              "\"" + pb::wideToUtf8(pc::stringView(title)) + "\", " + std::to_string(options));
      hr)
    return hr;
  ComPtr<IPropertyManagerPage2Handler> events;
  // A handler that does not yield IPropertyManagerPage2Handler gives S_OK with no page.
  if (!handler || handler->QueryInterface(IPropertyManagerPage2Handler::iid, events.putVoid()) != S_OK || !events)
    return S_OK;
  std::lock_guard guard(sim->lock());
  auto state = std::make_shared<PageState>();
  state->title = std::wstring(pc::stringView(title));
  state->handler = events;
  // The new page becomes current at once but starts hidden until Show is called.
  sim->pages->current = state;
  *page = static_cast<IPropertyManagerPage2*>(pc::make<PageImpl>(*sim, state).detach());
  if (errors) *errors = kPageCreated;
  return S_OK;
}

namespace {

// Returns null before applicationPageInterface has created the pages. The returned shared_ptr
// keeps the page alive after the lock is released.
std::shared_ptr<PageState> currentPage(Model& model) {
  std::lock_guard guard(model.impl().lock());
  return model.impl().pages ? model.impl().pages->current : nullptr;
}

// Changes a control of the shown page and tells the handler, outside the
// program's lock (the handler may call back into the page).
bool act(Model& model, int32_t id, int16_t kind,
         const std::function<bool(PageState&, ControlState&)>& change,
         const std::function<void(IPropertyManagerPage2Handler&, const ControlState&)>& tell) {
  // The page is fetched under one lock and checked under another. If it is replaced in between,
  // the action still applies to the page fetched here.
  auto page = currentPage(model);
  if (!page) return false;
  ComPtr<IPropertyManagerPage2Handler> handler;
  // after is a copy, so tell reports the values as they were changed, even if the control changes
  // before tell runs.
  ControlState after;
  {
    std::lock_guard guard(model.impl().lock());
    if (!page->shown) return false;
    ControlState* control = page->find(id, kind);
    // A missing control, a control of another kind, a disabled control or a refused change gives
    // false and no event.
    if (!control || !control->enabled || !change(*page, *control)) return false;
    after = *control;
    handler = page->handler;
  }
  // handler is held by its own ComPtr, so pagesStopping clearing the page's pointer does not
  // release the handler during the call.
  if (handler) tell(*handler, after);
  return true;
}

}  // namespace

void* applicationPageInterface(Model::Impl& sim, pc::IUnknown& application, const IID& iid) {
  // Only ISldWorksPages is answered. ProgramPages is created on the first request and reused after
  // that, with the face's two pointers set again each time.
  if (iid != ISldWorksPages::iid) return nullptr;
  std::lock_guard guard(sim.lock());
  if (!sim.pages) sim.pages = std::make_shared<ProgramPages>();
  sim.pages->face.sim = &sim;
  sim.pages->face.application = &application;
  // The pointer refers into sim.pages. No AddRef is taken here.
  return static_cast<ISldWorksPages*>(&sim.pages->face);
}

void pagesStopping(Model::Impl& sim) {
  std::shared_ptr<PageState> page;
  {
    std::lock_guard guard(sim.lock());
    // Moving current out leaves no current page, so later PropertyManager queries see none.
    if (sim.pages) page = std::move(sim.pages->current);
  }
  // The handler objects are the add-ins': let them go with the page.
  if (page) page->handler = nullptr;
}

bool PropertyManager::shown() const {
  auto page = currentPage(model_);
  // currentPage has already released the lock, so it is taken again here to read shown.
  std::lock_guard guard(model_.impl().lock());
  return page && page->shown;
}

std::wstring PropertyManager::title() const {
  auto page = currentPage(model_);
  std::lock_guard guard(model_.impl().lock());
  return page ? page->title : std::wstring();
}

std::vector<int32_t> PropertyManager::controls() const {
  std::vector<int32_t> ids;
  auto page = currentPage(model_);
  std::lock_guard guard(model_.impl().lock());
  if (page)
    for (const auto& [state, object] : page->controls) ids.push_back(state->id);
  return ids;
}

int16_t PropertyManager::kind(int32_t id) const {
  auto page = currentPage(model_);
  std::lock_guard guard(model_.impl().lock());
  const ControlState* control = page ? page->find(id) : nullptr;
  return control ? control->kind : 0;
}

long PropertyManager::outsideReferences(int32_t id) const {
  auto page = currentPage(model_);
  std::lock_guard guard(model_.impl().lock());
  if (!page) return -1;
  for (const auto& [state, object] : page->controls) {
    if (state->id != id) continue;
    // The page's own reference is the one taken here and released at once.
    object->AddRef();
    // For example, with the page's reference and one held by an add-in, Release returns 2 and the
    // answer is 1. An id not on the page gives -1.
    return static_cast<long>(object->Release()) - 1;
  }
  return -1;
}

// Every kind gives a string: the text for textboxes and comboboxes, 1 or 0 for checkboxes and
// options, the selection (-1 for none) for listboxes, the count for selection boxes, and the
// caption for any other kind. A missing control gives an empty string.
std::wstring PropertyManager::value(int32_t id) const {
  auto page = currentPage(model_);
  std::lock_guard guard(model_.impl().lock());
  const ControlState* c = page ? page->find(id) : nullptr;
  if (!c) return {};
  switch (c->kind) {
    case kControlTextbox:
    case kControlCombobox: return c->text;
    case kControlCheckbox:
    case kControlOption: return c->checked ? L"1" : L"0";
    case kControlNumberbox: {
      char text[64];
      // %g keeps up to six significant digits; for example, 2.5 prints as 2.5 and 1234567 as
      // 1.23457e+06.
      std::snprintf(text, sizeof text, "%g", c->number);
      return pb::utf8ToWide(text);
    }
    case kControlListbox: return std::to_wstring(c->selection);
    case kControlSelectionbox: return std::to_wstring(c->selectedCount);
    default: return c->caption;
  }
}

bool PropertyManager::press(int32_t id) {
  // Only a button matches. Nothing in its state changes, and OnButtonPress is sent when the button
  // is enabled on a shown page.
  return act(model_, id, kControlButton, [](PageState&, ControlState&) { return true; },
             [](IPropertyManagerPage2Handler& h, const ControlState& c) { h.OnButtonPress(c.id); });
}

bool PropertyManager::check(int32_t id, bool checked) {
  // The event is sent even when the box already had that state.
  return act(
      model_, id, kControlCheckbox,
      [&](PageState&, ControlState& c) {
        c.checked = checked;
        return true;
      },
      [](IPropertyManagerPage2Handler& h, const ControlState& c) {
        h.OnCheckboxCheck(c.id, c.checked ? pc::VARIANT_TRUE : pc::VARIANT_FALSE);
      });
}

bool PropertyManager::pickOption(int32_t id) {
  return act(
      model_, id, kControlOption,
      [](PageState& page, ControlState& c) {
        // Every other option is unchecked before OnOptionCheck is sent, and only the picked id is
        // reported.
        checkOption(page, c.id);
        return true;
      },
      [](IPropertyManagerPage2Handler& h, const ControlState& c) { h.OnOptionCheck(c.id); });
}

bool PropertyManager::type(int32_t id, const std::wstring& text) {
  return act(
      model_, id, kControlTextbox,
      [&](PageState&, ControlState& c) {
        c.text = text;
        return true;
      },
      [](IPropertyManagerPage2Handler& h, const ControlState& c) {
        // The BSTR is built from the copied state and lives until the handler call returns.
        const pc::Bstr text(c.text);
        h.OnTextboxChanged(c.id, text.get());
      });
}

bool PropertyManager::setNumber(int32_t id, double value) {
  return act(
      model_, id, kControlNumberbox,
      [&](PageState&, ControlState& c) {
        // An out-of-range value or NaN gives false with no event, where SetValue returns
        // E_INVALIDARG instead.
        if (!(value >= c.minimum && value <= c.maximum)) return false;
        c.number = value;
        return true;
      },
      [](IPropertyManagerPage2Handler& h, const ControlState& c) { h.OnNumberboxChanged(c.id, c.number); });
}

bool PropertyManager::selectItem(int32_t id, int index) {
  // The listbox pass runs first, then the combobox pass. act filters by kind, so an id can match
  // only one of them. For example, index 1 on a combobox with three items sets selection 1 and the
  // text to the second item, then sends OnComboboxSelectionChanged(id, 1).
  const int16_t kinds[] = {kControlListbox, kControlCombobox};
  for (int16_t k : kinds) {
    const bool done = act(
        model_, id, k,
        [&](PageState&, ControlState& c) {
          if (index < 0 || static_cast<size_t>(index) >= c.items.size()) return false;
          c.selection = index;
          if (c.kind == kControlCombobox) c.text = c.items[static_cast<size_t>(index)];
          return true;
        },
        [](IPropertyManagerPage2Handler& h, const ControlState& c) {
          if (c.kind == kControlListbox)
            h.OnListboxSelectionChanged(c.id, c.selection);
          else
            h.OnComboboxSelectionChanged(c.id, c.selection);
        });
    // A false from the listbox pass, such as for a bad index, falls through to the combobox pass,
    // which also fails unless the id names a combobox.
    if (done) return true;
  }
  return false;
}

bool PropertyManager::selectEntities(int32_t id, int count) {
  return act(
      model_, id, kControlSelectionbox,
      [&](PageState&, ControlState& c) {
        // Only a count is stored. Negative counts are refused without an event.
        if (count < 0) return false;
        c.selectedCount = count;
        return true;
      },
      [](IPropertyManagerPage2Handler& h, const ControlState& c) { h.OnSelectionboxListChanged(c.id, c.selectedCount); });
}

bool PropertyManager::close(bool okay) {
  // Unlike PageImpl::Close, this does not go through enter. The shown test here is repeated inside
  // closePage under its own lock.
  auto page = currentPage(model_);
  if (!page) return false;
  {
    std::lock_guard guard(model_.impl().lock());
    if (!page->shown) return false;
  }
  return PageImpl::closePage(model_.impl(), page, okay);
}

}  // namespace platform::cad::sldworks
