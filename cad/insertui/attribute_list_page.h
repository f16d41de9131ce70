// The attribute page of the settings dialog ("自定义零件库属性"): the rows
// of the attribute mapping in a CDictListCtrl, filled from the CAD's
// attribute-mapping file (or the default attribute file while the CAD has
// none), edited in place, added and deleted, and written back as a new file.
// The dialog keeps one page object; it routes the list's notifications, the
// cell-changed message and the add and delete commands here, and is told of
// every change through the dirty callback (dirty flag, Apply shown).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QRect>

#include "cad/clientcfg/attribute_rows.h"
#include "cad/insertui/dict_list_ctrl.h"
#include "platform/ui/notify.h"

class QWidget;

namespace insertui {

using clientcfg::BomAttributeRow;

class AttributeListPage {
 public:
  AttributeListPage(CDictListCtrl* list, std::function<void()> setDirty);
  ~AttributeListPage();
  AttributeListPage(const AttributeListPage&) = delete;
  AttributeListPage& operator=(const AttributeListPage&) = delete;

  // Set-up: places the list at 125, 47 (410 x 186), then at
  // (l+125, t+48)-(r-3, b-80) of the client rectangle, and makes its columns.
  void SetUp(const QRect& dialogClient);
  // Fills the list from the attribute-mapping file, or from the default
  // attribute file when that one does not exist; empty when neither does.
  void Fill(const std::wstring& customBomPath, const std::wstring& defaultBomPath);
  // Restore: empties the rows and the list and fills them again.
  void Reload(const std::wstring& customBomPath, const std::wstring& defaultBomPath);
  // Reads the rows of a plain working copy into the list (one item each,
  // ticked when Visible is non-zero, the row as item data).
  bool ReadAttributeList(const char* plainPath);
  // Writes every list item with a row, in list order, as a new
  // attribute-mapping file. False when the file could not be written.
  bool SaveAttributeList(const std::wstring& customBomPath);

  // "增加": a user attribute named 未命名1, 未命名2, ... (the first free
  // number among the user attributes' names), selected and in view.
  void Add();
  // "删除": removes the selected user attribute. Nothing happens when no
  // row is selected or the selected row is a system attribute.
  void Delete();
  // The first free name: the base with 1, 2, 3, ... appended, equal to
  // neither name of any user attribute.
  std::wstring NextAttributeName() const;

  // LVN_ITEMCHANGED of the list: a check-box change by the mouse on the box
  // or by the keyboard stores "1" or "0" in the row's Visible.
  void OnItemChanged(const platform::ui::NMLISTVIEW& change);
  // Message 0x463 (row, column): stores the cell's text in the row.
  void OnCellChanged(int row, int column);

  const std::vector<std::unique_ptr<BomAttributeRow>>& Rows() const { return m_rows; }
  CDictListCtrl* List() const { return m_pList.data(); }

 private:
  BomAttributeRow* RowOfItem(int item) const;
  void Clear();

  QPointer<CDictListCtrl> m_pList;
  std::function<void()> m_setDirty;
  std::vector<std::unique_ptr<BomAttributeRow>> m_rows;
};

}  // namespace insertui
