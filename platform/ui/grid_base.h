// The grid base that the system's grids derive from: a child window of rows
// and columns with a heading row (row -1), column widths and row heights,
// cell texts and read-only cells, a current cell, and an in-place editor.
// A subclass lays the grid out and reacts through the overridable
// notifications OnSetup, OnDClicked and OnEditFinish.
//
// The user's side: a click on a cell makes it current; a double-click sends
// OnDClicked for the clicked cell (the first click of it has made that cell
// current); the arrow keys move the current cell. Editing starts only through
// StartEdit. In the editor, Enter ends the edit, Esc cancels it, and so does
// nothing else: losing the focus ends it as Enter does.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QWidget>

#include "platform/ui/cell_view.h"

class QLineEdit;
class QScrollBar;

namespace platform::ui {

// Results of the grid's operations.
constexpr int UG_SUCCESS = 0;
constexpr int UG_ERROR = 1;

class PLATFORMUI_API GridBase : public QWidget, public CellView {
 public:
  explicit GridBase(QWidget* parent = nullptr);
  ~GridBase() override;

  // Creates the grid as a child window of `parent` in `rect` (pixels) with
  // the window style (WS_VISIBLE shows it; a border is always drawn), then
  // sends OnSetup.
  bool CreateGrid(uint32_t style, const QRect& rect, QWidget* parent, int id);

  // ---- rows and columns ----
  int SetNumberCols(int count);
  int GetNumberCols() const { return static_cast<int>(colWidths_.size()); }
  int SetNumberRows(long count);
  long GetNumberRows() const { return static_cast<long>(rowHeights_.size()); }
  int SetColWidth(int col, int width);
  int GetColWidth(int col) const;
  // Row -1 is the heading row.
  int SetRowHeight(long row, int height);
  int GetRowHeight(long row) const;
  // The width of the grid's client area (inside the border, beside the
  // vertical scroll bar when it shows).
  int GetClientWidth() const;

  // ---- cells ----
  // The text of a cell; row -1 is the heading row.
  int QuickSetText(int col, long row, std::wstring_view text);
  std::wstring QuickGetText(int col, long row) const;
  int SetCellReadOnly(int col, long row, bool readOnly);
  bool IsCellReadOnly(int col, long row) const;
  // The cell's rectangle in the grid's coordinates, as drawn now.
  QRect GetCellRect(int col, long row) const;
  // The cell under a point of the grid's coordinates: false outside every
  // cell; row -1 for the heading row.
  bool GetCellFromPoint(const QPoint& point, int* col, long* row) const;
  // Repaints the whole grid.
  void RedrawAll();

  // ---- the current cell ----
  int GotoCell(int col, long row);
  int GetCurrentCol() const { return currentCol_; }
  long GetCurrentRow() const { return currentRow_; }

  // ---- editing ----
  // Opens the in-place editor on the current cell with its text. UG_ERROR
  // when there is no current cell or the cell is read-only.
  int StartEdit();
  bool IsEditing() const { return editor_ != nullptr; }
  QLineEdit* GetEditor() const { return editor_; }

  // ---- CellView (row, column) ----
  QRect cellRectForScript(int row, int column) override;
  QWidget* cellMouseTarget() override { return this; }

 protected:
  // Sent once the grid window exists.
  virtual void OnSetup() {}
  // A double-click on a cell (not on the heading row): the cell, its
  // rectangle, the point, and whether the grid has already acted on it.
  virtual void OnDClicked(int col, long row, QRect* rect, QPoint* point, bool processed) {
    (void)col, (void)row, (void)rect, (void)point, (void)processed;
  }
  // The end of an edit: the cell, the editor, the text in it and whether
  // the edit was cancelled (Esc). A non-zero result accepts the text into
  // the cell (a cancelled edit never changes it).
  virtual int OnEditFinish(int col, long row, QWidget* edit, const std::wstring& string, bool cancelFlag) {
    (void)col, (void)row, (void)edit, (void)string, (void)cancelFlag;
    return 1;
  }

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int RowTop(long row) const;  // grid y of a row's top, scrolling applied
  int ColLeft(int col) const;
  void EnsureRowVisible(long row);
  void UpdateScrollBar();
  void FinishEdit(bool cancelled);

  std::vector<int> colWidths_;
  std::vector<int> rowHeights_;
  int headingHeight_ = 20;
  std::map<std::pair<int, long>, std::wstring> texts_;
  std::map<std::pair<int, long>, bool> readOnly_;
  int currentCol_ = -1;
  long currentRow_ = -1;
  long topRow_ = 0;
  QScrollBar* vScroll_ = nullptr;
  QLineEdit* editor_ = nullptr;
  int editCol_ = -1;
  long editRow_ = -1;
  bool finishing_ = false;
};

}  // namespace platform::ui
