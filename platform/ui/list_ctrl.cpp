/*
 * Implements a report-style list control as a Qt widget: columns with headings, widths and
 * alignment, and items that hold one text per column, state bits (selected, focused, and a state
 * image used as a check box) and a data value. Mouse clicks and keys are turned into calls to
 * SelectOnly, SetCheck and SetItemState, which report each change to the parent through notify as
 * LVN_ITEMCHANGING and LVN_ITEMCHANGED. A handler may delete items or the list itself, so callers
 * recheck the item count and a QPointer after every notification. The vertical offset topIndex_
 * and the horizontal offset scrollX_ are shared by geometry, hit testing and painting, and
 * UpdateScrollBar keeps the scroll bar in step with them. Column 0 labels can be edited in place
 * with a QLineEdit, bracketed by begin and end label-edit notifications.
 */
#include "platform/ui/list_ctrl.h"

#include <QEvent>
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

constexpr int kStateIconWidth = 16;  // the check box's place at the left of column 0
constexpr int kTextPadding = 6;      // space left of a sub-item's text
constexpr int kLabelPadding = 2;     // space left of the item label's text
constexpr int kHeadingPadding = 4;   // space on either side of a heading

// The state image index sits in the mask bits above bit 12; SetCheck and GetCheck use index 1 for
// unchecked and 2 for checked, and 0 means no check box.
unsigned stateImageOf(unsigned state) { return (state & LVIS_STATEIMAGEMASK) >> 12; }

Qt::Alignment alignmentOf(int format) {
  // Only the justification bits count; any other format value, including left, aligns left.
  switch (format & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT:
      return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// Closes the list's own label editor on Enter, Esc and the loss of focus.
class LabelEditFilter : public QObject {
 public:
  LabelEditFilter(QObject* parent, std::function<void(bool)> finish) : QObject(parent), finish_(std::move(finish)) {}
  // Enter and Esc are consumed here so the dialog never sees them, and Esc alone cancels. Focus
  // loss is passed on after finishing, as an accepted edit.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
        finish_(key->key() == Qt::Key_Escape);
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      finish_(false);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(bool)> finish_;
};

}  // namespace

ListCtrl::ListCtrl(QWidget* parent) : QWidget(parent) {
  // Strong focus lets the list receive the arrow, Home, End and Space keys that keyPressEvent
  // handles.
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent fills the whole widget before drawing, so Qt need not erase it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  vScroll_ = new QScrollBar(Qt::Vertical, this);
  // Hidden until UpdateScrollBar finds more items than fit.
  vScroll_->hide();
  // Dragging the bar moves the first shown item directly; UpdateScrollBar blocks this signal while
  // it sets the value itself.
  QObject::connect(vScroll_, &QScrollBar::valueChanged, this, [this](int value) {
    topIndex_ = value;
    update();
  });
}

ListCtrl::~ListCtrl() = default;

// ---- styles ----

void ListCtrl::ModifyStyle(uint32_t remove, uint32_t add) {
  style_ = (style_ & ~remove) | add;
  update();
}

void ListCtrl::SetExtendedStyle(uint32_t exStyle) {
  exStyle_ = exStyle;
  // Turning check boxes on gives every item without a state image the unchecked image 1; turning
  // them off leaves the state bits as they are.
  if (exStyle_ & LVS_EX_CHECKBOXES) {
    for (Item& item : items_)
      if (stateImageOf(item.state) == 0) item.state |= INDEXTOSTATEIMAGEMASK(1);
  }
  update();
}

// ---- columns ----

int ListCtrl::InsertColumn(int column, std::wstring_view heading, int format, int width) {
  if (column < 0) return -1;
  // A position past the end appends; a negative width becomes 0 and only the justification bits of
  // the format are kept.
  column = std::min(column, GetColumnCount());
  Column c{std::wstring(heading), format & LVCFMT_JUSTIFYMASK, width < 0 ? 0 : width};
  columns_.insert(columns_.begin() + column, std::move(c));
  // Only items whose texts reach the new position shift them. An item with one text and a column
  // inserted at 0 gets an empty label and its old label moves to sub-item 1; inserting at 1 leaves
  // it unchanged.
  for (Item& item : items_)
    if (static_cast<int>(item.texts.size()) > column) item.texts.insert(item.texts.begin() + column, std::wstring());
  UpdateScrollBar();
  update();
  return column;
}

bool ListCtrl::DeleteColumn(int column) {
  if (column < 0 || column >= GetColumnCount()) return false;
  columns_.erase(columns_.begin() + column);
  for (Item& item : items_)
    if (static_cast<int>(item.texts.size()) > column) item.texts.erase(item.texts.begin() + column);
  update();
  return true;
}

int ListCtrl::GetColumnWidth(int column) const {
  return column >= 0 && column < GetColumnCount() ? columns_[column].width : 0;
}

bool ListCtrl::SetColumnWidth(int column, int width) {
  if (column < 0 || column >= GetColumnCount()) return false;
  columns_[column].width = std::max(0, width);
  update();
  return true;
}

int ListCtrl::GetColumnFormat(int column) const {
  return column >= 0 && column < GetColumnCount() ? columns_[column].format : -1;
}

std::wstring ListCtrl::GetColumnHeading(int column) const {
  return column >= 0 && column < GetColumnCount() ? columns_[column].heading : std::wstring();
}

// ---- items ----

int ListCtrl::InsertItem(int item, std::wstring_view text) {
  if (item < 0) return -1;
  item = std::min(item, GetItemCount());
  Item entry;
  entry.texts.push_back(std::wstring(text));
  // A new item starts unchecked when check boxes are on, so GetCheck reports false rather than a
  // missing box.
  if (exStyle_ & LVS_EX_CHECKBOXES) entry.state = INDEXTOSTATEIMAGEMASK(1);
  items_.insert(items_.begin() + item, std::move(entry));
  // The mark follows the item it was on: with the mark at 3, inserting at 2 moves it to 4. A mark
  // of -1 stays -1 for any insert position.
  if (selectionMark_ >= item) ++selectionMark_;
  UpdateScrollBar();
  update();
  return item;
}

bool ListCtrl::DeleteItem(int item) {
  if (item < 0 || item >= GetItemCount()) return false;
  // An open editor on the deleted item is cancelled first, so its end notification still names a
  // valid index.
  if (labelEditor_ && labelItem_ == item) FinishLabelEdit(true);
  items_.erase(items_.begin() + item);
  // The mark keeps its place: the item that follows the deleted one is now
  // at the mark.
  if (selectionMark_ > item) --selectionMark_;
  // Keeps the first shown item inside the shortened list; UpdateScrollBar then narrows it further
  // to a full last page.
  topIndex_ = std::clamp(topIndex_, 0, std::max(0, GetItemCount() - 1));
  UpdateScrollBar();
  update();
  return true;
}

bool ListCtrl::DeleteAllItems() {
  if (labelEditor_) FinishLabelEdit(true);
  items_.clear();
  selectionMark_ = -1;
  topIndex_ = 0;
  UpdateScrollBar();
  update();
  return true;
}

bool ListCtrl::SetItemText(int item, int subItem, std::wstring_view text) {
  // With no columns only sub-item 0, the label, is accepted; the text vector grows as needed,
  // padding with empty strings.
  if (item < 0 || item >= GetItemCount() || subItem < 0 || subItem >= std::max(1, GetColumnCount())) return false;
  auto& texts = items_[item].texts;
  if (static_cast<int>(texts.size()) <= subItem) texts.resize(subItem + 1);
  texts[subItem] = std::wstring(text);
  update();
  return true;
}

std::wstring ListCtrl::GetItemText(int item, int subItem) const {
  if (item < 0 || item >= GetItemCount() || subItem < 0) return {};
  const auto& texts = items_[item].texts;
  // Sub-items never set read as an empty string.
  return subItem < static_cast<int>(texts.size()) ? texts[subItem] : std::wstring();
}

std::wstring ListCtrl::GetItemText(int item, int subItem, int maxChars) const {
  std::wstring text = GetItemText(item, subItem);
  // A negative maxChars means no limit; otherwise the text is cut to that many characters.
  if (maxChars >= 0 && static_cast<int>(text.size()) > maxChars) text.resize(maxChars);
  return text;
}

bool ListCtrl::SetItemData(int item, uintptr_t data) {
  if (item < 0 || item >= GetItemCount()) return false;
  items_[item].data = data;
  return true;
}

uintptr_t ListCtrl::GetItemData(int item) const {
  return item >= 0 && item < GetItemCount() ? items_[item].data : 0;
}

bool ListCtrl::SetItemState(int item, unsigned state, unsigned mask) {
  // Item -1 applies the change to every item; the call comes before && so each item is changed
  // even after one fails, and the result is true only if all succeeded.
  if (item == -1) {
    bool all = true;
    for (int i = 0; i < GetItemCount(); ++i) all = SetItemState(i, state, mask) && all;
    return all;
  }
  if (item < 0 || item >= GetItemCount()) return false;
  // One selected item at most in a single-selection list.
  if ((style_ & LVS_SINGLESEL) && (mask & LVIS_SELECTED) && (state & LVIS_SELECTED)) {
    for (int i = 0; i < GetItemCount(); ++i)
      if (i != item && (items_[i].state & LVIS_SELECTED)) SetItemState(i, 0, LVIS_SELECTED);
  }
  // Only one item may hold the focus, whatever the selection style, so giving it to one item takes
  // it from any other.
  if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) {
    for (int i = 0; i < GetItemCount(); ++i)
      if (i != item && (items_[i].state & LVIS_FOCUSED)) SetItemState(i, 0, LVIS_FOCUSED);
  }
  // The recursive calls above send notifications whose handlers may have shrunk the list.
  if (item >= GetItemCount()) return false;  // a handler deleted it
  const unsigned oldState = items_[item].state;
  // Bits outside the mask keep their old value: old SELECTED|FOCUSED with mask SELECTED and state
  // 0 gives FOCUSED alone, and no notification is sent when nothing changes.
  const unsigned newState = (oldState & ~mask) | (state & mask);
  if (newState == oldState) return true;
  NMLISTVIEW change;
  change.iItem = item;
  change.uOldState = oldState;
  change.uNewState = newState;
  change.uChanged = LVIF_STATE;
  change.lParam = static_cast<LPARAM>(items_[item].data);
  // A non-zero reply from the parent vetoes the change.
  if (notify(change.hdr, LVN_ITEMCHANGING) != 0) return false;
  if (item >= GetItemCount()) return false;
  items_[item].state = newState;
  // In a single-selection list a newly selected item becomes the selection mark.
  if ((style_ & LVS_SINGLESEL) && (newState & LVIS_SELECTED) && !(oldState & LVIS_SELECTED)) selectionMark_ = item;
  update();
  // The handler of the changed notification may destroy the list; false is returned then, and no
  // member is touched afterwards.
  QPointer<ListCtrl> self(this);
  notify(change.hdr, LVN_ITEMCHANGED);
  return !self.isNull();
}

unsigned ListCtrl::GetItemState(int item, unsigned mask) const {
  return item >= 0 && item < GetItemCount() ? items_[item].state & mask : 0;
}

bool ListCtrl::SetCheck(int item, bool check) {
  // Changes only the state image bits, so the selection and focus are unaffected, but it still
  // goes through the change notifications and their veto.
  return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

bool ListCtrl::GetCheck(int item) const { return stateImageOf(GetItemState(item, LVIS_STATEIMAGEMASK)) == 2; }

// Stores any value without a range check and returns the previous mark.
int ListCtrl::SetSelectionMark(int item) {
  const int old = selectionMark_;
  selectionMark_ = item;
  return old;
}

int ListCtrl::GetSelectedCount() const {
  return static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                        [](const Item& i) { return (i.state & LVIS_SELECTED) != 0; }));
}

int ListCtrl::GetNextItem(int start, unsigned flags) const {
  // With neither flag the wanted mask is 0, which every item matches, so the result is simply
  // start + 1 when it exists.
  const unsigned wanted = (flags & LVNI_SELECTED ? LVIS_SELECTED : 0) | (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0);
  // The search begins after start, so -1 begins at item 0; with items 0 and 3 selected,
  // GetNextItem(0, LVNI_SELECTED) gives 3.
  for (int i = std::max(0, start + 1); i < GetItemCount(); ++i)
    if ((items_[i].state & wanted) == wanted) return i;
  return -1;
}

// ---- geometry ----

int ListCtrl::RowHeight() const { return std::max(17, fontMetrics().height() + 4); }

int ListCtrl::HeaderHeight() const {
  // Only the report view has a heading row; other views start items at the top.
  return (style_ & LVS_TYPEMASK) == LVS_REPORT ? fontMetrics().height() + 8 : 0;
}

QRect ListCtrl::GetClientRect() const {
  const int scrollWidth = vScroll_->isVisible() ? vScroll_->width() : 0;
  return QRect(0, 0, std::max(0, width() - scrollWidth), height());
}

// Counts whole rows only: a client height of 100 with a 20-pixel heading and 17-pixel rows gives
// 80 / 17 = 4.
int ListCtrl::GetCountPerPage() const { return std::max(0, (GetClientRect().height() - HeaderHeight()) / RowHeight()); }

int ListCtrl::ItemsWidth() const {
  int total = 0;
  for (const Column& c : columns_) total += c.width;
  return total;
}

// Passing the column count gives the right edge of the last column, which hit testing and grid
// lines use as the end of the items.
int ListCtrl::ColumnLeft(int column) const {
  int x = -scrollX_;
  for (int i = 0; i < column && i < GetColumnCount(); ++i) x += columns_[i].width;
  return x;
}

bool ListCtrl::GetItemRect(int item, QRect* rect, int code) const {
  if (!rect || item < 0 || item >= GetItemCount()) return false;
  // Rows above topIndex_ get a negative top; the rectangle is returned even when the row is
  // scrolled out of view.
  const int top = HeaderHeight() + (item - topIndex_) * RowHeight();
  const QRect bounds(-scrollX_, top, ItemsWidth(), RowHeight());
  const int stateWidth = exStyle_ & LVS_EX_CHECKBOXES ? kStateIconWidth : 0;
  switch (code) {
    case LVIR_ICON:
      *rect = QRect(bounds.left() + stateWidth, top, 0, RowHeight());
      break;
    case LVIR_LABEL:
      *rect = QRect(bounds.left() + stateWidth, top, std::max(0, GetColumnWidth(0) - stateWidth), RowHeight());
      break;
    default:
      *rect = bounds;
  }
  return true;
}

bool ListCtrl::GetSubItemRect(int item, int subItem, int code, QRect* rect) const {
  if (!rect || subItem < 0 || subItem >= GetColumnCount() || !GetItemRect(item, rect, LVIR_BOUNDS)) return false;
  // For column 0 only a bounds request returns the whole row; every other code gives the label.
  if (subItem == 0) return GetItemRect(item, rect, code == LVIR_BOUNDS ? LVIR_BOUNDS : LVIR_LABEL);
  *rect = QRect(ColumnLeft(subItem), rect->top(), GetColumnWidth(subItem), rect->height());
  return true;
}

QRect ListCtrl::StateIconRect(int item) const {
  QRect bounds;
  if (!(exStyle_ & LVS_EX_CHECKBOXES) || !GetItemRect(item, &bounds, LVIR_BOUNDS)) return {};
  return QRect(bounds.left(), bounds.top(), kStateIconWidth, bounds.height());
}

// Fills the info and returns the item index, or -1 for points outside the client area or on no
// item.
int ListCtrl::SubItemHitTest(LVHITTESTINFO* info) const {
  if (!info) return -1;
  info->iItem = -1;
  info->iSubItem = 0;
  info->flags = 0;
  const QRect client = GetClientRect();
  const QPoint p = info->pt;
  if (p.y() < 0) info->flags |= LVHT_ABOVE;
  if (p.y() >= client.height()) info->flags |= LVHT_BELOW;
  if (p.x() < 0) info->flags |= LVHT_TOLEFT;
  if (p.x() >= client.width()) info->flags |= LVHT_TORIGHT;
  if (info->flags) return -1;
  const int header = HeaderHeight();
  // A point in the heading row maps to -1, and rows below the last item give an index past the
  // end; both become LVHT_NOWHERE. With a 20-pixel heading, 17-pixel rows and topIndex_ 5, y = 60
  // gives 5 + 40 / 17 = 7.
  const int row = p.y() < header ? -1 : topIndex_ + (p.y() - header) / RowHeight();
  if (row < 0 || row >= GetItemCount() || p.x() >= ColumnLeft(GetColumnCount())) {
    info->flags = LVHT_NOWHERE;
    return -1;
  }
  info->iItem = row;
  for (int c = 0; c < GetColumnCount(); ++c)
    if (p.x() >= ColumnLeft(c) && p.x() < ColumnLeft(c + 1)) info->iSubItem = c;
  // Any other point on a row counts as the label, including points in sub-items.
  info->flags = StateIconRect(row).contains(p) ? LVHT_ONITEMSTATEICON : LVHT_ONITEMLABEL;
  return row;
}

int ListCtrl::HitTest(LVHITTESTINFO* info) const {
  const int item = SubItemHitTest(info);
  // Reports the item alone, so the sub-item is reset to 0 after the sub-item search.
  if (info) info->iSubItem = 0;
  return item;
}

int ListCtrl::HitTest(const QPoint& point, unsigned* flags) const {
  LVHITTESTINFO info;
  info.pt = point;
  const int item = HitTest(&info);
  if (flags) *flags = info.flags;
  return item;
}

bool ListCtrl::EnsureVisible(int item, bool partialOk) {
  (void)partialOk;
  if (item < 0 || item >= GetItemCount()) return false;
  // At least one row per page, so an item is brought in even when no full row fits; with 5 per
  // page and topIndex_ 0, item 7 makes topIndex_ 3.
  const int perPage = std::max(1, GetCountPerPage());
  if (item < topIndex_) topIndex_ = item;
  else if (item >= topIndex_ + perPage) topIndex_ = item - perPage + 1;
  UpdateScrollBar();
  update();
  return true;
}

bool ListCtrl::Scroll(const QSize& size) {
  const int maxX = std::max(0, ItemsWidth() - GetClientRect().width());
  scrollX_ = std::clamp(scrollX_ + size.width(), 0, maxX);
  if (size.height() != 0) {
    // Pixel offsets become whole rows rounded up: 20 pixels with 17-pixel rows scrolls 2 rows.
    const int rows = (std::abs(size.height()) + RowHeight() - 1) / RowHeight();
    const int maxTop = std::max(0, GetItemCount() - GetCountPerPage());
    topIndex_ = std::clamp(topIndex_ + (size.height() > 0 ? rows : -rows), 0, maxTop);
  }
  UpdateScrollBar();
  update();
  return true;
}

void ListCtrl::UpdateScrollBar() {
  const int extent = vScroll_->sizeHint().width();
  // Uses the full height, not the client area, because the bar's own visibility is being decided
  // here.
  const int perPage = std::max(0, (height() - HeaderHeight()) / RowHeight());
  const bool needed = GetItemCount() > perPage;
  vScroll_->setGeometry(width() - extent, 0, extent, height());
  vScroll_->setVisible(needed);
  // The top item is bounded so the last page stays full: 10 items with 4 per page allow tops 0 to
  // 6.
  const int maxTop = std::max(0, GetItemCount() - perPage);
  topIndex_ = std::clamp(topIndex_, 0, maxTop);
  // Blocking keeps setValue from reaching the valueChanged handler while the range and value are
  // being set.
  QSignalBlocker block(vScroll_);
  vScroll_->setRange(0, maxTop);
  vScroll_->setPageStep(std::max(1, perPage));
  vScroll_->setValue(topIndex_);
}

// ---- notifications ----

LRESULT ListCtrl::notify(NMHDR& header, unsigned code) {
  header.hwndFrom = this;
  header.idFrom = static_cast<uintptr_t>(controlId(this));
  header.code = code;
  // The parent's reply is returned as the result, which callers read as a veto or acceptance.
  return sendNotify(parentWidget(), header);
}

bool ListCtrl::reflectNotify(NMHDR&, LRESULT&) { return false; }

// ---- the user's mouse and keys ----

void ListCtrl::SelectOnly(int item) {
  // -1 clears the selection of every item.
  if (item < 0) {
    SetItemState(-1, 0, LVIS_SELECTED);
    return;
  }
  // A single-selection list needs no loop here, because SetItemState already deselects the others.
  if (!(style_ & LVS_SINGLESEL)) {
    for (int i = 0; i < GetItemCount(); ++i)
      if (i != item && (items_[i].state & LVIS_SELECTED)) SetItemState(i, 0, LVIS_SELECTED);
  }
  SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // The mark is set even when a handler vetoed the selection.
  selectionMark_ = item;
}

void ListCtrl::OnLButtonDown(unsigned, const QPoint& point) {
  // Every notification below may destroy the list, hence the checks of self after each step.
  QPointer<ListCtrl> self(this);
  setFocus(Qt::MouseFocusReason);
  LVHITTESTINFO hit;
  hit.pt = point;
  const int item = SubItemHitTest(&hit);
  bool editLabel = false;
  if (item >= 0) {
    // Read before the click changes anything: a label edit starts only on a second click on an
    // item that was already selected.
    const bool wasSelected = GetItemState(item, LVIS_SELECTED) != 0;
    // A click on the check box toggles it and then also selects the item.
    if (hit.flags == LVHT_ONITEMSTATEICON && (exStyle_ & LVS_EX_CHECKBOXES)) {
      SetCheck(item, !GetCheck(item));
      if (!self) return;
    }
    if (item < GetItemCount()) SelectOnly(item);
    if (!self) return;
    editLabel = wasSelected && hit.flags == LVHT_ONITEMLABEL && hit.iSubItem == 0 && (style_ & LVS_EDITLABELS);
  } else if (hit.flags & LVHT_NOWHERE) {
    SelectOnly(-1);
    if (!self) return;
  }
  NMITEMACTIVATE click;
  click.iItem = item;
  click.iSubItem = hit.iSubItem;
  click.ptAction = point;
  // Sent even when no item was hit, with item -1.
  notify(click.hdr, NM_CLICK);
  if (self && editLabel && item < GetItemCount()) EditLabel(item);
}

void ListCtrl::OnLButtonDblClk(unsigned, const QPoint& point) {
  LVHITTESTINFO hit;
  hit.pt = point;
  NMITEMACTIVATE click;
  click.iItem = SubItemHitTest(&hit);
  click.iSubItem = hit.iSubItem;
  click.ptAction = point;
  notify(click.hdr, NM_DBLCLK);
}

void ListCtrl::OnKeyDown(uint16_t key) {
  QPointer<ListCtrl> self(this);
  NMLVKEYDOWN down;
  down.wVKey = key;
  // The parent hears every mapped key first, including Delete, Left and Right, which do nothing
  // more here.
  notify(down.hdr, LVN_KEYDOWN);
  if (!self) return;
  const int focused = GetNextItem(-1, LVNI_FOCUSED);
  const int last = GetItemCount() - 1;
  int target = -1;
  switch (key) {
    case VK_UP:
      // With no focused item Up and Down start at item 0; Up stops at 0 and Down at the last item.
      target = focused < 0 ? 0 : std::max(0, focused - 1);
      break;
    case VK_DOWN:
      target = focused < 0 ? 0 : std::min(last, focused + 1);
      break;
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = last;
      break;
    case VK_SPACE:
      if ((exStyle_ & LVS_EX_CHECKBOXES) && focused >= 0) SetCheck(focused, !GetCheck(focused));
      return;
    default:
      return;
  }
  // An empty list makes last -1, so no target passes and nothing is selected.
  if (target >= 0 && target <= last) {
    SelectOnly(target);
    if (self) EnsureVisible(target);
  }
}

void ListCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OnLButtonDown(0, event->position().toPoint());
  event->accept();
}

void ListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OnLButtonDblClk(0, event->position().toPoint());
  event->accept();
}

void ListCtrl::keyPressEvent(QKeyEvent* event) {
  uint16_t key = 0;
  switch (event->key()) {
    case Qt::Key_Up: key = VK_UP; break;
    case Qt::Key_Down: key = VK_DOWN; break;
    case Qt::Key_Home: key = VK_HOME; break;
    case Qt::Key_End: key = VK_END; break;
    case Qt::Key_Space: key = VK_SPACE; break;
    case Qt::Key_Delete: key = VK_DELETE; break;
    case Qt::Key_Left: key = VK_LEFT; break;
    case Qt::Key_Right: key = VK_RIGHT; break;
    default:
      // Unmapped keys go to the base class so the parent widgets can handle them.
      QWidget::keyPressEvent(event);  // Enter and Esc reach the dialog
      return;
  }
  OnKeyDown(key);
  event->accept();
}

void ListCtrl::wheelEvent(QWheelEvent* event) {
  // Each wheel notch of 120 units scrolls three rows, upward for a positive delta.
  const int steps = event->angleDelta().y() / 120;
  if (steps) Scroll(QSize(0, -steps * 3 * RowHeight()));
  event->accept();
}

void ListCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateScrollBar();
}

// ---- the list's own label editing ----

QLineEdit* ListCtrl::EditLabel(int item) {
  if (!(style_ & LVS_EDITLABELS) || item < 0 || item >= GetItemCount()) return nullptr;
  // An edit already open is finished as accepted before the new one begins.
  if (labelEditor_) FinishLabelEdit(false);
  QPointer<ListCtrl> self(this);
  std::wstring text = GetItemText(item, 0);
  NMLVDISPINFOW begin;
  begin.item.mask = LVIF_TEXT;
  begin.item.iItem = item;
  begin.item.iSubItem = 0;
  // The parent sees a pointer into this local copy, valid only during the notification; a non-zero
  // reply refuses the edit.
  begin.item.pszText = text.data();
  begin.item.cchTextMax = static_cast<int>(text.size());
  if (notify(begin.hdr, LVN_BEGINLABELEDITW) != 0 || !self || item >= GetItemCount()) return nullptr;
  EnsureVisible(item);
  QRect label;
  GetItemRect(item, &label, LVIR_LABEL);
  labelItem_ = item;
  labelEditor_ = new QLineEdit(QString::fromStdWString(text), this);
  labelEditor_->setGeometry(label);
  // The filter is a child of the editor and goes away with it; the lambda calls back into this
  // list.
  labelEditor_->installEventFilter(new LabelEditFilter(labelEditor_, [this](bool cancelled) {
    FinishLabelEdit(cancelled);
  }));
  labelEditor_->show();
  labelEditor_->selectAll();
  labelEditor_->setFocus();
  return labelEditor_;
}

void ListCtrl::FinishLabelEdit(bool cancelled) {
  // Hiding the editor below sends it a focus-out, which the filter turns into another call; the
  // flag and the cleared pointer make that call return at once.
  if (!labelEditor_ || endingLabelEdit_) return;
  endingLabelEdit_ = true;
  QLineEdit* editor = labelEditor_;
  const int item = labelItem_;
  labelEditor_ = nullptr;
  labelItem_ = -1;
  std::wstring text = editor->text().toStdWString();
  editor->hide();
  // Deleted later because this may run inside the editor's own event filter.
  editor->deleteLater();
  NMLVDISPINFOW end;
  end.item.mask = LVIF_TEXT;
  end.item.iItem = item;
  end.item.iSubItem = 0;
  // A null text tells the parent the edit was cancelled.
  end.item.pszText = cancelled ? nullptr : text.data();
  end.item.cchTextMax = static_cast<int>(text.size());
  QPointer<ListCtrl> self(this);
  const LRESULT accepted = notify(end.hdr, LVN_ENDLABELEDITW);
  if (!self) return;
  endingLabelEdit_ = false;
  // The label changes only when the edit was accepted and the parent replied non-zero.
  if (!cancelled && accepted != 0) SetItemText(item, 0, text);
}

// ---- CellView ----

QRect ListCtrl::cellRectForScript(int row, int column) {
  // Takes the row before the column, as CellView orders them, and scrolls the cell into view
  // before measuring it.
  if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount()) return {};
  EnsureVisible(row);
  QRect cell;
  GetSubItemRect(row, column, column == 0 ? LVIR_LABEL : LVIR_BOUNDS, &cell);
  // Horizontally into view as well.
  const QRect client = GetClientRect();
  if (cell.left() < 0 || cell.right() >= client.width()) {
    // Scrolling by the cell's left edge puts that edge at x = 0, clamped so the view never passes
    // the end of the columns.
    Scroll(QSize(cell.left(), 0));
    GetSubItemRect(row, column, column == 0 ? LVIR_LABEL : LVIR_BOUNDS, &cell);
  }
  // Only the visible part is returned, so a cell wider than the client area is cut at its right
  // edge.
  return cell.intersected(client);
}

QRect ListCtrl::checkBoxRectForScript(int row) {
  if (row < 0 || row >= GetItemCount() || !(exStyle_ & LVS_EX_CHECKBOXES)) return {};
  EnsureVisible(row);
  // The check box lies at the left of column 0, so the view is scrolled fully left first.
  if (scrollX_ != 0) Scroll(QSize(-scrollX_, 0));
  return StateIconRect(row);
}

// ---- painting ----

void ListCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect client = GetClientRect();
  p.fillRect(rect(), isEnabled() ? Qt::white : palette().color(QPalette::Window));
  // The clip keeps rows and headings off the scroll bar's place.
  p.setClipRect(client);
  const int rowHeight = RowHeight();
  const int header = HeaderHeight();
  const QColor gridColour(0xD0, 0xD0, 0xD0);
  const QColor textColour = isEnabled() ? palette().color(QPalette::Text) : palette().color(QPalette::Disabled, QPalette::Text);

  for (int row = topIndex_; row < GetItemCount(); ++row) {
    const int top = header + (row - topIndex_) * rowHeight;
    if (top >= client.height()) break;
    const Item& item = items_[row];
    // Selected items are highlighted only while the list has the focus or always shows its
    // selection; otherwise they get a grey band.
    const bool selected = (item.state & LVIS_SELECTED) && (hasFocus() || (style_ & LVS_SHOWSELALWAYS));
    if (item.state & LVIS_SELECTED) {
      QRect band;
      // Full-row selection fills every column; otherwise only the column 0 label is banded.
      if (exStyle_ & LVS_EX_FULLROWSELECT) GetItemRect(row, &band, LVIR_BOUNDS);
      else GetItemRect(row, &band, LVIR_LABEL);
      p.fillRect(band, selected ? palette().color(QPalette::Highlight) : QColor(0xE0, 0xE0, 0xE0));
    }
    for (int c = 0; c < GetColumnCount(); ++c) {
      QRect cell(ColumnLeft(c), top, columns_[c].width, rowHeight);
      int left = cell.left() + kTextPadding;
      if (c == 0) {
        left = cell.left() + kLabelPadding;
        if (exStyle_ & LVS_EX_CHECKBOXES) {
          const QRect box(cell.left() + 2, top + (rowHeight - 13) / 2, 13, 13);
          p.setPen(QColor(0x70, 0x70, 0x70));
          p.setBrush(Qt::white);
          p.drawRect(box.adjusted(0, 0, -1, -1));
          // State image 2 is the checked box, drawn as a tick.
          if (stateImageOf(item.state) == 2) {
            p.setPen(QPen(Qt::black, 2));
            p.drawLine(box.left() + 3, box.top() + 6, box.left() + 5, box.top() + 9);
            p.drawLine(box.left() + 5, box.top() + 9, box.left() + 10, box.top() + 3);
          }
          left = cell.left() + kStateIconWidth + kLabelPadding;
        }
      }
      const std::wstring text = c < static_cast<int>(item.texts.size()) ? item.texts[c] : std::wstring();
      if (!text.empty()) {
        // Texts end two pixels inside the column's right edge and are elided to fit.
        const QRect textRect(left, top, std::max(0, cell.right() - left - 2), rowHeight);
        // Highlighted text colour is used for column 0, and for every column with full-row
        // selection, matching the band drawn above.
        p.setPen(selected && (exStyle_ & LVS_EX_FULLROWSELECT || c == 0) ? palette().color(QPalette::HighlightedText)
                                                                         : textColour);
        p.drawText(textRect, static_cast<int>(alignmentOf(columns_[c].format)),
                   fontMetrics().elidedText(QString::fromStdWString(text), Qt::ElideRight, textRect.width()));
      }
    }
    if (exStyle_ & LVS_EX_GRIDLINES) {
      p.setPen(gridColour);
      p.drawLine(-scrollX_, top + rowHeight - 1, ColumnLeft(GetColumnCount()) - 1, top + rowHeight - 1);
    }
  }
  if (exStyle_ & LVS_EX_GRIDLINES) {
    p.setPen(gridColour);
    // Vertical lines at each column's right edge run from the heading down to the bottom of the
    // client area, even below the last item.
    for (int c = 1; c <= GetColumnCount(); ++c) p.drawLine(ColumnLeft(c) - 1, header, ColumnLeft(c) - 1, client.height());
  }
  // The heading row.
  if (header > 0) {
    // The heading is drawn last, over the top band of the client area, and its columns scroll
    // horizontally with the items.
    p.fillRect(QRect(0, 0, client.width(), header), QColor(0xF0, 0xF0, 0xF0));
    for (int c = 0; c < GetColumnCount(); ++c) {
      const QRect cell(ColumnLeft(c), 0, columns_[c].width, header);
      p.setPen(QColor(0xA0, 0xA0, 0xA0));
      p.drawLine(cell.right(), 2, cell.right(), header - 3);
      p.setPen(textColour);
      const QRect textRect = cell.adjusted(kHeadingPadding, 0, -kHeadingPadding, 0);
      p.drawText(textRect, static_cast<int>(alignmentOf(columns_[c].format)),
                 fontMetrics().elidedText(QString::fromStdWString(columns_[c].heading), Qt::ElideRight,
                                          std::max(0, textRect.width())));
    }
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    p.drawLine(0, header - 1, client.width(), header - 1);
  }
  // The border is drawn around the whole widget, outside the clip used for the contents.
  p.setClipping(false);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace platform::ui
