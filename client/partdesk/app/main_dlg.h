// CVantorClientDlg: partdesk's only top-level window. A skinned panel with
// the list of catalogue applications; it owns the task pool, starts it when
// the configured server answers (else asks for server settings), shows the
// rows the pool's threads post, queues a clicked application for opening,
// shows one waiting dialog while viewer packages download, docks to the
// screen edges and asks before the program closes.
#pragma once
#include <memory>
#include <vector>

#include <QBasicTimer>
#include <QIcon>

#include "client/partdesk/app/docking.h"
#include "client/partdesk/core/app_entry.h"
#include "client/partdesk/core/main_window_link.h"
#include "client/partdesk/ui/skin_host.h"
#include "platform/ui/dialog.h"

class AppTaskPool;
class CAppsUI;
class CDownloadInfoDlg;

inline constexpr int IDD_MAIN = 102;
inline constexpr uint32_t WM_CLIENT_TRAYNOTIFY = 0x501;
inline constexpr int ID_SHOW_MAIN = 32774;  // "显示主窗体"
inline constexpr int ID_EXIT = 32775;       // "退出"
inline constexpr int kTrayIconId = 102;

class CVantorClientDlg : public platform::ui::Dialog,
                         public platform::ui::skin::INotifyUI,
                         public MainWindowPort {
 public:
  CVantorClientDlg();
  ~CVantorClientDlg() override;

  // The single-instance check runs first: when another partdesk runs, it
  // has been asked to come forward and this dialog ends at once (IDCANCEL)
  // before anything shows.
  int exec() override;

  void Notify(platform::ui::skin::TNotifyUI& msg) override;
  // The threads' posts: queued to this window's handle (a record posted
  // with WM_CLIENT_APPITEM is freed when the message is dropped).
  bool Post(uint32_t message, intptr_t wparam, intptr_t lparam) override;

  // What the window holds, for its tests.
  const std::vector<AppEntry>& Entries() const { return m_entries; }
  CAppsUI* AppList() const;
  SkinHost& Skin() { return m_skin; }
  AppTaskPool* Pool() const { return m_pool.get(); }
  CDownloadInfoDlg* DownloadDialog() const { return m_downloadDlg.get(); }
  int DownloadsRunning() const { return m_downloadsRunning; }
  int DockState() const { return m_dockState; }
  bool IsAutoHideArmed() const { return m_autoHide.isActive(); }

  void AddAppRow(const AppEntry& entry);
  void BringToFront();
  void SlideWindow(bool hide);

 protected:
  void initDialog() override;
  void command(int id, int code) override;
  void ok() override {}      // Enter does nothing
  void cancel() override {}  // nor does Escape
  platform::win::LRESULT message(unsigned message, platform::win::WPARAM wParam, platform::win::LPARAM lParam,
                                 bool& handled) override;
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void OnAppItem(platform::win::WPARAM wParam, platform::win::LPARAM lParam);
  void OnServerChanged();
  void OnDownloadBegin();
  void OnDownloadEnd();
  platform::win::LRESULT OnTrayNotify(platform::win::WPARAM wParam, platform::win::LPARAM lParam);
  void OnClose();
  void StartPool();
  WinRect CurrentRect() const;

  SkinHost m_skin;
  QIcon m_icon;
  std::vector<AppEntry> m_entries;
  std::unique_ptr<AppTaskPool> m_pool;
  std::unique_ptr<CDownloadInfoDlg> m_downloadDlg;
  bool m_downloadDialogRunning = false;  // its modal loop has not returned yet
  bool m_showDownloadAgain = false;      // a begin came after it had ended
  int m_downloadsRunning = 0;  // begun and not yet ended
  int m_screenWidth = 0;
  int m_dockState = kDockedNone;
  int m_savedHeight = 0;
  int m_holdMs = 0;
  bool m_sliding = false;
  bool m_hidden = false;
  QBasicTimer m_autoHide;
};
