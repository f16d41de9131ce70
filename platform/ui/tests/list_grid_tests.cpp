// The report list control and the grid base in a dialog, driven through the
// scripted user's cell, key and drop-down actions: their notifications, hit
// testing, in-place editing and scrolling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <string>
#include <vector>

#include "platform/ui/combo_box.h"
#include "platform/ui/cursor_pos.h"
#include "platform/ui/dialog.h"
#include "platform/ui/grid_base.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/scripted_user.h"
#include "tests/support/qt_wait.h"

using namespace platform::ui;

namespace {

constexpr int kList = 6001;
constexpr int kCombo = 6002;
constexpr int kGridId = 6003;

DialogTemplate listTemplate() {
  DialogTemplate t;
  t.id = 6000;
  t.cx = 300;
  t.cy = 200;
  t.controls = {
      {kList, ControlKind::ListView, L"", 5, 5, 200, 90, true, kStyleSingleSel | kStyleEditLabels},
      {kCombo, ControlKind::DropList, L"", 210, 5, 60, 60, true, 0},
  };
  return t;
}

// Every WM_NOTIFY that reaches the dialog, copied.
struct Seen {
  unsigned code = 0;
  int item = -1, subItem = -1;
  unsigned oldState = 0, newState = 0;
  bool nullText = false;
  std::wstring text;
};

class ListDialog : public Dialog {
 public:
  ListDialog() : Dialog(listTemplate(), "CListDlg") {
    list = control<ListCtrl>(kList);
    list->InsertColumn(0, L"选择", LVCFMT_LEFT, 40);
    list->InsertColumn(1, L"名称", LVCFMT_LEFT, 120);
    list->InsertColumn(2, L"值", LVCFMT_RIGHT, 60);
    list->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (int i = 0; i < 12; ++i) {
      list->InsertItem(i, L"");
      list->SetItemText(i, 1, L"行" + std::to_wstring(i));
    }
  }
  LRESULT message(unsigned msg, WPARAM, LPARAM lParam, bool& handled) override {
    if (msg != WM_NOTIFY) return Dialog::message(msg, 0, lParam, handled);
    handled = true;
    auto& header = *reinterpret_cast<NMHDR*>(lParam);
    Seen s;
    s.code = header.code;
    if (header.code == LVN_ITEMCHANGED || header.code == LVN_ITEMCHANGING) {
      auto& change = reinterpret_cast<NMLISTVIEW&>(header);
      s.item = change.iItem;
      s.oldState = change.uOldState;
      s.newState = change.uNewState;
      // Where the mouse is now, as a handler of the change would ask.
      hitAtCursor = list->HitTest(list->mapFromGlobal(cursorPos()), &hitFlags);
    } else if (header.code == NM_CLICK || header.code == NM_DBLCLK) {
      auto& click = reinterpret_cast<NMITEMACTIVATE&>(header);
      s.item = click.iItem;
      s.subItem = click.iSubItem;
    } else if (header.code == LVN_BEGINLABELEDITW || header.code == LVN_ENDLABELEDITW) {
      auto& info = reinterpret_cast<NMLVDISPINFOW&>(header);
      s.item = info.item.iItem;
      s.subItem = info.item.iSubItem;
      s.nullText = info.item.pszText == nullptr;
      if (info.item.pszText) s.text = info.item.pszText;
      seen.push_back(s);
      return header.code == LVN_BEGINLABELEDITW ? refuseLabelEdit : 1;
    }
    seen.push_back(s);
    return header.code == LVN_ITEMCHANGING ? refuseChanges : 0;
  }
  std::vector<Seen> of(unsigned code) const {
    std::vector<Seen> found;
    for (const Seen& s : seen)
      if (s.code == code) found.push_back(s);
    return found;
  }

  ListCtrl* list = nullptr;
  std::vector<Seen> seen;
  int hitAtCursor = -2;
  unsigned hitFlags = 0;
  LRESULT refuseLabelEdit = 0;
  LRESULT refuseChanges = 0;
};

class ListGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScriptedUser::reset();
    ScriptedUser::activate();
  }
  void TearDown() override { ScriptedUser::reset(); }
  static void showAndSettle(QWidget* w) {
    w->show();
    w->activateWindow();
    kvxtest::pumpUntil([w] { return w->isActiveWindow(); }, 2000);
  }
};

bool act(Dialog& d, const DialogAction& a) { return ScriptedUser::apply(d, a); }

}  // namespace

TEST_F(ListGridTest, ListHitTestGivesTheWindowsFlags) {
  ListDialog d;
  showAndSettle(&d);
  ListCtrl* list = d.list;
  const int header = list->HeaderHeight(), row = list->RowHeight();
  struct Case {
    QPoint at;
    int item;
    unsigned flags;
  };
  const Case cases[] = {
      {{5, header + row / 2}, 0, LVHT_ONITEMSTATEICON},
      {{60, header + row + row / 2}, 1, LVHT_ONITEMLABEL},
      {{200, header + 2 * row + 1}, 2, LVHT_ONITEMLABEL},  // a sub-item, full-row select
      {{5, 3}, -1, LVHT_NOWHERE},                           // the heading row
      {{list->GetClientRect().width() - 2, header + 2}, -1, LVHT_NOWHERE},  // right of the columns
      {{30, -4}, -1, LVHT_ABOVE},                           // LVHT_ABOVE is 8 as well
      {{30, list->height() + 3}, -1, LVHT_BELOW},
      {{-2, header + 2}, -1, LVHT_TOLEFT},
  };
  for (const Case& c : cases) {
    unsigned flags = 0;
    EXPECT_EQ(list->HitTest(c.at, &flags), c.item) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(flags, c.flags) << c.at.x() << "," << c.at.y();
  }
  LVHITTESTINFO sub;
  sub.pt = QPoint(200, header + 2);
  EXPECT_EQ(list->SubItemHitTest(&sub), 0);
  EXPECT_EQ(sub.iSubItem, 2);
  // Other views keep their style; the control draws the report view only.
  list->ModifyStyle(LVS_TYPEMASK, LVS_LIST);
  EXPECT_EQ(list->GetStyle() & LVS_TYPEMASK, LVS_LIST);
}

TEST_F(ListGridTest, ClicksAndKeysNotifyTheDialogAsTheListChanges) {
  ListDialog d;
  showAndSettle(&d);
  ListCtrl* list = d.list;

  // A click on a row's check box: the box toggles and the row is selected;
  // the cursor lies on the state icon while the change is notified.
  ASSERT_TRUE(act(d, DialogAction::clickCheckBox(kList, 3)));
  EXPECT_TRUE(list->GetCheck(3));
  EXPECT_EQ(list->GetSelectionMark(), 3);
  EXPECT_EQ(d.hitAtCursor, 3);
  EXPECT_EQ(d.hitFlags, LVHT_ONITEMSTATEICON);
  auto changes = d.of(LVN_ITEMCHANGED);
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.front().item, 3);
  EXPECT_EQ(changes.front().oldState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(1));
  EXPECT_EQ(changes.front().newState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
  auto clicks = d.of(NM_CLICK);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].item, 3);
  EXPECT_EQ(clicks[0].subItem, 0);

  // A click on another row's sub-item moves the selection (one at most) and
  // does not touch any box.
  d.seen.clear();
  ASSERT_TRUE(act(d, DialogAction::clickCell(kList, 5, 2)));
  EXPECT_EQ(list->GetSelectedCount(), 1);
  EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 5);
  EXPECT_EQ(d.of(NM_CLICK).at(0).subItem, 2);
  for (const Seen& s : d.of(LVN_ITEMCHANGED))
    EXPECT_EQ((s.oldState ^ s.newState) & LVIS_STATEIMAGEMASK, 0u);

  // Keys: Down moves the focus and the selection, Space toggles the focused
  // row's box while the mouse stays where it was.
  d.seen.clear();
  ASSERT_TRUE(act(d, DialogAction::key(0, L"Down")));
  EXPECT_EQ(list->GetSelectionMark(), 6);
  ASSERT_TRUE(act(d, DialogAction::key(kList, L"Space")));
  EXPECT_TRUE(list->GetCheck(6));
  EXPECT_NE(d.hitAtCursor, 6);

  // A double-click on a cell: NM_DBLCLK for that item and sub-item.
  ASSERT_TRUE(act(d, DialogAction::doubleClickCell(kList, 11, 1)));
  const auto doubles = d.of(NM_DBLCLK);
  ASSERT_EQ(doubles.size(), 1u);
  EXPECT_EQ(doubles[0].item, 11);
  EXPECT_EQ(doubles[0].subItem, 1);
  EXPECT_GT(list->GetTopIndex(), 0);  // scrolled to bring row 11 into view

  // A refused LVN_ITEMCHANGING keeps the state.
  d.refuseChanges = 1;
  EXPECT_FALSE(list->SetCheck(0, true));
  EXPECT_FALSE(list->GetCheck(0));
  EXPECT_FALSE(act(d, DialogAction::clickCell(kList, 12, 1)));  // no such row
}

TEST_F(ListGridTest, LabelEditingAsksFirstAndReportsTheEnd) {
  ListDialog d;
  showAndSettle(&d);
  ListCtrl* list = d.list;
  list->SetItemText(2, 0, L"旧");
  // Refused: no editor.
  d.refuseLabelEdit = 1;
  EXPECT_EQ(list->EditLabel(2), nullptr);
  ASSERT_EQ(d.of(LVN_BEGINLABELEDITW).size(), 1u);

  struct Case {
    std::vector<DialogAction> keys;
    bool cancelled;
    std::wstring shown;
  };
  const Case cases[] = {
      {{DialogAction::typeKeys(0, L"新名"), DialogAction::key(0, L"Enter")}, false, L"新名"},
      {{DialogAction::typeKeys(0, L"丢掉"), DialogAction::key(0, L"Esc")}, true, L"新名"},
  };
  d.refuseLabelEdit = 0;
  for (const Case& c : cases) {
    d.seen.clear();
    // A second click on the label of the selected row starts the edit.
    ASSERT_TRUE(act(d, DialogAction::clickCell(kList, 4, 1)));
    ASSERT_TRUE(act(d, DialogAction::clickCell(kList, 2, 0)));
    EXPECT_TRUE(d.of(LVN_BEGINLABELEDITW).empty());
    ASSERT_TRUE(act(d, DialogAction::clickCell(kList, 2, 0)));
    ASSERT_EQ(d.of(LVN_BEGINLABELEDITW).size(), 1u);
    for (const DialogAction& a : c.keys) ASSERT_TRUE(act(d, a));
    const auto ends = d.of(LVN_ENDLABELEDITW);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].item, 2);
    EXPECT_EQ(ends[0].nullText, c.cancelled);
    EXPECT_EQ(list->GetItemText(2, 0), c.shown);
    EXPECT_TRUE(d.isVisible());  // Enter and Esc stayed in the editor
  }
}

TEST_F(ListGridTest, DeletingItemsKeepsTheSelectionMarkInPlace) {
  ListDialog d;
  ListCtrl* list = d.list;
  list->SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(list->GetSelectionMark(), 4);
  list->DeleteItem(1);  // before the mark: the mark follows its item
  EXPECT_EQ(list->GetSelectionMark(), 3);
  list->DeleteItem(3);  // the marked item: the next item is at the mark now
  EXPECT_EQ(list->GetSelectionMark(), 3);
  EXPECT_EQ(list->GetItemText(3, 1), L"行5");
  EXPECT_EQ(list->GetItemText(3, 1, 1), L"行");
  list->DeleteAllItems();
  EXPECT_EQ(list->GetSelectionMark(), -1);
}

TEST_F(ListGridTest, DropDownTellsTheDialogBeforeTheListOpens) {
  ListDialog d;
  showAndSettle(&d);
  auto* combo = d.control<QComboBox>(kCombo);
  ASSERT_NE(dynamic_cast<ComboBox*>(combo), nullptr);
  int dropDowns = 0, selChanges = 0;
  d.onCommand(kCombo, [&] {
    ++dropDowns;
    combo->clear();
    for (int i = 1; i <= 3; ++i) combo->addItem(QString::number(i * dropDowns));
    combo->setCurrentIndex(-1);
  }, CBN_DROPDOWN);
  d.onCommand(kCombo, [&] { ++selChanges; }, CBN_SELCHANGE);

  ASSERT_TRUE(act(d, DialogAction::dropDown(kCombo, 2)));
  EXPECT_EQ(dropDowns, 1);
  EXPECT_EQ(selChanges, 1);
  EXPECT_EQ(combo->currentIndex(), 2);
  EXPECT_EQ(combo->currentText(), QStringLiteral("3"));
  // Closed without a pick: refilled, nothing picked.
  ASSERT_TRUE(act(d, DialogAction::dropDown(kCombo, -1)));
  EXPECT_EQ(dropDowns, 2);
  EXPECT_EQ(selChanges, 1);
  EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_FALSE(act(d, DialogAction::dropDown(kCombo, 7)));

  const auto actions = ScriptedUser::actions();
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_TRUE(actions[0].done);
  EXPECT_FALSE(actions[2].done);
}

namespace {

// A grid that records its notifications.
class RecordingGrid : public GridBase {
 public:
  struct Finish {
    int col;
    long row;
    std::wstring text;
    bool cancel;
  };
  std::vector<std::pair<int, long>> doubleClicks;
  std::vector<Finish> finishes;
  int accept = 1;
  int setups = 0;

 protected:
  void OnSetup() override {
    ++setups;
    SetNumberCols(3);
    SetNumberRows(20);
    SetRowHeight(-1, 18);
    for (int c = 0; c < 3; ++c) QuickSetText(c, -1, L"列" + std::to_wstring(c));
    for (long r = 0; r < 20; ++r) {
      SetRowHeight(r, 18);
      for (int c = 0; c < 3; ++c) QuickSetText(c, r, std::to_wstring(r) + L"." + std::to_wstring(c));
    }
    SetCellReadOnly(0, 0, true);
  }
  void OnDClicked(int col, long row, QRect*, QPoint*, bool) override {
    doubleClicks.push_back({col, row});
    StartEdit();
  }
  int OnEditFinish(int col, long row, QWidget*, const std::wstring& text, bool cancel) override {
    finishes.push_back({col, row, text, cancel});
    return accept;
  }
};

}  // namespace

TEST_F(ListGridTest, GridEditsTheCurrentCellAndAsksItsSubclassAtTheEnd) {
  DialogTemplate t;
  t.id = 6100;
  t.cx = 250;
  t.cy = 150;
  Dialog d(t, "CGridDlg");
  auto* grid = new RecordingGrid;
  ASSERT_TRUE(grid->CreateGrid(WS_CHILD | WS_VISIBLE, QRect(10, 10, 300, 120), &d, kGridId));
  EXPECT_EQ(grid->setups, 1);
  EXPECT_EQ(grid->GetNumberRows(), 20);
  EXPECT_EQ(grid->QuickGetText(1, -1), L"列1");
  showAndSettle(&d);

  // A click makes the cell current; a double-click on a cell far down
  // scrolls to it and edits it.
  ASSERT_TRUE(act(d, DialogAction::clickCell(kGridId, 2, 1)));
  EXPECT_EQ(grid->GetCurrentCol(), 1);
  EXPECT_EQ(grid->GetCurrentRow(), 2);
  ASSERT_TRUE(act(d, DialogAction::doubleClickCell(kGridId, 15, 2)));
  ASSERT_EQ(grid->doubleClicks.size(), 1u);
  EXPECT_EQ(grid->doubleClicks[0], std::make_pair(2, 15L));
  ASSERT_TRUE(grid->IsEditing());
  EXPECT_EQ(grid->GetEditor()->text(), QStringLiteral("15.2"));

  struct Case {
    std::wstring typed, key;
    int accept;
    bool cancel;
    std::wstring stored;
  };
  const Case cases[] = {
      {L"甲", L"Enter", 1, false, L"甲"},
      {L"乙", L"Esc", 1, true, L"甲"},     // a cancelled edit never changes the cell
      {L"丙", L"Enter", 0, false, L"甲"},  // a refused edit neither
  };
  for (const Case& c : cases) {
    grid->finishes.clear();
    grid->accept = c.accept;
    if (!grid->IsEditing()) {
      ASSERT_EQ(grid->StartEdit(), UG_SUCCESS);
    }
    ASSERT_TRUE(act(d, DialogAction::typeKeys(0, c.typed)));
    ASSERT_TRUE(act(d, DialogAction::key(0, c.key)));
    ASSERT_EQ(grid->finishes.size(), 1u) << c.typed;
    EXPECT_EQ(grid->finishes[0].col, 2);
    EXPECT_EQ(grid->finishes[0].row, 15);
    EXPECT_EQ(grid->finishes[0].text, c.typed);  // the editor opens with its text selected
    EXPECT_EQ(grid->finishes[0].cancel, c.cancel);
    EXPECT_EQ(grid->QuickGetText(2, 15), c.stored);
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_TRUE(d.isVisible());
  }

  // Losing the focus ends the edit as Enter does.
  grid->finishes.clear();
  grid->accept = 1;
  ASSERT_EQ(grid->StartEdit(), UG_SUCCESS);
  ASSERT_TRUE(act(d, DialogAction::typeKeys(0, L"丁")));
  ASSERT_TRUE(act(d, DialogAction::clickCell(kGridId, 3, 0)));
  ASSERT_EQ(grid->finishes.size(), 1u);
  EXPECT_FALSE(grid->finishes[0].cancel);
  EXPECT_EQ(grid->QuickGetText(2, 15), L"丁");
  EXPECT_EQ(grid->GetCurrentRow(), 3);

  // A read-only cell never opens the editor; the arrows move the current cell.
  ASSERT_EQ(grid->GotoCell(0, 0), UG_SUCCESS);
  EXPECT_EQ(grid->StartEdit(), UG_ERROR);
  EXPECT_FALSE(grid->IsEditing());
  ASSERT_TRUE(act(d, DialogAction::key(kGridId, L"Right")));
  ASSERT_TRUE(act(d, DialogAction::key(kGridId, L"Down")));
  EXPECT_EQ(grid->GetCurrentCol(), 1);
  EXPECT_EQ(grid->GetCurrentRow(), 1);

  // Fewer rows: texts and the current cell beyond them go.
  grid->SetNumberRows(1);
  EXPECT_EQ(grid->GetCurrentRow(), 0);
  EXPECT_EQ(grid->QuickGetText(1, 1), L"");
  EXPECT_EQ(grid->QuickGetText(1, -1), L"列1");
  EXPECT_FALSE(act(d, DialogAction::clickCell(kGridId, 1, 1)));
}

TEST_F(ListGridTest, SubclassedListKeepsTheTemplateStyles) {
  ListDialog d;
  auto* mine = new ListCtrl;
  ASSERT_TRUE(d.subclassControl(kList, mine));
  EXPECT_EQ(d.control(kList), mine);
  EXPECT_EQ(mine->GetStyle(), LVS_REPORT | LVS_SINGLESEL | LVS_EDITLABELS);
}
