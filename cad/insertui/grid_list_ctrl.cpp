/*
 * Adds cell-level hit testing and editing to the report list. HitTestCell finds the visible row
 * whose bounds hold the point, then walks the column widths from the left to find the column.
 * EditCell scrolls the cell into view, works out an inset rectangle inside the column and creates
 * a CGridEdit there, which reports its result to the list's parent. Editor finds the visible
 * editor among the list's direct children.
 */
#include "cad/insertui/grid_list_ctrl.h"

#include "cad/insertui/grid_edit.h"

namespace pu = platform::ui;

namespace insertui {

int CGridListCtrl::HitTestCell(const QPoint& point, int* col) const {
  if (col) *col = -1;
  if ((GetStyle() & pu::LVS_TYPEMASK) != pu::LVS_REPORT) return -1;
  const int top = GetTopIndex();
  // This is the last row on the page, capped at the last item. An empty list gives -1, so the loop
  // does not run.
  const int bottom = std::min(top + GetCountPerPage(), GetItemCount() - 1);
  for (int row = top; row <= bottom; ++row) {
    QRect bounds;
    if (!GetItemRect(row, &bounds, pu::LVIR_BOUNDS) || !bounds.contains(point)) continue;
    int left = bounds.left();
    for (int c = 0; c < GetColumnCount(); ++c) {
      const int right = left + GetColumnWidth(c);
      // A point right of the last column still returns its row, with *col left at -1.
      if (point.x() >= left && point.x() <= right) {
        if (col) *col = c;
        break;
      }
      left = right;
    }
    return row;
  }
  return -1;
}

CGridEdit* CGridListCtrl::EditCell(int item, int col) {
  if (item < 0 || item >= GetItemCount()) return nullptr;
  EnsureVisible(item, true);
  if (col < 0 || col >= GetColumnCount() || GetColumnWidth(col) <= 4) return nullptr;
  QRect bounds;
  GetItemRect(item, &bounds, pu::LVIR_BOUNDS);
  int offset = 0;
  for (int c = 0; c < col; ++c) offset += GetColumnWidth(c);
  const QRect client = GetClientRect();
  int x = bounds.left() + offset;
  if (x < client.left() || x > client.right()) {
    // The scroll actually done may differ from the amount asked for, so the bounds are shifted by
    // the measured change.
    const int before = GetScrollX();
    Scroll(QSize(x, 0));
    bounds.translate(before - GetScrollX(), 0);  // back by what the list scrolled
    x = bounds.left() + offset;
  }
  const int left = x + 4;
  // For example, a column at x 10 that is 80 wide gives an edit from 14 to 87, cut at the client's
  // right edge.
  const int right = std::min(x + GetColumnWidth(col) - 3, client.right() + 1);
  const QRect rect(left, bounds.top(), std::max(0, right - left), bounds.height());
  return new CGridEdit(this, item, col, GetItemText(item, col), rect, GetColumnFormat(col));
}

CGridEdit* CGridListCtrl::Editor() const {
  for (CGridEdit* edit : findChildren<CGridEdit*>(Qt::FindDirectChildrenOnly))
    if (edit->isVisible()) return edit;
  return nullptr;
}

}  // namespace insertui
