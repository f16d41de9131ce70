/*
 * Implements the naming-mode grid. OnSetup rebuilds the rows and columns from m_modes, sizes each
 * column as a share of the client width, makes locked cells read-only and fills every cell through
 * FillRows. A double-click opens the editor only on unlocked cells. OnEditFinish trims the edited
 * text and, when it differs without regard to case, stores it in the mode's matching member, posts
 * WM_NAMING_CELL_CHANGED to the parent and refills the cells. AddMode and DeleteLastMode change
 * the list and lay the grid out again.
 */
#include "cad/insertui/my_cug.h"

#include <QMetaObject>

#include "platform/ui/messages.h"

namespace pu = platform::ui;

namespace insertui {
namespace {

constexpr int kColumns = 8;
constexpr int kRowHeight = 18;
constexpr const wchar_t* kHeadings[kColumns] = {L"编号",  L"前置编码", L"分隔符1", L"字段1",
                                                L"分隔符2", L"字段2",   L"分隔符3", L"后置编码"};

// Maps each column to the NamingMode member it shows. Column 0 has no member because it shows the
// computed number; FillRows and OnEditFinish only index from column 1, so the null entry is never
// dereferenced.
std::wstring NamingMode::*const kColumnText[kColumns] = {
    nullptr,
    &NamingMode::Prefix,
    &NamingMode::Separator1,
    &NamingMode::Field1,
    &NamingMode::Separator2,
    &NamingMode::Field2,
    &NamingMode::Separator3,
    &NamingMode::Suffix,
};

// Strips only the space character from both ends, not tabs. For example, "  ab " gives "ab" (first
// 2, last 3, length 2), and an empty or all-space string gives an empty one.
std::wstring TrimSpaces(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  return QString::fromStdWString(a).compare(QString::fromStdWString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

// col <= 0 also covers the row-heading column -1. The heading row -1 is locked only in those
// columns, since the row ranges start at 0.
bool CMyCug::IsLockedCell(int col, long row) {
  return col <= 0 || (col == 3 && row >= 0 && row <= 2) || (col == 5 && row >= 0 && row <= 1);
}

void CMyCug::OnSetup() {
  hide();
  SetNumberRows(0);
  SetNumberCols(0);
  const long rows = static_cast<long>(m_modes.size());
  SetNumberRows(rows);
  SetNumberCols(kColumns);
  const int w = GetClientWidth();
  // The eight shares add up to 18.3 of 19, so a little width stays unused. With w 380 the columns
  // come to 26, 56, 40, 54, 40, 54, 40 and 56, which is 366 in all.
  SetColWidth(0, static_cast<int>(w * 1.3 / 19));
  SetColWidth(1, static_cast<int>(w * 2.8 / 19));
  SetColWidth(2, 2 * w / 19);
  SetColWidth(3, static_cast<int>(w * 2.7 / 19));
  SetColWidth(4, 2 * w / 19);
  SetColWidth(5, static_cast<int>(w * 2.7 / 19));
  SetColWidth(6, 2 * w / 19);
  SetColWidth(7, static_cast<int>(w * 2.8 / 19));
  // Starting at -1 gives the heading row the same height as the mode rows.
  for (long row = -1; row < rows; ++row) SetRowHeight(row, kRowHeight);
  for (int col = 0; col < kColumns; ++col) QuickSetText(col, -1, kHeadings[col]);
  // The cells that cannot be edited are read-only in the grid as well, so
  // that no road into the editor reaches them.
  for (long row = 0; row < rows; ++row)
    for (int col = 0; col < kColumns; ++col) SetCellReadOnly(col, row, IsLockedCell(col, row));
  FillRows();
  RedrawAll();
}

void CMyCug::FillRows() {
  for (size_t i = 0; i < m_modes.size(); ++i) {
    NamingMode& mode = m_modes[i];
    const long row = static_cast<long>(i);
    // Numbers are taken from the list position on every fill, so after an add or a delete they run
    // 1, 2, 3 and so on without gaps.
    mode.Number = static_cast<int>(i) + 1;
    QuickSetText(0, row, std::to_wstring(mode.Number));
    for (int col = 1; col < kColumns; ++col) QuickSetText(col, row, mode.*kColumnText[col]);
  }
}

void CMyCug::OnDClicked(int col, long row, QRect*, QPoint*, bool) {
  if (IsLockedCell(col, row)) return;
  StartEdit();
}

int CMyCug::OnEditFinish(int col, long row, QWidget*, const std::wstring& string, bool cancelFlag) {
  // Esc leaves the mode as it was.
  if (cancelFlag) return 1;
  // Rejects the heading row and any row beyond either the grid or the list, so m_modes[row] below
  // is always in range.
  if (row < 0 || row >= GetNumberRows() || row >= static_cast<long>(m_modes.size())) return 1;
  if (col < 1 || col >= kColumns) return 1;
  const std::wstring text = TrimSpaces(string);
  // The comparison ignores case, so changing only the case (abc to ABC) counts as no change.
  // Nothing is stored or posted, and the queued refill puts the old text back.
  if (!EqualNoCase(text, TrimSpaces(QuickGetText(col, row)))) {
    // The dialog handles this message by marking itself dirty.
    pu::postMessage(parentWidget(), WM_NAMING_CELL_CHANGED, static_cast<pu::WPARAM>(row), col);
    m_modes[row].*kColumnText[col] = text;
    FillRows();
  }
  // The grid puts the accepted text into the cell once this returns; the
  // cells show the modes again right after, so that a trimmed or dropped
  // edit shows what will be saved.
  QMetaObject::invokeMethod(this, [this] {
    FillRows();
    update();
  }, Qt::QueuedConnection);
  return 1;
}

void CMyCug::AddMode() {
  m_modes.push_back(NamingMode{});
  // OnSetup hides the grid, so it has to be shown again after the layout.
  OnSetup();
  show();
}

void CMyCug::DeleteLastMode() {
  if (m_modes.empty()) return;
  m_modes.pop_back();
  OnSetup();
  show();
}

}  // namespace insertui
