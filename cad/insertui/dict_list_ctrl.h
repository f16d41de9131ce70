// CDictListCtrl: the attribute list of the settings dialog's third page. A
// click opens the cell editor where the row's kind allows it (user
// attributes: columns 1 to 3; system attributes: column 3 unless the
// attribute is one of the built-in six); the end of an edit refuses empty
// and duplicate names; the list follows the clicked row with the two delete
// buttons.
#pragma once
#include <string>

#include <QPointer>

#include "cad/insertui/grid_list_ctrl.h"

namespace insertui {

// The list's id in the settings dialog.
inline constexpr int IDC_ATTRIBUTE_LIST = 16020;
// Posted to the dialog when a cell's text changed: wParam row, lParam column.
inline constexpr unsigned WM_ATTRIBUTE_CELL_CHANGED = 0x463;
// The names of the built-in attributes whose default value is not edited.
extern const wchar_t* const kBuiltInAttributeNames;

class CDictListCtrl : public CGridListCtrl {
 public:
  using CGridListCtrl::CGridListCtrl;

  // The hidden delete button 16018 and the bitmap button 1258 that the list
  // enables, disables, shows and hides.
  void SetDeleteButtons(QWidget* hiddenButton, QWidget* bitmapButton);
  // Enables both buttons (and shows the bitmap button) or disables both (and
  // hides it).
  void EnableDeleteButtons(bool enable);
  QWidget* HiddenDeleteButton() const { return m_pHiddenDelete; }
  QWidget* BitmapDeleteButton() const { return m_pBmpDelete; }

  // The four columns for a list of width W (a = W / 12) and the extended
  // styles gridlines, check boxes and full-row select.
  void SetUpColumns();

  // Whether the check-box change being notified now came from the keyboard
  // (Space on the focused row).
  bool IsKeyboardToggle() const { return m_bKeyToggle; }

  const std::wstring& TextBeforeEdit() const { return m_strBeforeEdit; }

 protected:
  void OnLButtonDown(unsigned flags, const QPoint& point) override;
  void OnKeyDown(uint16_t virtualKey) override;
  // LVN_ENDLABELEDITW from the cell editor, LVN_BEGINLABELEDITW of the list.
  bool reflectNotify(platform::ui::NMHDR& header, platform::ui::LRESULT& result) override;

 private:
  platform::ui::LRESULT OnEndLabelEdit(platform::ui::NMLVDISPINFOW& info);

  std::wstring m_strBeforeEdit;  // at most 159 characters
  QPointer<QWidget> m_pHiddenDelete;
  QPointer<QWidget> m_pBmpDelete;
  bool m_bKeyToggle = false;
};

}  // namespace insertui
