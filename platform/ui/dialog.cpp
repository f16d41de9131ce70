/*
 * Builds a QDialog from a template in dialog units: each control kind becomes a Qt widget with its
 * id and geometry, and radio buttons are gathered into exclusive button groups keyed by the first
 * radio's id. Messages arrive through windowMessage. WM_COMMAND goes to command, which runs a
 * registered handler or acts on IDOK and IDCANCEL clicks. WM_NOTIFY tries reflection and then
 * notify handlers, and other messages go to message handlers and then to the virtual message.
 * initDialog runs once, before the first show or exec, and under a ScriptedUser exec queues the
 * scripted answer, limits the dialog's life with a timeout and records the result.
 */
#include "platform/ui/dialog.h"

#include <memory>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

#include "platform/ui/combo_box.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/scripted_user.h"
#include "platform/ui/top_window.h"
#include "platform/win/gui_thread.h"

namespace platform::ui {
namespace {

// The dialogs now visible, in the order shown. Entries join in showEvent and leave on hide or
// destruction, so openDialogs never returns a destroyed dialog.
std::vector<Dialog*>& shownDialogs() {
  static std::vector<Dialog*> dialogs;
  return dialogs;
}

// Custom kinds get a bare QWidget whose text is kept in the kvxText property, which windowText
// reads.
QWidget* makeControl(const ControlTemplate& c, QWidget* parent) {
  const QString text = QString::fromStdWString(c.text);
  switch (c.kind) {
    case ControlKind::Static: {
      auto* label = new QLabel(text, parent);
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case ControlKind::Frame:
      return new QLabel(parent);
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
      auto* button = new QPushButton(text, parent);
      // Enter is handled by keyPressEvent through defaultButtonId_, so no Qt push button may claim
      // it as auto-default.
      button->setAutoDefault(false);
      return button;
    }
    case ControlKind::Edit:
      if (c.style & kStyleMultiLine) {
        auto* edit = new QPlainTextEdit(text, parent);
        edit->setReadOnly(c.style & kStyleReadOnly);
        return edit;
      } else {
        auto* edit = new QLineEdit(text, parent);
        edit->setReadOnly(c.style & kStyleReadOnly);
        if (c.style & kStylePassword) edit->setEchoMode(QLineEdit::Password);
        if (c.style & kStyleNumber)
          edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        return edit;
      }
    case ControlKind::CheckBox:
      return new QCheckBox(text, parent);
    case ControlKind::RadioButton: {
      auto* radio = new QRadioButton(text, parent);
      radio->setAutoExclusive(false);  // exclusive through the dialog's radio groups
      return radio;
    }
    case ControlKind::GroupBox:
      return new QGroupBox(text, parent);
    case ControlKind::ComboBox:
    case ControlKind::DropList: {
      auto* combo = new ComboBox(parent);
      combo->setEditable(c.kind == ControlKind::ComboBox);
      // A drop list has no edit field, so only an editable combo uses the template text.
      if (combo->isEditable()) combo->setEditText(text);
      return combo;
    }
    case ControlKind::ListBox:
      return new QListWidget(parent);
    case ControlKind::ListView: {
      auto* view = new ListCtrl(parent);
      // Every list view is a report view; only single selection and label editing come from the
      // template.
      view->ModifyStyle(LVS_TYPEMASK, LVS_REPORT | (c.style & kStyleSingleSel ? LVS_SINGLESEL : 0) |
                                          (c.style & kStyleEditLabels ? LVS_EDITLABELS : 0));
      return view;
    }
    case ControlKind::Custom:
      break;
  }
  auto* placeholder = new QWidget(parent);
  placeholder->setProperty("kvxText", text);
  return placeholder;
}

}  // namespace

Dialog::Dialog(const DialogTemplate& t, std::string className, QWidget* parent)
    : QDialog(parent), templateId_(t.id), className_(std::move(className)) {
  if (t.frameless) setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowTitle(QString::fromStdWString(t.caption));
  // The base units come from the font, and both the size and every control rectangle are mapped
  // with them, so the font must be set first.
  setFont(dialogFont(t.font));
  baseUnits_ = dialogBaseUnits(font());
  resize(mapDialogSize(QSize(t.cx, t.cy), baseUnits_));
  createControls(t);
}

Dialog::~Dialog() {
  // The handle goes while the dialog is still whole.
  hwnd_ = nullptr;
  detachWindow(this);
  auto& dialogs = shownDialogs();
  dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
}

QRect Dialog::mapDialogRect(const QRect& dialogUnits) const {
  return platform::ui::mapDialogRect(dialogUnits, baseUnits_);
}

void Dialog::createControls(const DialogTemplate& t) {
  QButtonGroup* group = nullptr;
  for (const ControlTemplate& c : t.controls) {
    QWidget* w = makeControl(c, this);
    setControlId(w, c.id);
    w->setGeometry(mapDialogRect(QRect(c.x, c.y, c.cx, c.cy)));
    // A combo box's template height is the height of its opened list; the
    // box itself is as high as its font makes it.
    if (auto* combo = qobject_cast<QComboBox*>(w)) combo->resize(combo->width(), combo->sizeHint().height());
    w->setEnabled(!(c.style & kStyleDisabled));
    w->setVisible(c.visible);
    if (c.kind == ControlKind::DefPushButton) defaultButtonId_ = c.id;
    // A radio joins the open group until a control with kStyleGroup closes it, and its value is
    // its position counted from 0. For example, radios 101 (group), 102 and 103, then a
    // group-styled check box 104 and radio 105, give group 101 with values 0 to 2 and group 105
    // with value 0.
    if (c.style & kStyleGroup) group = nullptr;
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
      if (!group) {
        group = new QButtonGroup(this);
        group->setExclusive(true);
        radioGroups_[c.id] = group;
      }
      group->addButton(radio, static_cast<int>(group->buttons().size()));
    }
    wireNotifications(w);
  }
}

// The replacement takes over the old control's id, place, enabled state, text, stacking position,
// radio value, list styles and visibility, and then the old control is deleted. Returns false when
// the id is missing, the replacement is null or both are the same widget.
bool Dialog::subclassControl(int id, QWidget* replacement) {
  QWidget* old = control(id);
  if (!old || !replacement || old == replacement) return false;
  replacement->setParent(this);
  setControlId(replacement, id);
  replacement->setGeometry(old->geometry());
  replacement->setEnabled(old->isEnabled());
  setWindowText(replacement, windowText(old));
  // Stacking it just under the old control gives it the old control's place in the z-order once
  // that control is gone.
  replacement->stackUnder(old);
  if (auto* oldRadio = qobject_cast<QRadioButton*>(old)) {
    if (auto* newRadio = qobject_cast<QRadioButton*>(replacement)) {
      for (auto& [first, group] : radioGroups_) {
        if (group->buttons().contains(oldRadio)) {
          // Reusing the old position keeps the numbers used by radioValue and setRadioValue
          // unchanged.
          const int position = group->id(oldRadio);
          group->removeButton(oldRadio);
          newRadio->setAutoExclusive(false);
          group->addButton(newRadio, position);
          if (first == id) break;
        }
      }
    }
  }
  // A list keeps the template's styles (report view, single selection,
  // label editing).
  if (auto* oldList = dynamic_cast<ListCtrl*>(old)) {
    if (auto* newList = dynamic_cast<ListCtrl*>(replacement)) newList->ModifyStyle(~0u, oldList->GetStyle());
  }
  // isHidden reflects an explicit hide, whereas isVisible is false for every child until the
  // dialog is first shown.
  replacement->setVisible(!old->isHidden());
  setControlId(old, 0);
  delete old;
  wireNotifications(replacement);
  return true;
}

void Dialog::addControl(QWidget* w, int id, const QRect& rect) {
  if (!w) return;
  w->setParent(this);
  setControlId(w, id);
  w->setGeometry(rect);
  w->show();
  wireNotifications(w);
}

std::wstring Dialog::itemText(int id) const { return windowText(control(id)); }

void Dialog::setItemText(int id, std::wstring_view text) { setWindowText(control(id), text); }

bool Dialog::isChecked(int id) const {
  auto* button = control<QAbstractButton>(id);
  return button && button->isChecked();
}

void Dialog::setChecked(int id, bool checked) {
  if (auto* button = control<QAbstractButton>(id)) button->setChecked(checked);
}

QButtonGroup* Dialog::radioGroup(int firstId) const {
  auto it = radioGroups_.find(firstId);
  return it == radioGroups_.end() ? nullptr : it->second;
}

int Dialog::radioValue(int firstId) const {
  QButtonGroup* group = radioGroup(firstId);
  // Returns -1 when there is no such group or no button in it is checked.
  return group ? group->checkedId() : -1;
}

void Dialog::setRadioValue(int firstId, int value) {
  QButtonGroup* group = radioGroup(firstId);
  if (!group) return;
  if (QAbstractButton* button = group->button(value)) {
    button->setChecked(true);
  } else if (QAbstractButton* checked = group->checkedButton()) {
    // An exclusive group will not uncheck its checked button, so exclusivity is lifted for a
    // moment. A value with no button, such as 5 in a three-button group, leaves no button checked.
    group->setExclusive(false);
    checked->setChecked(false);
    group->setExclusive(true);
  }
}

void Dialog::addToRadioGroup(int firstId, QRadioButton* radio) {
  QButtonGroup* group = radioGroup(firstId);
  if (!group || !radio) return;
  radio->setAutoExclusive(false);
  group->addButton(radio, static_cast<int>(group->buttons().size()));
}

void Dialog::onCommand(int id, std::function<void()> handler, int code) {
  // There is one handler per (id, code); registering again replaces the earlier handler.
  commandHandlers_[{id, code}] = std::move(handler);
}

void Dialog::onMessage(unsigned msg, std::function<LRESULT(WPARAM, LPARAM)> handler) {
  messageHandlers_[msg] = std::move(handler);
}

void Dialog::onNotify(int id, unsigned code, std::function<LRESULT(NMHDR&)> handler) {
  notifyHandlers_[{id, code}] = std::move(handler);
}

LRESULT Dialog::windowMessage(unsigned msg, WPARAM wParam, LPARAM lParam, bool& handled) {
  if (msg == WM_COMMAND) {
    handled = true;
    // The id is read as a signed 16-bit value, so 0xFFFF gives -1; for example, wParam 0x030003E9
    // gives id 1001 and code 0x300.
    command(static_cast<int>(static_cast<int16_t>(wParam & 0xFFFF)),
            static_cast<int>((wParam >> 16) & 0xFFFF));
    return 0;
  }
  if (msg == WM_NOTIFY && lParam) {
    NMHDR& header = *reinterpret_cast<NMHDR*>(lParam);
    LRESULT result = 0;
    // The control's own reflected handling comes before handlers registered with onNotify.
    if (reflectNotify(header, result)) {
      handled = true;
      return result;
    }
    auto notified = notifyHandlers_.find({static_cast<int>(header.idFrom), header.code});
    if (notified != notifyHandlers_.end()) {
      handled = true;
      return notified->second(header);
    }
  }
  auto it = messageHandlers_.find(msg);
  if (it != messageHandlers_.end()) {
    handled = true;
    return it->second(wParam, lParam);
  }
  return message(msg, wParam, lParam, handled);
}

LRESULT Dialog::message(unsigned, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

void Dialog::command(int id, int code) {
  // A registered handler replaces the built-in IDOK and IDCANCEL handling, so it can keep the
  // dialog open.
  auto it = commandHandlers_.find({id, code});
  if (it != commandHandlers_.end()) {
    it->second();
    return;
  }
  if (code != BN_CLICKED) return;
  if (id == IDOK) ok();
  else if (id == IDCANCEL) cancel();
}

void Dialog::ensureWindow() {
  if (!hwnd_.load()) hwnd_ = attachWindow(this);
}

void Dialog::ensureInitialised() {
  if (initialised_) return;
  // The flag is set before initDialog, so a show that initDialog causes does not run it again.
  initialised_ = true;
  ensureWindow();
  initDialog();
}

void Dialog::done(int result) {
  hwnd_ = nullptr;
  detachWindow(this);
  QDialog::done(result);
}

void Dialog::showEvent(QShowEvent* event) {
  ensureInitialised();
  // ensureWindow is called again because done releases the handle: a dialog shown again after
  // closing gets a new handle, while initDialog does not run twice.
  ensureWindow();
  auto& dialogs = shownDialogs();
  if (std::find(dialogs.begin(), dialogs.end(), this) == dialogs.end()) dialogs.push_back(this);
  QDialog::showEvent(event);
  if (ScriptedUser::active()) {
    ShownRecord shown{templateId_, className_, {}};
    for (QWidget* child : findChildren<QWidget*>()) {
      const int id = controlId(child);
      // Only positive ids are recorded, and for a repeated id only the first child found.
      if (id > 0 && !shown.texts.count(id)) shown.texts[id] = windowText(child);
    }
    ScriptedUser::record(shown);
  }
}

void Dialog::hideEvent(QHideEvent* event) {
  auto& dialogs = shownDialogs();
  dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
  QDialog::hideEvent(event);
}

void Dialog::keyPressEvent(QKeyEvent* event) {
  // Keypad Enter carries KeypadModifier, so that modifier is allowed as well as none.
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      command(defaultButtonId_, BN_CLICKED);
      return;
    }
    if (event->key() == Qt::Key_Escape) {
      command(IDCANCEL, BN_CLICKED);
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

// Closing through QDialog, for example with the window's close button, becomes an IDCANCEL click
// and reaches the same handlers as Escape.
void Dialog::reject() { command(IDCANCEL, BN_CLICKED); }

std::vector<Dialog*> Dialog::openDialogs() { return shownDialogs(); }

int Dialog::exec() {
  if (!platform::win::isGuiThread())
    return platform::win::callOnGuiThread<int>([this] { return exec(); });
  ensureInitialised();
  std::optional<DialogAnswer> answer = ScriptedUser::takeDialogAnswer(templateId_, className_);
  QPointer<Dialog> self(this);
  // Shared so that the queued lambda and the record made after exec see the same string; it stays
  // empty when no picture was taken.
  auto picture = std::make_shared<std::string>();
  if (answer || ScriptedUser::active()) {
    // Once shown: its picture first (when asked for), then the answer.
    std::vector<DialogAction> actions = answer ? answer->actions : std::vector<DialogAction>{};
    const bool picturedLater = std::any_of(actions.begin(), actions.end(), [](const DialogAction& a) {
      return a.kind == DialogAction::Kind::Picture;
    });
    // A zero-delay timer fires only once exec's event loop runs, that is, after the dialog is
    // shown. A Picture action in the script takes the picture itself, so none is taken first. The
    // actions stop as soon as the dialog closes or is deleted.
    QTimer::singleShot(0, this, [self, picture, picturedLater, actions = std::move(actions)] {
      if (self && self->isVisible() && !picturedLater) *picture = ScriptedUser::takePicture(*self);
      for (const DialogAction& action : actions) {
        if (!self || !self->isVisible()) break;
        ScriptedUser::apply(*self, action);
      }
    });
  }
  QTimer* watchdog = nullptr;
  if (ScriptedUser::active()) {
    // Nobody sees this window: a dialog that the script leaves open ends.
    watchdog = new QTimer(this);
    watchdog->setSingleShot(true);
    connect(watchdog, &QTimer::timeout, this, [self] {
      // done bypasses the command handlers, so the dialog ends with IDCANCEL even if an IDCANCEL
      // handler would keep it open.
      if (self && self->isVisible()) self->done(IDCANCEL);
    });
    watchdog->start(static_cast<int>(ScriptedUser::dialogTimeout()));
  }
  const int result = QDialog::exec();
  if (self) {
    // A dialog deleted during exec takes its child watchdog with it, and nothing is recorded.
    delete watchdog;
    ScriptedUser::record(DialogRecord{templateId_, className_, result, answer.has_value(), *picture});
  }
  return result;
}

}  // namespace platform::ui
