// The settings dialog and CommonFristSetting: the save options written on OK,
// nothing written on Cancel, folders that cannot be made, the dirty state
// with Apply and page switches, restore, and the chosen naming mode.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>

#include "cad/clientcfg/attribute_rows.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/insertui/my_cug.h"
#include "cad/insertui/bmp_tab.h"
#include "cad/insertui/setting_dlg.h"
#include "cad/insertui/setting_exports.h"
#include "dialog_test_fixture.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"
#include "platform/ui/frameless.h"
#include "platform/ui/window_probe.h"
#include "platform/ui/message_box.h"
#include "platform/ui/scripted_user.h"
#include "tests/support/qt_wait.h"

namespace pb = platform::base;
namespace pu = platform::ui;
using insertui::CSettingDlg;
using insertui_test::DialogTest;
using insertui_test::Press;
using insertui_test::WhenShown;
using pu::DialogAction;

namespace {

// Fixture for the settings dialog tests. Each test writes the user-settings file and, where
// needed, the attribute-mapping file through the DialogTest helpers. It then queues scripted
// answers or registers a WhenShown callback, runs CommonFristSetting, and checks the return value
// and the file bytes. Across these tests the run returns 0 when the dialog ends by OK and 1 when
// it ends by Cancel, Close or Esc.
class SettingDialogTest : public DialogTest {
 protected:
  // Runs the dialog with CAD type 6 and a fixed part ("GB/T 5782", "M8x40"). OkWritesAllThreePages
  // traces these strings into the saved FileName "-GB_T 5782_M8x40", where the "/" of the standard
  // became "_".
  int Run() {
    return CommonFristSetting(UserSetAnsi().c_str(), BomAnsi().c_str(), 6, "GB/T 5782", "M8x40", "GB5782", "M8");
  }
  // Registers the actions for the dialog with resource id IDD_SETTING_DLG and class name
  // CSettingDlg, then runs it. The scripted user applies the actions in order once the dialog is
  // shown.
  int RunWith(std::vector<DialogAction> actions) {
    pu::ScriptedUser::answerDialog({insertui::IDD_SETTING_DLG, "CSettingDlg", std::move(actions)});
    return Run();
  }
  // Collects the texts of every message box the scripted user recorded, in the order shown. Tests
  // compare the result with an empty list or an exact sequence, so an extra box fails them.
  std::vector<std::wstring> MessageTexts() const {
    std::vector<std::wstring> texts;
    for (const auto& m : pu::ScriptedUser::messageBoxes()) texts.push_back(m.text);
    return texts;
  }
  // Builds a Windows-style path under drive D. Host maps the same path to the host filesystem, so
  // std::filesystem can check whether folders were made.
  std::wstring D(const std::wstring& below) const { return L"D:\\" + below; }
  // CATIA's attribute mapping: a system attribute of the built-in six and a
  // user attribute.
  void WriteBom() {
    // Writes two mapping rows. The first is system attribute 材料 with value Q235, visible. The
    // second is user attribute 供应商, shown as 厂家, empty and not visible.
    // RestoreAfterEditsOnEachPageBringsBackTheFiles expects exactly these two rows, with row 0
    // checked.
    WriteContainer(BomPath(), clientcfg_test::G(
        "<?xml version=\"1.0\" encoding=\"GB2312\" standalone=\"yes\" ?>\n"
        "<DefClientInfo><bomCfg><ProList>"
        "<Item><DeName>材料</DeName><CusName>材质</CusName><Sys>1</Sys><Value>Q235</Value><Visible>1</Visible></Item>"
        "<Item><DeName>供应商</DeName><CusName>厂家</CusName><Sys>0</Sys><Value></Value><Visible>0</Visible></Item>"
        "</ProList></bomCfg></DefClientInfo>"));
  }
  // Decrypts the mapping file and parses its rows in the callback. If decryption or parsing fails,
  // the EXPECT_TRUE fails the test and the rows come back empty or partial.
  std::vector<clientcfg::BomAttributeRow> ReadBom() const {
    std::vector<clientcfg::BomAttributeRow> rows;
    EXPECT_TRUE(clientcfg::ReadEncryptedFile(
        BomPath(), [&rows](const char* plain) { return clientcfg::ReadAttributeRows(plain, rows); }));
    return rows;
  }
  // Host path of a folder below D, for filesystem checks such as create_directories and exists.
  std::string Host(const std::wstring& below) const { return pb::toHostPath(D(below)); }
};

// Clicks the page strip's item as the user does.
void ClickPage(CSettingDlg& dialog, int item) {
  // ASSERT_NE in this void helper only returns from the helper, so the calling test carries on
  // after a missing strip.
  auto* tab = dialog.control<insertui::CBmpTab>(insertui::IDC_PAGE_STRIP);
  ASSERT_NE(nullptr, tab);
  // Only a press is sent at the centre of the item, with no release. The tests expect the page
  // switch, and any "save changes?" question, to happen on this press alone.
  const QPointF at = tab->ItemRect(item).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, tab->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(tab, &press);
}

// The Apply button's visibility serves as the visible sign of the dirty state: hidden when clean,
// shown once something changed.
bool Shown(CSettingDlg& dialog, int id) { return pu::inspectControl(dialog.control(id)).visible; }

// Returns false when the scripted user could not apply the action, for example on a disabled
// control. Callers wrap it in ASSERT_TRUE, except the delete loop, which accepts a refusal.
bool Act(CSettingDlg& dialog, const DialogAction& action) { return pu::ScriptedUser::apply(dialog, action); }

// Types a new text into a cell of the naming grid (row, column) and lets the
// grid's posted notice arrive.
void EditGridCell(CSettingDlg& dialog, int row, int column, const std::wstring& text) {
  // Double-click opens the cell editor, Delete clears the old text, then the keys are typed and
  // Enter commits.
  ASSERT_TRUE(Act(dialog, DialogAction::doubleClickCell(insertui::IDC_NAMING_GRID, row, column)));
  ASSERT_TRUE(Act(dialog, DialogAction::key(0, L"Delete")));
  ASSERT_TRUE(Act(dialog, DialogAction::typeKeys(0, text)));
  ASSERT_TRUE(Act(dialog, DialogAction::key(0, L"Enter")));
  // The grid reports the edit by a posted notice, so events are pumped until the dialog turns
  // dirty or 2000 ms pass. The timeout result is ignored, and later IsDirty or file checks catch a
  // lost edit.
  kvxtest::pumpUntil([&] { return dialog.IsDirty(); }, 2000);
}

}  // namespace

// Each case starts from a save type and folder in the file, applies the actions and expects a
// return of 0. The written SaveType and SaveFolder must match, and any nonempty folder must exist
// afterwards. Both press(1252) and press(IDOK) end the dialog this way.
TEST_F(SettingDialogTest, OkWritesTheSaveOptions) {
  struct Case {
    const char* name;
    const char* startType;
    std::wstring startFolder;
    std::vector<DialogAction> actions;
    int saveType;
    std::wstring saveFolder;
  } cases[] = {
      {"assembly's folder", "CustomLocal", D(L"old"),
       {DialogAction::pickRadio(insertui::IDC_SAVE_LOCAL_ASSEMBLY), DialogAction::press(1252)},
       clientcfg::kSaveLocalAssembly, L""},
      {"local folder, two levels missing", "LocalAssembly", L"",
       {DialogAction::pickRadio(insertui::IDC_SAVE_CUSTOM_LOCAL),
        DialogAction::type(insertui::IDC_LOCAL_FOLDER, D(L"零件\\标准件\\螺栓")), DialogAction::press(1252)},
       clientcfg::kSaveCustomLocal, D(L"零件\\标准件\\螺栓")},
      {"existing network folder on a drive", "LocalAssembly", L"",
       {DialogAction::pickRadio(insertui::IDC_SAVE_CUSTOM_NET),
        DialogAction::type(insertui::IDC_NET_FOLDER, D(L"零件")), DialogAction::press(pu::IDOK)},
       clientcfg::kSaveCustomNet, D(L"零件")},
      {"kept as read", "CustomLocal", D(L"零件"), {DialogAction::press(1252)}, clientcfg::kSaveCustomLocal,
       D(L"零件")},
      {"network share", "LocalAssembly", L"",
       {DialogAction::pickRadio(insertui::IDC_SAVE_CUSTOM_NET),
        DialogAction::type(insertui::IDC_NET_FOLDER, L"\\\\FileServer\\Parts"), DialogAction::press(1252)},
       clientcfg::kSaveCustomNet, L"\\\\FileServer\\Parts"},
      {"network share, a level missing", "CustomNet", L"\\\\fileserver\\parts\\螺栓", {DialogAction::press(1252)},
       clientcfg::kSaveCustomNet, L"\\\\fileserver\\parts\\螺栓"},
  };
  // Drive D is wiped and only 零件 is recreated before each case. The "existing" and "kept as read"
  // cases therefore find their folder, while the others need the dialog to make missing levels,
  // such as the two below 零件 in the local case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(DriveD());
    std::filesystem::create_directories(Host(L"零件"));
    WriteUserSet(c.startType, c.startFolder);
    EXPECT_EQ(0, RunWith(c.actions));
    const clientcfg::CadUserSettings saved = ReadUserSet();
    EXPECT_EQ(c.saveType, saved.SaveType);
    EXPECT_EQ(c.saveFolder, saved.SaveFolder);
    if (!c.saveFolder.empty()) {
      EXPECT_TRUE(std::filesystem::is_directory(pb::toHostPath(c.saveFolder)));
    }
    // A successful OK shows no message box at all, not even for folders it had to create.
    EXPECT_TRUE(MessageTexts().empty());
  }
}

// The three ways out of the dialog (its Cancel button, its close button, the standard IDCANCEL)
// each return 1. Each leaves the settings file byte for byte as written and creates no typed
// folder, so folders are made only by a write.
TEST_F(SettingDialogTest, CancelAndCloseWriteNothing) {
  const char* ends[] = {"cancel", "close", "Esc"};
  const int ids[] = {insertui::IDC_SETTING_CANCEL, insertui::IDC_SETTING_CLOSE, pu::IDCANCEL};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(ends[i]);
    WriteUserSet("CustomLocal", D(L"old"));
    const std::string before = Bytes(UserSetPath());
    EXPECT_EQ(1, RunWith({DialogAction::pickRadio(insertui::IDC_SAVE_CUSTOM_NET),
                          DialogAction::type(insertui::IDC_NET_FOLDER, D(L"new")), DialogAction::press(ids[i])}));
    EXPECT_EQ(before, Bytes(UserSetPath()));  // byte for byte
    EXPECT_FALSE(std::filesystem::exists(Host(L"new")));
  }
}

// With no settings file, even a Cancel leaves one with the defaults: local-assembly saving, three
// naming modes and ChooseNumber 2. The cache directory is left empty.
TEST_F(SettingDialogTest, AMissingUserSettingsFileIsMadeWithTheCadsDefaults) {
  ASSERT_FALSE(pb::fileExists(UserSetPath()));
  EXPECT_EQ(1, RunWith({DialogAction::press(insertui::IDC_SETTING_CANCEL)}));
  const clientcfg::CadUserSettings made = ReadUserSet();
  EXPECT_EQ(clientcfg::kSaveLocalAssembly, made.SaveType);
  EXPECT_EQ(3u, made.NamingModes.size());
  EXPECT_EQ(2, made.ChooseNumber);  // found under CATIA's own element
  // The working copy went.
  EXPECT_TRUE(pb::findFiles(CacheDir()).empty());
}

// A plain file named 文件 blocks making 文件\子. Case by case: the local cases show the local-path
// message and the network cases the network-path message, including an empty local folder, a
// server that does not answer and a UNC path with no share.
TEST_F(SettingDialogTest, AFolderThatCannotBeMadeKeepsTheDialogOpen) {
  std::filesystem::create_directories(DriveD());
  pb::writeFileAtomically(D(L"文件"), "not a folder");
  struct Case {
    const char* name;
    int radio, edit;
    std::wstring folder;
    std::wstring message;
  } cases[] = {
      {"local below a file", insertui::IDC_SAVE_CUSTOM_LOCAL, insertui::IDC_LOCAL_FOLDER, D(L"文件\\子"),
       L"本地保存路径不存在，请重新输入。"},
      {"local left empty", insertui::IDC_SAVE_CUSTOM_LOCAL, insertui::IDC_LOCAL_FOLDER, L"",
       L"本地保存路径不存在，请重新输入。"},
      {"network below a file", insertui::IDC_SAVE_CUSTOM_NET, insertui::IDC_NET_FOLDER, D(L"文件\\子"),
       L"网络保存路径不存在，请重新输入。"},
      {"server that does not answer", insertui::IDC_SAVE_CUSTOM_NET, insertui::IDC_NET_FOLDER,
       L"\\\\nobody\\parts\\螺栓", L"网络保存路径不存在，请重新输入。"},
      {"no share named", insertui::IDC_SAVE_CUSTOM_NET, insertui::IDC_NET_FOLDER, L"\\\\fileserver",
       L"网络保存路径不存在，请重新输入。"},
  };
  // The scripted user is reset for each case, so the message list holds only this case's box and
  // exactly one is expected.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    WriteUserSet("LocalAssembly", L"");
    const std::string before = Bytes(UserSetPath());
    bool stayedOpen = false;
    WhenShown<CSettingDlg>([&](CSettingDlg& dialog) {
      ASSERT_TRUE(pu::ScriptedUser::apply(dialog, DialogAction::pickRadio(c.radio)));
      ASSERT_TRUE(pu::ScriptedUser::apply(dialog, DialogAction::type(c.edit, c.folder)));
      // The dialog must still be visible right after OK fails. Cancel then closes it, so Run
      // returns 1 and the file stays unchanged.
      Press(dialog, insertui::IDC_SETTING_OK);
      stayedOpen = dialog.isVisible();
      Press(dialog, insertui::IDC_SETTING_CANCEL);
    });
    EXPECT_EQ(1, Run());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(std::vector<std::wstring>{c.message}, MessageTexts());
    ASSERT_EQ(1u, pu::ScriptedUser::messageBoxes().size());
    EXPECT_EQ(L"Vantor", pu::ScriptedUser::messageBoxes()[0].caption);
    EXPECT_EQ(before, Bytes(UserSetPath()));
  }
}

// Apply shows only while dirty. A failed write keeps the dirty state and the file's old
// LocalAssembly type. A successful write clears both and writes the folder. The later Cancel still
// returns 1 but does not undo what Apply wrote.
TEST_F(SettingDialogTest, ApplyClearsTheDirtyStateOnlyWhenItsWriteSucceeded) {
  WriteUserSet("LocalAssembly", L"");
  std::filesystem::create_directories(DriveD());
  pb::writeFileAtomically(D(L"文件"), "not a folder");
  WhenShown<CSettingDlg>([&](CSettingDlg& dialog) {
    EXPECT_FALSE(dialog.IsDirty());
    EXPECT_FALSE(Shown(dialog, insertui::IDC_SETTING_APPLY));
    pu::ScriptedUser::apply(dialog, DialogAction::pickRadio(insertui::IDC_SAVE_CUSTOM_LOCAL));
    EXPECT_TRUE(dialog.IsDirty());
    EXPECT_TRUE(Shown(dialog, insertui::IDC_SETTING_APPLY));

    // A folder that cannot be made: the write fails and Apply stays offered.
    pu::ScriptedUser::apply(dialog, DialogAction::type(insertui::IDC_LOCAL_FOLDER, D(L"文件\\子")));
    Press(dialog, insertui::IDC_SETTING_APPLY);
    EXPECT_TRUE(dialog.IsDirty());
    EXPECT_TRUE(Shown(dialog, insertui::IDC_SETTING_APPLY));
    EXPECT_EQ(clientcfg::kSaveLocalAssembly, ReadUserSet().SaveType);

    pu::ScriptedUser::apply(dialog, DialogAction::type(insertui::IDC_LOCAL_FOLDER, D(L"好")));
    Press(dialog, insertui::IDC_SETTING_APPLY);
    EXPECT_FALSE(dialog.IsDirty());
    EXPECT_FALSE(Shown(dialog, insertui::IDC_SETTING_APPLY));
    EXPECT_EQ(D(L"好"), ReadUserSet().SaveFolder);
    Press(dialog, insertui::IDC_SETTING_CANCEL);
  });
  EXPECT_EQ(1, Run());
  EXPECT_EQ(clientcfg::kSaveCustomLocal, ReadUserSet().SaveType);  // Apply's write stays after Cancel
}

// Switching between pages with nothing changed asks nothing. After edits, a switch asks once with
// OK/Cancel. OK writes CustomNet; Cancel drops the edits and the dialog reloads, so GetSaveType
// afterwards equals what the file holds. Either way the dialog lands on the naming page clean.
TEST_F(SettingDialogTest, ADirtyPageSwitchAsksAndSavesOrRestores) {
  struct Case {
    const char* name;
    int answer;
    int savedType;
  } cases[] = {
      {"saved", pu::IDOK, clientcfg::kSaveCustomNet},
      {"dropped", pu::IDCANCEL, clientcfg::kSaveLocalAssembly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    WriteUserSet("LocalAssembly", L"");
    std::filesystem::create_directories(Host(L"网络"));
    pu::ScriptedUser::queueMessageBoxAnswer(c.answer);
    // Starts at -2, a value neither case expects, so a callback that never ran shows as a failure.
    int typeAfter = -2;
    WhenShown<CSettingDlg>([&](CSettingDlg& dialog) {
      // Switching pages with nothing changed asks nothing.
      ClickPage(dialog, insertui::kAttributePage);
      ClickPage(dialog, insertui::kSaveOptionsPage);
      EXPECT_TRUE(pu::ScriptedUser::messageBoxes().empty());

      pu::ScriptedUser::apply(dialog, DialogAction::pickRadio(insertui::IDC_SAVE_CUSTOM_NET));
      pu::ScriptedUser::apply(dialog, DialogAction::type(insertui::IDC_NET_FOLDER, D(L"网络")));
      ClickPage(dialog, insertui::kNamingPage);
      EXPECT_EQ(insertui::kNamingPage, dialog.GetCurrentPage());
      EXPECT_FALSE(dialog.IsDirty());
      EXPECT_EQ(L"命名方式", dialog.itemText(insertui::IDC_PAGE_TITLE));
      EXPECT_FALSE(Shown(dialog, insertui::IDC_SAVE_CUSTOM_NET));
      typeAfter = dialog.GetSaveType();
      Press(dialog, insertui::IDC_SETTING_CANCEL);
    });
    EXPECT_EQ(1, Run());
    ASSERT_EQ(1u, pu::ScriptedUser::messageBoxes().size());
    const pu::MessageBoxRecord asked = pu::ScriptedUser::messageBoxes()[0];
    EXPECT_EQ(L"内容已更改，是否保存？", asked.text);
    EXPECT_EQ(L"Vantor", asked.caption);
    EXPECT_EQ(pu::MB_OKCANCEL, asked.type);
    EXPECT_EQ(c.savedType, ReadUserSet().SaveType);
    EXPECT_EQ(c.savedType, typeAfter);
  }
}

// Pages are selected by sending the page strip's notice with an item text in LPARAM, and each send
// returns 0. A text without the leading blank matches no page and leaves the current one. Each
// such case therefore follows a case that already moved to the page it expects, so the order of
// the table matters.
TEST_F(SettingDialogTest, PagesAreFoundByTheirItemTextsWithTheLeadingBlanks) {
  struct Case {
    const wchar_t* text;
    int page;
  } cases[] = {
      {L" 文件命名方式", insertui::kNamingPage},
      {L"文件命名方式", insertui::kNamingPage},  // no page: the current one stays
      {L"   自定义零件属性", insertui::kAttributePage},
      {L" 自定义零件属性", insertui::kAttributePage},
      {L" 文件保存选型", insertui::kSaveOptionsPage},
      {L"文件保存选型 ", insertui::kSaveOptionsPage},
  };
  WriteUserSet("LocalAssembly", L"");
  WhenShown<CSettingDlg>([&](CSettingDlg& dialog) {
    for (const Case& c : cases) {
      SCOPED_TRACE(pb::wideToUtf8(c.text));
      EXPECT_EQ(0, pu::sendMessage(&dialog, insertui::WM_BMPTAB_SELECT, 0, reinterpret_cast<pu::LPARAM>(c.text)));
      EXPECT_EQ(c.page, dialog.GetCurrentPage());
    }
    Press(dialog, insertui::IDC_SETTING_CANCEL);
  });
  EXPECT_EQ(1, Run());
  // No page switch here followed an edit, so no question is asked.
  EXPECT_TRUE(pu::ScriptedUser::messageBoxes().empty());
}

// The queued OK answers the save question, but the write then fails on the empty local folder. The
// page stays on save options in both the dialog and the strip's selection, the edits remain (still
// dirty, radio still checked), and two boxes are shown in order.
TEST_F(SettingDialogTest, AFailedWriteOnAPageSwitchKeepsThePage) {
  WriteUserSet("LocalAssembly", L"");
  pu::ScriptedUser::queueMessageBoxAnswer(pu::IDOK);
  WhenShown<CSettingDlg>([&](CSettingDlg& dialog) {
    pu::ScriptedUser::apply(dialog, DialogAction::pickRadio(insertui::IDC_SAVE_CUSTOM_LOCAL));
    ClickPage(dialog, insertui::kNamingPage);  // the local folder is empty: it cannot be made
    EXPECT_EQ(insertui::kSaveOptionsPage, dialog.GetCurrentPage());
    EXPECT_EQ(insertui::kSaveOptionsPage, dialog.control<insertui::CBmpTab>(insertui::IDC_PAGE_STRIP)->GetCurSel());
    EXPECT_TRUE(dialog.IsDirty());
    EXPECT_TRUE(dialog.isChecked(insertui::IDC_SAVE_CUSTOM_LOCAL));
    Press(dialog, insertui::IDC_SETTING_CANCEL);
  });
  EXPECT_EQ(1, Run());
  const std::vector<std::wstring> expected{L"内容已更改，是否保存？", L"本地保存路径不存在，请重新输入。"};
  EXPECT_EQ(expected, MessageTexts());
}

// Restore reloads the file into the controls. The custom-local radio and its folder come back, the
// network edit is hidden again, and the dirty state and Apply button are cleared.
TEST_F(SettingDialogTest, RestoreReloadsTheFileAndHidesApply) {
  WriteUserSet("CustomLocal", D(L"存"));
  WhenShown<CSettingDlg>([&](CSettingDlg& dialog) {
    EXPECT_EQ(D(L"存"), dialog.itemText(insertui::IDC_LOCAL_FOLDER));
    EXPECT_TRUE(Shown(dialog, insertui::IDC_LOCAL_FOLDER));
    EXPECT_FALSE(Shown(dialog, insertui::IDC_NET_FOLDER));
    pu::ScriptedUser::apply(dialog, DialogAction::pickRadio(insertui::IDC_SAVE_CUSTOM_NET));
    pu::ScriptedUser::apply(dialog, DialogAction::type(insertui::IDC_NET_FOLDER, D(L"别处")));
    Press(dialog, insertui::IDC_SETTING_RESTORE);
    EXPECT_TRUE(dialog.isChecked(insertui::IDC_SAVE_CUSTOM_LOCAL));
    EXPECT_EQ(D(L"存"), dialog.itemText(insertui::IDC_LOCAL_FOLDER));
    EXPECT_FALSE(Shown(dialog, insertui::IDC_NET_FOLDER));
    EXPECT_FALSE(dialog.IsDirty());
    EXPECT_FALSE(Shown(dialog, insertui::IDC_SETTING_APPLY));
    Press(dialog, insertui::IDC_SETTING_CANCEL);
  });
  EXPECT_EQ(1, Run());
}

// The ChooseNumber text in the file decides the mode combo's index. "1" gives 0 and "3" gives 2,
// index being number minus one. "0" and the "uninitialized " text start at index 1 but go to -1
// after Restore. The combo always holds three entries.
TEST_F(SettingDialogTest, ChosenModeAtStartAndAfterRestore) {
  struct Case {
    const char* chooseNumber;
    int atStart, afterRestore;
  } cases[] = {
      {"0", 1, -1},  // the second mode at start; nothing after restore
      {"uninitialized ", 1, -1},
      {"1", 0, 0},
      {"3", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chooseNumber);
    WriteUserSet("LocalAssembly", L"", c.chooseNumber);
    int atStart = -2, afterRestore = -2, entries = 0;
    WhenShown<CSettingDlg>([&](CSettingDlg& dialog) {
      auto* combo = dialog.control<QComboBox>(insertui::IDC_MODE_COMBO);
      entries = combo->count();
      atStart = combo->currentIndex();
      Press(dialog, insertui::IDC_SETTING_RESTORE);
      afterRestore = combo->currentIndex();
      Press(dialog, insertui::IDC_SETTING_CANCEL);
    });
    EXPECT_EQ(1, Run());
    EXPECT_EQ(3, entries);
    EXPECT_EQ(c.atStart, atStart);
    EXPECT_EQ(c.afterRestore, afterRestore);
  }
}

// The default file's root is renamed. For "<Set>", from.size() is 5, so substr(0, 1) is "<" and
// the result is "<Settings>". For "</Set>", substr(0, 2) gives "</Settings>". OK must then fail:
// the dialog stays open and dirty, and the file is unchanged.
TEST_F(SettingDialogTest, AFileWithoutTheRootSetIsNotReportedAsSaved) {
  // Readers take any root; this writer looks for "Set" by name.
  const std::wstring plain = CacheDir() + L"\\plain.xml";
  ASSERT_TRUE(clientcfg::WriteDefaultUserSet(Ansi(plain).c_str(), 6));
  std::string bytes = Bytes(plain);
  for (const char* tag : {"<Set>", "</Set>"}) {
    const std::string from(tag), to = from.substr(0, from.size() - 4) + "Settings>";
    bytes.replace(bytes.find(from), from.size(), to);
  }
  WriteContainer(UserSetPath(), bytes);
  const std::string before = Bytes(UserSetPath());
  bool stayedOpen = false;
  WhenShown<CSettingDlg>([&](CSettingDlg& dialog) {
    pu::ScriptedUser::apply(dialog, DialogAction::pickRadio(insertui::IDC_SAVE_CUSTOM_LOCAL));
    pu::ScriptedUser::apply(dialog, DialogAction::type(insertui::IDC_LOCAL_FOLDER, D(L"零件")));
    Press(dialog, insertui::IDC_SETTING_OK);
    stayedOpen = dialog.isVisible();
    EXPECT_TRUE(dialog.IsDirty());
    Press(dialog, insertui::IDC_SETTING_CANCEL);
  });
  EXPECT_EQ(1, Run());
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(before, Bytes(UserSetPath()));
}

// A file that is not XML makes OK show the broken-configuration message and keeps the dialog open.
TEST_F(SettingDialogTest, AnUnreadableFileIsReportedAsBroken) {
  WriteContainer(UserSetPath(), "this is not XML <");
  bool stayedOpen = false;
  WhenShown<CSettingDlg>([&](CSettingDlg& dialog) {
    Press(dialog, insertui::IDC_SETTING_OK);
    stayedOpen = dialog.isVisible();
    Press(dialog, insertui::IDC_SETTING_CANCEL);
  });
  EXPECT_EQ(1, Run());
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(std::vector<std::wstring>{L"配置文件被破坏，请修复。"}, MessageTexts());
}

// The default attribute file sits in the folder of the canonical libinsertui.so path for CAD types
// 1 and 6. For type 4 it sits one folder above.
TEST_F(SettingDialogTest, DefaultAttributeFileLiesBesideInsertuiOrAboveItForUg) {
  for (int cadType : {1, 4, 6}) {
    SCOPED_TRACE(cadType);
    CSettingDlg dialog(UserSetAnsi().c_str(), BomAnsi().c_str(), cadType, "", "", "", "");
    const std::wstring module = pb::fromHostPath(
        std::filesystem::canonical(std::filesystem::current_path() / "libinsertui.so").string());
    std::wstring folder = pb::folderOf(module);
    if (cadType == 4) folder = pb::folderOf(folder);
    EXPECT_EQ(folder + L"\\KvxBomDefault.xml", dialog.GetDefaultBomPath());
  }
}

// Checks the fixed layout: a 550 x 320 dialog, a 26-pixel caption band, and the close, OK and
// browse button rectangles. It also checks the titles of the save and attribute pages and saves a
// picture of each page.
TEST_F(SettingDialogTest, PagesLookRight) {
  WriteUserSet("CustomLocal", D(L"零件\\标准件"));
  WriteBom();
  WhenShown<CSettingDlg>([&](CSettingDlg& dialog) {
    EXPECT_EQ(QSize(550, 320), dialog.size());
    EXPECT_TRUE(pu::inCaptionBand(&dialog, 26));
    EXPECT_EQ(QRect(509, 1, 36, 22), pu::inspectControl(dialog.control(insertui::IDC_SETTING_CLOSE)).rect);
    EXPECT_EQ(QRect(323, 285, 60, 25), pu::inspectControl(dialog.control(insertui::IDC_SETTING_OK)).rect);
    EXPECT_EQ(QRect(465, 131, 60, 25), pu::inspectControl(dialog.control(insertui::IDC_SETTING_BROWSE_LOCAL)).rect);
    EXPECT_EQ(L"保存选项", dialog.itemText(insertui::IDC_PAGE_TITLE));
    insertui_test::SavePicture(&dialog, "insertui_setting_save_options.png");
    ClickPage(dialog, insertui::kNamingPage);
    insertui_test::SavePicture(&dialog, "insertui_setting_naming.png");
    ClickPage(dialog, insertui::kAttributePage);
    EXPECT_EQ(L"自定义零件库属性", dialog.itemText(insertui::IDC_PAGE_TITLE));
    insertui_test::SavePicture(&dialog, "insertui_setting_attributes.png");
    Press(dialog, insertui::IDC_SETTING_CANCEL);
  });
  EXPECT_EQ(1, Run());
}

// One picked path is queued. The first browse puts it into the network edit and marks the dialog
// dirty. The second browse finds no queued answer, acts as a cancelled picker and keeps the edit.
// Two pickers are recorded, the first titled with the folder read from the file.
TEST_F(SettingDialogTest, BrowsePutsThePickedFolderIntoItsEdit) {
  WriteUserSet("CustomNet", D(L"旧"));
  pu::ScriptedUser::queuePickedPath(D(L"选"));
  WhenShown<CSettingDlg>([&](CSettingDlg& dialog) {
    Press(dialog, insertui::IDC_SETTING_BROWSE_NET);
    EXPECT_EQ(D(L"选"), dialog.itemText(insertui::IDC_NET_FOLDER));
    EXPECT_TRUE(dialog.IsDirty());
    // A cancelled picker leaves the folder.
    Press(dialog, insertui::IDC_SETTING_BROWSE_NET);
    EXPECT_EQ(D(L"选"), dialog.itemText(insertui::IDC_NET_FOLDER));
    Press(dialog, insertui::IDC_SETTING_CANCEL);
  });
  EXPECT_EQ(1, Run());
  ASSERT_EQ(2u, pu::ScriptedUser::pickers().size());
  EXPECT_EQ(D(L"旧"), pu::ScriptedUser::pickers()[0].title);
}

// Edits all three pages, then presses OK. Both page switches ask, and the two OK answers queued
// before Run save each page left.
TEST_F(SettingDialogTest, OkWritesAllThreePages) {
  WriteUserSet("LocalAssembly", L"");
  WriteBom();
  WhenShown<CSettingDlg>([&](CSettingDlg& dialog) {
    ASSERT_TRUE(Act(dialog, DialogAction::pickRadio(insertui::IDC_SAVE_CUSTOM_LOCAL)));
    ASSERT_TRUE(Act(dialog, DialogAction::type(insertui::IDC_LOCAL_FOLDER, D(L"件"))));
    ClickPage(dialog, insertui::kNamingPage);
    // Three modes: none can go (the page shows the button disabled).
    EXPECT_FALSE(dialog.control(insertui::IDC_SETTING_DELETE_MODE)->isEnabled());
    ASSERT_TRUE(Act(dialog, DialogAction::press(insertui::IDC_SETTING_ADD_MODE)));
    EXPECT_TRUE(dialog.control(insertui::IDC_SETTING_DELETE_MODE)->isEnabled());
    EXPECT_TRUE(dialog.control(insertui::IDC_DELETE_MODE)->isEnabled());
    // Row 3 column 1 becomes the new mode's prefix "P". Row 0 column 2 becomes mode 1's first
    // separator "-". Dropdown index 0 then saves ChooseNumber 1.
    EditGridCell(dialog, 3, 1, L"P");
    EditGridCell(dialog, 0, 2, L"-");
    ASSERT_TRUE(Act(dialog, DialogAction::dropDown(insertui::IDC_MODE_COMBO, 0)));
    ClickPage(dialog, insertui::kAttributePage);
    ASSERT_TRUE(Act(dialog, DialogAction::press(insertui::IDC_SETTING_ADD_ATTRIBUTE)));
    ASSERT_TRUE(Act(dialog, DialogAction::press(insertui::IDC_SETTING_OK)));
  });
  pu::ScriptedUser::queueMessageBoxAnswer(pu::IDOK);  // each page switch saves the page left
  pu::ScriptedUser::queueMessageBoxAnswer(pu::IDOK);
  EXPECT_EQ(0, Run());

  const clientcfg::CadUserSettings saved = ReadUserSet();
  EXPECT_EQ(clientcfg::kSaveCustomLocal, saved.SaveType);
  EXPECT_EQ(D(L"件"), saved.SaveFolder);
  ASSERT_EQ(4u, saved.NamingModes.size());
  EXPECT_EQ(4, saved.NamingModes[3].Number);
  EXPECT_EQ(L"P", saved.NamingModes[3].Prefix);
  EXPECT_EQ(L"-", saved.NamingModes[0].Separator1);
  EXPECT_EQ(1, saved.ChooseNumber);
  // Mode 1 over the job's part: its "/" cannot move the save folder.
  EXPECT_EQ(L"-GB_T 5782_M8x40", saved.FileName);

  const std::vector<clientcfg::BomAttributeRow> rows = ReadBom();
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ(L"材料", rows[0].DeName);
  EXPECT_EQ(L"Q235", rows[0].Value);
  EXPECT_EQ(L"厂家", rows[1].CusName);
  // The attribute added on the last page is saved as a third row with the default name 未命名1 and
  // Sys "0".
  EXPECT_EQ(L"未命名1", rows[2].DeName);
  EXPECT_EQ(L"0", rows[2].Sys);
}

// Both page switches are answered Cancel, which drops each page's edits without writing. The final
// Cancel writes nothing, so both files keep their bytes and exactly two questions were asked.
TEST_F(SettingDialogTest, CancelAfterEditsOnEveryPageWritesNeitherFile) {
  WriteUserSet("CustomLocal", D(L"旧"));
  WriteBom();
  const std::string userSetBefore = Bytes(UserSetPath()), bomBefore = Bytes(BomPath());
  WhenShown<CSettingDlg>([&](CSettingDlg& dialog) {
    ASSERT_TRUE(Act(dialog, DialogAction::pickRadio(insertui::IDC_SAVE_LOCAL_ASSEMBLY)));
    // Each switch asks, and Cancel drops the page's edits without writing.
    ClickPage(dialog, insertui::kNamingPage);
    ASSERT_TRUE(Act(dialog, DialogAction::press(insertui::IDC_SETTING_ADD_MODE)));
    EditGridCell(dialog, 0, 7, L"后");
    ClickPage(dialog, insertui::kAttributePage);
    ASSERT_TRUE(Act(dialog, DialogAction::press(insertui::IDC_SETTING_ADD_ATTRIBUTE)));
    ASSERT_TRUE(Act(dialog, DialogAction::clickCheckBox(insertui::IDC_ATTRIBUTE_LIST, 0)));
    ASSERT_TRUE(Act(dialog, DialogAction::press(insertui::IDC_SETTING_CANCEL)));
  });
  pu::ScriptedUser::queueMessageBoxAnswer(pu::IDCANCEL);
  pu::ScriptedUser::queueMessageBoxAnswer(pu::IDCANCEL);
  EXPECT_EQ(1, Run());
  EXPECT_EQ(2u, pu::ScriptedUser::messageBoxes().size());
  EXPECT_EQ(userSetBefore, Bytes(UserSetPath()));
  EXPECT_EQ(bomBefore, Bytes(BomPath()));
}

// The typed prefix has blanks around it. Saved on the switch, it reaches both the file and the
// grid as "前". Dropped, the grid is reloaded from the file and both hold "". In both cases the
// dialog lands on save options clean, with the grid hidden.
TEST_F(SettingDialogTest, AGridEditThenASwitchToTheSaveOptionsAsks) {
  struct Case {
    const char* name;
    int answer;
    std::wstring prefixInFile;
    std::wstring prefixInGrid;
  } cases[] = {
      {"saved", pu::IDOK, L"前", L"前"},
      {"dropped and reloaded", pu::IDCANCEL, L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    WriteUserSet("LocalAssembly", L"");
    pu::ScriptedUser::queueMessageBoxAnswer(c.answer);
    std::wstring prefixInGrid = L"?";
    WhenShown<CSettingDlg>([&](CSettingDlg& dialog) {
      ClickPage(dialog, insertui::kNamingPage);
      EditGridCell(dialog, 1, 1, L" 前 ");
      EXPECT_TRUE(dialog.IsDirty());
      ClickPage(dialog, insertui::kSaveOptionsPage);
      EXPECT_EQ(insertui::kSaveOptionsPage, dialog.GetCurrentPage());
      EXPECT_FALSE(dialog.IsDirty());
      EXPECT_FALSE(dialog.GetGrid()->isVisible());
      prefixInGrid = dialog.GetGrid()->Modes().at(1).Prefix;
      ASSERT_TRUE(Act(dialog, DialogAction::press(insertui::IDC_SETTING_CANCEL)));
    });
    EXPECT_EQ(1, Run());
    ASSERT_EQ(1u, pu::ScriptedUser::messageBoxes().size());
    EXPECT_EQ(L"内容已更改，是否保存？", pu::ScriptedUser::messageBoxes()[0].text);
    EXPECT_EQ(c.prefixInFile, ReadUserSet().NamingModes.at(1).Prefix);
    EXPECT_EQ(c.prefixInGrid, prefixInGrid);
  }
}

// Each case edits one page and then restores. Every page must then match the files: network saving
// to the share, three modes with an empty suffix, both delete buttons disabled, and the two
// attribute rows with row 0 checked and row 1 shown as 厂家. The page stays where it was and the
// grid shows only on the naming page.
TEST_F(SettingDialogTest, RestoreAfterEditsOnEachPageBringsBackTheFiles) {
  struct Case {
    const char* name;
    int page;
    std::function<void(CSettingDlg&)> edit;
  } cases[] = {
      {"save options", insertui::kSaveOptionsPage,
       [](CSettingDlg& dialog) {
         ASSERT_TRUE(Act(dialog, DialogAction::pickRadio(insertui::IDC_SAVE_CUSTOM_LOCAL)));
         ASSERT_TRUE(Act(dialog, DialogAction::type(insertui::IDC_LOCAL_FOLDER, L"D:\\别处")));
       }},
      {"naming", insertui::kNamingPage,
       [](CSettingDlg& dialog) {
         ASSERT_TRUE(Act(dialog, DialogAction::press(insertui::IDC_SETTING_ADD_MODE)));
         EditGridCell(dialog, 0, 7, L"尾");
       }},
      {"attributes", insertui::kAttributePage,
       [](CSettingDlg& dialog) {
         ASSERT_TRUE(Act(dialog, DialogAction::press(insertui::IDC_SETTING_ADD_ATTRIBUTE)));
         ASSERT_TRUE(Act(dialog, DialogAction::clickCheckBox(insertui::IDC_ATTRIBUTE_LIST, 0)));
       }},
  };
  WriteUserSet("CustomNet", L"\\\\fileserver\\parts");
  WriteBom();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WhenShown<CSettingDlg>([&](CSettingDlg& dialog) {
      ClickPage(dialog, c.page);
      c.edit(dialog);
      EXPECT_TRUE(dialog.IsDirty());
      ASSERT_TRUE(Act(dialog, DialogAction::press(insertui::IDC_SETTING_RESTORE)));
      EXPECT_EQ(c.page, dialog.GetCurrentPage());
      EXPECT_FALSE(dialog.IsDirty());
      EXPECT_FALSE(Shown(dialog, insertui::IDC_SETTING_APPLY));
      // Every page as the files hold it.
      EXPECT_TRUE(dialog.isChecked(insertui::IDC_SAVE_CUSTOM_NET));
      EXPECT_EQ(L"\\\\fileserver\\parts", dialog.itemText(insertui::IDC_NET_FOLDER));
      EXPECT_EQ(3u, dialog.GetGrid()->Modes().size());
      EXPECT_EQ(L"", dialog.GetGrid()->Modes()[0].Suffix);
      EXPECT_EQ(c.page == insertui::kNamingPage, dialog.GetGrid()->isVisible());
      EXPECT_FALSE(dialog.control(insertui::IDC_SETTING_DELETE_MODE)->isEnabled());
      auto* list = dialog.control<insertui::CDictListCtrl>(insertui::IDC_ATTRIBUTE_LIST);
      ASSERT_EQ(2, list->GetItemCount());
      EXPECT_TRUE(list->GetCheck(0));
      EXPECT_EQ(L"厂家", list->GetItemText(1, 2));
      EXPECT_FALSE(dialog.control(insertui::IDC_SETTING_DELETE_ATTRIBUTE)->isEnabled());
      ASSERT_TRUE(Act(dialog, DialogAction::press(insertui::IDC_SETTING_CANCEL)));
    });
    EXPECT_EQ(1, Run());
  }
  // Restore cleared the dirty state, so no run asked anything.
  EXPECT_TRUE(pu::ScriptedUser::messageBoxes().empty());
}

// Opening the mode list and closing it without a pick refills it. This leaves the dialog dirty
// with no chosen mode (-1). OK then saves ChooseNumber 0 and the FileName "uninitialized".
TEST_F(SettingDialogTest, AModeListClosedWithoutAPickSavesNoChoice) {
  WriteUserSet("LocalAssembly", L"", "3");
  WhenShown<CSettingDlg>([&](CSettingDlg& dialog) {
    ClickPage(dialog, insertui::kNamingPage);
    ASSERT_TRUE(Act(dialog, DialogAction::dropDown(insertui::IDC_MODE_COMBO, -1)));
    EXPECT_TRUE(dialog.IsDirty());  // opening the list refills it
    EXPECT_EQ(-1, dialog.GetChosenModeIndex());
    ASSERT_TRUE(Act(dialog, DialogAction::press(insertui::IDC_SETTING_OK)));
  });
  EXPECT_EQ(0, Run());
  const clientcfg::CadUserSettings saved = ReadUserSet();
  EXPECT_EQ(0, saved.ChooseNumber);
  EXPECT_EQ(L"uninitialized", saved.FileName);
}

// The naming page has two add and two delete buttons. Both adds grow the list from 3 to 5 modes.
// Deletes take modes off until three remain and then disable the button, so the third delete is
// refused. The recorded steps are 3 off, 4 on, 5 on, 4 on, 3 off, 3 off.
TEST_F(SettingDialogTest, NamingModesAreDeletedFromTheEndDownToTheThreeDefaults) {
  WriteUserSet("LocalAssembly", L"");
  std::vector<std::pair<size_t, bool>> steps;  // modes, delete enabled
  WhenShown<CSettingDlg>([&](CSettingDlg& dialog) {
    ClickPage(dialog, insertui::kNamingPage);
    auto record = [&] {
      steps.emplace_back(dialog.GetGrid()->Modes().size(),
                         dialog.control(insertui::IDC_SETTING_DELETE_MODE)->isEnabled());
    };
    record();
    for (int id : {insertui::IDC_SETTING_ADD_MODE, insertui::IDC_ADD_MODE}) {
      ASSERT_TRUE(Act(dialog, DialogAction::press(id)));
      record();
    }
    // At three modes the delete button is disabled and the action may be refused, so the assertion
    // also accepts a disabled control.
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(Act(dialog, DialogAction::press(insertui::IDC_DELETE_MODE)) ||
                  !dialog.control(insertui::IDC_DELETE_MODE)->isEnabled());
      record();
    }
    EXPECT_TRUE(dialog.IsDirty());
    ASSERT_TRUE(Act(dialog, DialogAction::press(insertui::IDC_SETTING_CANCEL)));
  });
  EXPECT_EQ(1, Run());
  const std::vector<std::pair<size_t, bool>> expected{{3, false}, {4, true}, {5, true},
                                                       {4, true}, {3, false}, {3, false}};
  EXPECT_EQ(expected, steps);
}

// The mapping file's folder does not exist, so its write fails. Apply leaves the dialog dirty with
// Apply shown, OK keeps the dialog open, and Cancel returns 1.
TEST_F(SettingDialogTest, AnAttributeFileThatCannotBeWrittenKeepsTheDialogOpen) {
  WriteUserSet("LocalAssembly", L"");
  // The attribute-mapping file's folder is missing: its encryption cannot write.
  const std::string bom = Ansi(Root() + L"\\missing\\CatiaCustomBom.xml");
  bool dirtyAfterApply = false, stayedOpen = false;
  WhenShown<CSettingDlg>([&](CSettingDlg& dialog) {
    ClickPage(dialog, insertui::kAttributePage);
    ASSERT_TRUE(Act(dialog, DialogAction::press(insertui::IDC_SETTING_ADD_ATTRIBUTE)));
    ASSERT_TRUE(Act(dialog, DialogAction::press(insertui::IDC_SETTING_APPLY)));
    dirtyAfterApply = dialog.IsDirty() && Shown(dialog, insertui::IDC_SETTING_APPLY);
    ASSERT_TRUE(Act(dialog, DialogAction::press(insertui::IDC_SETTING_OK)));
    stayedOpen = dialog.isVisible();
    ASSERT_TRUE(Act(dialog, DialogAction::press(insertui::IDC_SETTING_CANCEL)));
  });
  EXPECT_EQ(1, CommonFristSetting(UserSetAnsi().c_str(), bom.c_str(), 6, "", "", "", ""));
  EXPECT_TRUE(dirtyAfterApply);
  EXPECT_TRUE(stayedOpen);
}
