// The scripted user: answers to modal dialogs (queued, live from another
// thread, and in a second process through the script file), message boxes
// and pickers from queues, and the records of every call.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/ui/file_pickers.h"
#include "platform/ui/message_box.h"
#include "platform/ui/scripted_user.h"
#include "platform/win/gui_thread.h"
#include "scripted_dialog.h"
#include "tests/support/child_process.h"
#include "tests/support/testsupport.h"

using namespace platform::ui;
using kvxtest::kFirstRadio;
using kvxtest::kNameEdit;
using kvxtest::kScriptedDialogId;
using kvxtest::kSecondRadio;

namespace {

// Resets the scripted user before and after each test, so the queues and records of one test never
// reach the next. After a reset the scripted user is inactive and records nothing until an answer
// or activate turns it on.
class ScriptedUserTest : public ::testing::Test {
 protected:
  void SetUp() override { ScriptedUser::reset(); }
  void TearDown() override { ScriptedUser::reset(); }
};

}  // namespace

TEST_F(ScriptedUserTest, QueuedAnswerPlaysItsActionsByTemplateIdOrClass) {
  struct Case {
    DialogAnswer answer;
    int result;
    std::wstring name;
    int radio;
  };
  // Each case pairs an answer with the expected result, edit text and radio value. The radio value
  // counts from kFirstRadio: 0 for the first button, 1 for the second, -1 when neither is checked.
  // The second case matches by class alone with id 0, and the third ends at once with its own code
  // 77.
  const Case cases[] = {
      {{kScriptedDialogId, "", {DialogAction::type(kNameEdit, L"零件A"), DialogAction::pickRadio(kSecondRadio),
                                DialogAction::press(IDOK)}},
       IDOK, L"零件A", 1},
      {{0, "CScriptedDlg", {DialogAction::pickRadio(kFirstRadio), DialogAction::press(IDCANCEL)}}, IDCANCEL, L"", 0},
      {{kScriptedDialogId, "", {DialogAction::end(77)}}, 77, L"", -1},
      // Both keys must match when both are given.
      {{kScriptedDialogId, "CScriptedDlg", {DialogAction::type(kNameEdit, L"x"), DialogAction::press(IDOK)}},
       IDOK, L"x", -1},
  };
  // Each answer is queued just before its dialog runs, so every dialog takes exactly one answer.
  // The records add up over the loop, giving four.
  for (const Case& c : cases) {
    ScriptedUser::answerDialog(c.answer);
    Dialog dialog(kvxtest::scriptedDialogTemplate(), "CScriptedDlg");
    EXPECT_EQ(dialog.exec(), c.result);
    EXPECT_EQ(dialog.itemText(kNameEdit), c.name);
    EXPECT_EQ(dialog.radioValue(kFirstRadio), c.radio);
  }
  const auto records = ScriptedUser::dialogs();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].templateId, kScriptedDialogId);
  EXPECT_EQ(records[0].className, "CScriptedDlg");
  EXPECT_TRUE(records[0].answered);
  EXPECT_EQ(records[2].result, 77);
}

TEST_F(ScriptedUserTest, ShownDialogsAreRecordedWithTheirTextsModalOrNot) {
  // The answer types "later" and presses OK, but the shown record must keep the text set before
  // exec.
  ScriptedUser::answerDialog({kScriptedDialogId, "", {DialogAction::type(kNameEdit, L"later"), DialogAction::press(IDOK)}});
  {
    Dialog dialog(kvxtest::scriptedDialogTemplate(), "CScriptedDlg");
    dialog.setItemText(kNameEdit, L"零件");
    dialog.exec();
  }
  {
    // A modeless dialog is recorded when shown, with its template's id, even though no answer
    // plays on it.
    Dialog modeless(kvxtest::scriptedDialogTemplate(), "CModeless");
    modeless.show();
    modeless.hide();
  }
  const auto shown = ScriptedUser::shownDialogs();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].className, "CScriptedDlg");
  EXPECT_EQ(shown[0].texts.at(kNameEdit), L"零件") << "the text as it showed, not after the script typed";
  EXPECT_EQ(shown[0].texts.at(kvxtest::kSecondRadio), L"网络");
  EXPECT_EQ(shown[1].className, "CModeless");
  EXPECT_EQ(shown[1].templateId, kScriptedDialogId);

  // Nothing is recorded while the scripted user is inactive.
  ScriptedUser::reset();
  // The reset also emptied the two earlier shown records, so an empty list proves the quiet dialog
  // added none.
  Dialog quiet(kvxtest::scriptedDialogTemplate(), "CQuiet");
  quiet.show();
  quiet.hide();
  EXPECT_TRUE(ScriptedUser::shownDialogs().empty());
}

TEST_F(ScriptedUserTest, AnswerForAnotherDialogIsKeptAndUnansweredDialogTimesOut) {
  // The only queued answer names template 9999, which this dialog does not match. The dialog
  // therefore runs unanswered until the short timeout and ends with IDCANCEL, while the answer
  // stays queued for takeDialogAnswer.
  ScriptedUser::answerDialog({9999, "", {DialogAction::press(IDOK)}});
  ScriptedUser::setDialogTimeout(100);
  Dialog dialog(kvxtest::scriptedDialogTemplate(), "CScriptedDlg");
  EXPECT_EQ(dialog.exec(), IDCANCEL);
  ASSERT_EQ(ScriptedUser::dialogs().size(), 1u);
  EXPECT_FALSE(ScriptedUser::dialogs()[0].answered);
  EXPECT_TRUE(ScriptedUser::takeDialogAnswer(9999, "").has_value());
}

TEST_F(ScriptedUserTest, PictureOfEachDialogIsSavedBeforeItsAnswerPlays) {
  kvxtest::TempDir dir;
  ScriptedUser::setPictureFolder(dir.str());
  // Two answers queued for the same template id are taken in order: the named dialog gets the
  // first, the unnamed one the second.
  ScriptedUser::answerDialog({kScriptedDialogId, "", {DialogAction::type(kNameEdit, L"typed"), DialogAction::press(IDOK)}});
  ScriptedUser::answerDialog({kScriptedDialogId, "", {DialogAction::press(IDCANCEL)}});
  Dialog named(kvxtest::scriptedDialogTemplate(), "CScriptedDlg");
  Dialog unnamed(kvxtest::scriptedDialogTemplate());
  EXPECT_EQ(named.exec(), IDOK);
  EXPECT_EQ(unnamed.exec(), IDCANCEL);
  const auto records = ScriptedUser::dialogs();
  ASSERT_EQ(records.size(), 2u);
  // A picture is named by a two-digit number in record order plus the class name. When the dialog
  // has no class name, "dialog-" and the template id are used instead. The image has the dialog's
  // own size.
  EXPECT_EQ(records[0].picture, dir.str() + "/01-CScriptedDlg.png");
  EXPECT_EQ(records[1].picture, dir.str() + "/02-dialog-" + std::to_string(kScriptedDialogId) + ".png");
  const QImage first(QString::fromStdString(records[0].picture));
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.size(), named.size());
  // Without a folder nothing is saved.
  ScriptedUser::setPictureFolder("");
  // With the folder cleared, the record's picture path stays empty.
  ScriptedUser::answerDialog({kScriptedDialogId, "", {DialogAction::press(IDOK)}});
  Dialog third(kvxtest::scriptedDialogTemplate());
  third.exec();
  EXPECT_EQ(ScriptedUser::dialogs().back().picture, "");
}

// A picture action saves the dialog as it is at that point of the answer,
// and then none is taken when the dialog shows.
TEST_F(ScriptedUserTest, APictureActionTakesThePictureWhereTheAnswerPlacesIt) {
  kvxtest::TempDir dir;
  ScriptedUser::setPictureFolder(dir.str());
  // The picture action sits between typing and pressing, so the saved image shows the typed text.
  ScriptedUser::answerDialog({kScriptedDialogId, "",
                              {DialogAction::type(kNameEdit, L"typed"), DialogAction::picture(),
                               DialogAction::press(IDOK)}});
  Dialog dialog(kvxtest::scriptedDialogTemplate(), "CScriptedDlg");
  EXPECT_EQ(dialog.exec(), IDOK);
  ASSERT_EQ(ScriptedUser::dialogs().size(), 1u);
  // Because the answer holds a picture action, no picture is taken when the dialog shows. The one
  // file in the folder comes from the action and takes number 01.
  EXPECT_EQ(ScriptedUser::dialogs()[0].picture, "");  // none when it showed
  std::vector<std::string> saved;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) saved.push_back(e.path().filename().string());
  EXPECT_EQ(saved, std::vector<std::string>{"01-CScriptedDlg.png"});
  bool pictureDone = false;
  // The last picture action recorded decides the flag; it must be marked done.
  for (const auto& a : ScriptedUser::actions())
    if (a.action.kind == DialogAction::Kind::Picture) pictureDone = a.done;
  EXPECT_TRUE(pictureDone);
  // Without a folder the action saves nothing and fails.
  ScriptedUser::setPictureFolder("");
  // With no folder the picture action fails, yet the press after it still runs and exec returns
  // IDOK. A failed action does not stop the rest of the answer.
  ScriptedUser::answerDialog({kScriptedDialogId, "", {DialogAction::picture(), DialogAction::press(IDOK)}});
  Dialog again(kvxtest::scriptedDialogTemplate());
  EXPECT_EQ(again.exec(), IDOK);
  bool failed = false;
  for (const auto& a : ScriptedUser::actions())
    if (a.action.kind == DialogAction::Kind::Picture && !a.done) failed = true;
  EXPECT_TRUE(failed);
}

TEST_F(ScriptedUserTest, ActionsOnMissingOrDisabledControlsFail) {
  Dialog dialog(kvxtest::scriptedDialogTemplate());
  dialog.control(kNameEdit)->setEnabled(false);
  // The edit is disabled, so typing fails, and 4242 names no control. Select on the disabled edit
  // fails too. Checking the second radio succeeds and sets the group's value to 1.
  EXPECT_FALSE(ScriptedUser::apply(dialog, DialogAction::type(kNameEdit, L"no")));
  EXPECT_FALSE(ScriptedUser::apply(dialog, DialogAction::press(4242)));
  EXPECT_FALSE(ScriptedUser::apply(dialog, DialogAction::select(kNameEdit, 0)));
  EXPECT_TRUE(ScriptedUser::apply(dialog, DialogAction::check(kSecondRadio, true)));
  EXPECT_EQ(dialog.radioValue(kFirstRadio), 1);

  // IDOK and IDCANCEL reach a dialog that has no such buttons (Enter, Esc).
  DialogTemplate bare;
  bare.id = 7002;
  bare.cx = bare.cy = 50;
  Dialog plain(bare);
  plain.show();
  // The press ends the shown bare dialog, hides it and sets its result, although no control has
  // the id IDOK.
  EXPECT_TRUE(ScriptedUser::apply(plain, DialogAction::press(IDOK)));
  EXPECT_FALSE(plain.isVisible());
  EXPECT_EQ(plain.result(), IDOK);
}

TEST_F(ScriptedUserTest, WaitLetsTheDialogRunAndClickAtHitsAPointOfThePaintedDialog) {
  // A dialog without controls that paints what it shows and notes where it
  // is clicked; its own timer has to run during the wait.
  class Painted : public Dialog {
   public:
    using Dialog::Dialog;
    int ticks = 0;
    std::vector<std::pair<QPoint, int>> clicks;  // where, and the ticks by then

   protected:
    // Records each press with the tick count at that moment, so the test can tell whether the
    // timer fired before the click.
    void mousePressEvent(QMouseEvent* e) override { clicks.push_back({e->position().toPoint(), ticks}); }
  };
  DialogTemplate bare;
  bare.id = 7003;
  bare.cx = bare.cy = 100;
  Painted dialog(bare, "CPainted");
  // Fires once after 50 on the dialog's event loop. The answer's wait of 300 must let it run, so
  // the click sees one tick.
  QTimer::singleShot(50, &dialog, [&] { ++dialog.ticks; });
  // Control 0 aims at the dialog itself, and (20,15) is in its coordinates. The point 5000 lies
  // outside the dialog, 4242 names no control, and a negative wait is refused. The end action
  // still runs after those failures.
  ScriptedUser::answerDialog({7003, "CPainted",
                              {DialogAction::wait(300), DialogAction::clickAt(0, 20, 15),
                               DialogAction::clickAt(0, 5000, 15), DialogAction::clickAt(4242, 1, 1),
                               DialogAction::wait(-1), DialogAction::end(IDOK)}});
  EXPECT_EQ(dialog.exec(), IDOK);
  // Only the first click reaches the dialog, at the given point and after one tick.
  EXPECT_EQ(dialog.clicks, (std::vector<std::pair<QPoint, int>>{{QPoint(20, 15), 1}}));
  std::vector<bool> done;
  for (const ActionRecord& r : ScriptedUser::actions()) done.push_back(r.done);
  // Outside the dialog, on a missing control and a negative wait: not done.
  EXPECT_EQ(done, (std::vector<bool>{true, true, false, false, false, true}));
}

TEST_F(ScriptedUserTest, AnotherThreadAnswersADialogOpenOnTheGuiThread) {
  // Activates the scripted user with no queued answer, so the dialog stays open for live actions
  // from the other thread.
  ScriptedUser::activate();
  bool typed = false, pressed = false, waited = false;
  std::thread user([&] {
    // Waits up to 5000 for a dialog with this template id to show. It then types and presses
    // through act, which returns whether each action was done.
    waited = ScriptedUser::waitForDialog(kScriptedDialogId, 5000);
    typed = ScriptedUser::act(kScriptedDialogId, DialogAction::type(kNameEdit, L"从别的线程"));
    pressed = ScriptedUser::act(kScriptedDialogId, DialogAction::press(IDOK));
  });
  Dialog dialog(kvxtest::scriptedDialogTemplate());
  const int result = dialog.exec();
  user.join();
  EXPECT_TRUE(waited);
  EXPECT_TRUE(typed);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.itemText(kNameEdit), L"从别的线程");
  // Once the dialog has ended, waiting for it again fails within 20.
  EXPECT_FALSE(ScriptedUser::waitForDialog(kScriptedDialogId, 20));
}

TEST_F(ScriptedUserTest, ModalRunFromAnotherThreadIsCarriedToTheGuiThread) {
  ScriptedUser::answerDialog({kScriptedDialogId, "", {DialogAction::type(kNameEdit, L"w"), DialogAction::press(IDOK)}});
  Dialog dialog(kvxtest::scriptedDialogTemplate());
  int result = 0;
  // The worker's exec is carried to the GUI thread, and the worker blocks until the dialog ends.
  std::thread worker([&] { result = dialog.exec(); });
  // The GUI thread keeps processing events while the worker waits.
  while (ScriptedUser::dialogs().empty()) platform::win::pumpEvents(2);
  worker.join();
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.itemText(kNameEdit), L"w");
}

TEST_F(ScriptedUserTest, MessageBoxesAnswerFromTheQueueAndAreRecorded) {
  // The first box takes one cancel. The OK-only box takes the second but can only answer IDOK,
  // which is why the third box finds the queue empty.
  ScriptedUser::queueMessageBoxAnswer(IDCANCEL);
  ScriptedUser::queueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(messageBox(nullptr, L"保存吗？", L"Vantor", MB_OKCANCEL), IDCANCEL);
  // An OK box has only OK.
  EXPECT_EQ(messageBox(nullptr, L"完成", L"Vantor", MB_OK), IDOK);
  // Nothing queued: the default button.
  EXPECT_EQ(messageBox(nullptr, L"再来", L"管理工具", MB_OKCANCEL | MB_ICONQUESTION), IDOK);
  // A beep is counted apart and adds no message-box record, giving three records and one beep.
  messageBeep(MB_OK);
  const auto records = ScriptedUser::messageBoxes();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].text, L"保存吗？");
  EXPECT_EQ(records[0].caption, L"Vantor");
  EXPECT_EQ(records[0].type, MB_OKCANCEL);
  EXPECT_EQ(records[1].answer, IDOK);
  EXPECT_EQ(records[2].caption, L"管理工具");
  EXPECT_EQ(ScriptedUser::beeps(), 1);
}

TEST_F(ScriptedUserTest, PickersAnswerFromTheQueueAndAreRecorded) {
  // Paths are served in order to any kind of picker: the folder browser takes the first, the open
  // picker the second.
  ScriptedUser::queuePickedPath(L"D:\\模型");
  ScriptedUser::queuePickedPath(L"C:\\out\\a.xml");
  std::wstring folder = L"C:\\old";
  EXPECT_TRUE(browseForFolder(nullptr, L"选择保存目录", folder));
  EXPECT_EQ(folder, L"D:\\模型");
  std::wstring file;
  EXPECT_TRUE(pickOpenFile(nullptr, L"XML (*.xml)|*.xml||", file));
  EXPECT_EQ(file, L"C:\\out\\a.xml");
  std::wstring kept = L"C:\\keep";
  EXPECT_FALSE(pickSaveFile(nullptr, L"", L"xml", kept));  // nothing queued: cancelled
  EXPECT_EQ(kept, L"C:\\keep");
  // Each picker records its kind, title, the initial path as passed in, and whether a path was
  // picked.
  const auto records = ScriptedUser::pickers();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].kind, "folder");
  EXPECT_EQ(records[0].title, L"选择保存目录");
  EXPECT_EQ(records[0].initial, L"C:\\old");
  EXPECT_TRUE(records[0].picked);
  EXPECT_EQ(records[2].kind, "save");
  EXPECT_FALSE(records[2].picked);
}

TEST_F(ScriptedUserTest, SecondProcessIsAnsweredThroughTheScriptFile) {
  kvxtest::TempDir dir;
  const std::string script = dir.str() + "/script.json";
  const std::string log = dir.str() + "/records.jsonl";
  const std::string out = dir.str() + "/out.txt";
  {
    // The script lists dialog answers with id, class and actions, queued message-box answers,
    // queued paths and the log file. Pressing the ask button in the child opens the message box
    // and folder picker, which take the queued IDCANCEL and path.
    nlohmann::json j = {
        {"dialogs",
         {{{"id", kScriptedDialogId},
           {"class", "CScriptedDlg"},
           {"actions",
            {{{"type", kNameEdit}, {"text", "另一个进程"}},
             {{"pick", kSecondRadio}},
             {{"press", kvxtest::kAskButton}},
             {{"press", IDOK}}}}}}},
        {"messageBoxes", {IDCANCEL}},
        {"paths", {"E:\\共享"}},
        {"log", log}};
    std::ofstream(script) << j.dump();
  }
  // The environment variable names the script for the child. The child exits with the dialog's
  // result, so the wait returns IDOK.
  kvxtest::ChildProcess child(kvxtest::binPath("platformui_script_child"), {out},
                              {.environment = {{"KVX_SCRIPTED_USER", script}}});
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.wait(60000), IDOK);

  std::ifstream in(out);
  std::string name, radio, answer, folder;
  std::getline(in, name);
  std::getline(in, radio);
  std::getline(in, answer);
  std::getline(in, folder);
  EXPECT_EQ(name, "另一个进程");
  // Radio value 1 means the second button was picked.
  EXPECT_EQ(radio, "1");
  EXPECT_EQ(answer, std::to_string(IDCANCEL));
  EXPECT_EQ(folder, "E:\\共享");

  // The log holds every action played, in order, beside the records.
  std::ifstream records(log);
  std::vector<nlohmann::json> lines, actions;
  // The log holds one JSON object per line. Action events are split from the others so each kind
  // can be checked in order.
  for (std::string line; std::getline(records, line);) {
    nlohmann::json j = nlohmann::json::parse(line);
    (j["event"] == "action" ? actions : lines).push_back(j);
  }
  ASSERT_EQ(actions.size(), 4u);
  const char* kinds[] = {"type", "pick", "press", "press"};
  for (size_t i = 0; i < actions.size(); ++i) {
    EXPECT_EQ(actions[i]["action"], kinds[i]);
    EXPECT_EQ(actions[i]["dialog"], kScriptedDialogId);
    EXPECT_EQ(actions[i]["done"], true);
  }
  EXPECT_EQ(actions[0]["text"], "另一个进程");
  // The other events come in the order they happened: shown when the dialog opened, the message
  // box and picker during the ask press, and the dialog record when it ended.
  ASSERT_EQ(lines.size(), 4u);
  // The dialog as it showed, before the script played.
  EXPECT_EQ(lines[0]["event"], "shown");
  EXPECT_EQ(lines[0]["id"], kScriptedDialogId);
  // Texts are keyed by control id as a string. The edit was still empty when the dialog showed.
  EXPECT_EQ(lines[0]["texts"][std::to_string(IDOK)], "确定");
  EXPECT_EQ(lines[0]["texts"][std::to_string(kNameEdit)], "");
  EXPECT_TRUE(lines[0]["ms"].is_number_integer());
  EXPECT_EQ(lines[1]["event"], "messageBox");
  EXPECT_EQ(lines[1]["text"], "继续吗？");
  EXPECT_EQ(lines[1]["answer"], IDCANCEL);
  EXPECT_EQ(lines[2]["event"], "picker");
  EXPECT_EQ(lines[2]["answer"], "E:\\共享");
  EXPECT_EQ(lines[3]["event"], "dialog");
  EXPECT_EQ(lines[3]["id"], kScriptedDialogId);
  EXPECT_EQ(lines[3]["answered"], true);
  EXPECT_EQ(lines[3]["result"], IDOK);
}

TEST_F(ScriptedUserTest, SecondProcessPlaysCellKeyAndDropDownActionsFromTheScriptFile) {
  kvxtest::TempDir dir;
  const std::string script = dir.str() + "/script.json";
  const std::string log = dir.str() + "/records.jsonl";
  const std::string out = dir.str() + "/out.txt";
  {
    using nlohmann::json;
    // The list has three rows. The check box ticks row 1, and the cell click selects row 2 and
    // focuses the list, so Space sent to control 0 ticks row 2. Each drop-down runs the child's
    // handler, which refills "1" to "3" and clears the pick before the index applies. Index -1
    // picks nothing yet counts as done. On the edit, a double-click, typing "键入" and one Backspace
    // leave "键".
    json actions = json::array({
        {{"clickCheckBox", kvxtest::kChoiceList}, {"row", 1}},
        {{"clickCell", kvxtest::kChoiceList}, {"row", 2}, {"column", 1}},
        {{"key", 0}, {"name", "Space"}},                  // the list has the focus: row 2 ticks
        {{"clickCell", kvxtest::kChoiceList}, {"row", 9}, {"column", 1}},  // no such row
        {{"dropDown", kvxtest::kNumberCombo}, {"index", 1}},
        {{"dropDown", kvxtest::kNumberCombo}, {"index", -1}},
        {{"dropDown", kvxtest::kNumberCombo}, {"index", 2}},
        {{"clickCell", kNameEdit}, {"row", 0}, {"column", 0}},  // an edit has no cells
        {{"doubleClick", kNameEdit}},
        {{"typeKeys", kNameEdit}, {"text", "键入"}},
        {{"key", kNameEdit}, {"name", "Backspace"}},
        {{"key", kNameEdit}, {"name", "NoSuchKey"}},
        {{"press", IDOK}},
    });
    // No class is given, so the answer matches by template id alone. The ask button is not
    // pressed, so no message-box answers or paths are queued.
    json j = {{"dialogs", {{{"id", kScriptedDialogId}, {"actions", actions}}}}, {"log", log}};
    std::ofstream(script) << j.dump();
  }
  kvxtest::ChildProcess child(kvxtest::binPath("platformui_script_child"), {out},
                              {.environment = {{"KVX_SCRIPTED_USER", script}}});
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.wait(60000), IDOK);

  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "键");       // typed after the double-click, one character taken back
  EXPECT_EQ(lines[4], "011 2");    // rows 1 and 2 ticked, row 2 selected
  EXPECT_EQ(lines[5], "3 3");      // the last pick, after three drop-downs

  std::ifstream records(log);
  std::vector<std::pair<std::string, bool>> played;
  for (std::string line; std::getline(records, line);) {
    const nlohmann::json j = nlohmann::json::parse(line);
    // Only action events are kept, as pairs of name and done, to compare with the expected
    // sequence in order.
    if (j["event"] == "action") played.emplace_back(j["action"].get<std::string>(), j["done"].get<bool>());
  }
  const std::vector<std::pair<std::string, bool>> expected = {
      {"clickCheckBox", true}, {"clickCell", true}, {"key", true},      {"clickCell", false},
      {"dropDown", true},      {"dropDown", true},  {"dropDown", true}, {"clickCell", false},
      {"doubleClick", true},   {"typeKeys", true},  {"key", true},      {"key", false},
      {"press", true},
  };
  EXPECT_EQ(played, expected);
}
