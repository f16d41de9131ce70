/*
 * Bridges a Qt main window to the skin kit's paint manager m_pm. OnCreate must run first: it
 * attaches m_pm, installs the host as pre-message filter, loads the zipped skin from the resource
 * registry into m_archive (which must outlive its use by the kit) and builds the control tree
 * through CreateControl. It also takes the window sizes from the skin. Qt events enter through
 * RouteEvent, become Windows-style messages, pass PreTranslateMessage and reach the kit through
 * HandleKitMessage; a hit test decides when a left press moves or resizes the window instead.
 * OnFinalMessage removes the filter and notifier and releases the tree, and the destructor
 * detaches this host's archive from the kit.
 */
#include "client/partdesk/ui/skin_host.h"

#include <cstring>

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include "client/partdesk/ui/animation_ui.h"
#include "client/partdesk/ui/apps_ui.h"
#include "client/partdesk/ui/drawing.h"
#include "client/partdesk/ui/icon_btn_ui.h"
#include "client/partdesk/ui/image_btn_ui.h"
#include "client/partdesk/ui/label_ex_ui.h"
#include "client/partdesk/ui/partdesk_resources.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/ui/cursor_pos.h"
#include "platform/ui/resources.h"
#include "platform/ui/skin/dialog_builder.h"

namespace skin = platform::ui::skin;
using platform::win::LPARAM;
using platform::win::LRESULT;
using platform::win::WPARAM;

namespace {
// Virtual-key codes and message numbers as the kit's Windows-style messages carry them; 0x8001 is
// an application-defined message number (WM_APP + 1) that is passed on to the kit.
constexpr unsigned kVkReturn = 0x0D;
constexpr unsigned kVkEscape = 0x1B;
constexpr unsigned kWmClose = 0x0010;
constexpr unsigned kWmApp8001 = 0x8001;

// These are the messages that PreTranslateMessage reports as consumed after handing them to the
// kit.
bool isMouseMessage(unsigned m) {
  switch (m) {
    case skin::WM_MOUSEMOVE: case skin::WM_LBUTTONDOWN: case skin::WM_LBUTTONUP: case skin::WM_LBUTTONDBLCLK:
    case skin::WM_RBUTTONDOWN: case skin::WM_RBUTTONUP: case skin::WM_MOUSEWHEEL: case skin::WM_MOUSEHOVER:
    case skin::WM_MOUSELEAVE:
      return true;
    default:
      return false;
  }
}

// Builds the MK_* key-state bits of a mouse message's wParam; for example, the left button with
// Shift held gives 0x0001 | 0x0004 = 0x0005.
WPARAM keyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  WPARAM w = 0;
  if (buttons & Qt::LeftButton) w |= 0x0001;
  if (buttons & Qt::RightButton) w |= 0x0002;
  if (mods & Qt::ShiftModifier) w |= 0x0004;
  if (mods & Qt::ControlModifier) w |= 0x0008;
  if (buttons & Qt::MiddleButton) w |= 0x0010;
  return w;
}
}  // namespace

// availableGeometry leaves out the parts of the screen that the window system reserves; with no
// primary screen or an invalid rectangle, the fixed 1024 x 768 area is used.
QRect WorkArea() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    if (area.isValid()) return area;
  }
  return QRect(0, 0, 1024, 768);
}

// m_maxSize starts as the work-area size, so a skin maximum that is rejected in OnCreate still
// leaves the window bounded by the screen.
SkinHost::SkinHost(QWidget* window, skin::INotifyUI* notifier)
    : m_window(window), m_notifier(notifier), m_maxSize(WorkArea().size()) {}

// Only a zip this host installed (m_archive not empty) is detached; a zip set by someone else is
// left in place.
SkinHost::~SkinHost() {
  // The kit must not keep reading the archive copy that goes with the host.
  if (!m_archive.empty() && skin::CPaintManagerUI::HasResourceZip()) skin::CPaintManagerUI::SetResourceZip(nullptr, 0);
}

std::wstring SkinHost::GetSkinFolder() const {
  return platform::base::folderPrefixOf(platform::base::programPath()) + L"skin\\";
}

int SkinHost::OnCreate() {
  // Frameless, because the skin draws its own caption and border and OnNcHitTest supplies the move
  // and resize zones.
  m_window->setWindowFlag(Qt::FramelessWindowHint, true);
  m_pm.Init(m_window);
  m_pm.AddPreMessageFilter(this);
  skin::CPaintManagerUI::SetResourcePath(GetSkinFolder());
  // An archive that is already set in the kit is reused. Otherwise the kit's resource instance
  // module is searched, or partdesk's own module when that name is empty.
  if (skin::CPaintManagerUI::GetResourceZip().empty()) {
    std::string module = skin::CPaintManagerUI::GetResourceInstance();
    if (module.empty()) module = kPartdeskModule;
    const auto data = platform::ui::findData(module, kSkinResourceType, kSkinResourceId);
    if (!data || data->empty()) return 0;  // no skin: the window runs without controls
    // The bytes are copied into m_archive because the kit is given only a pointer and a size; the
    // copy lives as long as the host.
    m_archive.assign(data->begin(), data->end());
    skin::CPaintManagerUI::SetResourceZip(m_archive.data(), m_archive.size());
  }
  skin::CDialogBuilder builder;
  // When the builder returns no root, nothing is attached, but the notifier below is still added.
  if (skin::CControlUI* root = builder.Create(GetSkinFile(), this, &m_pm)) m_pm.AttachDialog(root);
  m_pm.AddNotifier(m_notifier);

  // The skin's sizes, where they keep to the rules.
  const QSize minInfo = m_pm.GetMinInfo();
  // The skin's minimum is accepted only if it is at least the default 200 x 230 in both
  // dimensions; for example, 150 x 300 is rejected and the minimum stays 200 x 230.
  if (minInfo.width() >= m_minSize.width() && minInfo.height() >= m_minSize.height()) m_minSize = minInfo;
  const QSize maxInfo = m_pm.GetMaxInfo();
  // The maximum must be at least the minimum in both dimensions, or the work-area size is kept.
  if (maxInfo.width() >= m_minSize.width() && maxInfo.height() >= m_minSize.height()) m_maxSize = maxInfo;
  const QSize corner = m_pm.GetRoundCorner();
  // A corner with a zero or negative side keeps the default 5 x 5.
  if (corner.width() > 0 && corner.height() > 0) m_corner = corner;
  const QSize init = m_pm.GetInitSize();
  // The upper bound is raised to the minimum when the maximum is smaller, so std::clamp always
  // gets lo <= hi. For example, init 100 x 900 with min 200 x 230 and max 1024 x 740 gives 200 x
  // 740.
  m_initSize = QSize(std::clamp(init.width(), m_minSize.width(), std::max(m_minSize.width(), m_maxSize.width())),
                     std::clamp(init.height(), m_minSize.height(), std::max(m_minSize.height(), m_maxSize.height())));
  const std::wstring title = m_pm.GetWindowAttribute(L"title");
  if (!title.empty()) m_title = title;
  // OnPaint draws this image as the border on every paint.
  m_border = skin::CPaintManagerUI::LoadImage(L"border.png");
  // WM_GETMINMAXINFO's tracking sizes, as Qt keeps them.
  m_window->setMinimumSize(m_minSize);
  m_window->setMaximumSize(m_maxSize);
  return 0;
}

skin::CControlUI* SkinHost::CreateControl(const wchar_t* pstrClass) {
  const std::wstring tag = pstrClass ? pstrClass : L"";
  // The tag is compared without regard to case. A null class becomes an empty tag and yields
  // nullptr, like any unknown tag; CAppsUI alone receives the paint manager and the host.
  if (skin::EqualNoCase(tag, L"AppList")) return new CAppsUI(m_pm, this);
  if (skin::EqualNoCase(tag, L"ImageBtn")) return new CImageBtnUI;
  if (skin::EqualNoCase(tag, L"LabelEx")) return new CLabelExUI;
  if (skin::EqualNoCase(tag, L"Animation")) return new CAnimationUI;
  if (skin::EqualNoCase(tag, L"IconBtn")) return new CIconBtnUI;
  return nullptr;
}

LRESULT SkinHost::MessageHandler(unsigned, WPARAM, LPARAM, bool& bHandled) {
  // Every message passes through this filter untouched.
  bHandled = false;
  return 0;
}

// The pre-handler is asked first, then the main handler, and the first one to claim the message
// supplies the result. An unclaimed message returns 0, which cannot be told apart from a claimed
// one whose result is 0.
LRESULT SkinHost::HandleKitMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (m_pm.PreMessageHandler(message, wParam, lParam, result)) return result;
  if (m_pm.MessageHandler(message, wParam, lParam, result)) return result;
  return 0;
}

bool SkinHost::PreTranslateMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
  // Escape and Return never reach the kit. Other keys go to the kit but are still reported as not
  // consumed, so normal dispatch goes on.
  if (message == skin::WM_KEYDOWN || message == skin::WM_KEYUP) {
    if (wParam == kVkEscape || wParam == kVkReturn) return true;
    HandleKitMessage(message, wParam, lParam);
    return false;
  }
  // These messages are shown to the kit and then dispatched normally as well.
  if (message == skin::WM_CHAR || message == kWmClose || message == skin::WM_CONTEXTMENU ||
      message == skin::WM_PRINTCLIENT || message == kWmApp8001) {
    HandleKitMessage(message, wParam, lParam);
    return false;
  }
  // Mouse messages belong to the kit alone; a true result stops further dispatch.
  if (isMouseMessage(message)) {
    HandleKitMessage(message, wParam, lParam);
    return true;
  }
  return false;
}

bool SkinHost::RouteEvent(QEvent* event, int dockState) {
  switch (event->type()) {
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint p = e->position().toPoint();
      PreTranslateMessage(skin::WM_MOUSEMOVE, keyStateOf(e->buttons(), e->modifiers()), skin::MAKELPARAM(p.x(), p.y()));
      // After every move, the cursor is set from the hit test, so the edges show resize cursors.
      OnSetCursor(OnNcHitTest(p, dockState));
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint p = e->position().toPoint();
      const LPARAM at = skin::MAKELPARAM(p.x(), p.y());
      if (e->button() == Qt::LeftButton) {
        // The caption and the resize frame belong to the window system.
        const int hit = OnNcHitTest(p, dockState);
        QWindow* handle = m_window->windowHandle();
        Qt::Edges edges;
        // Only the eight resize codes map to edges; the caption is checked separately below.
        switch (hit) {
          case HTLEFT: edges = Qt::LeftEdge; break;
          case HTRIGHT: edges = Qt::RightEdge; break;
          case HTTOP: edges = Qt::TopEdge; break;
          case HTBOTTOM: edges = Qt::BottomEdge; break;
          case HTTOPLEFT: edges = Qt::TopEdge | Qt::LeftEdge; break;
          case HTTOPRIGHT: edges = Qt::TopEdge | Qt::RightEdge; break;
          case HTBOTTOMLEFT: edges = Qt::BottomEdge | Qt::LeftEdge; break;
          case HTBOTTOMRIGHT: edges = Qt::BottomEdge | Qt::RightEdge; break;
          default: break;
        }
        // Presses on the caption or an edge never reach the kit. The event counts as taken even
        // when there is no native window handle to start the move.
        if (hit == HTCAPTION) {
          if (handle) handle->startSystemMove();
          return true;
        }
        if (edges) {
          if (handle) handle->startSystemResize(edges);
          return true;
        }
        PreTranslateMessage(event->type() == QEvent::MouseButtonPress ? skin::WM_LBUTTONDOWN : skin::WM_LBUTTONDBLCLK,
                            keyStateOf(e->buttons(), e->modifiers()), at);
        return true;
      }
      if (e->button() == Qt::RightButton) {
        PreTranslateMessage(skin::WM_RBUTTONDOWN, keyStateOf(e->buttons(), e->modifiers()), at);
        return true;
      }
      // Middle and other buttons are left to Qt.
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint p = e->position().toPoint();
      // Only left and right releases map to a message; any other button gives 0, and the event is
      // left to Qt.
      const unsigned message = e->button() == Qt::LeftButton    ? skin::WM_LBUTTONUP
                               : e->button() == Qt::RightButton ? skin::WM_RBUTTONUP
                                                                : 0;
      if (!message) return false;
      PreTranslateMessage(message, keyStateOf(e->buttons(), e->modifiers()), skin::MAKELPARAM(p.x(), p.y()));
      return true;
    }
    case QEvent::Wheel: {
      auto* e = static_cast<QWheelEvent*>(event);
      const QPoint p = e->position().toPoint();
      const int delta = e->angleDelta().y();
      // A purely horizontal wheel step (zero vertical delta) is swallowed without a message.
      if (delta == 0) return true;
      // The key state goes in the low word and the signed delta in the high word. For example,
      // delta -120 with the left button held gives 0xFF88 << 16 | 0x0001 = 0xFF880001.
      const WPARAM w = (keyStateOf(e->buttons(), e->modifiers()) & 0xFFFF) |
                       (static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16);
      PreTranslateMessage(skin::WM_MOUSEWHEEL, w, skin::MAKELPARAM(p.x(), p.y()));
      return true;
    }
    case QEvent::Leave:
      PreTranslateMessage(skin::WM_MOUSELEAVE, 0, 0);
      // Leave is reported to the kit but left for Qt to handle too.
      return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* e = static_cast<QKeyEvent*>(event);
      WPARAM vk = static_cast<WPARAM>(e->nativeVirtualKey());
      // Escape, Return and keypad Enter are forced to the kit's codes, so PreTranslateMessage
      // recognises them whatever the native key code is.
      if (e->key() == Qt::Key_Escape) vk = kVkEscape;
      else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) vk = kVkReturn;
      // The filter's answer is returned, so Escape and Return count as taken.
      return PreTranslateMessage(event->type() == QEvent::KeyPress ? skin::WM_KEYDOWN : skin::WM_KEYUP, vk, 0);
    }
    case QEvent::Resize:
      // Resize is also left for Qt to handle.
      OnSize();
      return false;
    default:
      return false;
  }
}

void SkinHost::OnPaint(QPainter& target, const QIcon& icon) {
  if (m_window->isMinimized()) return;
  // expandedTo keeps the canvas at least 1 x 1, so a zero-sized window still gets a usable image.
  const QSize size = m_window->size().expandedTo(QSize(1, 1));
  QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(QColor(255, 255, 0));  // COLORREF 0x0000FFFF
  {
    // The painter lives in its own scope so that it has finished with the canvas before the canvas
    // is copied to the target. Drawing order is skin, then border, then icon, so each covers the
    // one before.
    QPainter dc(&canvas);
    // The painter's address travels in wParam, so the kit draws straight into the canvas.
    HandleKitMessage(skin::WM_PAINT, reinterpret_cast<WPARAM>(&dc), 0);
    DrawAlphaBorder(m_border.get(), dc, QRect(QPoint(0, 0), size));
    if (!icon.isNull()) icon.paint(&dc, QRect(8, 8, 16, 16));
  }
  target.drawImage(QPoint(0, 0), canvas);
}

void SkinHost::OnSize() {
  // Minimised and maximised windows keep their region unrounded.
  if (!m_window->isMinimized() && !m_window->isMaximized()) SetRoundRegion(m_window, m_corner.width(), m_corner.height());
  HandleKitMessage(skin::WM_SIZE, 0, 0);
  m_window->update();
}

MinMaxInfo SkinHost::OnGetMinMaxInfo() const {
  const QRect area = WorkArea();
  // The maximised position and size are the work area, so a maximised window stops at the reserved
  // screen parts.
  return {m_minSize, m_maxSize, area.topLeft(), area.size()};
}

// Edges are B = 2 pixels wide and apply only while the window is not maximised. Docking turns off
// the top edge and all corners, and docking at a side also turns off the bottom. For example, in a
// 280 x 600 window that is not docked, (1, 1) gives HTTOPLEFT; docked left, (100, 599) gives
// HTCLIENT.
int SkinHost::OnNcHitTest(QPoint pt, int dockState) const {
  const int l = 0, t = 0, r = m_window->width(), b = m_window->height();
  const int B = kBorderWidth, C = kCaptionHeight;
  const bool docked = dockState != kDockNone;
  if (!m_window->isMaximized()) {
    if (pt.y() <= t + B && !docked) {
      if (pt.x() <= l + B) return HTTOPLEFT;
      if (pt.x() >= r - B) return HTTOPRIGHT;
      return HTTOP;
    }
    if (pt.y() >= b - B) {
      if (pt.x() <= l + B && !docked) return HTBOTTOMLEFT;
      if (pt.x() >= r - B && !docked) return HTBOTTOMRIGHT;
      if (!docked || dockState == kDockTop) return HTBOTTOM;
      // Docked at a side: only the side edges resize.
    }
    if (pt.x() <= l + B) return HTLEFT;
    if (pt.x() >= r - B) return HTRIGHT;
  }
  // The caption band covers rows 3 to 30. A point over any control other than one whose class is
  // exactly "ButtonUI" drags the window, and a point with no control under it stays HTCLIENT.
  // Maximised windows still drag.
  if (pt.y() > B && pt.y() < C && pt.x() < r) {
    skin::CControlUI* control = m_pm.FindControl(pt);
    if (control && control->GetClass() != L"ButtonUI") return HTCAPTION;
  }
  return HTCLIENT;
}

bool SkinHost::OnSetCursor(int hitTest) {
  // The kit counts as having set the cursor only when it returns exactly 1.
  return HandleKitMessage(skin::WM_SETCURSOR, static_cast<WPARAM>(hitTest), 1) == 1;
}

void SkinHost::OnMouseMove(WPARAM flags, QPoint client) {
  // (0, 0) is treated as unknown and replaced by the current cursor position, so a real move to
  // the client origin is replaced as well.
  if (client == QPoint(0, 0)) client = m_window->mapFromGlobal(platform::ui::cursorPos());
  HandleKitMessage(skin::WM_MOUSEMOVE, flags, skin::MAKELPARAM(client.x(), client.y()));
}

void SkinHost::OnTimer(WPARAM id) { HandleKitMessage(skin::WM_TIMER, id, 0); }

void SkinHost::OnFinalMessage() {
  // Removes what OnCreate added, before the control tree is released.
  m_pm.RemovePreMessageFilter(this);
  m_pm.RemoveNotifier(m_notifier);
  m_pm.ReleaseRoot();
}
