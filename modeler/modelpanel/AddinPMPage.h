// CAddinPMPage, the property-manager page handler class that the module
// registers and serves through its class object, and the wrappers of a
// page's controls, one class per control kind, all derived from CSwControl.
// Each wrapper holds the control's general interface and the interface of
// its kind, and releases both when it is destroyed.
//
// The add-in never makes a page with the handler: the command that would
// show the page runs the batch build. A caller that does make one adds the
// page's controls through the handler, which keeps their wrappers until the
// page has closed.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modeler/modelpanel/modelpanel_interfaces.h"
#include "platform/cad/sldworks/sldworks_pmpage.h"

namespace modelpanel {

namespace sw = platform::cad::sldworks;

class CSwControl {
 public:
  virtual ~CSwControl() = default;
  CSwControl(const CSwControl&) = delete;
  CSwControl& operator=(const CSwControl&) = delete;

  // Both interfaces were found: the control is of the wrapper's kind.
  bool IsValid() const { return m_control && KindInterface(); }
  // The control's id; -1 without a control.
  int32_t GetID() const;
  bool IsEnabled() const;
  void SetEnabled(bool enabled);
  bool IsVisible() const;
  void SetVisible(bool visible);

 protected:
  explicit CSwControl(IDispatch* control);
  virtual bool KindInterface() const = 0;

  platform::com::ComPtr<sw::IPropertyManagerPageControl> m_control;
};

// A wrapper with its kind's interface, queried from the same control.
template <class Kind, int16_t KindCode>
class CSwControlOf : public CSwControl {
 public:
  static constexpr int16_t kKind = KindCode;

 protected:
  explicit CSwControlOf(IDispatch* control) : CSwControl(control) {
    if (control) m_kind.queryFrom(control);
  }
  bool KindInterface() const override { return static_cast<bool>(m_kind); }

  platform::com::ComPtr<Kind> m_kind;
};

class CSwTextbox final : public CSwControlOf<sw::IPropertyManagerPageTextbox, sw::kControlTextbox> {
 public:
  explicit CSwTextbox(IDispatch* control) : CSwControlOf(control) {}
  std::wstring GetText() const;
  void SetText(const std::wstring& text);
};

class CSwCheckbox final : public CSwControlOf<sw::IPropertyManagerPageCheckbox, sw::kControlCheckbox> {
 public:
  explicit CSwCheckbox(IDispatch* control) : CSwControlOf(control) {}
  bool IsChecked() const;
  void SetChecked(bool checked);
};

class CSwOption final : public CSwControlOf<sw::IPropertyManagerPageOption, sw::kControlOption> {
 public:
  explicit CSwOption(IDispatch* control) : CSwControlOf(control) {}
  bool IsChecked() const;
  void SetChecked(bool checked);
};

class CSwListbox final : public CSwControlOf<sw::IPropertyManagerPageListbox, sw::kControlListbox> {
 public:
  explicit CSwListbox(IDispatch* control) : CSwControlOf(control) {}
  void AddItems(const std::vector<std::wstring>& items);
  void Clear();
  int GetItemCount() const;
  std::wstring GetItemText(int index) const;
  // The selected item's index, -1 for none.
  int GetCurrentSelection() const;
  void SetCurrentSelection(int index);
};

class CSwSelectionbox final : public CSwControlOf<sw::IPropertyManagerPageSelectionbox, sw::kControlSelectionbox> {
 public:
  explicit CSwSelectionbox(IDispatch* control) : CSwControlOf(control) {}
  // The selection types the box takes.
  void SetSelectionFilters(const std::vector<int32_t>& filters);
  // How many entities the user selected into the box.
  int GetItemCount() const;
};

class CSwNumberbox final : public CSwControlOf<sw::IPropertyManagerPageNumberbox, sw::kControlNumberbox> {
 public:
  explicit CSwNumberbox(IDispatch* control) : CSwControlOf(control) {}
  double GetValue() const;
  // False when the value lies outside the box's range.
  bool SetValue(double value);
  bool SetRange(double minimum, double maximum, double increment);
};

class CSwCombobox final : public CSwControlOf<sw::IPropertyManagerPageCombobox, sw::kControlCombobox> {
 public:
  explicit CSwCombobox(IDispatch* control) : CSwControlOf(control) {}
  void AddItems(const std::vector<std::wstring>& items);
  void Clear();
  int GetItemCount() const;
  int GetCurrentSelection() const;
  void SetCurrentSelection(int index);
  std::wstring GetEditText() const;
  void SetEditText(const std::wstring& text);
};

// Not final: made as a part of an outer object, the class object derives
// from it to hand its IUnknown to the outer object.
class CAddinPMPage
    : public platform::com::Object<DispatchStub<IAddinPMPage>, DispatchStub<sw::IPropertyManagerPage2Handler>> {
 public:
  // Adds a control of the wrapper's kind to `page` and keeps its wrapper;
  // null when the page refused it. The wrapper lives until the page closes
  // or the handler goes.
  template <class Wrapper>
  Wrapper* AddControl(sw::IPropertyManagerPage2* page, int32_t id, const std::wstring& caption,
                      const std::wstring& tip) {
    platform::com::ComPtr<IDispatch> control = NewControl(page, id, Wrapper::kKind, caption, tip);
    if (!control) return nullptr;
    auto wrapper = std::make_unique<Wrapper>(control.get());
    if (!wrapper->IsValid()) return nullptr;
    Wrapper* kept = wrapper.get();
    m_controls[id] = std::move(wrapper);
    return kept;
  }
  // The wrapper of the control with that id; null when none is kept.
  CSwControl* GetControl(int32_t id) const;
  size_t ControlCount() const { return m_controls.size(); }

  // IPropertyManagerPage2Handler: the page's events. The page has no
  // content of its own, so they change nothing but AfterClose, which lets
  // the controls' wrappers go.
  HRESULT AfterActivation() override { return platform::com::S_OK; }
  HRESULT OnClose(int32_t) override { return platform::com::S_OK; }
  HRESULT AfterClose() override;
  HRESULT OnButtonPress(int32_t) override { return platform::com::S_OK; }
  HRESULT OnCheckboxCheck(int32_t, sw::VARIANT_BOOL) override { return platform::com::S_OK; }
  HRESULT OnOptionCheck(int32_t) override { return platform::com::S_OK; }
  HRESULT OnTextboxChanged(int32_t, sw::BSTR) override { return platform::com::S_OK; }
  HRESULT OnNumberboxChanged(int32_t, double) override { return platform::com::S_OK; }
  HRESULT OnListboxSelectionChanged(int32_t, int32_t) override { return platform::com::S_OK; }
  HRESULT OnComboboxSelectionChanged(int32_t, int32_t) override { return platform::com::S_OK; }
  HRESULT OnSelectionboxListChanged(int32_t, int32_t) override { return platform::com::S_OK; }

 private:
  static platform::com::ComPtr<IDispatch> NewControl(sw::IPropertyManagerPage2* page, int32_t id, int16_t kind,
                                                     const std::wstring& caption, const std::wstring& tip);

  std::map<int32_t, std::unique_ptr<CSwControl>> m_controls;
  ModuleLockHolder m_lock;
};

}  // namespace modelpanel
