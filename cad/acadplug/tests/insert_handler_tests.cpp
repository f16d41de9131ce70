// acadplug's module entry, insert handler, type dialog and waiting dialog in
// this process: the hidden window and the unload notice, the first run, the
// download path, the type dialog's remembered choice, cancel, a running
// command, a drag or a type dialog still open when a second request comes,
// and the waiting dialog's life against its maker.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QRect>
#include <QSize>
#include <QWidget>

#include "cad/acadplug/acadplug_app.h"
#include "cad/acadplug/insert_handler.h"
#include "cad/acadplug/insert_idle.h"
#include "cad/acadplug/waiting_dlg.h"
#include "cad/acadplug/tests/acad_fixture.h"
#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/insertui/picture_ex.h"
#include "cad/insertui/setting_dlg.h"
#include "platform/base/registry.h"
#include "tools/catalogue/catalogue_side.h"
#include "platform/ui/scripted_user.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"

namespace {

namespace pb = platform::base;
namespace pu = platform::ui;
namespace pw = platform::win;
using acadsim::PointAnswer;

class Handler : public AcadTest {
 protected:
  void SetUp() override {
    AcadTest::SetUp();
    ::setenv("KVX_APPDATA", (dir_.str() + "/appdata").c_str(), 1);
    ::setenv("KVX_REGISTRY_FILE", (dir_.str() + "/registry.json").c_str(), 1);
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    pu::ScriptedUser::setDialogTimeout(5000);
    InsertIdle = 1;
  }
  void TearDown() override {
    pu::ScriptedUser::reset();
    ::unsetenv("KVX_APPDATA");
    ::unsetenv("KVX_REGISTRY_FILE");
    AcadTest::TearDown();
  }

  static std::wstring userSetPath() {
    return catalogue::SettingsFilePath(clientcfg::CadSettingsFileNames(clientcfg::kCadAutoCAD).userSetFile);
  }
  // The job of a part whose download is at `path`.
  static void writeJob(const std::wstring& path) {
    clientcfg::CadInsertInfo job;
    job.CADName = L"AutoCAD";
    job.DownPath = path;
    job.PartName = L"平焊法兰";
    job.ConfigName = L"DN50";
    ASSERT_TRUE(clientcfg::WriteInsertJob(job));
  }
  static void writeSettingsDone() {
    catalogue::UserSettings settings;
    settings.cadType = clientcfg::kCadAutoCAD;
    ASSERT_TRUE(catalogue::WriteUserSettings(userSetPath(), settings));
  }
  static clientcfg::CadUserSettings readSettings() {
    clientcfg::CadUserSettings settings;
    clientcfg::ReadEncryptedFile(userSetPath(), [&](const char* plain) {
      return clientcfg::ReadUserSettings(plain, settings, clientcfg::kCadAutoCAD);
    });
    return settings;
  }
  static bool firstRunFlag() {
    bool first = false;
    clientcfg::ReadEncryptedFile(userSetPath(), [&](const char* plain) {
      return clientcfg::ReadFirstRunFlag(plain, clientcfg::kCadAutoCAD, first, clientcfg::FirstRunReading::AddIn);
    });
    return first;
  }
  static std::vector<std::string> dialogClasses() {
    std::vector<std::string> out;
    for (const auto& d : pu::ScriptedUser::dialogs()) out.push_back(d.className);
    return out;
  }
  static void answerType(int insert, int create, int button) {
    pu::ScriptedUser::answerDialog({IDD_TYPE_SEL, "CTypeSelDialog",
                                    {pu::DialogAction::pickRadio(insert), pu::DialogAction::pickRadio(create),
                                     pu::DialogAction::press(button)}});
  }
  std::wstring writeDwg(const std::wstring& name) {
    return write(name, "KVXDWG 1\nlayer Outline\nline Outline 0 0 0 10 0 0\n");
  }
  static size_t modelSpaceCount() { return entitiesOf().size(); }
};

TEST(DrawingKind, ByTheExtensionAfterTheLastDot) {
  struct Case {
    const wchar_t* path;
    int kind;
  } cases[] = {{L"D:\\a\\part.DWG", 1}, {L"D:\\a\\part.dXf", 2},  {L"D:\\a\\part.sat", 0},
               {L"D:\\a\\list.xml", 0}, {L"D:\\v1.dwg\\part", 0}, {L"dwg", 1},
               {L"D:\\a\\part.dwg.sat", 0}, {L"", 0}};
  for (const auto& c : cases) EXPECT_EQ(DrawingKindOf(c.path), c.kind) << pb::wideToUtf8(c.path);
}

TEST_F(Handler, FirstRunWritesDefaultsShowsTheSettingsThenTheTypeDialog) {
  const std::wstring part = writeDwg(L"down\\bracket.dwg");
  writeJob(part);
  pu::ScriptedUser::answerDialog({0, "CSettingDlg", {pu::DialogAction::end(pu::IDCANCEL)}});
  answerType(IDC_INSERT_CURRENT, IDC_CREATE_2D, pu::IDOK);
  acadsim::queuePointAnswer(PointAnswer::pick({5, 5, 0}));
  EXPECT_EQ(HandleInsertPartMessage(), 0);

  EXPECT_EQ(dialogClasses(), (std::vector<std::string>{"CSettingDlg", "CTypeSelDialog"}))
      << "a cancelled settings dialog does not stop the insertion";
  EXPECT_FALSE(firstRunFlag());
  EXPECT_EQ(readSettings().DownPartPath, part);
  EXPECT_EQ(modelSpaceCount(), 1u);
  EXPECT_TRUE(exists(part)) << "OK leaves a drawing file to the inserter";

  // The next message is no first run.
  writeJob(part);
  answerType(IDC_INSERT_CURRENT, IDC_CREATE_2D, pu::IDCANCEL);
  HandleInsertPartMessage();
  EXPECT_EQ(dialogClasses().back(), "CTypeSelDialog");
  EXPECT_EQ(dialogClasses().size(), 3u);
}

TEST_F(Handler, TheTypeChoiceIsRememberedAndCancelDeletesTheDownload) {
  writeSettingsDone();
  const std::wstring first = writeSat(L"a.sat", {{0, 0, 0, 1, 1, 1}});
  writeJob(first);
  answerType(IDC_INSERT_NEW, IDC_CREATE_3D, pu::IDOK);
  acadsim::queuePointAnswer(PointAnswer::pick({0, 0, 0}));
  HandleInsertPartMessage();
  EXPECT_EQ(acDocManagerPtr()->documentCount(), 2) << "into a new drawing";
  uint32_t insertType = 9, createType = 9;
  EXPECT_TRUE(acadsim::getDialogData(kTypeSelDialogName, L"InSertType", insertType));
  EXPECT_TRUE(acadsim::getDialogData(kTypeSelDialogName, L"CreateType", createType));
  EXPECT_EQ(insertType, 1u);
  EXPECT_EQ(createType, 1u);

  // The next dialog opens with the stored radios; Cancel stores nothing and
  // deletes the download.
  const std::wstring second = writeDwg(L"b.dwg");
  writeJob(second);
  pu::ScriptedUser::answerDialog({IDD_TYPE_SEL, "CTypeSelDialog", {pu::DialogAction::press(pu::IDCANCEL)}});
  HandleInsertPartMessage();
  const auto shown = pu::ScriptedUser::shownDialogs();
  ASSERT_FALSE(shown.empty());
  EXPECT_FALSE(exists(second));
  EXPECT_TRUE(acadsim::getDialogData(kTypeSelDialogName, L"InSertType", insertType));
  EXPECT_EQ(insertType, 1u);
}

TEST_F(Handler, TheTypeDialogShowsTheStoredChoiceAndLocksTheViewsForDrawings) {
  acadsim::setDialogData(kTypeSelDialogName, L"InSertType", 1);
  acadsim::setDialogData(kTypeSelDialogName, L"CreateType", 1);
  for (int kind : {0, 1, 2}) {
    CTypeSelDialog dialog("u", "b", "p", "c", "s", "m");
    dialog.drawingKind = kind;
    dialog.show();
    EXPECT_FALSE(dialog.isChecked(IDC_INSERT_CURRENT));
    EXPECT_TRUE(dialog.isChecked(IDC_INSERT_NEW));
    EXPECT_TRUE(dialog.isChecked(IDC_CREATE_3D)) << "the stored choice still shows";
    EXPECT_EQ(dialog.control(IDC_CREATE_2D)->isEnabled(), kind == 0);
    EXPECT_EQ(dialog.control(IDC_CREATE_3D)->isEnabled(), kind == 0);
    EXPECT_TRUE(dialog.control(IDC_INSERT_CURRENT)->isEnabled());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "类型选择");
    dialog.hide();
  }
}

TEST_F(Handler, AMissingDownloadIsToldAndNothingIsShown) {
  writeSettingsDone();
  writeJob(L"D:\\nowhere\\gone.sat");
  HandleInsertPartMessage();
  ASSERT_EQ(pu::ScriptedUser::messageBoxes().size(), 1u);
  EXPECT_EQ(pu::ScriptedUser::messageBoxes()[0].text, L"下载路径缺少零件，请检查。");
  EXPECT_EQ(pu::ScriptedUser::messageBoxes()[0].caption, L"Vantor");
  EXPECT_TRUE(dialogClasses().empty());
  EXPECT_TRUE(traced("ACADDialog::InsertPart download failed 2"));
}

TEST_F(Handler, ARunningCommandIsCancelledBeforeTheTypeDialogShows) {
  writeSettingsDone();
  const std::wstring part = writeDwg(L"c.dwg");
  writeJob(part);
  acadsim::setSysVarShort(L"CMDACTIVE", 1, true);
  std::atomic<bool> postedBeforeDialog{false};
  std::thread watcher([&] {
    if (pu::ScriptedUser::waitForDialog(IDD_TYPE_SEL, 10000))
      postedBeforeDialog = acadsim::called("acedPostCommand", {{"command", "CANCELCMD"}});
    pu::ScriptedUser::act(IDD_TYPE_SEL, pu::DialogAction::press(pu::IDCANCEL));
  });
  HandleInsertPartMessage();
  watcher.join();
  EXPECT_TRUE(postedBeforeDialog);
}

TEST_F(Handler, DuringADragASecondRequestOnlyRecordsItsPathAndRedraws) {
  writeSettingsDone();
  const std::wstring part = writeDwg(L"d.dwg");
  writeJob(part);
  InsertIdle = 0;
  HandleInsertPartMessage();
  EXPECT_TRUE(dialogClasses().empty());
  EXPECT_TRUE(exists(part));
  EXPECT_TRUE(acadsim::called("acedUpdateDisplay"));
  EXPECT_EQ(readSettings().DownPartPath, part);
}

TEST_F(Handler, ARequestWhileTheTypeDialogIsOpenRunsNoNestedInsertion) {
  writeSettingsDone();
  const std::wstring first = writeDwg(L"first.dwg");
  const std::wstring second = writeDwg(L"second.dwg");
  writeJob(first);
  // The user has chosen and not confirmed yet when the second request comes.
  pu::ScriptedUser::answerDialog({IDD_TYPE_SEL, "CTypeSelDialog", {pu::DialogAction::pickRadio(IDC_INSERT_CURRENT)}});
  acadsim::queuePointAnswer(PointAnswer::pick({1, 2, 0}));
  std::thread launcher([&] {
    ASSERT_TRUE(pu::ScriptedUser::waitForDialog(IDD_TYPE_SEL, 10000));
    pw::runOnGuiThread([&] {
      writeJob(second);
      HandleInsertPartMessage();
    });
    pu::ScriptedUser::act(IDD_TYPE_SEL, pu::DialogAction::press(pu::IDOK));
  });
  HandleInsertPartMessage();
  launcher.join();
  EXPECT_EQ(dialogClasses(), std::vector<std::string>{"CTypeSelDialog"}) << "one type dialog only";
  EXPECT_EQ(readSettings().DownPartPath, second) << "the second request's path is recorded";
  EXPECT_TRUE(exists(second)) << "nothing ran on the second download";
  EXPECT_EQ(modelSpaceCount(), 1u) << "the first part is inserted once";
}

TEST_F(Handler, ARequestWhileTheFirstRunSettingsDialogIsOpenRunsNoNestedInsertion) {
  const std::wstring first = writeDwg(L"first.dwg");
  const std::wstring second = writeDwg(L"second.dwg");
  writeJob(first);
  // The first run's settings dialog is open when the second request comes.
  pu::ScriptedUser::answerDialog({insertui::IDD_SETTING_DLG, "CSettingDlg", {}});
  answerType(IDC_INSERT_CURRENT, IDC_CREATE_2D, pu::IDOK);
  acadsim::queuePointAnswer(PointAnswer::pick({1, 2, 0}));
  std::thread launcher([&] {
    ASSERT_TRUE(pu::ScriptedUser::waitForDialog(insertui::IDD_SETTING_DLG, 10000));
    pw::runOnGuiThread([&] {
      writeJob(second);
      HandleInsertPartMessage();
    });
    pu::ScriptedUser::act(insertui::IDD_SETTING_DLG, pu::DialogAction::end(pu::IDCANCEL));
  });
  HandleInsertPartMessage();
  launcher.join();
  EXPECT_EQ(dialogClasses(), (std::vector<std::string>{"CSettingDlg", "CTypeSelDialog"}))
      << "one settings dialog and the first request's type dialog only";
  EXPECT_TRUE(exists(second)) << "nothing ran on the second download";
  EXPECT_EQ(modelSpaceCount(), 1u) << "the first part is inserted once";
  EXPECT_EQ(readSettings().DownPartPath, first) << "the first request goes on with its own part";
}

TEST_F(Handler, LoadMakesOneHiddenFlaggedWindowAndUnloadTellsTheCatalogueOnce) {
  auto flagged = [] {
    std::vector<pw::HWND> out;
    for (pw::HWND w : pw::topLevelWindows())
      if (pw::getProperty(w, kAcadPlugWindowProperty) != 0) out.push_back(w);
    return out;
  };
  EXPECT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, nullptr), AcRx::kRetOK);
  EXPECT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, nullptr), AcRx::kRetOK);
  const auto windows = flagged();
  ASSERT_EQ(windows.size(), 1u) << "a second load replaces the window";
  EXPECT_EQ(windows[0], AcadPlugHiddenWindow()->GetSafeHwnd());
  EXPECT_EQ(pw::getProperty(windows[0], kAcadPlugWindowProperty), 0x457);
  EXPECT_FALSE(AcadPlugHiddenWindow()->isVisible());
  EXPECT_EQ(pb::registry::getString(pb::RegistryRoot::ClassesRoot, std::wstring(L"AppID\\") + kAcadPlugAppId, L""),
            L"acadplug");
  EXPECT_EQ(pb::registry::getString(pb::RegistryRoot::ClassesRoot, L"acadplug.arx", L"AppID"), kAcadPlugAppId);
  for (int code : {0, 3, 4, 5, 6, 15, 16, 99})
    EXPECT_EQ(acrxEntryPoint(static_cast<AcRx::AppMsgCode>(code), nullptr), AcRx::kRetOK) << code;
  // The insert message with any parameters answers 0 (here with no job: the
  // missing download is told).
  EXPECT_EQ(pw::sendMessage(windows[0], InsertPartMessage, 7, 9), 0);

  std::vector<std::pair<pw::WPARAM, pw::LPARAM>> notices;
  pw::OwnedWindow catalogue([&](pw::HWND w, pw::UINT m, pw::WPARAM wp, pw::LPARAM lp) -> pw::LRESULT {
    if (m == AcadPlugUnloadedMessage) notices.emplace_back(wp, lp);
    return pw::defaultWindowProc(w, m, wp, lp);
  });
  pw::setProperty(catalogue.get(), kCatalogueWindowProperty, 1);
  EXPECT_EQ(acrxEntryPoint(AcRx::kUnloadAppMsg, nullptr), AcRx::kRetOK);
  pw::pumpEvents(50);
  EXPECT_TRUE(flagged().empty());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], (std::pair<pw::WPARAM, pw::LPARAM>{0, 0}));

  catalogue.reset();
  EXPECT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, nullptr), AcRx::kRetOK);
  EXPECT_EQ(acrxEntryPoint(AcRx::kUnloadAppMsg, nullptr), AcRx::kRetOK) << "no catalogue window: silent";
  EXPECT_EQ(DllCanUnloadNow(), 0);
}

// The waiting dialog against its maker: runs the thread and handles the
// GUI's events until it has ended.
class WaitingDialog : public Handler {
 protected:
  void finish(std::thread& thread, std::atomic<bool>& done) {
    while (!done) pw::pumpEvents(5);
    thread.join();
  }
};

TEST_F(WaitingDialog, ShowsTheAnimationUntilTheMakerEndsIt) {
  WaitingDialogSlot slot;
  std::atomic<bool> done{false};
  std::thread thread([&] {
    WaitingDialogThread(&slot);
    done = true;
  });
  ASSERT_TRUE(slot.WaitUntilShownOrEnded(10000));
  ASSERT_TRUE(slot.HasLiveDialog());
  // The slot waited for the animation's first frame.
  uint64_t framesDrawn = 0;
  QSize pictureSize, dialogSize, templateSize;
  for (auto* d : pu::Dialog::openDialogs())
    if (auto* w = dynamic_cast<CKVXWaitingDlg*>(d)) {
      framesDrawn = w->GetPicture()->GetFramesDrawn();
      pictureSize = w->GetPicture()->GetSize();
      dialogSize = w->size();
      templateSize = w->mapDialogRect(QRect(0, 0, 145, 145)).size();
    }
  EXPECT_GT(framesDrawn, 0u) << "res\\loading.gif beside the module";
  // The animation fills the whole dialog, as large as its template makes it.
  EXPECT_EQ(dialogSize, templateSize);
  EXPECT_EQ(pictureSize, dialogSize);
  slot.EndDialog();
  finish(thread, done);
  EXPECT_FALSE(slot.HasLiveDialog());
  EXPECT_TRUE(pu::Dialog::openDialogs().empty());
}

TEST_F(WaitingDialog, AnEarlyEscapeLeavesTheMakerNothingToTouch) {
  WaitingDialogSlot slot;
  std::atomic<bool> done{false};
  std::thread thread([&] {
    WaitingDialogThread(&slot);
    done = true;
  });
  ASSERT_TRUE(slot.WaitUntilShownOrEnded(10000));
  EXPECT_TRUE(pu::ScriptedUser::act(IDD_KVX_WAITING, pu::DialogAction::end(pu::IDCANCEL)));
  finish(thread, done);  // the dialog is destroyed by its thread
  EXPECT_FALSE(slot.HasLiveDialog());
  slot.EndDialog();  // must not reach the destroyed dialog
}

TEST_F(WaitingDialog, WorkDoneBeforeTheDialogShowsKeepsItFromShowing) {
  WaitingDialogSlot slot;
  slot.EndDialog();
  std::atomic<bool> done{false};
  std::thread thread([&] {
    WaitingDialogThread(&slot);
    done = true;
  });
  finish(thread, done);
  for (const auto& shown : pu::ScriptedUser::shownDialogs()) EXPECT_NE(shown.templateId, IDD_KVX_WAITING);
}

}  // namespace
