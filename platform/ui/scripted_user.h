// The scripted user for tests: answers modal dialogs (by template id or class
// name) with a list of actions, answers message boxes and pickers from queues,
// and records every message box, picker, beep and modal dialog.
//
// In-process through this API; for another process through a JSON file named
// by the environment variable KVX_SCRIPTED_USER (a host path), read when the
// scripted user is first needed:
//   {
//     "dialogs": [ {"id": 16000, "class": "CInsertDlg",
//                   "actions": [ {"type": 16011, "text": "C:\\out"}, {"pick": 16005},
//                                {"check": 16020, "value": true}, {"select": 16029, "index": 2},
//                                {"press": 1}, {"end": 2} ]} ],
//     "messageBoxes": [1, 2],
//     "paths": ["C:\\out"],
//     "dialogTimeoutMs": 10000,
//     "log": "/tmp/records.jsonl"
//   }
// Every record is also appended as one JSON line to the log file ("log", or
// the environment variable KVX_SCRIPTED_USER_LOG). A dialog that shows is
// logged as {"event": "shown", "id", "class", "texts": {"<control id>": text},
// "ms": milliseconds of the monotonic clock, comparable between processes}.
//
// While the scripted user is active, a message box or picker with nothing
// queued answers at once (the default button, a cancelled picker), and a modal
// dialog that no action ends is closed with IDCANCEL after the dialog timeout,
// so that a test never hangs on a window nobody sees.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

class Dialog;

struct DialogAction {
  enum class Kind { Press, Type, PickRadio, Check, Select, End };
  Kind kind = Kind::Press;
  int control = 0;
  std::wstring text;
  int value = 0;

  static DialogAction press(int id) { return {Kind::Press, id, {}, 0}; }
  static DialogAction type(int id, std::wstring text) { return {Kind::Type, id, std::move(text), 0}; }
  static DialogAction pickRadio(int id) { return {Kind::PickRadio, id, {}, 0}; }
  static DialogAction check(int id, bool on) { return {Kind::Check, id, {}, on ? 1 : 0}; }
  static DialogAction select(int id, int index) { return {Kind::Select, id, {}, index}; }
  static DialogAction end(int result) { return {Kind::End, 0, {}, result}; }
};

struct DialogAnswer {
  int templateId = 0;     // 0: any template
  std::string className;  // empty: any class
  std::vector<DialogAction> actions;
};

struct MessageBoxRecord {
  std::wstring text, caption;
  unsigned type = 0;
  int answer = 0;
};

struct PickerRecord {
  std::string kind;  // "folder", "open", "save"
  std::wstring title, initial, answer;
  bool picked = false;
};

// A dialog as it showed: the texts of its controls by id.
struct ShownRecord {
  int templateId = 0;
  std::string className;
  std::map<int, std::wstring> texts;
};

struct DialogRecord {
  int templateId = 0;
  std::string className;
  int result = 0;
  bool answered = false;  // a queued answer was played
};

class ScriptedUser {
 public:
  // ---- scripting ----
  static void answerDialog(DialogAnswer answer);
  static void queueMessageBoxAnswer(int answer);
  static void queuePickedPath(std::wstring path);
  static void setDialogTimeout(unsigned milliseconds);
  // Makes the scripted user active without queuing anything.
  static void activate();
  // Clears queues and records and makes the scripted user inactive (tests).
  static void reset();
  static bool active();

  // ---- acting on a dialog that is open, from any thread ----
  // Waits until a dialog with that template id (0: any) shows.
  static bool waitForDialog(int templateId, unsigned timeoutMs);
  // Plays an action on the innermost open dialog with that template id.
  static bool act(int templateId, const DialogAction& action);
  // Plays an action on a dialog (GUI thread). False when the control is
  // missing or cannot take the action.
  static bool apply(Dialog& dialog, const DialogAction& action);

  // ---- records ----
  static std::vector<MessageBoxRecord> messageBoxes();
  static std::vector<PickerRecord> pickers();
  static std::vector<DialogRecord> dialogs();
  // Every dialog shown while the scripted user was active, modal or not.
  static std::vector<ShownRecord> shownDialogs();
  static int beeps();

  // ---- used by platform/ui ----
  static std::optional<DialogAnswer> takeDialogAnswer(int templateId, const std::string& className);
  static std::optional<int> takeMessageBoxAnswer();
  static std::optional<std::wstring> takePickedPath();
  static unsigned dialogTimeout();
  static void record(const MessageBoxRecord& r);
  static void record(const PickerRecord& r);
  static void record(const DialogRecord& r);
  static void record(const ShownRecord& r);
  static void recordBeep(unsigned type);
};

}  // namespace platform::ui
