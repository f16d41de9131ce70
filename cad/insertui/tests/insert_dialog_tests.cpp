// The insert-option dialog and CommonInsertSetting: layout for any number of
// targets, the caller's own pointer as the result, cancelling, and the
// settings round trip.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>

#include "cad/insertui/insert_dlg.h"
#include "cad/insertui/setting_dlg.h"
#include "cad/insertui/setting_exports.h"
#include "dialog_test_fixture.h"
#include "platform/ui/controls.h"
#include "platform/ui/frameless.h"
#include "platform/ui/window_probe.h"
#include "platform/ui/scripted_user.h"
#include "tests/support/qt_wait.h"
#include "platform/win/gui_thread.h"

namespace pu = platform::ui;
using insertui::CInsertDlg;
using insertui::CSettingDlg;
using insertui_test::DialogTest;
using insertui_test::Press;
using insertui_test::WhenShown;

namespace {

// The caller's table of target names: 260 slots, as the CAD components
// reserve them.
struct Targets {
  // Every name is pushed before any table slot is filled, so the vector has stopped growing and no
  // reallocation can move a string away from a pointer already stored. Only the first 260 names
  // get a slot; all other slots stay null.
  explicit Targets(int n) : count(n) {
    for (int i = 0; i < n; ++i) names.push_back(L"装配体" + std::to_wstring(i + 1) + L".CATProduct");
    for (int i = 0; i < n && i < 260; ++i) table[i] = names[static_cast<size_t>(i)].data();
  }
  // The count is handed to the dialog by pointer and can be overwritten after construction, so a
  // test can pass a count, such as a negative one, that does not match the names.
  int count;
  std::vector<std::wstring> names;
  wchar_t* table[260] = {};
};

class InsertDialogTest : public DialogTest {
 protected:
  // Runs the whole exported call with fixed standard, size and code strings. It returns its code
  // and leaves the picked pointer, or null, in `choice`.
  int Run(Targets& targets, wchar_t** choice) {
    return CommonInsertSetting(&targets.count, targets.table, UserSetAnsi().c_str(), BomAnsi().c_str(), 6,
                               "GB/T 5782", "M8x40", "GB5782", "M8", choice);
  }
};

}  // namespace

// Heights: one target gives 208, and each further target adds 25, so 3 gives 258 and 25 gives 808.
// Radios stop at 25, so 30 targets look like 25. Zero or a negative count gives no radios and 250.
TEST_F(InsertDialogTest, LayoutFollowsTheNumberOfTargets) {
  struct Case {
    int count;
    int shown;
    int height;
  } cases[] = {
      {0, 0, 250}, {-2, 0, 250}, {1, 1, 208}, {3, 3, 258}, {25, 25, 808}, {30, 25, 808},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // The names are built for a count of at least zero, and then the raw count, negative included,
    // is what the dialog reads.
    Targets targets(c.count > 0 ? c.count : 0);
    targets.count = c.count;
    // Built directly instead of through CommonInsertSetting, so the layout can be inspected
    // without a modal loop.
    CInsertDlg dialog(&targets.count, targets.table, UserSetAnsi().c_str(), BomAnsi().c_str(), 6, "", "", "", "");
    dialog.show();
    EXPECT_EQ(QSize(350, c.height), dialog.size());
    ASSERT_EQ(static_cast<size_t>(c.shown), dialog.TargetRadios().size());
    for (int i = 0; i < c.shown; ++i) {
      const pu::ControlInfo radio = pu::inspectControl(dialog.TargetRadios()[static_cast<size_t>(i)]);
      EXPECT_EQ(insertui::IDC_FIRST_TARGET_RADIO + i, radio.id);
      // Radio i sits 25 pixels below the one before it: the third, at i = 2, has y = 142.
      EXPECT_EQ(QRect(90, 92 + 25 * i, 228, 16), radio.rect);
      EXPECT_EQ(targets.names[static_cast<size_t>(i)], radio.text);
      EXPECT_TRUE(radio.visible);
      EXPECT_EQ(i, dialog.TargetRadios()[static_cast<size_t>(i)]->GetPosition());
    }
    // The two visible buttons sit 40 pixels above the bottom of the final size.
    const int h = c.height;
    // With 3 targets the height is 258, so both buttons sit at y = 218.
    EXPECT_EQ(QRect(75, h - 40, 60, 25), pu::inspectControl(dialog.control(insertui::IDC_INSERT_CONFIRM)).rect);
    EXPECT_EQ(QRect(200, h - 40, 60, 25),
              pu::inspectControl(dialog.control(insertui::IDC_INSERT_SETTING_BTN)).rect);
    EXPECT_EQ(QRect(309, 1, 36, 22), pu::inspectControl(dialog.control(insertui::IDC_INSERT_CLOSE)).rect);
    // The open-on-its-own radio starts checked, whatever the number of targets.
    EXPECT_TRUE(dialog.isChecked(insertui::IDC_INSERT_OPEN_ALONE));
    EXPECT_TRUE(pu::inCaptionBand(&dialog, 1));
    EXPECT_TRUE(pu::inCaptionBand(&dialog, 26));
    EXPECT_FALSE(pu::inCaptionBand(&dialog, 27));
    if (c.count == 3) insertui_test::SavePicture(&dialog, "insertui_insert_dialog.png");
    dialog.hide();
  }
}

// The cases pair each target radio with table index id minus 2124: 2125 picks 1, 2126 picks 2 and
// 2148 picks 24, the last of the 25 shown.
TEST_F(InsertDialogTest, ResultIsTheCallersOwnEntryOrNull) {
  struct Case {
    const char* name;
    std::vector<pu::DialogAction> actions;
    int result;
    int chosen;  // index into the table, -1 for null, -2 for untouched
  } cases[] = {
      {"second target", {pu::DialogAction::pickRadio(2125), pu::DialogAction::press(1249)}, 0, 1},
      {"last shown of thirty", {pu::DialogAction::pickRadio(2148), pu::DialogAction::press(1249)}, 0, 24},
      {"open on its own", {pu::DialogAction::press(1249)}, 0, -1},
      {"back to open on its own",
       {pu::DialogAction::pickRadio(2124), pu::DialogAction::pickRadio(16003), pu::DialogAction::press(1249)},
       0,
       -1},
      {"Enter confirms", {pu::DialogAction::pickRadio(2126), pu::DialogAction::press(pu::IDOK)}, 0, 2},
      {"close button", {pu::DialogAction::pickRadio(2125), pu::DialogAction::press(1248)}, 1, -2},
      {"Esc", {pu::DialogAction::pickRadio(2125), pu::DialogAction::press(pu::IDCANCEL)}, 1, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Targets targets(30);
    // Queues the scripted clicks for the next dialog made from this template and class.
    pu::ScriptedUser::answerDialog({insertui::IDD_INSERT_DLG, "CInsertDlg", c.actions});
    // A sentinel pointer. Both cancelling cases expect `choice` to still hold this address
    // afterwards.
    wchar_t untouched[] = L"untouched";
    wchar_t* choice = untouched;
    EXPECT_EQ(c.result, Run(targets, &choice));
    if (c.chosen >= 0) {
      EXPECT_EQ(targets.table[c.chosen], choice);  // the pointer itself
    } else if (c.chosen == -1) {
      EXPECT_EQ(nullptr, choice);
    } else {
      EXPECT_EQ(untouched, choice);
    }
  }
}

// A null out-pointer, or a null user-settings path, makes the call return 1 before any dialog is
// recorded.
TEST_F(InsertDialogTest, MissingArgumentsReturnOneWithoutAWindow) {
  Targets targets(3);
  wchar_t* choice = nullptr;
  EXPECT_EQ(1, CommonInsertSetting(&targets.count, targets.table, UserSetAnsi().c_str(), BomAnsi().c_str(), 6, "",
                                   "", "", "", nullptr));
  EXPECT_EQ(1, CommonInsertSetting(&targets.count, targets.table, nullptr, BomAnsi().c_str(), 6, "", "", "", "",
                                   &choice));
  EXPECT_TRUE(pu::ScriptedUser::dialogs().empty());
}

// The script picks the third target and presses the settings button. The settings handler finds
// the insert dialog hidden and not among the open dialogs, then cancels. The insert dialog shows
// again with its radio still checked, and the second handler confirms it.
TEST_F(InsertDialogTest, SettingsRoundTripHidesTheDialogAndKeepsTheRadio) {
  Targets targets(3);
  bool hiddenMeanwhile = false, settingsShown = false;
  WhenShown<CSettingDlg>([&](CSettingDlg& settings) {
    settingsShown = true;
    for (pu::Dialog* d : pu::Dialog::openDialogs()) EXPECT_EQ(nullptr, dynamic_cast<CInsertDlg*>(d));
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* insert = dynamic_cast<CInsertDlg*>(w)) hiddenMeanwhile = !insert->isVisible();
    Press(settings, insertui::IDC_SETTING_CANCEL);
  });
  bool checkedAfter = false;
  pu::ScriptedUser::answerDialog({insertui::IDD_INSERT_DLG, "CInsertDlg",
                                  {pu::DialogAction::pickRadio(2126), pu::DialogAction::press(1250)}});
  // Does nothing on the first, scripted showing: it acts only once the settings dialog has run.
  WhenShown<CInsertDlg>([&](CInsertDlg& insert) {
    if (!settingsShown) return false;
    checkedAfter = insert.isChecked(2126);
    Press(insert, insertui::IDC_INSERT_CONFIRM);
    return true;
  });
  wchar_t* choice = nullptr;
  EXPECT_EQ(0, Run(targets, &choice));
  EXPECT_TRUE(settingsShown);
  EXPECT_TRUE(hiddenMeanwhile);
  EXPECT_TRUE(checkedAfter);
  // Radio 2126 maps to index 2, and the result is compared as that slot's own pointer.
  EXPECT_EQ(targets.table[2], choice);
  // The settings dialog ran over the same files: it made the missing one.
  EXPECT_FALSE(Bytes(UserSetPath()).empty());
}

TEST_F(InsertDialogTest, ACallerOnAnotherThreadGetsTheDialogOnTheGuiThread) {
  Targets targets(2);
  // The path strings are taken once, so their c_str() pointers stay valid for as long as the
  // caller thread uses them.
  const std::string userSet = UserSetAnsi(), bom = BomAnsi();
  std::atomic<bool> done{false};
  std::atomic<bool> dialogOnGuiThread{false};
  // `result` and `choice` are plain variables: they are read only after join(), which orders them
  // after the thread's writes.
  int result = -1;
  wchar_t* choice = nullptr;
  WhenShown<CInsertDlg>([&](CInsertDlg& dialog) {
    dialogOnGuiThread = platform::win::isGuiThread();
    pu::ScriptedUser::apply(dialog, pu::DialogAction::pickRadio(2125));
    Press(dialog, insertui::IDC_INSERT_CONFIRM);
  });
  std::thread caller([&] {
    result = CommonInsertSetting(&targets.count, targets.table, userSet.c_str(), bom.c_str(), 6, "", "", "", "",
                                 &choice);
    done = true;
  });
  EXPECT_TRUE(kvxtest::pumpUntil([&] { return done.load(); }, 20000));
  caller.join();
  EXPECT_EQ(0, result);
  // Radio 2125 maps to table index 1.
  EXPECT_EQ(targets.table[1], choice);
  EXPECT_TRUE(dialogOnGuiThread);
}
