// What the scripted user needs to click into a control made of cells (the
// report list, the grid): where a cell or a row's check box lies now, after
// scrolling it into view.
#pragma once
#include <QRect>

#include "platform/ui/platformui_export.h"

class QWidget;

namespace platform::ui {

class PLATFORMUI_API CellView {
 public:
  virtual ~CellView() = default;
  // The cell's rectangle in the coordinates of cellMouseTarget(), scrolled
  // into view first; an empty rectangle when there is no such cell. A list
  // takes (item, sub-item), a grid (row, column); row -1 of a grid is its
  // heading row.
  virtual QRect cellRectForScript(int row, int column) = 0;
  // The check box of a list row; empty when the control has none.
  virtual QRect checkBoxRectForScript(int row) { (void)row; return {}; }
  // The widget that receives the control's mouse events.
  virtual QWidget* cellMouseTarget() = 0;
};

}  // namespace platform::ui
