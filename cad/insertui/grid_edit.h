// CGridEdit: the in-place editor of one cell of a CGridListCtrl. It ends when
// it loses the focus: it then sends LVN_ENDLABELEDITW (the list's id, the row
// and column, the text, or null when Esc cancelled it) to the list's parent
// and destroys itself. Enter and Esc give the focus back to the list.
#pragma once
#include <string>

#include <QLineEdit>

namespace insertui {

class CGridEdit : public QLineEdit {
 public:
  // A child of `list` over `rect`, aligned as the column (LVCFMT_*), showing
  // `initText` all selected, with the focus.
  CGridEdit(QWidget* list, int item, int subItem, std::wstring initText, const QRect& rect, int format);

  int Item() const { return m_iItem; }
  int SubItem() const { return m_iSubItem; }
  bool IsCancelled() const { return m_bEscape; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Sends the end of the edit and destroys the editor (once).
  void EndEdit();
  void FitText();

  QWidget* m_pList;
  int m_iItem;
  int m_iSubItem;
  std::wstring m_sInitText;
  bool m_bEscape = false;
  bool m_bEnded = false;
};

}  // namespace insertui
