/*
 * Decides on each click which cell may be edited, from the kind of row held as item data, and
 * checks edited names when the editor ends. The text before an edit is kept so that a real change
 * can be told apart. A change is posted to the parent as message 0x463 after the list has stored
 * the new text. A Space flag brackets the base key handling, so a check-box change raised inside
 * it can be told apart from one made by code.
 */
#include "cad/insertui/dict_list_ctrl.h"

#include <QPointer>

#include "cad/clientcfg/attribute_rows.h"
#include "cad/insertui/grid_edit.h"
#include "platform/ui/message_box.h"

namespace pu = platform::ui;

namespace insertui {

// Searched as one string, so a name matches when it occurs anywhere in it, e.g. 质量.
const wchar_t* const kBuiltInAttributeNames = L"图样代号,图样名称,材料,质量,性能等级,表面处理";

namespace {
// The text kept before an edit is read with at most this many characters.
constexpr int kMaxCellText = 159;
constexpr const wchar_t* kCaption = L"管理工具";
}  // namespace

void CDictListCtrl::SetDeleteButtons(QWidget* hiddenButton, QWidget* bitmapButton) {
  m_pHiddenDelete = hiddenButton;
  m_pBmpDelete = bitmapButton;
}

void CDictListCtrl::EnableDeleteButtons(bool enable) {
  if (m_pHiddenDelete) m_pHiddenDelete->setEnabled(enable);
  if (m_pBmpDelete) {
    m_pBmpDelete->setEnabled(enable);
    m_pBmpDelete->setVisible(enable);
  }
}

void CDictListCtrl::SetUpColumns() {
  const int w = width();
  // For a width of 480, a is 40 and the columns are 36, 163, 172 and 88 wide.
  const int a = w / 12;
  InsertColumn(0, L"选择", pu::LVCFMT_LEFT, a - 4);
  InsertColumn(1, L"默认属性名称", pu::LVCFMT_LEFT, static_cast<int>((w - a + 2) * 1.98 / 5 - 12));
  InsertColumn(2, L"自定义属性名称", pu::LVCFMT_LEFT, static_cast<int>((w - a + 2) * 1.98 / 5 - 3));
  InsertColumn(3, L"默认值", pu::LVCFMT_LEFT, (w - a + 2) / 5);
  SetExtendedStyle(pu::LVS_EX_GRIDLINES | pu::LVS_EX_CHECKBOXES | pu::LVS_EX_FULLROWSELECT);
}

void CDictListCtrl::OnLButtonDown(unsigned flags, const QPoint& point) {
  // If the base handling leaves this list destroyed, the guard stops all further work.
  QPointer<CDictListCtrl> self(this);
  // The list first: selection and check box change as usual.
  CGridListCtrl::OnLButtonDown(flags, point);
  if (!self) return;
  int col = -1;
  const int row = HitTestCell(point, &col);
  if (row < 0) return;
  const auto* attribute = reinterpret_cast<const clientcfg::BomAttributeRow*>(GetItemData(row));
  if (!attribute) return;
  // User attributes can be deleted and edit every column but the check box. System attributes
  // cannot be deleted and edit only column 3, and not even that for the built-in names.
  if (attribute->Sys == L"0") {
    EnableDeleteButtons(true);
    if (col == 0) return;
  } else {
    EnableDeleteButtons(false);
    if (col == 0 || col == 1) return;
    if (col == 3 && std::wstring_view(kBuiltInAttributeNames).find(attribute->DeName) != std::wstring_view::npos)
      return;
  }
  m_strBeforeEdit = GetItemText(row, col, kMaxCellText);
  // Editing opens only while the list has the edit-labels style.
  if (GetStyle() & pu::LVS_EDITLABELS) EditCell(row, col);
}

void CDictListCtrl::OnKeyDown(uint16_t virtualKey) {
  QPointer<CDictListCtrl> self(this);
  // Set only for the span of the base key handling, where a Space toggle raises the item-changed
  // notice. It is cleared afterwards unless the list was destroyed.
  m_bKeyToggle = virtualKey == pu::VK_SPACE;
  CGridListCtrl::OnKeyDown(virtualKey);
  if (self) m_bKeyToggle = false;
}

bool CDictListCtrl::reflectNotify(pu::NMHDR& header, pu::LRESULT& result) {
  if (header.code == pu::LVN_ENDLABELEDITW) {
    result = OnEndLabelEdit(reinterpret_cast<pu::NMLVDISPINFOW&>(header));
    return true;
  }
  if (header.code == pu::LVN_BEGINLABELEDITW) {
    // Cells are edited only through CGridEdit; the list's own label (column
    // 0) never.
    result = reinterpret_cast<pu::NMLVDISPINFOW&>(header).item.iSubItem == 0 ? 1 : 0;
    return true;
  }
  return false;
}

pu::LRESULT CDictListCtrl::OnEndLabelEdit(pu::NMLVDISPINFOW& info) {
  // No text means the edit was cancelled, and returning 0 keeps the old text.
  if (!info.item.pszText) return 0;  // cancelled
  const std::wstring text(info.item.pszText);
  const int row = info.item.iItem;
  const int col = info.item.iSubItem;
  if (row < 0 || row >= GetItemCount()) return 0;
  // Only names are checked. A name column rejects empty text and text already in the same column
  // of another row, e.g. a second 材料 under column 1. Column 3 takes any text, empty included.
  if (col == 1 || col == 2) {
    if (text.empty()) {
      pu::messageBox(this, L"不能输入空属性名", kCaption, pu::MB_OK);
      return 0;
    }
    for (int other = 0; other < GetItemCount(); ++other) {
      if (other != row && GetItemText(other, col) == text) {
        pu::messageBox(this, L"不能输入相同的属性名", kCaption, pu::MB_OK);
        return 0;
      }
    }
  }
  // Posted, not sent, so the dialog reads the cell after SetItemText below has stored the new
  // text. An edit that leaves the text as it was is stored without notice.
  if (text != m_strBeforeEdit)
    pu::postMessage(parentWidget(), WM_ATTRIBUTE_CELL_CHANGED, static_cast<pu::WPARAM>(row), col);
  SetItemText(row, col, text);
  return 1;
}

}  // namespace insertui
