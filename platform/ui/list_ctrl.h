// The report list control of the system's dialogs (the list view): columns
// with headings, widths and alignment; items with sub-item texts, a check
// box, selection and focus states and item data; hit testing; scrolling; and
// its notifications to the parent as WM_NOTIFY (NM_CLICK, NM_DBLCLK,
// LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_BEGINLABELEDITW, LVN_ENDLABELEDITW,
// LVN_KEYDOWN). Only the report view is drawn; the other views keep their
// style bits, so that code which asks for the view sees what it set.
//
// Coordinates are client coordinates of the control: the heading row is at
// the top of the client area and the items follow below it, as on Windows.
// The user's mouse and keys act through the overridable handlers
// OnLButtonDown, OnLButtonDblClk and OnKeyDown, so that a subclass can let the
// list handle a click first and then act on it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "platform/ui/cell_view.h"
#include "platform/ui/notify.h"

class QScrollBar;
class QLineEdit;

namespace platform::ui {

// Styles.
constexpr uint32_t LVS_ICON = 0x0000;
constexpr uint32_t LVS_REPORT = 0x0001;
constexpr uint32_t LVS_SMALLICON = 0x0002;
constexpr uint32_t LVS_LIST = 0x0003;
constexpr uint32_t LVS_TYPEMASK = 0x0003;
constexpr uint32_t LVS_SINGLESEL = 0x0004;
constexpr uint32_t LVS_SHOWSELALWAYS = 0x0008;
constexpr uint32_t LVS_EDITLABELS = 0x0200;
// Extended styles.
constexpr uint32_t LVS_EX_GRIDLINES = 0x0001;
constexpr uint32_t LVS_EX_CHECKBOXES = 0x0004;
constexpr uint32_t LVS_EX_FULLROWSELECT = 0x0020;
// Column formats.
constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;
constexpr int LVCFMT_JUSTIFYMASK = 0x0003;
// Hit-test flags. LVHT_ABOVE has the value of LVHT_ONITEMSTATEICON, as on Windows.
constexpr unsigned LVHT_NOWHERE = 0x0001;
constexpr unsigned LVHT_ONITEMICON = 0x0002;
constexpr unsigned LVHT_ONITEMLABEL = 0x0004;
constexpr unsigned LVHT_ONITEMSTATEICON = 0x0008;
constexpr unsigned LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
constexpr unsigned LVHT_ABOVE = 0x0008;
constexpr unsigned LVHT_BELOW = 0x0010;
constexpr unsigned LVHT_TORIGHT = 0x0020;
constexpr unsigned LVHT_TOLEFT = 0x0040;
// GetItemRect.
constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
// GetNextItem.
constexpr unsigned LVNI_ALL = 0x0000;
constexpr unsigned LVNI_FOCUSED = 0x0001;
constexpr unsigned LVNI_SELECTED = 0x0002;
// Virtual keys of LVN_KEYDOWN.
constexpr uint16_t VK_RETURN = 0x0D;
constexpr uint16_t VK_ESCAPE = 0x1B;
constexpr uint16_t VK_SPACE = 0x20;
constexpr uint16_t VK_END = 0x23;
constexpr uint16_t VK_HOME = 0x24;
constexpr uint16_t VK_LEFT = 0x25;
constexpr uint16_t VK_UP = 0x26;
constexpr uint16_t VK_RIGHT = 0x27;
constexpr uint16_t VK_DOWN = 0x28;
constexpr uint16_t VK_DELETE = 0x2E;

struct LVHITTESTINFO {
  QPoint pt;
  unsigned flags = 0;
  int iItem = -1;
  int iSubItem = 0;
};

class PLATFORMUI_API ListCtrl : public QWidget, public CellView, public NotifyReflector {
 public:
  explicit ListCtrl(QWidget* parent = nullptr);
  ~ListCtrl() override;

  // ---- styles ----
  uint32_t GetStyle() const { return style_; }
  void ModifyStyle(uint32_t remove, uint32_t add);
  uint32_t GetExtendedStyle() const { return exStyle_; }
  void SetExtendedStyle(uint32_t exStyle);

  // ---- columns ----
  // Inserts a column before `column` (at the end when beyond); its position.
  int InsertColumn(int column, std::wstring_view heading, int format = LVCFMT_LEFT, int width = -1);
  bool DeleteColumn(int column);
  // The header control's item count.
  int GetColumnCount() const { return static_cast<int>(columns_.size()); }
  int GetColumnWidth(int column) const;
  bool SetColumnWidth(int column, int width);
  // LVCFMT_LEFT, LVCFMT_RIGHT or LVCFMT_CENTER; -1 for no such column.
  int GetColumnFormat(int column) const;
  std::wstring GetColumnHeading(int column) const;

  // ---- items ----
  int GetItemCount() const { return static_cast<int>(items_.size()); }
  // Inserts an item before `item` (at the end when beyond); its index.
  int InsertItem(int item, std::wstring_view text);
  bool DeleteItem(int item);
  bool DeleteAllItems();
  bool SetItemText(int item, int subItem, std::wstring_view text);
  std::wstring GetItemText(int item, int subItem) const;
  // The text cut to `maxChars` characters (a buffer of maxChars + 1).
  std::wstring GetItemText(int item, int subItem, int maxChars) const;
  bool SetItemData(int item, uintptr_t data);
  uintptr_t GetItemData(int item) const;
  // Item states (LVIS_SELECTED, LVIS_FOCUSED, the state image): a change
  // sends LVN_ITEMCHANGING (a non-zero answer refuses it) and LVN_ITEMCHANGED.
  bool SetItemState(int item, unsigned state, unsigned mask);
  unsigned GetItemState(int item, unsigned mask) const;
  // The check box: the state image 2 when ticked, 1 when not.
  bool SetCheck(int item, bool check = true);
  bool GetCheck(int item) const;
  int GetSelectionMark() const { return selectionMark_; }
  int SetSelectionMark(int item);
  int GetSelectedCount() const;
  // The next item after `start` (-1: from the first) with the flags' states.
  int GetNextItem(int start, unsigned flags) const;

  // ---- geometry and scrolling ----
  QRect GetClientRect() const;
  int GetTopIndex() const { return topIndex_; }
  // Rows that fit wholly in the client area below the heading.
  int GetCountPerPage() const;
  bool GetItemRect(int item, QRect* rect, int code) const;
  bool GetSubItemRect(int item, int subItem, int code, QRect* rect) const;
  int HitTest(LVHITTESTINFO* info) const;
  int HitTest(const QPoint& point, unsigned* flags = nullptr) const;
  int SubItemHitTest(LVHITTESTINFO* info) const;
  bool EnsureVisible(int item, bool partialOk = false);
  // Scrolls by pixels; vertically by whole rows (rounded towards the
  // movement).
  bool Scroll(const QSize& size);
  int GetScrollX() const { return scrollX_; }
  int RowHeight() const;
  int HeaderHeight() const;

  // The list's own label editing: sends LVN_BEGINLABELEDITW (a non-zero
  // answer refuses it), then edits the item's label in place; the end sends
  // LVN_ENDLABELEDITW, and a non-zero answer takes the new text. Null when
  // refused or the list lacks LVS_EDITLABELS.
  QLineEdit* EditLabel(int item);

  // ---- CellView ----
  QRect cellRectForScript(int row, int column) override;
  QRect checkBoxRectForScript(int row) override;
  QWidget* cellMouseTarget() override { return this; }

  // ---- NotifyReflector ----
  // The default handles nothing; subclasses handle reflected notifications.
  bool reflectNotify(NMHDR& header, LRESULT& result) override;

 protected:
  // The list's own handling of a click: the check box toggles when the
  // point is on it, the item under the point becomes selected and focused
  // (a click beside every item clears the selection), label editing starts
  // on a click on the label of the item that was already selected, and
  // NM_CLICK goes to the parent.
  virtual void OnLButtonDown(unsigned flags, const QPoint& point);
  // NM_DBLCLK to the parent.
  virtual void OnLButtonDblClk(unsigned flags, const QPoint& point);
  // Up, Down, Home, End move the selection; Space toggles the focused
  // item's check box; LVN_KEYDOWN goes to the parent first.
  virtual void OnKeyDown(uint16_t virtualKey);

  // Sends a notification with this list's id to the parent.
  LRESULT notify(NMHDR& header, unsigned code);

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  struct Column {
    std::wstring heading;
    int format = LVCFMT_LEFT;
    int width = 0;
  };
  struct Item {
    std::vector<std::wstring> texts;  // by sub-item
    unsigned state = 0;
    uintptr_t data = 0;
  };

  int ItemsWidth() const;
  int ColumnLeft(int column) const;  // client x of the column's left edge
  QRect StateIconRect(int item) const;
  void SelectOnly(int item);
  void UpdateScrollBar();
  void FinishLabelEdit(bool cancelled);

  uint32_t style_ = LVS_REPORT;
  uint32_t exStyle_ = 0;
  std::vector<Column> columns_;
  std::vector<Item> items_;
  int selectionMark_ = -1;
  int topIndex_ = 0;
  int scrollX_ = 0;
  QScrollBar* vScroll_ = nullptr;
  QLineEdit* labelEditor_ = nullptr;
  int labelItem_ = -1;
  bool endingLabelEdit_ = false;
};

}  // namespace platform::ui
