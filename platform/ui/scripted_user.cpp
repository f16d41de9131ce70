/*
 * Keeps one process-wide State behind a single mutex, holding the queued answers for dialogs,
 * message boxes and pickers and the records of what happened. The first time a public method calls
 * loaded(), that State is filled from the JSON script named by KVX_SCRIPTED_USER. The take*
 * methods pop queued answers for the code that shows windows, and each record overload appends to
 * a list and writes one JSON line to the log, while the getters return copies. waitForDialog and
 * act run their lookup on the GUI thread and choose an open Dialog, and apply runs play, which
 * turns a DialogAction into synthesized Qt events or direct widget calls, then records the
 * outcome.
 */
#include "platform/ui/scripted_user.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/base/text.h"
#include "platform/ui/cell_view.h"
#include "platform/ui/cursor_pos.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window_probe.h"
#include "platform/win/gui_thread.h"

namespace pb = platform::base;

namespace platform::ui {
namespace {

using nlohmann::json;

// Every field is read and written only while mutex is held; the deques are first-in first-out
// queues consumed by the take* methods, and the vectors only grow until reset.
struct State {
  std::mutex mutex;
  // loaded means the environment's script has been looked at (once per process, or suppressed by
  // reset); active means answers should be given instead of waiting for a person, and it can be
  // true with every queue empty.
  bool loaded = false;
  bool active = false;
  unsigned dialogTimeoutMs = 10000;
  std::string logPath;
  std::string pictureFolder;
  // Counter behind the "01-", "02-" prefixes of picture files; it is incremented before each save
  // is attempted.
  int pictures = 0;
  std::deque<DialogAnswer> dialogAnswers;
  std::deque<int> messageBoxAnswers;
  std::deque<std::wstring> paths;
  std::vector<MessageBoxRecord> messageBoxes;
  std::vector<PickerRecord> pickers;
  std::vector<DialogRecord> dialogs;
  std::vector<ShownRecord> shown;
  std::vector<ActionRecord> actions;
  int beeps = 0;
};

// A function-local static, so the State is built once on first use, and that first construction is
// thread-safe under C++11 rules.
State& state() {
  static State s;
  return s;
}

// The first key found in the order checked here decides the kind, so an object holding both "type"
// and "press" becomes a press; missing companion keys take the defaults given to value(), e.g.
// {"select": 16029} selects index 0 and {"dropDown": 7} uses -1, a close without a pick.
DialogAction actionFromJson(const json& a) {
  if (a.contains("press")) return DialogAction::press(a["press"].get<int>());
  if (a.contains("type")) return DialogAction::type(a["type"].get<int>(), pb::utf8ToWide(a.value("text", "")));
  if (a.contains("pick")) return DialogAction::pickRadio(a["pick"].get<int>());
  if (a.contains("check")) return DialogAction::check(a["check"].get<int>(), a.value("value", true));
  if (a.contains("select")) return DialogAction::select(a["select"].get<int>(), a.value("index", 0));
  if (a.contains("end")) return DialogAction::end(a["end"].get<int>());
  if (a.contains("doubleClick")) return DialogAction::doubleClick(a["doubleClick"].get<int>());
  if (a.contains("clickCell"))
    return DialogAction::clickCell(a["clickCell"].get<int>(), a.value("row", 0), a.value("column", 0));
  if (a.contains("doubleClickCell"))
    return DialogAction::doubleClickCell(a["doubleClickCell"].get<int>(), a.value("row", 0), a.value("column", 0));
  if (a.contains("clickCheckBox")) return DialogAction::clickCheckBox(a["clickCheckBox"].get<int>(), a.value("row", 0));
  if (a.contains("key")) return DialogAction::key(a["key"].get<int>(), pb::utf8ToWide(a.value("name", "")));
  if (a.contains("typeKeys"))
    return DialogAction::typeKeys(a["typeKeys"].get<int>(), pb::utf8ToWide(a.value("text", "")));
  if (a.contains("dropDown")) return DialogAction::dropDown(a["dropDown"].get<int>(), a.value("index", -1));
  if (a.contains("wait")) return DialogAction::wait(a["wait"].get<int>());
  if (a.contains("clickAt")) return DialogAction::clickAt(a["clickAt"].get<int>(), a.value("x", 0), a.value("y", 0));
  if (a.contains("picture")) return DialogAction::picture();
  // This exception is caught in loadLocked, which then stops reading: dialogs already pushed stay
  // queued, the dialog being built is dropped, and the later sections are not read.
  throw std::runtime_error("unknown scripted action");
}

// Reads the script file named by KVX_SCRIPTED_USER once. Caller holds the lock.
void loadLocked(State& s) {
  // Set before anything can fail, so a missing or unreadable file is not retried on every call.
  if (s.loaded) return;
  s.loaded = true;
  // The environment's log path is read first so that a "log" key in the script can override it.
  if (const char* log = std::getenv("KVX_SCRIPTED_USER_LOG"); log && *log) s.logPath = log;
  const char* file = std::getenv("KVX_SCRIPTED_USER");
  if (!file || !*file) return;
  // Active as soon as the variable is set, even if the file cannot be opened or parsed.
  s.active = true;
  std::ifstream in(file);
  if (!in) return;
  try {
    json script = json::parse(in);
    for (const json& d : script.value("dialogs", json::array())) {
      DialogAnswer answer;
      answer.templateId = d.value("id", 0);
      answer.className = d.value("class", "");
      // Each dialog's actions are played later in the order listed here.
      for (const json& a : d.value("actions", json::array())) answer.actions.push_back(actionFromJson(a));
      s.dialogAnswers.push_back(std::move(answer));
    }
    for (const json& m : script.value("messageBoxes", json::array())) s.messageBoxAnswers.push_back(m.get<int>());
    for (const json& p : script.value("paths", json::array())) s.paths.push_back(pb::utf8ToWide(p.get<std::string>()));
    // Keeps the current value (10000 unless changed) when the script has no such key.
    s.dialogTimeoutMs = script.value("dialogTimeoutMs", s.dialogTimeoutMs);
    if (script.contains("log")) s.logPath = script["log"].get<std::string>();
    if (script.contains("pictures")) s.pictureFolder = script["pictures"].get<std::string>();
  } catch (const std::exception&) {
    // A broken script answers nothing; the scripted user stays active so
    // that nothing waits for a person.
  }
}

// Takes the mutex only for the load and releases it on return; callers then lock again, so
// loaded() must never be called while the mutex is already held, since std::mutex is not
// recursive.
State& loaded() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  loadLocked(s);
  return s;
}

// Called with the mutex held, so lines from different threads never interleave; the file is opened
// in append mode for each line, and an empty path turns logging off.
void appendLog(State& s, const json& line) {
  if (s.logPath.empty()) return;
  std::ofstream out(s.logPath, std::ios::app);
  out << line.dump() << '\n';
}

// A plain press and release at the widget's centre, without moving the cursor; it reports true
// whatever the widget does with the events.
bool clickAt(QWidget* w) {
  const QPointF local(w->width() / 2.0, w->height() / 2.0);
  const QPointF global = w->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QPointer<QWidget> guard(w);
  QApplication::sendEvent(w, &press);
  // The press may close or delete the widget, so the release is sent only if the QPointer still
  // refers to it.
  if (guard) QApplication::sendEvent(w, &release);
  return true;
}

// A click, or a double-click, of the left button at a point of the widget,
// with the cursor moved there first. A double-click is what the window
// system delivers: press, release, double-click, release.
void mouseAt(QWidget* w, const QPoint& at, bool twice) {
  const QPointF local(at);
  const QPointF global = w->mapToGlobal(local);
  setCursorPos(global.toPoint());
  QPointer<QWidget> guard(w);
  // Each event is skipped once the widget has gone, so a dialog closed by the first click receives
  // nothing further.
  auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    if (!guard) return;
    QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  if (!twice) return;
  send(QEvent::MouseButtonDblClick, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
}

// Exact, case-sensitive match against the table: "Enter" gives Key_Return with text "\r", while
// "enter" or "F1" gives nullopt and the action fails.
std::optional<std::pair<Qt::Key, QString>> keyNamed(const std::wstring& name) {
  static const std::pair<const wchar_t*, Qt::Key> keys[] = {
      {L"Enter", Qt::Key_Return}, {L"Esc", Qt::Key_Escape}, {L"Space", Qt::Key_Space},
      {L"Tab", Qt::Key_Tab},      {L"Up", Qt::Key_Up},      {L"Down", Qt::Key_Down},
      {L"Left", Qt::Key_Left},    {L"Right", Qt::Key_Right}, {L"Home", Qt::Key_Home},
      {L"End", Qt::Key_End},      {L"Delete", Qt::Key_Delete}, {L"Backspace", Qt::Key_Backspace},
  };
  for (const auto& [n, key] : keys) {
    if (name == n) {
      QString text;
      // Only these four keys carry a character; the navigation and editing keys are sent with
      // empty text.
      if (key == Qt::Key_Return) text = QStringLiteral("\r");
      else if (key == Qt::Key_Escape) text = QString(QChar(0x1B));
      else if (key == Qt::Key_Space) text = QStringLiteral(" ");
      else if (key == Qt::Key_Tab) text = QStringLiteral("\t");
      return std::make_pair(key, text);
    }
  }
  return std::nullopt;
}

void sendKey(QWidget* target, Qt::Key key, const QString& text) {
  // The release is skipped if the press destroyed the target, for example an Esc that closes an
  // in-place editor.
  QPointer<QWidget> guard(target);
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  if (!guard) return;
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &release);
}

// The widget that takes the keys: the control, or for control 0 the widget
// that has the focus in the dialog.
QWidget* keyTarget(Dialog& dialog, int id) {
  // A nonzero id is looked up as a control and may yield null, which the caller rejects; no
  // fallback to the focus is made then.
  if (id != 0) return dialog.control(id);
  // The application's focus widget is used only if it is the dialog or lies inside it; otherwise
  // the dialog's remembered focus widget, and last the dialog itself.
  if (QWidget* focus = QApplication::focusWidget(); focus && (focus == &dialog || dialog.isAncestorOf(focus)))
    return focus;
  if (QWidget* focus = dialog.focusWidget()) return focus;
  return &dialog;
}

// The window system gives the focus only inside the active window.
void activate(Dialog& dialog) {
  if (dialog.isVisible() && !dialog.isActiveWindow()) {
    dialog.activateWindow();
    // Lets the activation take effect before any input is sent.
    QApplication::processEvents();
  }
}

// The names match the JSON keys read by actionFromJson ("pick" for PickRadio), so logged actions
// use the same words as the script.
const char* kindName(DialogAction::Kind kind) {
  switch (kind) {
    case DialogAction::Kind::Press: return "press";
    case DialogAction::Kind::Type: return "type";
    case DialogAction::Kind::PickRadio: return "pick";
    case DialogAction::Kind::Check: return "check";
    case DialogAction::Kind::Select: return "select";
    case DialogAction::Kind::End: return "end";
    case DialogAction::Kind::DoubleClick: return "doubleClick";
    case DialogAction::Kind::ClickCell: return "clickCell";
    case DialogAction::Kind::DoubleClickCell: return "doubleClickCell";
    case DialogAction::Kind::ClickCheckBox: return "clickCheckBox";
    case DialogAction::Kind::Key: return "key";
    case DialogAction::Kind::TypeKeys: return "typeKeys";
    case DialogAction::Kind::DropDown: return "dropDown";
    case DialogAction::Kind::Wait: return "wait";
    case DialogAction::Kind::ClickAt: return "clickAt";
    case DialogAction::Kind::Picture: return "picture";
  }
  return "";
}

// Declared ahead because apply, defined before it, calls it.
bool play(Dialog& dialog, const DialogAction& action);

}  // namespace

// Queuing any answer also makes the scripted user active; setDialogTimeout and setPictureFolder do
// not.
void ScriptedUser::answerDialog(DialogAnswer answer) {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  s.active = true;
  s.dialogAnswers.push_back(std::move(answer));
}

void ScriptedUser::queueMessageBoxAnswer(int answer) {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  s.active = true;
  s.messageBoxAnswers.push_back(answer);
}

void ScriptedUser::queuePickedPath(std::wstring path) {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  s.active = true;
  s.paths.push_back(std::move(path));
}

void ScriptedUser::setDialogTimeout(unsigned ms) {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  s.dialogTimeoutMs = ms;
}

void ScriptedUser::setPictureFolder(std::string hostFolder) {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  s.pictureFolder = std::move(hostFolder);
}

// The name is built under the lock and the save happens after the lock is released. Example:
// folder "/tmp/p", second picture, no class name, template 16019 gives
// "/tmp/p/02-dialog-16019.png".
std::string ScriptedUser::takePicture(Dialog& dialog) {
  std::string path;
  {
    State& s = loaded();
    std::lock_guard lock(s.mutex);
    if (s.pictureFolder.empty()) return {};
    char number[16];
    // The counter advances even when the save then fails, so numbers in the folder can have gaps.
    std::snprintf(number, sizeof number, "%02d-", ++s.pictures);
    path = s.pictureFolder + "/" + number +
           (dialog.className().empty() ? "dialog-" + std::to_string(dialog.templateId()) : dialog.className()) + ".png";
  }
  // An empty string means no folder is set or the save failed; the Picture action treats both as
  // not done.
  return savePicture(&dialog, path) ? path : std::string();
}

void ScriptedUser::activate() {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  s.active = true;
}

// Resets the settings and queues to their defaults; the log path is kept.
void ScriptedUser::reset() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.loaded = true;  // a reset also drops the environment's script
  s.active = false;
  s.dialogTimeoutMs = 10000;
  s.pictureFolder.clear();
  s.pictures = 0;
  s.dialogAnswers.clear();
  s.messageBoxAnswers.clear();
  s.paths.clear();
  s.messageBoxes.clear();
  s.pickers.clear();
  s.dialogs.clear();
  s.shown.clear();
  s.actions.clear();
  s.beeps = 0;
}

bool ScriptedUser::active() {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  return s.active;
}

unsigned ScriptedUser::dialogTimeout() {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  return s.dialogTimeoutMs;
}

std::optional<DialogAnswer> ScriptedUser::takeDialogAnswer(int templateId, const std::string& className) {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  // Answers are tried in queue order and the first match is removed: a templateId of 0 or an empty
  // className matches anything. With queue [{0,"A"}, {16000,""}], a dialog 16000 of class "B"
  // takes the second entry.
  for (auto it = s.dialogAnswers.begin(); it != s.dialogAnswers.end(); ++it) {
    const bool idMatches = it->templateId == 0 || it->templateId == templateId;
    const bool classMatches = it->className.empty() || it->className == className;
    if (idMatches && classMatches) {
      DialogAnswer answer = std::move(*it);
      s.dialogAnswers.erase(it);
      return answer;
    }
  }
  return std::nullopt;
}

std::optional<int> ScriptedUser::takeMessageBoxAnswer() {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  if (s.messageBoxAnswers.empty()) return std::nullopt;
  int answer = s.messageBoxAnswers.front();
  s.messageBoxAnswers.pop_front();
  return answer;
}

std::optional<std::wstring> ScriptedUser::takePickedPath() {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  if (s.paths.empty()) return std::nullopt;
  std::wstring path = std::move(s.paths.front());
  s.paths.pop_front();
  return path;
}

void ScriptedUser::record(const MessageBoxRecord& r) {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  s.messageBoxes.push_back(r);
  appendLog(s, {{"event", "messageBox"}, {"text", pb::wideToUtf8(r.text)}, {"caption", pb::wideToUtf8(r.caption)},
                {"type", r.type}, {"answer", r.answer}});
}

void ScriptedUser::record(const PickerRecord& r) {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  s.pickers.push_back(r);
  appendLog(s, {{"event", "picker"}, {"kind", r.kind}, {"title", pb::wideToUtf8(r.title)},
                {"initial", pb::wideToUtf8(r.initial)}, {"answer", pb::wideToUtf8(r.answer)}, {"picked", r.picked}});
}

void ScriptedUser::record(const DialogRecord& r) {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  s.dialogs.push_back(r);
  json line{{"event", "dialog"}, {"id", r.templateId}, {"class", r.className},
            {"result", r.result}, {"answered", r.answered}};
  if (!r.picture.empty()) line["picture"] = r.picture;
  appendLog(s, line);
}

void ScriptedUser::record(const ShownRecord& r) {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  s.shown.push_back(r);
  json texts = json::object();
  // JSON object keys must be strings, so control ids become keys such as "16011".
  for (const auto& [id, text] : r.texts) texts[std::to_string(id)] = pb::wideToUtf8(text);
  // Steady-clock milliseconds since its epoch, not wall-clock time.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  appendLog(s, {{"event", "shown"}, {"id", r.templateId}, {"class", r.className}, {"texts", texts},
                {"ms", ms.count()}});
}

std::vector<ShownRecord> ScriptedUser::shownDialogs() {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  return s.shown;
}

void ScriptedUser::record(const ActionRecord& r) {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  s.actions.push_back(r);
  json line = {{"event", "action"}, {"dialog", r.templateId}, {"action", kindName(r.action.kind)},
               {"control", r.action.control}, {"done", r.done}};
  // Adds only the fields that the action's kind uses; Press, PickRadio, DoubleClick and Picture
  // log just the control.
  switch (r.action.kind) {
    case DialogAction::Kind::Type:
    case DialogAction::Kind::Key:
    case DialogAction::Kind::TypeKeys:
      line["text"] = pb::wideToUtf8(r.action.text);
      break;
    case DialogAction::Kind::ClickCell:
    case DialogAction::Kind::DoubleClickCell:
      line["column"] = r.action.column;
      // Cell clicks add the column here and then fall through so that the row is added too.
      [[fallthrough]];
    case DialogAction::Kind::ClickCheckBox:
      line["row"] = r.action.row;
      break;
    case DialogAction::Kind::Check:
    case DialogAction::Kind::Select:
    case DialogAction::Kind::End:
    case DialogAction::Kind::DropDown:
    case DialogAction::Kind::Wait:
      line["value"] = r.action.value;
      break;
    case DialogAction::Kind::ClickAt:
      line["x"] = r.action.x;
      line["y"] = r.action.y;
      break;
    default:
      break;
  }
  appendLog(s, line);
}

std::vector<ActionRecord> ScriptedUser::actions() {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  return s.actions;
}

void ScriptedUser::recordBeep(unsigned type) {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  ++s.beeps;
  appendLog(s, {{"event", "beep"}, {"type", type}});
}

std::vector<MessageBoxRecord> ScriptedUser::messageBoxes() {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  return s.messageBoxes;
}

std::vector<PickerRecord> ScriptedUser::pickers() {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  return s.pickers;
}

std::vector<DialogRecord> ScriptedUser::dialogs() {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  return s.dialogs;
}

int ScriptedUser::beeps() {
  State& s = loaded();
  std::lock_guard lock(s.mutex);
  return s.beeps;
}

bool ScriptedUser::waitForDialog(int templateId, unsigned timeoutMs) {
  // The dialog list is checked at least once, so a timeout of 0 still returns true for a dialog
  // already open.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    bool open = platform::win::callOnGuiThread<bool>([templateId] {
      for (Dialog* d : Dialog::openDialogs())
        if (templateId == 0 || d->templateId() == templateId) return true;
      return false;
    });
    if (open) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // On the GUI thread the loop pumps events instead of sleeping, so the dialog being waited for
    // can actually be created and shown; other threads poll every 5 ms.
    if (platform::win::isGuiThread()) platform::win::pumpEvents(5);
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool ScriptedUser::act(int templateId, const DialogAction& action) {
  return platform::win::callOnGuiThread<bool>([templateId, &action] {
    auto open = Dialog::openDialogs();
    // Walks the open dialogs from the back, taking the last listed as the innermost; with
    // templateId 0 that is the most recent dialog of any kind, and false is returned when none
    // matches.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
      if (templateId == 0 || (*it)->templateId() == templateId) return apply(**it, action);
    return false;
  });
}

bool ScriptedUser::apply(Dialog& dialog, const DialogAction& action) {
  // Read before play, because an End action ends the dialog.
  const int templateId = dialog.templateId();
  const bool done = play(dialog, action);
  record(ActionRecord{templateId, action, done});
  return done;
}

namespace {

bool play(Dialog& dialog, const DialogAction& action) {
  // Handled before the control lookup, because End carries no control and only passes value as the
  // dialog's result.
  if (action.kind == DialogAction::Kind::End) {
    dialog.endDialog(action.value);
    return true;
  }
  QWidget* w = dialog.control(action.control);
  switch (action.kind) {
    case DialogAction::Kind::Press:
      // With no such control only IDOK and IDCANCEL are accepted; they are delivered as WM_COMMAND
      // so that the dialog's own handlers run.
      if (!w) {
        // IDOK and IDCANCEL reach a dialog without such buttons (Enter, Esc).
        if (action.control != IDOK && action.control != IDCANCEL) return false;
        sendMessage(&dialog, WM_COMMAND, static_cast<WPARAM>(action.control));
        return true;
      }
      // A disabled control refuses the press, as it would refuse a person's click.
      if (!w->isEnabled()) return false;
      if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->click();
        return true;
      }
      // A control that is not a button, such as a painted one, gets a synthetic press and release
      // at its centre.
      return clickAt(w);
    case DialogAction::Kind::Type:
      if (!w || !w->isEnabled()) return false;
      setWindowText(w, action.text);
      return true;
    case DialogAction::Kind::PickRadio:
    case DialogAction::Kind::Check: {
      auto* button = qobject_cast<QAbstractButton*>(w);
      if (!button || !button->isEnabled()) return false;
      // PickRadio always wants the button checked; Check wants it checked for any nonzero value.
      const bool wanted = action.kind == DialogAction::Kind::PickRadio || action.value != 0;
      if (button->isChecked() != wanted) button->click();  // the user's click: checks and notifies
      // Reports what the button ended up as, so a handler that reverts the click makes the action
      // count as not done.
      return button->isChecked() == wanted;
    }
    case DialogAction::Kind::Select:
      if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (action.value < 0 || action.value >= combo->count()) return false;
        combo->setCurrentIndex(action.value);
        // Qt emits activated only for user interaction, not for setCurrentIndex, so it is emitted
        // here to reach handlers waiting for a user's choice.
        emit combo->activated(action.value);
        return true;
      }
      if (auto* list = qobject_cast<QListWidget*>(w)) {
        if (action.value < 0 || action.value >= list->count()) return false;
        // A list only has its current row set; no extra signal is emitted.
        list->setCurrentRow(action.value);
        return true;
      }
      return false;
    case DialogAction::Kind::DoubleClick:
      if (!w || !w->isEnabled() || !w->isVisible()) return false;
      activate(dialog);
      mouseAt(w, QPoint(w->width() / 2, w->height() / 2), true);
      return true;
    case DialogAction::Kind::ClickCell:
    case DialogAction::Kind::DoubleClickCell:
    case DialogAction::Kind::ClickCheckBox: {
      auto* cells = dynamic_cast<CellView*>(w);
      if (!cells || !w->isEnabled() || !w->isVisible()) return false;
      const QRect target = action.kind == DialogAction::Kind::ClickCheckBox
                               ? cells->checkBoxRectForScript(action.row)
                               : cells->cellRectForScript(action.row, action.column);
      // An empty rectangle from the cell view is taken to mean there is no such row or column to
      // click.
      if (target.isEmpty()) return false;
      activate(dialog);
      mouseAt(cells->cellMouseTarget(), target.center(), action.kind == DialogAction::Kind::DoubleClickCell);
      return true;
    }
    case DialogAction::Kind::Key: {
      // The name is checked before the dialog is activated, so an unknown name changes nothing.
      const auto key = keyNamed(action.text);
      if (!key) return false;
      activate(dialog);
      QWidget* target = keyTarget(dialog, action.control);
      if (!target || !target->isEnabled()) return false;
      sendKey(target, key->first, key->second);
      return true;
    }
    case DialogAction::Kind::TypeKeys: {
      activate(dialog);
      QPointer<QWidget> target = keyTarget(dialog, action.control);
      if (!target || !target->isEnabled()) return false;
      // Each character is sent as its own press and release with Key_unknown, so widgets insert it
      // from the event text; empty text sends nothing and still reports true.
      for (QChar c : QString::fromStdWString(action.text)) {
        // A character may close the target, for instance by ending an editor, and then the rest of
        // the text is dropped.
        if (!target) return false;
        sendKey(target, Qt::Key_unknown, QString(c));
      }
      return true;
    }
    case DialogAction::Kind::DropDown: {
      auto* combo = qobject_cast<QComboBox*>(w);
      if (!combo || !combo->isEnabled() || !combo->isVisible()) return false;
      QPointer<QComboBox> guard(combo);
      combo->showPopup();
      // Opening the popup can run handlers that delete the combo box.
      if (!guard) return false;
      const bool picked = action.value >= 0 && action.value < combo->count();
      if (picked) {
        combo->setCurrentIndex(action.value);
        emit combo->activated(action.value);
      }
      if (guard) combo->hidePopup();
      // Index -1 only opens and closes the list and counts as done; an index out of range, e.g. 5
      // in a box of 3, closes the list without a pick and fails.
      return picked || action.value < 0;
    }
    case DialogAction::Kind::Picture:
      // Done only when a picture folder is set and the file was saved.
      return !ScriptedUser::takePicture(dialog).empty();
    case DialogAction::Kind::Wait:
      // Pumps events on this thread for that many milliseconds, so the dialog's timers and posted
      // messages run; a negative wait fails.
      if (action.value < 0) return false;
      platform::win::pumpEvents(static_cast<unsigned>(action.value));
      return true;
    case DialogAction::Kind::ClickAt: {
      // Control 0 means a point of the dialog itself.
      QWidget* target = action.control == 0 ? static_cast<QWidget*>(&dialog) : w;
      if (!target || !target->isEnabled() || !target->isVisible()) return false;
      // The point is in the target's own coordinates and must lie inside it: (115, 138) on a
      // widget 100 pixels wide fails without clicking.
      if (!target->rect().contains(action.x, action.y)) return false;
      activate(dialog);
      mouseAt(target, QPoint(action.x, action.y), false);
      return true;
    }
    case DialogAction::Kind::End:
      break;
  }
  return false;
}

}  // namespace

}  // namespace platform::ui
