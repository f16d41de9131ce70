/*
 * Runs the client's main window on a skinned dialog. The constructor loads the icon, makes the
 * client folders, creates the task pool (null if allocation fails) and registers this window as
 * the target of the threads' posts. initDialog loads the configuration and starts the pool when
 * the server answers. message() hands the rows, server changes and download begins and ends that
 * the pool threads post to the On handlers on the GUI thread. moveEvent, SlideWindow and the
 * auto-hide timer share m_dockState, m_sliding and m_hidden to dock the window at the screen
 * edges, and every close goes through OnClose.
 */
#include "client/partdesk/app/main_dlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <new>

#include "client/partdesk/app/about_dlg.h"
#include "client/partdesk/app/dialog_resources.h"
#include "client/partdesk/app/server_cfg_dlg.h"
#include "client/partdesk/app/single_instance.h"
#include "client/partdesk/core/app_list.h"
#include "client/partdesk/core/app_task_pool.h"
#include "client/partdesk/core/client_config.h"
#include "client/partdesk/core/client_folders.h"
#include "client/partdesk/core/notices.h"
#include "client/partdesk/ui/apps_ui.h"
#include "platform/base/clock.h"
#include "platform/ui/cursor_pos.h"
#include "platform/ui/resources.h"

namespace pu = platform::ui;
namespace pw = platform::win;
namespace skin = platform::ui::skin;

namespace {

pu::DialogTemplate MainTemplate() {
  pu::DialogTemplate t;
  t.id = IDD_MAIN;
  t.cx = 187;
  t.cy = 369;
  return t;
}

int ScreenWidth() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // With no primary screen the width is taken as 1024, so placement and docking still get a value.
  return screen ? screen->geometry().width() : 1024;
}

// Skin control names and notification types are compared without regard to case.
bool SameName(const std::wstring& a, const wchar_t* b) { return skin::EqualNoCase(a, b); }

}  // namespace

CVantorClientDlg::CVantorClientDlg() : pu::Dialog(MainTemplate(), "CVantorClientDlg"), m_skin(this, this) {
  RegisterDialogResources();
  m_icon = QIcon(QPixmap::fromImage(pu::loadBitmap(kDialogModule, IDB_ABOUT_LOGO)));
  m_screenWidth = ScreenWidth();
  MakeClientFolders();
  // nothrow leaves m_pool null when allocation fails; initDialog reports that, and every later use
  // checks for null.
  m_pool.reset(new (std::nothrow) AppTaskPool);
  SetMainWindow(this);
}

CVantorClientDlg::~CVantorClientDlg() {
  // No thread posts to this window any more; then the pool stops its threads.
  SetMainWindow(nullptr);
  m_pool.reset();
  m_downloadDlg.reset();
  m_skin.OnFinalMessage();
}

int CVantorClientDlg::exec() {
  if (CheckSingleInstance(nullptr)) return pu::IDCANCEL;
  return pu::Dialog::exec();
}

bool CVantorClientDlg::Post(uint32_t message, intptr_t wparam, intptr_t lparam) {
  const pw::HWND window = hwnd();
  if (message == WM_CLIENT_APPITEM && lparam != 0) {
    auto* entry = reinterpret_cast<AppEntry*>(lparam);
    if (!window) return false;  // the caller keeps and frees the record
    // From here the record is freed when the message is dropped, so the
    // caller lets it go either way.
    pw::postMessage(window, message, wparam, lparam, [entry] { delete entry; });
    return true;
  }
  return window && pw::postMessage(window, message, wparam, lparam);
}

void CVantorClientDlg::initDialog() {
  m_skin.OnCreate();
  setWindowIcon(m_icon);
  // A second start looks for the window that holds this property among the top-level windows.
  pw::setProperty(hwnd(), kMainWindowFlag, reinterpret_cast<intptr_t>(this));
  resize(m_skin.InitSize());
  setWindowTitle(QString::fromStdWString(m_skin.Title()));
  // The window is placed 30 px in from the right edge and 66 px down: a screen 1280 wide and a
  // window 230 wide give x 1020.
  move(m_screenWidth - width() - 30, 66);
  pu::trackCursor();

  LoadClientConfig();
  // TestServerConnection returns false when the connect succeeds, so this branch is the reachable
  // server.
  if (!TestServerConnection(GetServerIp(), TheClientConfig().port.load())) {
    if (m_pool) {
      StartPool();
      return;
    }
    ShowClientNotice(kNoticeFatal, IDS_OUT_OF_MEMORY);
    ReleaseSingleInstance(hwnd());
    // The dialog is ended from the event loop, after initDialog has returned.
    QTimer::singleShot(0, this, [this] { done(pu::IDCANCEL); });
    return;
  }
  // Not reachable: the server settings; accepting them posts
  // WM_CLIENT_SERVERCHANGED, which starts the threads.
  CServerCfgDlg settings(this);
  settings.exec();
}

void CVantorClientDlg::StartPool() {
  m_pool->StartRequestThread();
  m_pool->StartWorkers(TheClientConfig().workerCount.load());
}

CAppsUI* CVantorClientDlg::AppList() const {
  // The const_cast only reaches the non-const PaintManager. The result is null when there is no
  // control named apps or it is not a CAppsUI.
  auto& pm = const_cast<SkinHost&>(m_skin).PaintManager();
  return dynamic_cast<CAppsUI*>(pm.FindControl(std::wstring(L"apps")));
}

void CVantorClientDlg::Notify(skin::TNotifyUI& msg) {
  if (SameName(msg.sType, L"click") && msg.pSender) {
    const std::wstring& name = msg.pSender->GetName();
    // After a minimize or a modal dialog the skin's hover state is refreshed with the current
    // cursor position. The close button skips this because it only posts WM_CLOSE.
    bool moveAfter = true;
    if (SameName(name, L"closebtn")) {
      if (hwnd()) pw::postMessage(hwnd(), pw::WM_CLOSE, 1, 0);
      moveAfter = false;
    } else if (SameName(name, L"minbtn")) {
      showMinimized();
    } else if (SameName(name, L"btn_cfg")) {
      CServerCfgDlg(this).exec();
    } else if (SameName(name, L"btn_connect")) {
      CAboutDlg(CAboutDlg::kContact, this).exec();
    } else if (SameName(name, L"btn_about")) {
      CAboutDlg(CAboutDlg::kAbout, this).exec();
    } else {
      moveAfter = false;
    }
    // The kit learns where the cursor is now.
    if (moveAfter) m_skin.OnMouseMove(0, mapFromGlobal(pu::cursorPos()));
    return;
  }
  if (SameName(msg.sType, L"itemclick") && msg.pSender) {
    auto* item = static_cast<skin::IListItemUI*>(msg.pSender->GetInterface(L"ListItem"));
    const int index = item ? item->GetIndex() : -1;
    // AddAppRow appends rows and m_entries together, so a row's index is its entry's index; any
    // other index is ignored.
    if (index < 0 || index >= static_cast<int>(m_entries.size())) return;
    const AppEntry entry = m_entries[static_cast<size_t>(index)];
    if (m_pool) m_pool->QueueOpen(entry);
  }
}

void CVantorClientDlg::AddAppRow(const AppEntry& entry) {
  CAppsUI* list = AppList();
  // With no list nothing is recorded either, which keeps rows and entries in step.
  if (!list) return;
  AppRowData row{entry.appId, entry.name, L"", entry.iconFile, entry.viewerName, entry.viewerVersion};
  list->AddApp(row);
  m_entries.push_back(entry);
}

void CVantorClientDlg::OnAppItem(pw::WPARAM wParam, pw::LPARAM lParam) {
  // A wParam of -1 asks for the list to be filled from the cached copy and carries no record.
  if (static_cast<intptr_t>(wParam) == -1) {
    LoadCachedAppList();
    return;
  }
  if (lParam == 0) return;
  // The unique_ptr takes over the record that Post queued and frees it once the row is added.
  std::unique_ptr<AppEntry> entry(reinterpret_cast<AppEntry*>(lParam));
  AddAppRow(*entry);
}

void CVantorClientDlg::OnServerChanged() {
  // Entries and rows are cleared together. The pool's queue is emptied before its threads start
  // again, so no queued open survives the change.
  m_entries.clear();
  if (CAppsUI* list = AppList()) list->RemoveAll();
  if (!m_pool) return;
  m_pool->Clear();
  StartPool();
}

// One waiting dialog while any download runs. The first begin runs the
// dialog modally; the window keeps handling posted messages meanwhile, so a
// begin that arrives while it shows only counts, and the dialog closes when
// the last running download has ended. A dialog object is never deleted
// while its modal loop runs: a begin that comes after the dialog ended but
// before its loop has returned shows a new dialog once it has.
void CVantorClientDlg::OnDownloadBegin() {
  if (m_downloadDialogRunning) {
    // Here the begin is only counted, because message() has already raised m_downloadsRunning. A
    // dialog that exists but is no longer visible has ended while its modal loop still unwinds, so
    // the loop below must show a new one.
    if (!m_downloadDlg || !m_downloadDlg->isVisible()) m_showDownloadAgain = true;
    return;
  }
  m_downloadDialogRunning = true;
  do {
    m_showDownloadAgain = false;
    // The previous dialog is replaced only here, after its exec has returned.
    m_downloadDlg = std::make_unique<CDownloadInfoDlg>(this);
    m_downloadDlg->exec();
  } while (m_showDownloadAgain && m_downloadsRunning > 0);
  m_downloadDialogRunning = false;
}

void CVantorClientDlg::OnDownloadEnd() {
  // An end without a matching begin leaves the count at zero instead of taking it below zero.
  if (m_downloadsRunning > 0) --m_downloadsRunning;
  if (m_downloadsRunning == 0 && m_downloadDialogRunning && m_downloadDlg && m_downloadDlg->isVisible())
    m_downloadDlg->done(pu::IDCANCEL);
}

pw::LRESULT CVantorClientDlg::OnTrayNotify(pw::WPARAM wParam, pw::LPARAM lParam) {
  if (wParam != kTrayIconId) return 0;
  if (lParam == skin::WM_LBUTTONUP || lParam == skin::WM_LBUTTONDBLCLK) {
    BringToFront();
  } else if (lParam == skin::WM_RBUTTONUP) {
    QMenu menu(this);
    menu.setTitle(QString::fromStdWString(L"右键菜单"));
    QAction* show = menu.addAction(QString::fromStdWString(L"显示主窗体"));
    menu.addSeparator();
    QAction* exit = menu.addAction(QString::fromStdWString(L"退出"));
    QAction* chosen = menu.exec(pu::cursorPos());
    // Menu choices go through command() so they act exactly like the commands with the same ids.
    if (chosen == show) command(ID_SHOW_MAIN, pu::BN_CLICKED);
    if (chosen == exit) command(ID_EXIT, pu::BN_CLICKED);
  }
  return 1;
}

void CVantorClientDlg::command(int id, int code) {
  switch (static_cast<uint16_t>(id)) {
    case ID_SHOW_MAIN: BringToFront(); return;
    case ID_EXIT: OnClose(); return;
    // Enter and Escape arrive as IDOK and IDCANCEL and are swallowed, so they never end the main
    // window.
    case pu::IDOK:
    case pu::IDCANCEL: return;
    default: pu::Dialog::command(id, code);
  }
}

void CVantorClientDlg::OnClose() {
  if (ShowClientNotice(kNoticeQuestion, IDS_CONFIRM_EXIT) == 2) return;
  ReleaseSingleInstance(hwnd());
  done(pu::IDCANCEL);
}

pw::LRESULT CVantorClientDlg::message(unsigned msg, pw::WPARAM wParam, pw::LPARAM lParam, bool& handled) {
  handled = true;
  switch (msg) {
    case WM_CLIENT_APPITEM: OnAppItem(wParam, lParam); return static_cast<pw::LRESULT>(wParam);
    case WM_CLIENT_SERVERCHANGED: OnServerChanged(); return static_cast<pw::LRESULT>(wParam);
    case WM_CLIENT_DOWNLOADBEGIN:
      // The begin is counted before OnDownloadBegin, which can block in a modal loop. Begins and
      // ends handled inside that loop then see the right count.
      ++m_downloadsRunning;
      OnDownloadBegin();
      return static_cast<pw::LRESULT>(wParam);
    case WM_CLIENT_DOWNLOADEND: OnDownloadEnd(); return static_cast<pw::LRESULT>(wParam);
    case WM_CLIENT_TRAYNOTIFY: return OnTrayNotify(wParam, lParam);
    case pw::WM_CLOSE: OnClose(); return 0;
    case pw::WM_COPYDATA: {
      const auto* data = reinterpret_cast<const pw::COPYDATASTRUCT*>(lParam);
      // Only the activation tag that a second start sends brings the window forward.
      if (data && data->dwData == ClientActivateTag) BringToFront();
      return 1;
    }
    default:
      return pu::Dialog::message(msg, wParam, lParam, handled);
  }
}

bool CVantorClientDlg::event(QEvent* e) {
  // When the cursor enters a docked, hidden window, the window slides back into view before the
  // skin sees the event.
  if (e->type() == QEvent::Enter && m_dockState != kDockedNone && m_hidden) SlideWindow(false);
  if (m_skin.RouteEvent(e, m_dockState)) return true;
  return pu::Dialog::event(e);
}

void CVantorClientDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  m_skin.OnPaint(painter, m_icon);
}

void CVantorClientDlg::closeEvent(QCloseEvent* e) {
  // The system menu or Alt+F4: asked like every other close.
  e->ignore();
  if (isVisible()) OnClose();
}

void CVantorClientDlg::changeEvent(QEvent* e) {
  pu::Dialog::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange) return;
  const auto* change = static_cast<QWindowStateChangeEvent*>(e);
  // Restored from the task bar while docked: slides in and holds.
  if ((change->oldState() & Qt::WindowMinimized) && !isMinimized() && m_dockState != kDockedNone) {
    // The hold is set first, so SlideWindow waits kDockHoldMs after sliding in before it arms the
    // auto-hide.
    m_holdMs = kDockHoldMs;
    SlideWindow(false);
  }
}

WinRect CVantorClientDlg::CurrentRect() const {
  const QRect g = geometry();
  // right and bottom lie one past the edge: x 400 and width 230 give right 630.
  return WinRect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

void CVantorClientDlg::moveEvent(QMoveEvent* e) {
  pu::Dialog::moveEvent(e);
  // m_sliding stops the moves made by SlideWindow and by the setGeometry below from re-running the
  // docking decision.
  if (m_sliding || !isVisible()) return;
  // Where the user drags the window to: docking may change it.
  WinRect r = CurrentRect();
  const WinRect before = r;
  const QPoint cursor = pu::cursorPos();
  DockGeometry geometry{m_screenWidth, WorkArea().height()};
  DockOnMoving(m_dockState, m_savedHeight, r, cursor.x(), cursor.y(), geometry);
  if (!(r == before)) {
    m_sliding = true;
    setGeometry(r.left, r.top, r.width(), r.height());
    m_sliding = false;
  }
  // Any move seen here leaves the window in view, so the auto-hide is armed again while docked.
  m_hidden = false;
  if (m_dockState != kDockedNone && !m_autoHide.isActive()) m_autoHide.start(kAutoHideTimerMs, this);
}

void CVantorClientDlg::SlideWindow(bool hide) {
  const WinRect r = CurrentRect();
  const std::optional<SlidePlan> plan = PlanSlide(m_dockState, r, m_screenWidth, hide);
  if (!plan) return;
  m_sliding = true;
  int x = r.left, y = r.top;
  // The slide takes kSlideSteps steps of dx and dy, with a repaint and a pause at each one so the
  // motion can be seen.
  for (int i = 0; i < kSlideSteps; ++i) {
    x += plan->dx;
    y += plan->dy;
    move(x, y);
    repaint();
    platform::base::sleep(kSlidePauseMs);
  }
  // The last move lands exactly on the planned end, whatever remainder the steps left.
  move(plan->endX, plan->endY);
  m_sliding = false;
  m_hidden = hide;
  if (!hide) {
    if (m_holdMs > 0) {
      // The hold sleeps on the GUI thread, so the auto-hide timer only starts after it.
      platform::base::sleep(static_cast<uint32_t>(m_holdMs));
      m_holdMs = 0;
    }
    m_autoHide.start(kAutoHideTimerMs, this);
  }
}

void CVantorClientDlg::timerEvent(QTimerEvent* e) {
  if (e->timerId() == m_autoHide.timerId()) {
    // The timer keeps running while the cursor is over the frame. Once the cursor leaves, the
    // timer stops and the window hides; SlideWindow(false) arms it again.
    if (!frameGeometry().contains(pu::cursorPos())) {
      m_autoHide.stop();
      SlideWindow(true);
    }
    return;
  }
  pu::Dialog::timerEvent(e);
}

void CVantorClientDlg::BringToFront() {
  showNormal();
  show();
  raise();
  activateWindow();
  if (m_dockState != kDockedNone) {
    m_holdMs = kDockHoldMs;
    SlideWindow(false);
  }
}
