// CPaintManagerUI: the skin kit's manager of one window. It holds the
// window's control tree, fonts, images and default attributes, takes the
// window's raw messages (MessageHandler answers whether it handled one, with
// a result), turns them into control events, paints the tree into the
// canvas handed with WM_PAINT, runs control timers and delivers
// notifications to the registered notifiers.
//
// A window hands it its messages: mouse messages with the point in client
// coordinates as LPARAM (MAKELPARAM), WM_MOUSEWHEEL with the wheel delta in
// the high word of WPARAM, WM_PAINT with a QPainter* as WPARAM, WM_SIZE,
// WM_TIMER with the kit's timer id as WPARAM, WM_SETCURSOR.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QCursor>
#include <QFont>
#include <QImage>
#include <QSize>

#include "platform/ui/skin/control.h"

class QWidget;

namespace platform::ui::skin {

// An image loaded by the kit: the bitmap (ARGB32), its size and whether it
// has an alpha channel.
struct TImageInfo {
  QImage hBitmap;
  int nX = 0;
  int nY = 0;
  bool alphaChannel = false;
};

struct TFontInfo {
  std::wstring sFontName;
  int iSize = 12;
  bool bBold = false;
  bool bUnderline = false;
  bool bItalic = false;
  QFont hFont;
};

class PLATFORMSKIN_API CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  // The window the manager paints and takes messages for.
  void Init(QWidget* window);
  QWidget* GetPaintWindow() const { return m_window; }

  // Where images and skin files come from, for all managers of the process:
  // the resource folder (a Windows-form folder ending in "\"), and an
  // in-memory zip archive which, when set, is read instead of the folder.
  // The archive's bytes stay the caller's and must outlive their use.
  static void SetResourcePath(const std::wstring& folder);
  static std::wstring GetResourcePath();
  static void SetResourceZip(const void* data, size_t size);
  static bool HasResourceZip();
  // The archive's file name when the skin comes from a zip file (none here:
  // empty unless set).
  static std::wstring GetResourceZip();
  // The module whose resources the kit loads from (the program's unless
  // another one is set); a module name of platform/ui's resource registry.
  static void SetInstance(const std::string& module);
  static std::string GetInstance();
  static void SetResourceInstance(const std::string& module);
  static std::string GetResourceInstance();
  // The bytes of a skin file (from the archive, else the resource folder);
  // false when there is none.
  static bool ReadSkinFile(const std::wstring& name, std::string& bytes);

  // The control tree. AttachDialog takes ownership of the root, lays it out
  // and notifies "windowinit" once the window is shown (or at once when it
  // is already visible).
  bool AttachDialog(CControlUI* root);
  CControlUI* GetRoot() const { return m_pRoot; }
  // Forgets a control that is being deleted (focus, hover, click, timers).
  void ReapObjects(CControlUI* control);
  // Deletes the control tree (also done by the destructor).
  void ReleaseRoot();
  void InitControls(CControlUI* control, CControlUI* parent = nullptr);

  CControlUI* FindControl(const std::wstring& name) const;
  // The topmost visible control that takes hit tests at the client point.
  CControlUI* FindControl(QPoint pt) const;
  CControlUI* FindSubControlByName(CControlUI* parent, const std::wstring& name) const;
  CControlUI* GetFocus() const { return m_pFocus; }
  void SetFocus(CControlUI* control);
  void NameChanged(CControlUI* control);

  // Notifiers and filters.
  bool AddNotifier(INotifyUI* notifier);
  bool RemoveNotifier(INotifyUI* notifier);
  bool AddPreMessageFilter(IMessageFilterUI* filter);
  bool RemovePreMessageFilter(IMessageFilterUI* filter);
  bool AddMessageFilter(IMessageFilterUI* filter);
  bool RemoveMessageFilter(IMessageFilterUI* filter);
  void SendNotify(CControlUI* control, const std::wstring& type, WPARAM wParam = 0, LPARAM lParam = 0);
  void SendNotify(TNotifyUI& msg);

  // The window's messages. True when the kit handled it; `result` is then
  // the answer.
  bool PreMessageHandler(unsigned uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool MessageHandler(unsigned uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // Control timers: the control gets UIEVENT_TIMER with its own id as
  // WPARAM on the GUI thread's loop. WM_TIMER handed to MessageHandler with
  // the kit's id of a running timer delivers a tick at once (others are not
  // the kit's: false).
  bool SetTimer(CControlUI* control, unsigned id, unsigned elapseMs);
  bool KillTimer(CControlUI* control, unsigned id);
  void KillTimer(CControlUI* control);
  bool HasTimer(CControlUI* control, unsigned id) const;

  // Redrawing: marks the rectangle dirty; the window repaints it.
  void Invalidate(const RECT& rc);
  void NeedUpdate() { m_bUpdateNeeded = true; }
  // Lays the tree out now when it needs it.
  void UpdateLayout();

  // Window attributes from the skin's Window element.
  QSize GetInitSize() const { return m_szInitWindowSize; }
  void SetInitSize(int cx, int cy) { m_szInitWindowSize = QSize(cx, cy); }
  QSize GetMinInfo() const { return m_szMinWindow; }
  void SetMinInfo(int cx, int cy) { m_szMinWindow = QSize(cx, cy); }
  QSize GetMaxInfo() const { return m_szMaxWindow; }
  void SetMaxInfo(int cx, int cy) { m_szMaxWindow = QSize(cx, cy); }
  QSize GetRoundCorner() const { return m_szRoundCorner; }
  void SetRoundCorner(int cx, int cy) { m_szRoundCorner = QSize(cx, cy); }
  // Other attributes of the Window element ("title", "sysbtnwidth", ...).
  std::wstring GetWindowAttribute(const std::wstring& name) const;
  void SetWindowAttribute(const std::wstring& name, const std::wstring& value);

  // Fonts: index 0, 1, ... in the order the skin adds them; -1 (or an index
  // out of range) is the default font.
  int AddFont(const std::wstring& name, int size, bool bold, bool underline, bool italic);
  QFont GetFont(int index) const;
  TFontInfo GetFontInfo(int index) const;
  int GetFontCount() const { return static_cast<int>(m_fonts.size()); }
  QFont GetDefaultFont() const { return m_defaultFont.hFont; }
  uint32_t GetDefaultFontColor() const { return m_dwDefaultFontColor; }
  uint32_t GetDefaultDisabledColor() const { return m_dwDefaultDisabledColor; }

  // Default attributes of a control class ("VScrollBar", ...), applied
  // before the element's own.
  void AddDefaultAttributeList(const std::wstring& controlName, const std::wstring& list);
  std::wstring GetDefaultAttributeList(const std::wstring& controlName) const;

  // Images by file name (from the archive or the resource folder), loaded
  // once and kept.
  const TImageInfo* GetImage(const std::wstring& bitmap);
  const TImageInfo* GetImageEx(const std::wstring& bitmap, uint32_t mask = 0);
  // LoadImage without caching: null when the file is missing or no picture.
  // A mask colour (0xAARRGGBB, non-zero) makes its pixels transparent.
  static std::unique_ptr<TImageInfo> LoadImage(const std::wstring& bitmap, uint32_t mask = 0);
  // Draws an image description in `rcItem`, clipped to `rcPaint`:
  // "file.png" or "file='file.png' dest='l,t,r,b' source='l,t,r,b'
  // corner='l,t,r,b' mask='0xAARRGGBB' fade='255'" (corners are kept
  // unscaled, the middle is stretched). `modify` is a second description
  // whose keys override. False when the file cannot be loaded.
  bool DrawImage(QPainter& hDC, const RECT& rcItem, const RECT& rcPaint,
                 const std::wstring& description, const std::wstring& modify = {});

  // The current mouse point (client coordinates).
  QPoint GetMousePos() const { return m_ptLastMousePos; }

 private:
  struct Timer;
  void DispatchTimer(int kitId);
  void Relayout();
  void ClearHover(CControlUI* control);

  QWidget* m_window = nullptr;
  CControlUI* m_pRoot = nullptr;
  CControlUI* m_pFocus = nullptr;
  CControlUI* m_pEventHover = nullptr;
  CControlUI* m_pEventClick = nullptr;
  QPoint m_ptLastMousePos{-1, -1};
  bool m_bUpdateNeeded = false;
  bool m_bFirstLayout = true;
  bool m_bWindowInitSent = false;
  std::vector<INotifyUI*> m_notifiers;
  std::vector<IMessageFilterUI*> m_preFilters;
  std::vector<IMessageFilterUI*> m_filters;
  std::vector<std::unique_ptr<Timer>> m_timers;
  // The timer whose tick is being delivered, and timers killed meanwhile:
  // their QTimer is still in its own signal and goes once the tick is over.
  int m_dispatchingTimer = -1;
  std::vector<std::unique_ptr<Timer>> m_killedTimers;
  bool m_releasing = false;
  int m_nextTimerId = 0x1000;
  QSize m_szInitWindowSize{0, 0};
  QSize m_szMinWindow{0, 0};
  QSize m_szMaxWindow{0, 0};
  QSize m_szRoundCorner{0, 0};
  std::map<std::wstring, std::wstring> m_windowAttributes;
  std::vector<TFontInfo> m_fonts;
  TFontInfo m_defaultFont;
  uint32_t m_dwDefaultFontColor = 0xFF000000;
  uint32_t m_dwDefaultDisabledColor = 0xFFA7A6AA;
  std::map<std::wstring, std::wstring> m_defaultAttributes;  // by lower-case class
  std::map<std::wstring, std::unique_ptr<TImageInfo>> m_images;
};

}  // namespace platform::ui::skin
