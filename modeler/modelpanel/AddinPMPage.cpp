/*
 * Implements the control wrappers and the page handler's out-of-line members. Each wrapper method
 * checks its interface pointer and forwards to the COM control, returning a default (-1, false, 0
 * or an empty string) when there is no interface or the call leaves its out-parameter alone.
 * Returned BSTR texts are copied and freed by take, and item lists go out as a BSTR SAFEARRAY
 * built by textArray. NewControl adds each control visible, enabled and left-aligned, and
 * GetControl looks wrappers up in the map that AfterClose empties.
 */
#include "modeler/modelpanel/AddinPMPage.h"

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace modelpanel {

namespace pc = platform::com;

namespace {

// Options of a new control: visible and enabled.
constexpr int32_t kControlVisibleEnabled = 3;
// Alignment code handed to AddControl for every new control.
constexpr int16_t kAlignLeft = 1;

// Callers pass the BSTR a getter filled or left null; the characters are copied before the free,
// so the result holds no COM memory.
std::wstring take(pc::BSTR text) {
  std::wstring out(pc::stringView(text));
  pc::freeString(text);
  return out;
}

// Builds a zero-based SAFEARRAY of BSTR in item order, e.g. {"a","b"} at indices 0 and 1; if
// creation fails the result is an empty Variant, and AddItems is still called with it.
pc::Variant textArray(const std::vector<std::wstring>& items) {
  pc::SAFEARRAY* array = pc::safeArrayCreate(pc::VT_BSTR, 0, static_cast<uint32_t>(items.size()));
  if (!array) return {};
  for (size_t i = 0; i < items.size(); ++i) {
    const pc::Bstr item(items[i]);
    pc::safeArrayPutElement(array, static_cast<int32_t>(i), item.get());
  }
  return pc::Variant::adoptArray(array);
}

}  // namespace

// ---- CSwControl ----

CSwControl::CSwControl(IDispatch* control) {
  // A null control leaves m_control empty, so IsValid is false and every accessor returns its
  // default.
  if (control) m_control.queryFrom(control);
}

int32_t CSwControl::GetID() const {
  // -1 stays when there is no interface or GetID does not write.
  int32_t id = -1;
  if (m_control) m_control->GetID(&id);
  return id;
}

bool CSwControl::IsEnabled() const {
  sw::VARIANT_BOOL enabled = pc::VARIANT_FALSE;
  if (m_control) m_control->GetEnabled(&enabled);
  // Any nonzero VARIANT_BOOL counts as true, not just VARIANT_TRUE.
  return enabled != 0;
}

void CSwControl::SetEnabled(bool enabled) {
  if (m_control) m_control->SetEnabled(enabled ? pc::VARIANT_TRUE : pc::VARIANT_FALSE);
}

bool CSwControl::IsVisible() const {
  sw::VARIANT_BOOL visible = pc::VARIANT_FALSE;
  if (m_control) m_control->GetVisible(&visible);
  return visible != 0;
}

void CSwControl::SetVisible(bool visible) {
  if (m_control) m_control->SetVisible(visible ? pc::VARIANT_TRUE : pc::VARIANT_FALSE);
}

// ---- the kinds ----

std::wstring CSwTextbox::GetText() const {
  pc::BSTR text = nullptr;
  if (m_kind) m_kind->GetText(&text);
  return take(text);
}

void CSwTextbox::SetText(const std::wstring& text) {
  if (m_kind) m_kind->SetText(pc::Bstr(text).get());
}

bool CSwCheckbox::IsChecked() const {
  sw::VARIANT_BOOL checked = pc::VARIANT_FALSE;
  if (m_kind) m_kind->GetChecked(&checked);
  return checked != 0;
}

void CSwCheckbox::SetChecked(bool checked) {
  if (m_kind) m_kind->SetChecked(checked ? pc::VARIANT_TRUE : pc::VARIANT_FALSE);
}

bool CSwOption::IsChecked() const {
  sw::VARIANT_BOOL checked = pc::VARIANT_FALSE;
  if (m_kind) m_kind->GetChecked(&checked);
  return checked != 0;
}

void CSwOption::SetChecked(bool checked) {
  if (m_kind) m_kind->SetChecked(checked ? pc::VARIANT_TRUE : pc::VARIANT_FALSE);
}

void CSwListbox::AddItems(const std::vector<std::wstring>& items) {
  if (m_kind) m_kind->AddItems(textArray(items));
}

void CSwListbox::Clear() {
  if (m_kind) m_kind->Clear();
}

int CSwListbox::GetItemCount() const {
  int32_t count = 0;
  if (m_kind) m_kind->GetItemCount(&count);
  return count;
}

std::wstring CSwListbox::GetItemText(int index) const {
  pc::BSTR text = nullptr;
  // The interface takes an int16_t, so an index such as 40000 is not forwarded (the cast would
  // wrap it negative) and the result is an empty string.
  if (m_kind && index >= 0 && index <= INT16_MAX) m_kind->GetItemText(static_cast<int16_t>(index), &text);
  return take(text);
}

int CSwListbox::GetCurrentSelection() const {
  // -1, the value for no selection, is kept when there is no interface.
  int16_t index = -1;
  if (m_kind) m_kind->GetCurrentSelection(&index);
  return index;
}

void CSwListbox::SetCurrentSelection(int index) {
  // An index outside 0..INT16_MAX is sent as -1 rather than cast, e.g. 70000 would otherwise wrap
  // to 4464.
  if (m_kind) m_kind->SetCurrentSelection(index >= 0 && index <= INT16_MAX ? static_cast<int16_t>(index) : -1);
}

void CSwSelectionbox::SetSelectionFilters(const std::vector<int32_t>& filters) {
  if (!m_kind) return;
  // A VT_I4 array with one element per filter, each put from its address in the vector.
  pc::SAFEARRAY* array = pc::safeArrayCreate(pc::VT_I4, 0, static_cast<uint32_t>(filters.size()));
  if (!array) return;
  for (size_t i = 0; i < filters.size(); ++i) pc::safeArrayPutElement(array, static_cast<int32_t>(i), &filters[i]);
  m_kind->SetSelectionFilters(pc::Variant::adoptArray(array));
}

int CSwSelectionbox::GetItemCount() const {
  int32_t count = 0;
  if (m_kind) m_kind->GetItemCount(&count);
  return count;
}

double CSwNumberbox::GetValue() const {
  double value = 0;
  if (m_kind) m_kind->GetValue(&value);
  return value;
}

// True only with an interface and a result of exactly S_OK; any other success code counts as
// false.
bool CSwNumberbox::SetValue(double value) { return m_kind && m_kind->SetValue(value) == pc::S_OK; }

bool CSwNumberbox::SetRange(double minimum, double maximum, double increment) {
  return m_kind && m_kind->SetRange(minimum, maximum, increment) == pc::S_OK;
}

void CSwCombobox::AddItems(const std::vector<std::wstring>& items) {
  if (m_kind) m_kind->AddItems(textArray(items));
}

void CSwCombobox::Clear() {
  if (m_kind) m_kind->Clear();
}

int CSwCombobox::GetItemCount() const {
  int32_t count = 0;
  if (m_kind) m_kind->GetItemCount(&count);
  return count;
}

int CSwCombobox::GetCurrentSelection() const {
  int16_t index = -1;
  if (m_kind) m_kind->GetCurrentSelection(&index);
  return index;
}

void CSwCombobox::SetCurrentSelection(int index) {
  if (m_kind) m_kind->SetCurrentSelection(index >= 0 && index <= INT16_MAX ? static_cast<int16_t>(index) : -1);
}

std::wstring CSwCombobox::GetEditText() const {
  pc::BSTR text = nullptr;
  if (m_kind) m_kind->GetEditText(&text);
  return take(text);
}

void CSwCombobox::SetEditText(const std::wstring& text) {
  if (m_kind) m_kind->SetEditText(pc::Bstr(text).get());
}

// ---- CAddinPMPage ----

pc::ComPtr<IDispatch> CAddinPMPage::NewControl(sw::IPropertyManagerPage2* page, int32_t id, int16_t kind,
                                               const std::wstring& caption, const std::wstring& tip) {
  pc::ComPtr<IDispatch> control;
  // An empty pointer here makes AddControl return null without making a wrapper.
  if (!page) return control;
  // The Bstr temporaries live to the end of this full expression, so caption and tip stay valid
  // through the call.
  page->AddControl(id, kind, pc::Bstr(caption).get(), kAlignLeft, kControlVisibleEnabled, pc::Bstr(tip).get(),
                   control.put());
  return control;
}

CSwControl* CAddinPMPage::GetControl(int32_t id) const {
  const auto found = m_controls.find(id);
  // The wrapper stays owned by the map; the pointer is good until AfterClose or the handler's
  // destruction.
  return found == m_controls.end() ? nullptr : found->second.get();
}

HRESULT CAddinPMPage::AfterClose() {
  // The page is gone: its controls' interfaces are let go with the wrappers.
  m_controls.clear();
  return pc::S_OK;
}

}  // namespace modelpanel
