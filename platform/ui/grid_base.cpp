/*
 * A cell grid widget. It holds column widths, row heights, a heading row numbered -1, and maps of
 * cell text and read-only flags keyed by (column, row). It also tracks a current cell and at most
 * one in-place line editor. Rows scroll from topRow_, which the scroll bar, EnsureRowVisible and
 * UpdateScrollBar keep in step, and all geometry (RowTop, GetCellRect, GetCellFromPoint) is
 * measured from it. An edit runs StartEdit, then the editor's keys or focus loss, then FinishEdit,
 * which asks the virtual OnEditFinish whether to store the text. Setters return UG_ERROR for
 * out-of-range input.
 */
#include "platform/ui/grid_base.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "platform/ui/controls.h"

namespace platform::ui {
namespace {
// One-pixel frame around the client area; all cell coordinates start inside it.
constexpr int kBorder = 1;
constexpr int kDefaultRowHeight = 20;
constexpr int kDefaultColWidth = 75;
}  // namespace

GridBase::GridBase(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  vScroll_ = new QScrollBar(Qt::Vertical, this);
  vScroll_->hide();
  // Dragging the bar sets topRow_ directly. An open editor is committed first because its cell
  // moves.
  QObject::connect(vScroll_, &QScrollBar::valueChanged, this, [this](int value) {
    topRow_ = value;
    if (editor_) FinishEdit(false);
    update();
  });
}

GridBase::~GridBase() = default;

bool GridBase::CreateGrid(uint32_t style, const QRect& rect, QWidget* parent, int id) {
  if (!parent) return false;
  setParent(parent);
  setControlId(this, id);
  setGeometry(rect);
  setEnabled(!(style & WS_DISABLED));
  setVisible((style & WS_VISIBLE) != 0);
  // OnSetup runs only after the parent, id, geometry and visibility are in place.
  OnSetup();
  return true;
}

// ---- rows and columns ----

int GridBase::SetNumberCols(int count) {
  if (count < 0) return UG_ERROR;
  // An open editor is cancelled first, since its cell may disappear.
  if (editor_) FinishEdit(true);
  colWidths_.resize(count, kDefaultColWidth);
  // Texts and read-only flags of dropped columns go too, heading included. The current column
  // drops to the new last column, or -1 when count is 0.
  std::erase_if(texts_, [count](const auto& cell) { return cell.first.first >= count; });
  std::erase_if(readOnly_, [count](const auto& cell) { return cell.first.first >= count; });
  if (currentCol_ >= count) currentCol_ = count - 1;
  update();
  return UG_SUCCESS;
}

int GridBase::SetNumberRows(long count) {
  if (count < 0) return UG_ERROR;
  if (editor_) FinishEdit(true);
  // New rows get the default height. Texts and flags of dropped rows are erased, and the current
  // row clamps to count - 1, or -1 when count is 0.
  rowHeights_.resize(count, kDefaultRowHeight);
  std::erase_if(texts_, [count](const auto& cell) { return cell.first.second >= count; });
  std::erase_if(readOnly_, [count](const auto& cell) { return cell.first.second >= count; });
  if (currentRow_ >= count) currentRow_ = count - 1;
  UpdateScrollBar();
  update();
  return UG_SUCCESS;
}

int GridBase::SetColWidth(int col, int width) {
  if (col < 0 || col >= GetNumberCols() || width < 0) return UG_ERROR;
  colWidths_[col] = width;
  update();
  return UG_SUCCESS;
}

int GridBase::GetColWidth(int col) const { return col >= 0 && col < GetNumberCols() ? colWidths_[col] : 0; }

int GridBase::SetRowHeight(long row, int height) {
  // Row -1 sets the heading height; any other row must exist.
  if (row < -1 || row >= GetNumberRows() || height < 0) return UG_ERROR;
  if (row == -1) headingHeight_ = height;
  else rowHeights_[row] = height;
  UpdateScrollBar();
  update();
  return UG_SUCCESS;
}

int GridBase::GetRowHeight(long row) const {
  if (row == -1) return headingHeight_;
  // Rows out of range read as height 0.
  return row >= 0 && row < GetNumberRows() ? rowHeights_[row] : 0;
}

int GridBase::GetClientWidth() const {
  // The width excludes both border pixels and a visible scroll bar: a 200-pixel grid with a
  // 16-pixel bar gives 200 - 2 - 16 = 182.
  return std::max(0, width() - 2 * kBorder - (vScroll_->isVisible() ? vScroll_->width() : 0));
}

// ---- cells ----

int GridBase::QuickSetText(int col, long row, std::wstring_view text) {
  if (col < 0 || col >= GetNumberCols() || row < -1 || row >= GetNumberRows()) return UG_ERROR;
  texts_[{col, row}] = std::wstring(text);
  return UG_SUCCESS;
}

std::wstring GridBase::QuickGetText(int col, long row) const {
  // There is no range check here; a cell never set reads as empty.
  auto it = texts_.find({col, row});
  return it == texts_.end() ? std::wstring() : it->second;
}

int GridBase::SetCellReadOnly(int col, long row, bool readOnly) {
  if (col < 0 || col >= GetNumberCols() || row < -1 || row >= GetNumberRows()) return UG_ERROR;
  readOnly_[{col, row}] = readOnly;
  return UG_SUCCESS;
}

bool GridBase::IsCellReadOnly(int col, long row) const {
  auto it = readOnly_.find({col, row});
  // A cell with no flag counts as editable.
  return it != readOnly_.end() && it->second;
}

int GridBase::ColLeft(int col) const {
  int x = kBorder;
  // A column past the last stops at the sum of all widths, so ColLeft(count) is the right edge of
  // the last column.
  for (int c = 0; c < col && c < GetNumberCols(); ++c) x += colWidths_[c];
  return x;
}

// Rows above topRow_ get offsets above the heading. With a 20-pixel heading, 20-pixel rows and
// topRow_ 2, row 3 is at 1 + 20 + 20 = 41 and row 0 at 1 + 20 - 40 = -19.
int GridBase::RowTop(long row) const {
  if (row == -1) return kBorder;
  int y = kBorder + headingHeight_;
  if (row >= topRow_) {
    for (long r = topRow_; r < row; ++r) y += rowHeights_[r];
  } else {
    for (long r = row; r < topRow_; ++r) y -= rowHeights_[r];
  }
  return y;
}

QRect GridBase::GetCellRect(int col, long row) const {
  if (col < 0 || col >= GetNumberCols() || row < -1 || row >= GetNumberRows()) return {};
  return QRect(ColLeft(col), RowTop(row), colWidths_[col], GetRowHeight(row));
}

bool GridBase::GetCellFromPoint(const QPoint& point, int* col, long* row) const {
  const int clientRight = kBorder + GetClientWidth();
  // Points in the border, over the scroll bar, or below the bottom border hit no cell.
  if (point.x() < kBorder || point.x() >= clientRight || point.y() < kBorder || point.y() >= height() - kBorder)
    return false;
  int foundCol = -1;
  // There is no break here: zero-width columns match nothing, and for overlapping ranges the last
  // match wins.
  for (int c = 0; c < GetNumberCols(); ++c)
    if (point.x() >= ColLeft(c) && point.x() < ColLeft(c) + colWidths_[c]) foundCol = c;
  if (foundCol < 0) return false;
  long foundRow = -2;
  // The heading band hits row -1. Below it, only rows from topRow_ down are searched.
  if (point.y() < kBorder + headingHeight_) {
    foundRow = -1;
  } else {
    for (long r = topRow_; r < GetNumberRows(); ++r) {
      const int top = RowTop(r);
      if (point.y() >= top && point.y() < top + rowHeights_[r]) {
        foundRow = r;
        break;
      }
    }
  }
  // A foundRow still at -2 means the point lies below the last row.
  if (foundRow < -1) return false;
  if (col) *col = foundCol;
  if (row) *row = foundRow;
  return true;
}

void GridBase::RedrawAll() {
  UpdateScrollBar();
  update();
}

// ---- current cell ----

int GridBase::GotoCell(int col, long row) {
  if (col < 0 || col >= GetNumberCols() || row < 0 || row >= GetNumberRows()) return UG_ERROR;
  // An open editor is committed before the current cell moves.
  if (editor_) FinishEdit(false);
  currentCol_ = col;
  currentRow_ = row;
  EnsureRowVisible(row);
  update();
  return UG_SUCCESS;
}

void GridBase::EnsureRowVisible(long row) {
  if (row < 0 || row >= GetNumberRows()) return;
  if (row < topRow_) {
    topRow_ = row;
  } else {
    const int bottom = height() - kBorder;
    while (topRow_ < row && RowTop(row) + rowHeights_[row] > bottom) ++topRow_;
  }
  UpdateScrollBar();
}

void GridBase::UpdateScrollBar() {
  // Rows that fit from the last one upwards decide how far the grid scrolls.
  const int available = height() - 2 * kBorder - headingHeight_;
  long maxTop = GetNumberRows();
  int used = 0;
  while (maxTop > 0 && used + rowHeights_[maxTop - 1] <= available) used += rowHeights_[--maxTop];
  const int extent = vScroll_->sizeHint().width();
  vScroll_->setGeometry(width() - kBorder - extent, kBorder, extent, std::max(0, height() - 2 * kBorder));
  vScroll_->setVisible(maxTop > 0);
  // Pulls topRow_ back into range, for example after rows were removed or the grid grew.
  topRow_ = std::clamp<long>(topRow_, 0, maxTop);
  // Blocks valueChanged so that syncing the bar does not re-enter the handler, which would commit
  // an open editor.
  QSignalBlocker block(vScroll_);
  vScroll_->setRange(0, static_cast<int>(maxTop));
  vScroll_->setValue(static_cast<int>(topRow_));
}

// ---- editing ----

int GridBase::StartEdit() {
  if (currentCol_ < 0 || currentRow_ < 0 || currentCol_ >= GetNumberCols() || currentRow_ >= GetNumberRows())
    return UG_ERROR;
  // Read-only cells, or no current cell, return UG_ERROR without opening an editor.
  if (IsCellReadOnly(currentCol_, currentRow_)) return UG_ERROR;
  if (editor_) FinishEdit(false);
  EnsureRowVisible(currentRow_);
  editCol_ = currentCol_;
  editRow_ = currentRow_;
  editor_ = new QLineEdit(QString::fromStdWString(QuickGetText(editCol_, editRow_)), this);
  editor_->setFrame(false);
  // The editor sits one pixel inside the cell's grid lines.
  editor_->setGeometry(GetCellRect(editCol_, editRow_).adjusted(1, 1, -1, -1));
  // The grid watches the editor's keys and focus loss to end the edit.
  editor_->installEventFilter(this);
  editor_->show();
  editor_->selectAll();
  editor_->setFocus();
  return UG_SUCCESS;
}

bool GridBase::eventFilter(QObject* watched, QEvent* event) {
  if (editor_ && watched == editor_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
        // Return and Enter commit and Escape cancels. These keys are consumed, so they never reach
        // the grid.
        FinishEdit(key->key() == Qt::Key_Escape);
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      // Losing focus commits the edit, and the event still passes on.
      FinishEdit(false);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void GridBase::FinishEdit(bool cancelled) {
  // finishing_ stops a nested FinishEdit, for example from focus moving while OnEditFinish runs.
  if (!editor_ || finishing_) return;
  finishing_ = true;
  QLineEdit* editor = editor_;
  const int col = editCol_;
  const long row = editRow_;
  const std::wstring text = editor->text().toStdWString();
  // The edit state is cleared before OnEditFinish runs, so anything it calls sees no edit in
  // progress.
  editor_ = nullptr;
  editCol_ = -1;
  editRow_ = -1;
  editor->removeEventFilter(this);
  const bool hadFocus = editor->hasFocus();
  editor->hide();
  QPointer<GridBase> self(this);
  const int accepted = OnEditFinish(col, row, editor, text, cancelled);
  // OnEditFinish may destroy the grid. The QPointer check stops any further use of it in that
  // case.
  if (!self) return;
  // Deleted later rather than now, since this may be running inside the editor's own event.
  editor->deleteLater();
  // The text is stored only when OnEditFinish accepted it, the edit was not cancelled, and the
  // cell still exists after anything the handler changed.
  if (accepted && !cancelled && col < GetNumberCols() && row >= -1 && row < GetNumberRows())
    QuickSetText(col, row, text);
  finishing_ = false;
  // Focus returns to the grid only if the editor had it, so a click on another control keeps focus
  // there.
  if (hadFocus) setFocus();
  update();
}

// ---- the user's mouse and keys ----

void GridBase::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  int col = -1;
  long row = -2;
  // A click on the heading only takes focus. A click on a row moves the current cell.
  if (event->button() == Qt::LeftButton && GetCellFromPoint(event->position().toPoint(), &col, &row) && row >= 0)
    GotoCell(col, row);
  event->accept();
}

void GridBase::mouseDoubleClickEvent(QMouseEvent* event) {
  int col = -1;
  long row = -2;
  if (event->button() == Qt::LeftButton && GetCellFromPoint(event->position().toPoint(), &col, &row) && row >= 0) {
    QRect cell = GetCellRect(col, row);
    QPoint point = event->position().toPoint();
    OnDClicked(col, row, &cell, &point, false);
  }
  event->accept();
}

void GridBase::keyPressEvent(QKeyEvent* event) {
  int col = currentCol_, row = static_cast<int>(currentRow_);
  switch (event->key()) {
    case Qt::Key_Left: --col; break;
    case Qt::Key_Right: ++col; break;
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // With no current cell, any arrow key goes to (0,0).
  if (currentCol_ < 0 || currentRow_ < 0) col = 0, row = 0;
  // Clamping keeps the move inside the grid. With no rows or columns, GotoCell returns UG_ERROR
  // and nothing moves.
  GotoCell(std::clamp(col, 0, std::max(0, GetNumberCols() - 1)), std::clamp<long>(row, 0, std::max(0L, GetNumberRows() - 1)));
  event->accept();
}

void GridBase::wheelEvent(QWheelEvent* event) {
  // One step per 120 units of wheel delta; smaller deltas give 0 and do nothing. Steps move the
  // bar, whose handler updates topRow_.
  const int steps = event->angleDelta().y() / 120;
  if (steps && vScroll_->isVisible()) vScroll_->setValue(vScroll_->value() - steps);
  event->accept();
}

void GridBase::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateScrollBar();
}

// ---- CellView ----

QRect GridBase::cellRectForScript(int row, int column) {
  if (column < 0 || column >= GetNumberCols() || row < -1 || row >= GetNumberRows()) return {};
  // Data rows are scrolled into view first, then the rectangle is clipped to the client area, so a
  // half-visible cell gives only its visible part.
  if (row >= 0) EnsureRowVisible(row);
  const QRect client(kBorder, kBorder, GetClientWidth(), height() - 2 * kBorder);
  return GetCellRect(column, row).intersected(client);
}

// ---- painting ----

void GridBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const QRect client(kBorder, kBorder, GetClientWidth(), height() - 2 * kBorder);
  p.setClipRect(client);
  const QColor lines(0xC0, 0xC0, 0xC0);
  for (long row = topRow_; row < GetNumberRows(); ++row) {
    const int top = RowTop(row);
    // Stops at the first row that starts at or below the client's bottom.
    if (top >= client.bottom()) break;
    for (int col = 0; col < GetNumberCols(); ++col) {
      const QRect cell = GetCellRect(col, row);
      p.setPen(lines);
      p.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
      p.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
      p.setPen(palette().color(QPalette::Text));
      p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                 QString::fromStdWString(QuickGetText(col, row)));
    }
  }
  // The current cell is outlined only when it is not scrolled above topRow_.
  if (currentCol_ >= 0 && currentRow_ >= topRow_) {
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(GetCellRect(currentCol_, currentRow_).adjusted(1, 1, -1, -1));
  }
  // The heading row.
  p.fillRect(QRect(kBorder, kBorder, client.width(), headingHeight_), QColor(0xEC, 0xEC, 0xEC));
  // Heading cells are drawn after the data rows, in the same client clip.
  for (int col = 0; col < GetNumberCols(); ++col) {
    const QRect cell = GetCellRect(col, -1);
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
    p.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
    p.setPen(palette().color(QPalette::Text));
    p.drawText(cell, Qt::AlignCenter, QString::fromStdWString(QuickGetText(col, -1)));
  }
  // The outer frame is drawn with clipping off so it can cover the border pixels.
  p.setClipping(false);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace platform::ui
