/*
 * Keeps the attribute rows in m_rows as owned heap objects, and each list item holds a raw pointer
 * to its row as item data, so the list and the rows must always change together. Fill and Reload
 * load rows from a plain working copy of the encrypted file. Add and Delete change both sides. The
 * notification handlers copy cell edits and check-box toggles back into the rows.
 * SaveAttributeList writes the rows in list order, and every change reports through the dirty
 * callback.
 */
#include "cad/insertui/attribute_list_page.h"

#include <algorithm>
#include <cwchar>

#include "cad/clientcfg/working_copy.h"
#include "cad/insertui/dict_list_ctrl.h"
#include "platform/base/files.h"
#include "platform/ui/cursor_pos.h"

namespace pu = platform::ui;

namespace insertui {

AttributeListPage::AttributeListPage(CDictListCtrl* list, std::function<void()> setDirty)
    : m_pList(list), m_setDirty(std::move(setDirty)) {}

// Clears every item's data before m_rows is destroyed, so no item is left pointing at a freed row.
// m_pList is a guarded pointer and is null when the list is already gone.
AttributeListPage::~AttributeListPage() {
  // The list may outlive the rows its items point at.
  if (m_pList) {
    for (int i = 0; i < m_pList->GetItemCount(); ++i) m_pList->SetItemData(i, 0);
  }
}

BomAttributeRow* AttributeListPage::RowOfItem(int item) const {
  return reinterpret_cast<BomAttributeRow*>(m_pList->GetItemData(item));
}

void AttributeListPage::SetUp(const QRect& client) {
  m_pList->setGeometry(125, 47, 410, 186);
  const int left = client.left() + 125, top = client.top() + 48;
  const int right = client.left() + client.width() - 3, bottom = client.top() + client.height() - 80;
  m_pList->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
  m_pList->SetUpColumns();
}

void AttributeListPage::Fill(const std::wstring& customBomPath, const std::wstring& defaultBomPath) {
  // The custom file wins whenever it exists. With neither file present, the list is left as it
  // was.
  const std::wstring& source = platform::base::fileExists(customBomPath) ? customBomPath : defaultBomPath;
  if (!platform::base::fileExists(source)) return;
  // ReadEncryptedFile hands ReadAttributeList the path of a plain copy to read from.
  clientcfg::ReadEncryptedFile(source, [this](const char* plainPath) { return ReadAttributeList(plainPath); });
}

void AttributeListPage::Clear() {
  m_pList->DeleteAllItems();
  m_rows.clear();
}

void AttributeListPage::Reload(const std::wstring& customBomPath, const std::wstring& defaultBomPath) {
  Clear();
  Fill(customBomPath, defaultBomPath);
}

bool AttributeListPage::ReadAttributeList(const char* plainPath) {
  std::vector<BomAttributeRow> read;
  if (!clientcfg::ReadAttributeRows(plainPath, read)) return false;
  for (BomAttributeRow& entry : read) {
    // Each row moves into its own heap object, so the address given to the item stays fixed while
    // m_rows grows.
    auto row = std::make_unique<BomAttributeRow>(std::move(entry));
    const int item = m_pList->InsertItem(m_pList->GetItemCount(), L"");
    m_pList->SetItemText(item, 1, row->DeName);
    m_pList->SetItemText(item, 2, row->CusName);
    m_pList->SetItemText(item, 3, row->Value);
    // The box is ticked before SetItemData, so the item-changed notice this raises finds no row
    // and OnItemChanged ignores it. Visible is read as a number: "1" ticks the box, while "0", ""
    // or text without leading digits leaves it clear.
    if (std::wcstol(row->Visible.c_str(), nullptr, 10) != 0) m_pList->SetCheck(item, true);
    m_pList->SetItemData(item, reinterpret_cast<uintptr_t>(row.get()));
    m_rows.push_back(std::move(row));
  }
  return true;
}

bool AttributeListPage::SaveAttributeList(const std::wstring& customBomPath) {
  std::vector<const BomAttributeRow*> rows;
  // Rows are written in list order, not m_rows order, and items without a row are skipped.
  for (int i = 0; i < m_pList->GetItemCount(); ++i)
    if (const BomAttributeRow* row = RowOfItem(i)) rows.push_back(row);
  return clientcfg::CreateEncryptedFile(
      customBomPath, [&rows](const char* plainPath) { return clientcfg::WriteAttributeRows(plainPath, rows); });
}

std::wstring AttributeListPage::NextAttributeName() const {
  for (int n = 1;; ++n) {
    const std::wstring candidate = L"未命名" + std::to_wstring(n);
    // Only rows with Sys "0" count. With user attributes 未命名1 and 未命名3 the result is 未命名2, and a
    // system attribute named 未命名1 does not block that name.
    const bool taken = std::any_of(m_rows.begin(), m_rows.end(), [&](const auto& row) {
      return row->Sys == L"0" && (row->DeName == candidate || row->CusName == candidate);
    });
    if (!taken) return candidate;
  }
}

void AttributeListPage::Add() {
  const std::wstring name = NextAttributeName();
  auto row = std::make_unique<BomAttributeRow>(BomAttributeRow{name, name, L"0", L"", L"0"});
  // The new item is appended unticked, then selected, focused and scrolled into view. The delete
  // buttons are enabled because the new row is the selected one.
  const int item = m_pList->InsertItem(m_pList->GetItemCount(), L"");
  m_pList->SetItemText(item, 1, row->DeName);
  m_pList->SetItemText(item, 2, row->CusName);
  m_pList->SetItemText(item, 3, row->Value);
  m_pList->SetItemData(item, reinterpret_cast<uintptr_t>(row.get()));
  m_rows.push_back(std::move(row));
  m_pList->setFocus();
  m_pList->SetItemState(item, pu::LVIS_SELECTED | pu::LVIS_FOCUSED, pu::LVIS_SELECTED | pu::LVIS_FOCUSED);
  m_pList->EnsureVisible(item);
  m_pList->EnableDeleteButtons(true);
  m_setDirty();
}

void AttributeListPage::Delete() {
  const int mark = m_pList->GetSelectionMark();
  // Only a selected user attribute goes: with nothing selected there is
  // nothing to delete, and a system attribute is never deleted.
  if (mark < 0 || mark >= m_pList->GetItemCount() || !m_pList->GetItemState(mark, pu::LVIS_SELECTED)) return;
  BomAttributeRow* doomed = RowOfItem(mark);
  if (!doomed || doomed->Sys == L"1") return;
  auto owned = std::find_if(m_rows.begin(), m_rows.end(), [doomed](const auto& row) { return row.get() == doomed; });
  // Ownership moves to freed, so the row stays alive until the function returns, after DeleteItem
  // has removed the item that points at it.
  std::unique_ptr<BomAttributeRow> freed;
  if (owned != m_rows.end()) {
    freed = std::move(*owned);
    m_rows.erase(owned);
  }
  m_pList->DeleteItem(mark);
  if (QWidget* button = m_pList->BitmapDeleteButton()) button->hide();
  // The item now at mark is the one that followed the deleted row, and the buttons follow its
  // kind. When the last row was deleted there is none, and both buttons are disabled.
  if (mark < m_pList->GetItemCount()) {
    const BomAttributeRow* next = RowOfItem(mark);
    const bool enable = next && next->Sys != L"1";
    if (QWidget* button = m_pList->BitmapDeleteButton()) {
      button->show();
      button->setEnabled(enable);
    }
    if (QWidget* button = m_pList->HiddenDeleteButton()) button->setEnabled(enable);
  } else {
    if (QWidget* button = m_pList->BitmapDeleteButton()) button->setEnabled(false);
    if (QWidget* button = m_pList->HiddenDeleteButton()) button->setEnabled(false);
  }
  m_pList->setFocus();
  // Selects the following row, so repeated deletes walk down the list.
  m_pList->SetItemState(mark, pu::LVIS_SELECTED | pu::LVIS_FOCUSED, pu::LVIS_SELECTED | pu::LVIS_FOCUSED);
  m_setDirty();
}

void AttributeListPage::OnItemChanged(const pu::NMLISTVIEW& change) {
  if (!(change.uChanged & pu::LVIF_STATE)) return;
  // Only a change of the state image, which holds the check box, is handled; selection and focus
  // changes pass by.
  if (!((change.uOldState ^ change.uNewState) & pu::LVIS_STATEIMAGEMASK)) return;  // not the check box
  BomAttributeRow* row = RowOfItem(change.iItem);
  if (!row) return;  // an item being filled
  // The user's toggle: Space on the focused row, or the mouse on this row's box.
  bool byUser = m_pList->IsKeyboardToggle();
  if (!byUser) {
    pu::LVHITTESTINFO hit;
    // The cursor must be on the check box (state icon) of the very item that changed. A click on
    // another row's box, or on the text, does not count.
    hit.pt = m_pList->mapFromGlobal(pu::cursorPos());
    const int item = m_pList->HitTest(&hit);
    byUser = hit.flags == pu::LVHT_ONITEMSTATEICON && item == change.iItem;
  }
  if (!byUser) return;
  row->Visible = m_pList->GetCheck(change.iItem) ? L"1" : L"0";
  m_setDirty();
}

// Columns 1 to 3 map to DeName, CusName and Value; any other column returns without marking the
// page dirty. The text is read back from the list, so it is what OnEndLabelEdit stored.
void AttributeListPage::OnCellChanged(int row, int column) {
  BomAttributeRow* attribute = RowOfItem(row);
  if (!attribute) return;
  const std::wstring text = m_pList->GetItemText(row, column);
  switch (column) {
    case 1: attribute->DeName = text; break;
    case 2: attribute->CusName = text; break;
    case 3: attribute->Value = text; break;
    default: return;
  }
  m_setDirty();
}

}  // namespace insertui
