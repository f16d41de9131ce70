/*
 * Runs an in-place line editor over one list cell. The constructor places, aligns, fills and
 * focuses it. Key presses widen it to fit its text, and Enter or Esc hand the focus back to the
 * list. Every way out ends in EndEdit, which runs once: it hides the editor, sends the end-of-edit
 * notification to the list's parent and queues the editor's deletion.
 */
#include "cad/insertui/grid_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>

#include "platform/ui/controls.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/notify.h"

namespace pu = platform::ui;

namespace insertui {

CGridEdit::CGridEdit(QWidget* list, int item, int subItem, std::wstring initText, const QRect& rect, int format)
    : QLineEdit(list), m_pList(list), m_iItem(item), m_iSubItem(subItem), m_sInitText(std::move(initText)) {
  setFont(list->font());
  // The column format's justify bits choose the alignment. Any other value, left included, falls
  // to left alignment.
  switch (format & pu::LVCFMT_JUSTIFYMASK) {
    case pu::LVCFMT_RIGHT:
      setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      break;
    case pu::LVCFMT_CENTER:
      setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
      break;
    default:
      setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  setGeometry(rect);
  setText(QString::fromStdWString(m_sInitText));
  show();
  setFocus(Qt::OtherFocusReason);
  selectAll();
}

bool CGridEdit::event(QEvent* e) {
  // Enter, Esc, Delete and keys with Ctrl belong to the editor, never to the
  // dialog's shortcuts or navigation.
  if (e->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape ||
        key->key() == Qt::Key_Delete || (key->modifiers() & Qt::ControlModifier)) {
      e->accept();
      return true;
    }
  }
  return QLineEdit::event(e);
}

void CGridEdit::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
    // Set before the focus moves, so whichever path ends the edit knows whether Esc cancelled it.
    m_bEscape = e->key() == Qt::Key_Escape;
    e->accept();
    // Handing the focus to the list can run focusOutEvent first, which already ends the edit. The
    // QPointer skips EndEdit if the editor is gone, and m_bEnded turns a second call into a no-op.
    QPointer<CGridEdit> self(this);
    // Giving the focus back ends the edit; inside a window that is not
    // active no focus change is delivered, so end it here then.
    m_pList->setFocus(Qt::OtherFocusReason);
    if (self) EndEdit();
    return;
  }
  QLineEdit::keyPressEvent(e);
  // Keys that produce no text leave the width alone.
  if (!e->text().isEmpty()) FitText();
  e->accept();
}

void CGridEdit::FitText() {
  // The 5 px is slack. For example, a 100 px text wants 105; a 90 px editor at x 60 in a list
  // whose client right edge is 149 is capped at 149 + 1 - 60 = 90, and max() keeps the width from
  // ever shrinking.
  const int wanted = fontMetrics().horizontalAdvance(text()) + 5;
  if (wanted <= width()) return;
  int limit = wanted;
  if (auto* list = dynamic_cast<pu::ListCtrl*>(m_pList)) limit = list->GetClientRect().right() + 1 - x();
  resize(std::max(width(), std::min(wanted, limit)), height());
}

void CGridEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  EndEdit();
}

void CGridEdit::EndEdit() {
  if (m_bEnded) return;
  m_bEnded = true;
  std::wstring text = this->text().toStdWString();
  pu::NMLVDISPINFOW info;
  info.hdr.hwndFrom = m_pList;
  info.hdr.idFrom = static_cast<uintptr_t>(pu::controlId(m_pList));
  info.hdr.code = pu::LVN_ENDLABELEDITW;
  info.item.mask = pu::LVIF_TEXT;
  info.item.iItem = m_iItem;
  info.item.iSubItem = m_iSubItem;
  // Esc sends a null text, so a cancel can be told from an empty entry. The text buffer lives only
  // until this call returns.
  info.item.pszText = m_bEscape ? nullptr : text.data();
  info.item.cchTextMax = static_cast<int>(text.size());
  // The parent's handler may destroy the editor; the QPointer keeps deleteLater from running on a
  // freed object.
  QPointer<CGridEdit> self(this);
  hide();
  pu::sendNotify(m_pList->parentWidget(), info.hdr);
  if (self) deleteLater();
}

}  // namespace insertui
