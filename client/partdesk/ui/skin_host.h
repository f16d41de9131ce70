// The main window's skin hosting: the skin loaded from the program's
// resource "ZIPRES" 128 (a zip read from memory), the client's own controls
// made for the builder, the window's messages routed into the kit, the
// painting with the alpha border, the sizes taken from the skin and the hit
// test that makes the top bar drag the window (except over buttons) and the
// edges resize it.
//
// The main window owns one SkinHost and calls it from its own handlers
// (create, pre-translation, paint, size, min/max, hit test, final message);
// it stays the kit's notifier itself.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "platform/ui/skin/paint_manager.h"

class QEvent;
class QPainter;
class QWidget;

// The resource of the skin archive.
inline constexpr const char* kSkinResourceType = "ZIPRES";
inline constexpr int kSkinResourceId = 128;

// Hit-test answers (WM_NCHITTEST).
enum HitTest : int {
  HTCLIENT = 1,
  HTCAPTION = 2,
  HTLEFT = 10,
  HTRIGHT = 11,
  HTTOP = 12,
  HTTOPLEFT = 13,
  HTTOPRIGHT = 14,
  HTBOTTOM = 15,
  HTBOTTOMLEFT = 16,
  HTBOTTOMRIGHT = 17,
};

// Docking states of the main window (0 not docked, 1 top, 2 left, 3 right).
enum DockSide : int { kDockNone = 0, kDockTop = 1, kDockLeft = 2, kDockRight = 3 };

struct MinMaxInfo {
  QSize minTrackSize;
  QSize maxTrackSize;
  QPoint maxPosition;
  QSize maxSize;
};

class SkinHost : public platform::ui::skin::IMessageFilterUI,
                 public platform::ui::skin::IDialogBuilderCallback {
 public:
  // `window` is the main window; `notifier` gets the kit's notifications.
  SkinHost(QWidget* window, platform::ui::skin::INotifyUI* notifier);
  ~SkinHost();

  // WM_CREATE after the window exists: attaches the paint manager, loads
  // the skin from the resource (nothing when it is missing or empty), takes
  // the sizes and the title from the skin and loads "border.png". 0.
  int OnCreate();
  // The builder callback: "AppList", "ImageBtn", "LabelEx", "Animation",
  // "IconBtn" (without regard to case); null for any other tag.
  platform::ui::skin::CControlUI* CreateControl(const wchar_t* pstrClass) override;
  // The pre-message filter: handles nothing.
  platform::win::LRESULT MessageHandler(unsigned, platform::win::WPARAM, platform::win::LPARAM,
                                        bool& bHandled) override;

  // The kit's result when it handled the message, else 0.
  platform::win::LRESULT HandleKitMessage(unsigned message, platform::win::WPARAM wParam,
                                          platform::win::LPARAM lParam);
  // The pre-translation of a queued message of the window or its children:
  // true when it must not be dispatched further (Enter and Escape swallowed,
  // mouse messages handed to the kit).
  bool PreTranslateMessage(unsigned message, platform::win::WPARAM wParam, platform::win::LPARAM lParam);
  // Qt's events of the main window turned into those messages: mouse,
  // wheel, keys, resize, hover leave, cursor. A press on the caption or a
  // resize edge starts the system's move or resize. True when the event is
  // taken.
  bool RouteEvent(QEvent* event, int dockState = kDockNone);

  // WM_PAINT: the kit's skin into a memory canvas over yellow, the border
  // image over the whole client rectangle, the icon at (8, 8) in 16 x 16.
  void OnPaint(QPainter& target, const QIcon& icon);
  // WM_SIZE: the rounded region (unless minimised or maximised) and the kit's
  // relayout.
  void OnSize();
  MinMaxInfo OnGetMinMaxInfo() const;
  // WM_NCHITTEST with the point in client coordinates.
  int OnNcHitTest(QPoint client, int dockState) const;
  // WM_SETCURSOR: true when the kit set the cursor.
  bool OnSetCursor(int hitTest);
  // WM_MOUSEMOVE reaching the window: (0, 0) stands for the cursor position.
  void OnMouseMove(platform::win::WPARAM flags, QPoint client);
  // WM_TIMER for the kit's timers.
  void OnTimer(platform::win::WPARAM id);
  // WM_NCDESTROY: out of the kit's filters and notifiers, control tree freed.
  void OnFinalMessage();

  // The program's instance folder + "skin\", and "main_frame.xml".
  std::wstring GetSkinFolder() const;
  std::wstring GetSkinFile() const { return L"main_frame.xml"; }

  platform::ui::skin::CPaintManagerUI& PaintManager() { return m_pm; }
  QSize MinSize() const { return m_minSize; }
  QSize MaxSize() const { return m_maxSize; }
  QSize Corner() const { return m_corner; }
  QSize InitSize() const { return m_initSize; }
  const std::wstring& Title() const { return m_title; }
  const platform::ui::skin::TImageInfo* BorderImage() const { return m_border.get(); }
  bool HasSkinArchive() const { return !m_archive.empty(); }

  static constexpr int kBorderWidth = 2;
  static constexpr int kCaptionHeight = 31;

 private:
  QWidget* m_window;
  platform::ui::skin::INotifyUI* m_notifier;
  platform::ui::skin::CPaintManagerUI m_pm;
  QSize m_minSize{200, 230};
  QSize m_maxSize;
  QSize m_corner{5, 5};
  QSize m_initSize{280, 600};
  std::wstring m_title;
  std::vector<unsigned char> m_archive;  // copy of the resource, for the kit
  std::unique_ptr<platform::ui::skin::TImageInfo> m_border;
};

// The work area of the screen (SPI_GETWORKAREA); 1024 x 768 at the origin
// when it cannot be read.
QRect WorkArea();
