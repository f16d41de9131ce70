// CGridListCtrl: the report list with cell editing: the cell under a point
// (HitTestCell) and an in-place editor on any cell (EditCell).
#pragma once
#include <QPoint>

#include "platform/ui/list_ctrl.h"

namespace insertui {

class CGridEdit;

class CGridListCtrl : public platform::ui::ListCtrl {
 public:
  using ListCtrl::ListCtrl;

  // The row under the point and its column in *col; -1 when no visible row
  // holds the point, and always in any view but the report view.
  int HitTestCell(const QPoint& point, int* col) const;
  // Opens a CGridEdit on the cell; null for a column at or beyond the
  // header's count, or one 4 pixels wide or less.
  CGridEdit* EditCell(int item, int col);
  // The editor open now, if any.
  CGridEdit* Editor() const;
};

}  // namespace insertui
