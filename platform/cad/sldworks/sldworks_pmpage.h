// Property-manager pages of the simulated SolidWorks: the application makes
// a page for an add-in's handler object, the add-in adds controls to it and
// reads and sets them through their general interface and the interface of
// their kind, and the program tells the handler what the user does on the
// page.
//
// The interfaces' members are our own, one per operation an add-in uses;
// their identifiers are this simulation's. Nothing is drawn: the page and its
// controls are records, and tests act as the user through PropertyManager.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cad/sldworks/sldworks.h"
#include "platform/cad/sldworks/sldworks_interfaces.h"

namespace platform::cad::sldworks {

using platform::com::VARIANT;

// Control kinds of AddControl.
inline constexpr int16_t kControlLabel = 1;
inline constexpr int16_t kControlCheckbox = 2;
inline constexpr int16_t kControlButton = 3;
inline constexpr int16_t kControlOption = 4;
inline constexpr int16_t kControlTextbox = 5;
inline constexpr int16_t kControlListbox = 6;
inline constexpr int16_t kControlCombobox = 7;
inline constexpr int16_t kControlNumberbox = 8;
inline constexpr int16_t kControlSelectionbox = 9;

// Why a page closes (OnClose).
inline constexpr int32_t kPageCloseOkay = 1;
inline constexpr int32_t kPageCloseCancel = 2;

// Answers of CreatePropertyManagerPage (*errors).
inline constexpr int32_t kPageCreated = 0;
inline constexpr int32_t kPageNoHandler = 1;

// What the program tells the add-in's handler object. The answers are not
// read.
struct IPropertyManagerPage2Handler : IDispatch {
  static constexpr IID iid = guid("5E1C6A10-93D4-4B7E-A1F0-2C7B9E41D6A3");
  virtual HRESULT AfterActivation() = 0;
  virtual HRESULT OnClose(int32_t reason) = 0;
  virtual HRESULT AfterClose() = 0;
  virtual HRESULT OnButtonPress(int32_t id) = 0;
  virtual HRESULT OnCheckboxCheck(int32_t id, VARIANT_BOOL checked) = 0;
  virtual HRESULT OnOptionCheck(int32_t id) = 0;
  virtual HRESULT OnTextboxChanged(int32_t id, BSTR text) = 0;
  virtual HRESULT OnNumberboxChanged(int32_t id, double value) = 0;
  virtual HRESULT OnListboxSelectionChanged(int32_t id, int32_t item) = 0;
  virtual HRESULT OnComboboxSelectionChanged(int32_t id, int32_t item) = 0;
  virtual HRESULT OnSelectionboxListChanged(int32_t id, int32_t count) = 0;

 protected:
  ~IPropertyManagerPage2Handler() = default;
};

// The application's property-manager face.
struct ISldWorksPages : platform::com::IUnknown {
  static constexpr IID iid = guid("5E1C6A11-93D4-4B7E-A1F0-2C7B9E41D6A3");
  // A page titled `title` that reports to `handler` (which must answer
  // IPropertyManagerPage2Handler); *errors kPageNoHandler and no page
  // without one.
  virtual HRESULT CreatePropertyManagerPage(BSTR title, int32_t options, platform::com::IUnknown* handler,
                                            int32_t* errors, IDispatch** page) = 0;

 protected:
  ~ISldWorksPages() = default;
};

struct IPropertyManagerPage2 : IDispatch {
  static constexpr IID iid = guid("5E1C6A12-93D4-4B7E-A1F0-2C7B9E41D6A3");
  // A control of a kind above with a unique id; null for an id in use or an
  // unknown kind.
  virtual HRESULT AddControl(int32_t id, int16_t kind, BSTR caption, int16_t align, int32_t options, BSTR tip,
                             IDispatch** control) = 0;
  // Shows the page (the handler hears AfterActivation); *result 0.
  virtual HRESULT Show(int32_t* result) = 0;
  // Closes a shown page as OK or cancel would.
  virtual HRESULT Close(VARIANT_BOOL okay) = 0;

 protected:
  ~IPropertyManagerPage2() = default;
};

// What every control answers.
struct IPropertyManagerPageControl : IDispatch {
  static constexpr IID iid = guid("5E1C6A13-93D4-4B7E-A1F0-2C7B9E41D6A3");
  virtual HRESULT GetID(int32_t* id) = 0;
  virtual HRESULT GetEnabled(VARIANT_BOOL* enabled) = 0;
  virtual HRESULT SetEnabled(VARIANT_BOOL enabled) = 0;
  virtual HRESULT GetVisible(VARIANT_BOOL* visible) = 0;
  virtual HRESULT SetVisible(VARIANT_BOOL visible) = 0;
  virtual HRESULT GetTip(BSTR* tip) = 0;
  virtual HRESULT SetTip(BSTR tip) = 0;

 protected:
  ~IPropertyManagerPageControl() = default;
};

// The interfaces of the kinds; a control answers only its own.
struct IPropertyManagerPageTextbox : IDispatch {
  static constexpr IID iid = guid("5E1C6A14-93D4-4B7E-A1F0-2C7B9E41D6A3");
  virtual HRESULT GetText(BSTR* text) = 0;
  virtual HRESULT SetText(BSTR text) = 0;

 protected:
  ~IPropertyManagerPageTextbox() = default;
};

struct IPropertyManagerPageCheckbox : IDispatch {
  static constexpr IID iid = guid("5E1C6A15-93D4-4B7E-A1F0-2C7B9E41D6A3");
  virtual HRESULT GetChecked(VARIANT_BOOL* checked) = 0;
  virtual HRESULT SetChecked(VARIANT_BOOL checked) = 0;

 protected:
  ~IPropertyManagerPageCheckbox() = default;
};

// The page's options are one group: checking one clears the others.
struct IPropertyManagerPageOption : IDispatch {
  static constexpr IID iid = guid("5E1C6A16-93D4-4B7E-A1F0-2C7B9E41D6A3");
  virtual HRESULT GetChecked(VARIANT_BOOL* checked) = 0;
  virtual HRESULT SetChecked(VARIANT_BOOL checked) = 0;

 protected:
  ~IPropertyManagerPageOption() = default;
};

// Items are an array of texts; the selection is an item's index, -1 none.
struct IPropertyManagerPageListbox : IDispatch {
  static constexpr IID iid = guid("5E1C6A17-93D4-4B7E-A1F0-2C7B9E41D6A3");
  virtual HRESULT AddItems(const VARIANT& items) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT GetItemCount(int32_t* count) = 0;
  virtual HRESULT GetItemText(int16_t index, BSTR* text) = 0;
  virtual HRESULT GetCurrentSelection(int16_t* index) = 0;
  virtual HRESULT SetCurrentSelection(int16_t index) = 0;

 protected:
  ~IPropertyManagerPageListbox() = default;
};

struct IPropertyManagerPageCombobox : IDispatch {
  static constexpr IID iid = guid("5E1C6A18-93D4-4B7E-A1F0-2C7B9E41D6A3");
  virtual HRESULT AddItems(const VARIANT& items) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT GetItemCount(int32_t* count) = 0;
  virtual HRESULT GetCurrentSelection(int16_t* index) = 0;
  virtual HRESULT SetCurrentSelection(int16_t index) = 0;
  // The text in the edit part: the selected item's, or what was typed.
  virtual HRESULT GetEditText(BSTR* text) = 0;
  virtual HRESULT SetEditText(BSTR text) = 0;

 protected:
  ~IPropertyManagerPageCombobox() = default;
};

// A value kept within its range (a value outside is refused).
struct IPropertyManagerPageNumberbox : IDispatch {
  static constexpr IID iid = guid("5E1C6A19-93D4-4B7E-A1F0-2C7B9E41D6A3");
  virtual HRESULT GetValue(double* value) = 0;
  virtual HRESULT SetValue(double value) = 0;
  virtual HRESULT SetRange(double minimum, double maximum, double increment) = 0;

 protected:
  ~IPropertyManagerPageNumberbox() = default;
};

// Lists what the user selected in the model, of the filtered entity types.
struct IPropertyManagerPageSelectionbox : IDispatch {
  static constexpr IID iid = guid("5E1C6A1A-93D4-4B7E-A1F0-2C7B9E41D6A3");
  // The selection types (an array of integers) the box takes.
  virtual HRESULT SetSelectionFilters(const VARIANT& filters) = 0;
  virtual HRESULT GetItemCount(int32_t* count) = 0;

 protected:
  ~IPropertyManagerPageSelectionbox() = default;
};

// The user's side of the program's property-manager page: what the page
// shows, and what the user does on it (each action answers false when there
// is no shown page or no such control of that kind).
class CADSIM_SLDWORKS_API PropertyManager {
 public:
  explicit PropertyManager(Model& model) : model_(model) {}

  // The page made last, whether shown or not; empty title when none.
  bool shown() const;
  std::wstring title() const;
  // The ids of the page's controls in the order they were added.
  std::vector<int32_t> controls() const;
  int16_t kind(int32_t id) const;  // 0 for no such control
  // References held on a control from outside the page (an add-in's
  // wrappers); -1 for no such control.
  long outsideReferences(int32_t id) const;
  // The control's state as text: a textbox's or combobox's text, "1"/"0"
  // for a checkbox or option, a number box's value ("%g"), a list's
  // selected index, a selection box's count.
  std::wstring value(int32_t id) const;

  bool press(int32_t id);
  bool check(int32_t id, bool checked);
  bool pickOption(int32_t id);
  bool type(int32_t id, const std::wstring& text);
  bool setNumber(int32_t id, double value);
  bool selectItem(int32_t id, int index);
  bool selectEntities(int32_t id, int count);
  // Closes the page as the OK or cancel button does.
  bool close(bool okay);

 private:
  Model& model_;
};

}  // namespace platform::cad::sldworks
