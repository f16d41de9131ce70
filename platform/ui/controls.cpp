/*
 * Stores a control's dialog id and its shown bitmap id as dynamic Qt properties on the widget, so
 * any widget can carry them without a subclass. Lookup by id searches all descendants. The signals
 * of standard controls are connected once to notifyParent, which packs the id and code into a
 * WM_COMMAND for the nearest ancestor that is a MessageTarget. Reading and setting text choose
 * each widget's own text by its type and fall back to a kvxText property.
 */
#include "platform/ui/controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVariant>
#include <QWidget>

#include "platform/ui/messages.h"

namespace platform::ui {
namespace {
constexpr const char* kIdProperty = "kvxControlId";
constexpr const char* kBitmapProperty = "kvxBitmapId";
}  // namespace

void setControlId(QWidget* control, int id) {
  if (control) control->setProperty(kIdProperty, id);
}

int controlId(const QWidget* control) {
  if (!control) return 0;
  QVariant v = control->property(kIdProperty);
  // A widget that was never given an id reads as 0, the same as one whose id was cleared.
  return v.isValid() ? v.toInt() : 0;
}

std::vector<QWidget*> findControls(const QWidget* parent, int id) {
  std::vector<QWidget*> found;
  if (!parent) return found;
  // findChildren searches recursively, so controls inside group boxes or other containers are
  // found; findControl takes the first one in that order.
  for (QWidget* w : parent->findChildren<QWidget*>()) {
    QVariant v = w->property(kIdProperty);
    if (v.isValid() && v.toInt() == id) found.push_back(w);
  }
  return found;
}

QWidget* findControl(const QWidget* parent, int id) {
  auto all = findControls(parent, id);
  return all.empty() ? nullptr : all.front();
}

void setShownBitmapId(QWidget* control, int bitmapId) {
  if (control) control->setProperty(kBitmapProperty, bitmapId);
}

int shownBitmapId(const QWidget* control) {
  if (!control) return 0;
  QVariant v = control->property(kBitmapProperty);
  return v.isValid() ? v.toInt() : 0;
}


void notifyParent(QWidget* control, int code) {
  if (!control) return;
  const int id = controlId(control);
  // The low word is the id and the high word the code, both cut to 16 bits: id 1001 (0x3E9) with
  // EN_CHANGE (0x300) gives 0x030003E9.
  const WPARAM wParam = static_cast<WPARAM>((static_cast<unsigned>(id) & 0xFFFF) |
                                            (static_cast<unsigned>(code) & 0xFFFF) << 16);
  // Plain Qt containers in between are skipped; when no ancestor is a MessageTarget, the
  // notification is dropped.
  for (QWidget* p = control->parentWidget(); p; p = p->parentWidget()) {
    if (dynamic_cast<MessageTarget*>(p)) {
      sendMessage(p, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(control));
      return;
    }
  }
}

void wireNotifications(QWidget* control) {
  // The kvxWired mark stops a second call from connecting again, which would send each
  // notification twice.
  if (!control || control->property("kvxWired").toBool()) return;
  control->setProperty("kvxWired", true);
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [button] { notifyParent(button, BN_CLICKED); });
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { notifyParent(edit, EN_CHANGE); });
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
    QObject::connect(text, &QPlainTextEdit::textChanged, text, [text] { notifyParent(text, EN_CHANGE); });
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // activated fires only when the user picks an entry, not on setCurrentIndex, so changes made
    // in code send no CBN_SELCHANGE; a list's currentRowChanged fires for both.
    QObject::connect(combo, &QComboBox::activated, combo, [combo] { notifyParent(combo, CBN_SELCHANGE); });
  } else if (auto* list = qobject_cast<QListWidget*>(control)) {
    QObject::connect(list, &QListWidget::currentRowChanged, list, [list] { notifyParent(list, LBN_SELCHANGE); });
  }
}


std::wstring windowText(const QWidget* w) {
  if (!w) return {};
  QString s;
  if (auto* label = qobject_cast<const QLabel*>(w)) s = label->text();
  else if (auto* button = qobject_cast<const QAbstractButton*>(w)) s = button->text();
  else if (auto* edit = qobject_cast<const QLineEdit*>(w)) s = edit->text();
  else if (auto* text = qobject_cast<const QPlainTextEdit*>(w)) s = text->toPlainText();
  else if (auto* combo = qobject_cast<const QComboBox*>(w)) s = combo->currentText();
  else if (auto* group = qobject_cast<const QGroupBox*>(w)) s = group->title();
  else if (w->isWindow()) s = w->windowTitle();
  else s = w->property("kvxText").toString();
  return s.toStdWString();
}

void setWindowText(QWidget* w, std::wstring_view text) {
  if (!w) return;
  const QString s = QString::fromStdWString(std::wstring(text));
  if (auto* label = qobject_cast<QLabel*>(w)) label->setText(s);
  else if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(s);
  else if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(s);
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) plain->setPlainText(s);
  else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (combo->isEditable()) combo->setEditText(s);
    else combo->setCurrentIndex(combo->findText(s));
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) group->setTitle(s);
  else if (w->isWindow()) w->setWindowTitle(s);
  else {
    w->setProperty("kvxText", s);
    w->update();
  }
}


void createChild(QWidget* control, uint32_t style, std::wstring_view text, const QRect& rect,
                 QWidget* parent, int id) {
  if (!control) return;
  // Qt hides a widget when its parent changes, so visibility is set only after the reparenting.
  control->setParent(parent);
  setControlId(control, id);
  setWindowText(control, text);
  control->setGeometry(rect);
  control->setEnabled(!(style & WS_DISABLED));
  control->setVisible((style & WS_VISIBLE) != 0);
  wireNotifications(control);
}

}  // namespace platform::ui
