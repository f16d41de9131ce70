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
//                                {"clickCell": 16020, "row": 1, "column": 2},
//                                {"typeKeys": 0, "text": "材料"}, {"key": 0, "name": "Enter"},
//                                {"clickCheckBox": 16020, "row": 0}, {"doubleClick": 16050},
//                                {"doubleClickCell": 16050, "row": 0, "column": 1},
//                                {"dropDown": 16029, "index": -1},
//                                {"wait": 1500}, {"clickAt": 0, "x": 115, "y": 138},
//                                {"press": 1}, {"end": 2} ]} ],
//     "messageBoxes": [1, 2],
//     "paths": ["C:\\out"],
//     "dialogTimeoutMs": 10000,
//     "log": "/tmp/records.jsonl",
//     "pictures": "/tmp/pictures"
//   }
// Every record is also appended as one JSON line to the log file ("log", or
// the environment variable KVX_SCRIPTED_USER_LOG); so is every action played,
// with whether it could be done. A dialog that shows is
// logged as {"event": "shown", "id", "class", "texts": {"<control id>": text},
// "ms": milliseconds of the monotonic clock, comparable between processes}.
// With a picture folder ("pictures", a host folder that exists), each modal
// dialog is saved there as a PNG when it shows, before any action is played:
// "01-CInsertDlg.png", "02-dialog-16019.png" (a dialog without a class
// name), ...
//
// The mouse actions move the cursor (cursorPos) to the point they click, as a
// user's mouse would. Cells are addressed by row and column: a list's item and
// sub-item, a grid's row and column. Key and typeKeys with control 0 go to the
// widget that has the focus in the dialog (an in-place editor, say). Key names:
// Enter, Esc, Space, Tab, Up, Down, Left, Right, Home, End, Delete, Backspace.
// A wait lets the dialog run for some milliseconds (its posted messages and
// timers are handled meanwhile) before the next action. ClickAt clicks a
// point of a control, or of the dialog itself for control 0 (a painted list
// that has no control of its own).
// A drop-down opens a combo box's list (CBN_DROPDOWN reaches the dialog) and
// picks the entry at the index, or closes the list without a pick for -1.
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
#include "platform/ui/platformui_export.h"

namespace platform::ui {

class Dialog;

struct DialogAction {
  enum class Kind {
    Press, Type, PickRadio, Check, Select, End,
    DoubleClick, ClickCell, DoubleClickCell, ClickCheckBox, Key, TypeKeys, DropDown,
    Wait, ClickAt, Picture,
  };
  Kind kind = Kind::Press;
  int control = 0;
  std::wstring text;
  int value = 0;
  int row = 0;     // ClickCell, DoubleClickCell, ClickCheckBox
  int column = 0;  // ClickCell, DoubleClickCell
  int x = 0, y = 0;  // ClickAt

  static DialogAction press(int id) { return {Kind::Press, id, {}, 0}; }
  static DialogAction type(int id, std::wstring text) { return {Kind::Type, id, std::move(text), 0}; }
  static DialogAction pickRadio(int id) { return {Kind::PickRadio, id, {}, 0}; }
  static DialogAction check(int id, bool on) { return {Kind::Check, id, {}, on ? 1 : 0}; }
  static DialogAction select(int id, int index) { return {Kind::Select, id, {}, index}; }
  static DialogAction end(int result) { return {Kind::End, 0, {}, result}; }
  static DialogAction doubleClick(int id) { return {Kind::DoubleClick, id, {}, 0}; }
  static DialogAction clickCell(int id, int row, int column) { return {Kind::ClickCell, id, {}, 0, row, column}; }
  static DialogAction doubleClickCell(int id, int row, int column) {
    return {Kind::DoubleClickCell, id, {}, 0, row, column};
  }
  static DialogAction clickCheckBox(int id, int row) { return {Kind::ClickCheckBox, id, {}, 0, row, 0}; }
  static DialogAction key(int id, std::wstring name) { return {Kind::Key, id, std::move(name), 0}; }
  static DialogAction typeKeys(int id, std::wstring text) { return {Kind::TypeKeys, id, std::move(text), 0}; }
  static DialogAction dropDown(int id, int index) { return {Kind::DropDown, id, {}, index}; }
  static DialogAction wait(int milliseconds) { return {Kind::Wait, 0, {}, milliseconds}; }
  static DialogAction clickAt(int id, int x, int y) { return {Kind::ClickAt, id, {}, 0, 0, 0, x, y}; }
  // Saves the dialog's picture at this point of the script (into the picture
  // folder); a dialog whose answer holds this action is not pictured when
  // it shows.
  static DialogAction picture() { return {Kind::Picture, 0, {}, 0}; }
};

// An action as played, and whether it could be done.
struct ActionRecord {
  int templateId = 0;
  DialogAction action;
  bool done = false;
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
  std::string picture;    // host path of its picture, when one was saved
};

class PLATFORMUI_API ScriptedUser {
 public:
  // ---- scripting ----
  static void answerDialog(DialogAnswer answer);
  static void queueMessageBoxAnswer(int answer);
  static void queuePickedPath(std::wstring path);
  static void setDialogTimeout(unsigned milliseconds);
  // Saves a picture of each modal dialog that shows into a host folder
  // (empty: none).
  static void setPictureFolder(std::string hostFolder);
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
  static std::vector<ActionRecord> actions();
  static int beeps();

  // ---- used by platform/ui ----
  static std::optional<DialogAnswer> takeDialogAnswer(int templateId, const std::string& className);
  static std::optional<int> takeMessageBoxAnswer();
  static std::optional<std::wstring> takePickedPath();
  static unsigned dialogTimeout();
  // Saves the dialog's picture when a picture folder is set; its host path,
  // or empty.
  static std::string takePicture(Dialog& dialog);
  static void record(const MessageBoxRecord& r);
  static void record(const PickerRecord& r);
  static void record(const DialogRecord& r);
  static void record(const ShownRecord& r);
  static void record(const ActionRecord& r);
  static void recordBeep(unsigned type);
};

}  // namespace platform::ui
