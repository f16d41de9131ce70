// The main window end to end against a catalogue server's request service
// on 127.0.0.1: the rows arrive, a click on a row downloads the viewer
// package behind one waiting dialog and starts the stand-in viewer with its
// hand-off files; the about and contact dialogs; closing is asked first.
// Pictures of the window and the dialogs are saved (KVX_KEEP_PICTURES keeps
// them).
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/partdesk/app/about_dlg.h"
#include "client/partdesk/app/main_dlg.h"
#include "client/partdesk/app/picture_ex.h"
#include "client/partdesk/app/server_cfg_dlg.h"
#include "client/partdesk/app/single_instance.h"
#include "client/partdesk/core/client_config.h"
#include "client/partdesk/core/client_folders.h"
#include "client/partdesk/core/notices.h"
#include "client/partdesk/ui/apps_ui.h"
#include "client/partdesk/ui/hyper_link.h"
#include "client/partdesk/ui/partdesk_resources.h"
#include "client/partdesk/app/docking.h"
#include "client/partdesk/core/app_task_pool.h"
#include "platform/base/clock.h"
#include "platform/base/folders.h"
#include "platform/base/process.h"
#include "platform/base/text.h"
#include "platform/ui/cursor_pos.h"
#include "platform/ui/scripted_user.h"
#include "platform/win/gui_thread.h"
#include "tests/support/catalogue_service.h"
#include "tests/support/child_process.h"
#include "tests/support/pictures.h"
#include "tests/support/qt_wait.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;
namespace pu = platform::ui;

std::wstring Win(const fs::path& p) {
  std::wstring s = L"C:" + p.wstring();
  for (wchar_t& c : s)
    if (c == L'/') c = L'\\';
  return s;
}

std::vector<std::string> ViewerArguments(const fs::path& records) {
  std::vector<std::string> arguments;
  for (const auto& e : fs::directory_iterator(records)) {
    if (e.path().extension() != ".txt") continue;
    std::ifstream in(e.path());
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("arg\t", 0) == 0) arguments.push_back(line.substr(4));
  }
  return arguments;
}

void ClickAt(QWidget& window, QPoint at) {
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, QPointF(at), window.mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &e);
  }
}

class MainWindowRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPartdeskResources();
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    kvxtest::writeSampleCatalogue((dir.path() / "catalogue").string(), (bin / "ebinder_viewer").string());
    service = std::make_unique<kvxtest::CatalogueService>((dir.path() / "catalogue").string());
    server = std::make_unique<kvxtest::TestHttpServer>(
        [this](const std::string& path) { return service->handle(path); });
    fs::create_directories(dir.path() / "program");
    fs::create_directories(records);
    std::ofstream(dir.path() / "program" / "config_info.ini")
        << "[server_info]\nip=127.0.0.1\nport=" << server->port() << "\nthread_count=2\n";
    SetProgramFolder(Win(dir.path() / "program") + L"\\");
    SetNotebox([this](int type, const std::wstring& text) {
      notices.push_back({type, text});
      return closeAnswer;
    });
    pu::ScriptedUser::reset();
    pu::ScriptedUser::setPictureFolder(kvxtest::picturePath(dir, ""));
  }
  void TearDown() override {
    pu::ScriptedUser::reset();
    SetNotebox(nullptr);
    SetProgramFolder(L"");
    ResetClientConfig();
    server->stop();
    EndRunOnceMutex();
  }
  // Each test is one run of the program, whose single-instance mutex lives
  // until its process ends. Here the process goes on to the next test, so
  // the mutex's lock file is removed: the next start (in this process or
  // another) makes a new one and owns it, as after the program's end; the
  // lock still held on the removed file is seen by no one.
  static void EndRunOnceMutex() {
    std::error_code ec;
    fs::remove(fs::path(platform::base::runtimeFolderHost()) /
                   ("mutex-" + platform::base::wideToUtf8(kRunOnceMutexName) + ".lock"),
               ec);
  }
  void Save(QWidget& w, const std::string& name) {
    const std::string path = kvxtest::picturePath(dir, name);
    EXPECT_TRUE(w.grab().save(QString::fromStdString(path))) << path;
  }

  kvxtest::TempDir dir;
  fs::path records = dir.path() / "records";
  kvxtest::ScopedEnv recordEnv{"KVX_VIEWER_RECORD", records.string()};
  std::unique_ptr<kvxtest::CatalogueService> service;
  std::unique_ptr<kvxtest::TestHttpServer> server;
  std::vector<std::pair<int, std::wstring>> notices;
  int closeAnswer = 1;
};

TEST_F(MainWindowRoad, RowsArriveAndAClickStartsTheViewer) {
  CVantorClientDlg window;
  bool checked = false;
  QTimer::singleShot(0, &window, [&] {
    // The four applications of the catalogue, in its order.
    ASSERT_TRUE(kvxtest::pumpUntil([&] { return window.Entries().size() == 4; }, 30000));
    CAppsUI* list = window.AppList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetCount(), 4);
    EXPECT_EQ(window.Entries()[1].name, L"国家标准紧固件螺栓螺母垫圈全系列产品样本");
    EXPECT_EQ(window.Entries()[2].iconFile, L"A3.ico");
    kvxtest::pumpUntil([] { return false; }, 200);  // icons painted
    Save(window, "partdesk-main.png");
    if (QGuiApplication::platformName() == "xcb") {
      // On an X server: a picture of the whole screen, where the window's
      // own picture must be found at the window's place.
      QScreen* screen = QGuiApplication::primaryScreen();
      ASSERT_TRUE(screen);
      const QImage shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
      EXPECT_TRUE(shot.save(QString::fromStdString(kvxtest::picturePath(dir, "partdesk-screen.png"))));
      const QImage own = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
      const QPoint at = window.mapToGlobal(QPoint(0, 0));
      int same = 0, looked = 0;
      for (int y = 30; y < own.height() - 10; y += 7)
        for (int x = 10; x < own.width() - 10; x += 7) {
          ++looked;
          if (shot.rect().contains(at + QPoint(x, y)) && shot.pixel(at + QPoint(x, y)) == own.pixel(x, y)) ++same;
        }
      EXPECT_GT(same, looked * 9 / 10) << same << " of " << looked;
    }

    // A click on the second row: the package is fetched behind the waiting
    // dialog, unpacked, and the viewer starts with both hand-off files.
    const pu::skin::RECT row = list->GetItemAt(1)->GetPos();
    ClickAt(window, QPoint((row.left + row.right) / 2, (row.top + row.bottom) / 2));
    ASSERT_TRUE(kvxtest::pumpUntil([&] { return fs::exists(records) && !ViewerArguments(records).empty(); }, 30000));
    const std::wstring handOff = Win(dir.path() / "program" / "Cache" / "eBinderXml") + L"\\";
    const std::string expected = std::string(handOff.begin(), handOff.end()) + "A2_1.xml###" +
                                 std::string(handOff.begin(), handOff.end()) + "A2_2.xml";
    EXPECT_EQ(ViewerArguments(records), std::vector<std::string>{expected});
    EXPECT_TRUE(fs::exists(dir.path() / "program" / "program" / "Viewer@1.0" / "eBinder Viewer.exe"));
    EXPECT_TRUE(window.DownloadDialog());  // it was shown, and closed at the end of the download
    EXPECT_TRUE(kvxtest::pumpUntil([&] { return !window.DownloadDialog()->isVisible(); }));

    // Downloads that overlap share one waiting dialog, which closes with
    // the last of them (no dialog is deleted while it runs); a download
    // that begins just after it ended, while its modal loop still unwinds,
    // gets a dialog of its own. The dialog's modal loop runs under this
    // function's own waiting, so what happens while it shows is done by a
    // timer that fires inside that loop; here we only wait for the end.
    QPointer<CDownloadInfoDlg> waiting;
    QPointer<CDownloadInfoDlg> again;
    int phase = 0;
    QTimer whileShown;
    QObject::connect(&whileShown, &QTimer::timeout, &window, [&] {
      CDownloadInfoDlg* shown = window.DownloadDialog();
      if (!shown || !shown->isVisible()) return;
      if (phase == 0 && window.DownloadsRunning() == 2) {
        phase = -1;  // busy: the timer fires again inside the waits below
        waiting = shown;
        // The picture's own thread says it plays once it runs.
        EXPECT_TRUE(kvxtest::pumpUntil([&] { return waiting->Picture()->IsPlaying(); }));
        kvxtest::pumpUntil([] { return false; }, 400);  // a few frames
        Save(*waiting, "partdesk-waiting.png");
        window.Post(WM_CLIENT_DOWNLOADEND, 0, 0);
        kvxtest::pumpUntil([] { return false; }, 100);
        EXPECT_EQ(window.DownloadsRunning(), 1);
        EXPECT_TRUE(waiting->isVisible());
        EXPECT_EQ(window.DownloadDialog(), waiting);
        window.Post(WM_CLIENT_DOWNLOADEND, 0, 0);
        window.Post(WM_CLIENT_DOWNLOADBEGIN, 0, 0);
        phase = 1;
      } else if (phase == 1 && shown != waiting.data()) {
        // The ended dialog was deleted only once its modal loop had returned.
        EXPECT_TRUE(waiting.isNull());
        EXPECT_EQ(window.DownloadsRunning(), 1);
        again = shown;
        phase = 2;
        whileShown.stop();
        window.Post(WM_CLIENT_DOWNLOADEND, 0, 0);
      }
    });
    whileShown.start(5);
    window.Post(WM_CLIENT_DOWNLOADBEGIN, 0, 0);
    window.Post(WM_CLIENT_DOWNLOADBEGIN, 0, 0);
    ASSERT_TRUE(kvxtest::pumpUntil([&] { return phase == 2 && again && !again->isVisible(); }, 10000)) << phase;
    EXPECT_FALSE(again->Picture()->IsPlaying());
    EXPECT_EQ(window.DownloadsRunning(), 0);
    EXPECT_EQ(window.DownloadDialog(), again);

    // The about and contact dialogs, each ended by its close button.
    for (const wchar_t* name : {L"btn_about", L"btn_connect"}) {
      pu::ScriptedUser::answerDialog({IDD_ABOUT, "CAboutDlg", {pu::DialogAction::press(IDC_CLOSE_BUTTON)}});
      pu::skin::TNotifyUI click;
      click.sType = L"click";
      click.pSender = window.Skin().PaintManager().FindControl(std::wstring(name));
      ASSERT_TRUE(click.pSender);
      window.Notify(click);
    }
    // One waiting dialog for the click's download, one for the two that
    // overlapped and one for the late one, then about and contact.
    const auto dialogs = pu::ScriptedUser::dialogs();
    std::vector<std::string> classes;
    for (const auto& d : dialogs) classes.push_back(d.className);
    ASSERT_EQ(classes, (std::vector<std::string>{"CDownloadInfoDlg", "CDownloadInfoDlg", "CDownloadInfoDlg",
                                                 "CAboutDlg", "CAboutDlg"}));
    EXPECT_EQ(dialogs[1].result, pu::IDCANCEL);  // ended by the last download's end
    for (size_t i : {3u, 4u}) {
      EXPECT_EQ(dialogs[i].result, pu::IDOK);
      EXPECT_FALSE(dialogs[i].picture.empty());
    }

    // A second start of the program (another process, from an installation
    // folder of its own) brings this window forward and quits at once; one
    // that did not find this one would sit in its own server settings.
    const fs::path second = dir.path() / "second";
    fs::create_directories(second);
    fs::copy_file(kvxtest::binPath("partdesk"), second / "partdesk");
    window.showMinimized();
    ASSERT_TRUE(kvxtest::pumpUntil([&] { return window.isMinimized(); }));
    kvxtest::ChildProcess secondStart((second / "partdesk").string(), {});
    ASSERT_TRUE(secondStart.started());
    EXPECT_EQ(secondStart.wait(20000, [] { platform::win::pumpEvents(5); }), std::optional<int>(0));
    EXPECT_TRUE(kvxtest::pumpUntil([&] { return window.isVisible() && !window.isMinimized(); }));

    // Closing asks first; "no" keeps everything running.
    closeAnswer = 2;
    window.Post(0x0010 /* WM_CLOSE */, 1, 0);
    kvxtest::pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(window.isVisible());
    closeAnswer = 1;
    checked = true;
    window.Post(0x0010, 1, 0);
  });
  EXPECT_EQ(window.exec(), pu::IDCANCEL);
  EXPECT_TRUE(checked);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0], std::make_pair(kNoticeQuestion, std::wstring(L"您确定要退出partdesk客户端吗？")));
}

TEST_F(MainWindowRoad, AboutAndContactShowTheirRows) {
  for (int mode : {CAboutDlg::kAbout, CAboutDlg::kContact}) {
    pu::ScriptedUser::answerDialog({IDD_ABOUT, "CAboutDlg", {pu::DialogAction::press(IDC_CLOSE_BUTTON)}});
    CAboutDlg about(mode);
    bool shown = false;
    QTimer::singleShot(0, &about, [&] {
      shown = true;
      EXPECT_EQ(about.Title(), mode == 0 ? L"关于" : L"客服");
      EXPECT_EQ(about.control(IDC_NAME)->isVisible(), mode == 0);
      EXPECT_EQ(about.control(IDC_MAIL)->isVisible(), mode == 1);
      if (mode == 0) {
        EXPECT_EQ(about.itemText(IDC_VERSION), L"V1.0.3");
      } else {
        EXPECT_EQ(about.Link()->text().toStdWString(), GetClientEmail());
      }
      Save(about, mode == 0 ? "partdesk-about.png" : "partdesk-contact.png");
    });
    EXPECT_EQ(about.exec(), pu::IDOK);
    EXPECT_TRUE(shown);
  }
}

// A change of server empties the list, empties the open queue and starts
// the threads anew, which fill the list from the new server.
TEST_F(MainWindowRoad, AServerChangeEmptiesTheListAndRestartsThePool) {
  // No workers: a queued entry stays queued until the change empties it.
  std::ofstream(dir.path() / "program" / "config_info.ini")
      << "[server_info]\nip=127.0.0.1\nport=" << server->port() << "\nthread_count=0\n";
  kvxtest::TestHttpServer other([this](const std::string& path) { return service->handle(path); });
  CVantorClientDlg window;
  bool checked = false;
  QTimer::singleShot(0, &window, [&] {
    ASSERT_TRUE(kvxtest::pumpUntil([&] { return window.Entries().size() == 4; }, 30000));
    ASSERT_TRUE(window.Pool());
    ASSERT_EQ(window.Pool()->QueueOpen(window.Entries()[0]), 0);
    EXPECT_EQ(window.Pool()->QueuedCount(), 1u);
    EXPECT_TRUE(other.paths().empty());

    TheClientConfig().port = static_cast<uint16_t>(other.port());
    window.Post(WM_CLIENT_SERVERCHANGED, 0, 0);
    ASSERT_TRUE(kvxtest::pumpUntil([&] { return !other.paths().empty(); }, 30000));
    EXPECT_EQ(window.Pool()->QueuedCount(), 0u);
    ASSERT_TRUE(kvxtest::pumpUntil([&] { return window.Entries().size() == 4; }, 30000));
    kvxtest::pumpUntil([&] { return !window.Pool()->IsRequestRunning(); }, 30000);
    EXPECT_EQ(window.Entries().size(), 4u);  // the old rows went
    EXPECT_EQ(window.AppList()->GetCount(), 4);
    checked = true;
    window.Post(0x0010 /* WM_CLOSE */, 1, 0);
  });
  EXPECT_EQ(window.exec(), pu::IDCANCEL);
  EXPECT_TRUE(checked);
}

// A start whose server does not answer shows the server settings and starts
// no thread; closing them leaves the list empty, and accepting a live server
// there starts the threads, which fill the list. (Each test runs one main
// window, one run of the program; the fixture ends its single-instance mutex.)
void StartWithUnreachableServer(kvxtest::TestHttpServer& server, const fs::path& program, bool accept) {
  int dead = 0;
  {
    kvxtest::TestHttpServer gone([](const std::string&) { return kvxtest::HttpReply::ok(""); });
    dead = gone.port();
  }
  std::ofstream(program / "config_info.ini")
      << "[server_info]\nip=127.0.0.1\nport=" << dead << "\nthread_count=2\n";
  std::vector<pu::DialogAction> actions;
  if (accept) {
    actions = {pu::DialogAction::type(IDC_SERVER_PORT, std::to_wstring(server.port())),
               pu::DialogAction::press(IDC_OK_BUTTON)};
  } else {
    actions = {pu::DialogAction::press(IDC_CLOSE_BUTTON)};
  }
  pu::ScriptedUser::answerDialog({IDD_SERVER_CFG, "CServerCfgDlg", actions});
  CVantorClientDlg window;
  bool checked = false;
  // The settings run modally inside the window's start; the checks wait
  // until they have ended.
  QTimer poll;
  poll.start(10);
  QObject::connect(&poll, &QTimer::timeout, &window, [&] {
    if (pu::ScriptedUser::dialogs().empty()) return;
    poll.stop();
    const auto dialogs = pu::ScriptedUser::dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].className, "CServerCfgDlg");
    EXPECT_EQ(dialogs[0].result, accept ? pu::IDOK : pu::IDCANCEL);
    if (accept) {
      EXPECT_TRUE(kvxtest::pumpUntil([&] { return window.Entries().size() == 4; }, 30000));
    } else {
      kvxtest::pumpUntil([] { return false; }, 300);
      EXPECT_FALSE(window.Pool()->IsRequestRunning());
      EXPECT_FALSE(window.Pool()->AreWorkersRunning());
      EXPECT_TRUE(window.Entries().empty());
      EXPECT_TRUE(server.paths().empty());
    }
    checked = true;
    window.Post(0x0010 /* WM_CLOSE */, 1, 0);
  });
  EXPECT_EQ(window.exec(), pu::IDCANCEL);
  EXPECT_TRUE(checked);
}

TEST_F(MainWindowRoad, AStartWithAnUnreachableServerAsksForTheServerAndStartsNothing) {
  StartWithUnreachableServer(*server, dir.path() / "program", false);
}

TEST_F(MainWindowRoad, AServerAcceptedAtTheStartFillsTheList) {
  StartWithUnreachableServer(*server, dir.path() / "program", true);
}

// Docked at the top edge: the auto-hide timer slides the window out when the
// cursor leaves it, the cursor coming in slides it back, and BringToFront and
// a restore from the task bar slide it in and hold it there for 1000 ms on
// the system's clock before the auto-hide watches again.
TEST_F(MainWindowRoad, TheDockedWindowHidesSlidesInAndHolds) {
  platform::base::setClockScale(0.05);
  CVantorClientDlg window;
  bool checked = false;
  auto hidden = [&] { return window.y() < 0 && window.y() + window.height() <= kDockStrip; };
  auto inView = [&] { return window.y() == 0; };
  QTimer::singleShot(0, &window, [&] {
    const QPoint inside(window.x() + window.width() / 2, 3);
    const QPoint outside(window.x() + window.width() / 2, window.height() + 200);
    pu::setCursorPos(inside);
    window.move(window.x(), 4);
    ASSERT_TRUE(kvxtest::pumpUntil([&] { return window.DockState() == kDockedTop; }));
    EXPECT_TRUE(window.IsAutoHideArmed());
    pu::setCursorPos(QPoint(inside.x(), window.y() + 20));
    kvxtest::pumpUntil([] { return false; }, 200);  // the cursor is on it: it stays
    EXPECT_FALSE(hidden());

    pu::setCursorPos(outside);
    ASSERT_TRUE(kvxtest::pumpUntil(hidden));
    EXPECT_FALSE(window.IsAutoHideArmed());

    // The cursor comes in: it slides into view and watches again.
    const QPoint at(inside.x(), 0);
    pu::setCursorPos(at);
    QEnterEvent enter(QPointF(window.mapFromGlobal(at)), QPointF(window.mapFromGlobal(at)), QPointF(at));
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(inView());
    EXPECT_TRUE(window.IsAutoHideArmed());

    // BringToFront while hidden: in view at once, held for 1000 ms although
    // the cursor is away, then watched again.
    pu::setCursorPos(outside);
    ASSERT_TRUE(kvxtest::pumpUntil(hidden));
    const uint32_t before = platform::base::tickCount();
    window.BringToFront();
    EXPECT_GE(platform::base::tickCount() - before, static_cast<uint32_t>(kDockHoldMs));
    EXPECT_TRUE(inView());
    EXPECT_TRUE(window.IsAutoHideArmed());
    ASSERT_TRUE(kvxtest::pumpUntil(hidden));

    // Restored from the task bar while docked: it slides into view.
    window.showMinimized();
    ASSERT_TRUE(kvxtest::pumpUntil([&] { return window.isMinimized(); }));
    window.showNormal();
    EXPECT_TRUE(kvxtest::pumpUntil([&] { return !window.isMinimized() && inView(); }));
    checked = true;
    window.Post(0x0010 /* WM_CLOSE */, 1, 0);
  });
  EXPECT_EQ(window.exec(), pu::IDCANCEL);
  platform::base::setClockScale(1);
  EXPECT_TRUE(checked);
}

// The contact dialog's e-mail address is a link: a click opens a new mail
// to it through the shell.
TEST_F(MainWindowRoad, TheMailLinkOpensANewMail) {
  kvxtest::ScopedEnv recordOnly("KVX_SHELL_RECORD_ONLY", "1");
  platform::base::clearShellOpenRecords();
  pu::ScriptedUser::answerDialog({IDD_ABOUT, "CAboutDlg", {pu::DialogAction::wait(0)}});
  CAboutDlg contact(CAboutDlg::kContact);
  bool clicked = false;
  QTimer::singleShot(0, &contact, [&] {
    CHyperLink* link = contact.Link();
    ASSERT_TRUE(link && link->isVisible());
    ClickAt(*link, link->rect().center());
    clicked = true;
    contact.endDialog(pu::IDOK);
  });
  EXPECT_EQ(contact.exec(), pu::IDOK);
  EXPECT_TRUE(clicked);
  const auto opened = platform::base::shellOpenRecords();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].file, L"mailto:" + GetClientEmail());
}

// Closing the window ends the program while a server drips the list (a
// byte now and then, inside the receive limit): the close cancels the
// request under way. The program runs with its clock ten times slower, so
// neither the receive limit nor the overall deadline could end the request
// while the test waits.
TEST_F(MainWindowRoad, ClosingTheWindowEndsTheProgramWhileTheServerDrips) {
  kvxtest::TestHttpServer dripping([](const std::string& path) {
    if (path.rfind("/kvx_requests/", 0) != 0) return kvxtest::HttpReply::withStatus(404);
    kvxtest::HttpReply r = kvxtest::HttpReply::ok(std::string(100000, ' '));
    r.slowPiece = 1;
    r.slowDelayMs = 100;
    return r;
  });
  const fs::path install = dir.path() / "install";
  fs::create_directories(install);
  fs::copy_file(kvxtest::binPath("partdesk"), install / "partdesk");
  std::ofstream(install / "config_info.ini")
      << "[server_info]\nip=127.0.0.1\nport=" << dripping.port() << "\nthread_count=2\n";
  const fs::path script = dir.path() / "close.json";
  std::ofstream(script) << R"({"dialogs": [{"class": "CVantorClientDlg", "actions": [{"wait": 3000}, {"end": 2}]}]})";
  kvxtest::ChildOptions options;
  options.environment = {{"KVX_SCRIPTED_USER", script.string()}, {"KVX_CLOCK_SCALE", "10"}};
  kvxtest::ChildProcess program((install / "partdesk").string(), {}, options);
  ASSERT_TRUE(program.started());
  EXPECT_EQ(program.wait(60000), std::optional<int>(0));
  // The list request had begun before the window closed.
  bool listRequested = false;
  for (const auto& path : dripping.paths()) listRequested |= path.rfind("/kvx_requests/", 0) == 0;
  EXPECT_TRUE(listRequested);
}

}  // namespace
