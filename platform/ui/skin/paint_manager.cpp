/*
 * Implements the per-window manager: process-wide resource settings kept behind one mutex, the
 * root of the control tree with focus, hover and click pointers, translation of window messages
 * into control events, Qt-backed control timers, and caches for fonts, default attributes and
 * images. MessageHandler is the hub. Message filters run first, then each mouse message is
 * hit-tested with FindControl(QPoint) and delivered to the hovered, clicked or focused control,
 * while WM_PAINT lays out the tree before painting. ReapObjects must be called for each control
 * being deleted so that no stored pointer or timer still refers to it. Timer ticks go through
 * DispatchTimer, which delays destroying a QTimer killed during its own tick.
 */
#include "platform/ui/skin/paint_manager.h"

#include <algorithm>
#include <cwctype>
#include <mutex>

#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/ui/painting.h"
#include "platform/ui/skin/skin_archive.h"

namespace platform::ui::skin {
namespace {

// Resource settings shared by every manager in the process. Each accessor takes the mutex, and
// ReadSkinFile copies the fields out so file reading runs without the lock.
struct KitResources {
  std::mutex mutex;
  std::wstring path;
  const void* zip = nullptr;
  size_t zipSize = 0;
  std::string instance;
  std::string resourceInstance;
};

// A function-local static, so it is built on first use whatever the order in which translation
// units are initialized.
KitResources& kit() {
  static KitResources r;
  return r;
}

// Lower-cases each character with towlower under the current C locale; attribute,
// default-attribute and image-cache keys go through it so lookups ignore case.
std::wstring lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// Milliseconds since the epoch, truncated to 32 bits, so the value wraps; only differences between
// nearby stamps mean anything.
uint32_t timestamp() { return static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch()); }

// key='value' pairs of an image description; a description without '=' is
// a file name.
std::map<std::wstring, std::wstring> parseImageDescription(const std::wstring& text) {
  std::map<std::wstring, std::wstring> out;
  // Without any '=', the whole text, spaces included, is the file name: "btn.png" gives {file:
  // btn.png}.
  if (text.find(L'=') == std::wstring::npos) {
    out[L"file"] = text;
    return out;
  }
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && std::iswspace(text[pos])) ++pos;
    // The key runs from the first non-space to the '='; trailing spaces are trimmed below and the
    // key is lower-cased when stored.
    const size_t eq = text.find(L'=', pos);
    if (eq == std::wstring::npos) break;
    std::wstring key = text.substr(pos, eq - pos);
    while (!key.empty() && std::iswspace(key.back())) key.pop_back();
    size_t open = eq + 1;
    while (open < text.size() && std::iswspace(text[open])) ++open;
    // A value must be quoted with ' or "; an unquoted value stops parsing and keeps the pairs read
    // so far.
    if (open >= text.size() || (text[open] != L'\'' && text[open] != L'"')) break;
    // The value ends at the next copy of the same quote, so the other kind may appear inside it,
    // with no escaping: file='a.png' dest="0,0,10,10" gives file=a.png and dest=0,0,10,10.
    const size_t close = text.find(text[open], open + 1);
    if (close == std::wstring::npos) break;
    // A repeated key overwrites the earlier value.
    out[lower(key)] = text.substr(open + 1, close - open - 1);
    pos = close + 1;
  }
  return out;
}

void drawPiece(QPainter& hDC, const QImage& image, const QRect& dest, const QRect& source) {
  // Skips empty or inverted rectangles, which occur for nine-piece cells when a corner width is
  // zero.
  if (dest.width() <= 0 || dest.height() <= 0 || source.width() <= 0 || source.height() <= 0) return;
  hDC.drawImage(dest, image, source);
}

}  // namespace

// One control timer. The control and its own id identify it to callers, the kit id (unique within
// this manager) identifies it to WM_TIMER and to the timeout slot, and the QTimer is owned here.
struct CPaintManagerUI::Timer {
  CControlUI* control;
  unsigned localId;
  int kitId;
  std::unique_ptr<QTimer> timer;
};

CPaintManagerUI::CPaintManagerUI() {
  // The default font, returned for index -1 or any index out of range.
  m_defaultFont.sFontName = L"宋体";
  m_defaultFont.iSize = 12;
  m_defaultFont.hFont = platform::ui::namedFont(L"宋体", -12, 400);
}

CPaintManagerUI::~CPaintManagerUI() {
  // The tree is deleted while m_timers is still intact, so any KillTimer made during destruction
  // works on a live list; clearing afterwards destroys the remaining QTimers, which stops them.
  ReleaseRoot();
  m_timers.clear();
}

void CPaintManagerUI::Init(QWidget* window) { m_window = window; }

void CPaintManagerUI::SetResourcePath(const std::wstring& folder) {
  std::lock_guard lock(kit().mutex);
  kit().path = folder;
  // Appends a backslash so ReadSkinFile can join folder and name directly. An empty folder stays
  // empty, which makes ReadSkinFile skip the folder lookup.
  if (!kit().path.empty() && kit().path.back() != L'\\') kit().path += L'\\';
}

std::wstring CPaintManagerUI::GetResourcePath() {
  std::lock_guard lock(kit().mutex);
  return kit().path;
}

void CPaintManagerUI::SetResourceZip(const void* data, size_t size) {
  std::lock_guard lock(kit().mutex);
  // A zero size clears the pointer and a null pointer clears the size, so zip is non-null only
  // together with a non-zero size. HasResourceZip relies on this.
  kit().zip = size ? data : nullptr;
  kit().zipSize = data ? size : 0;
}

bool CPaintManagerUI::HasResourceZip() {
  std::lock_guard lock(kit().mutex);
  return kit().zip != nullptr;
}

std::wstring CPaintManagerUI::GetResourceZip() { return {}; }

void CPaintManagerUI::SetInstance(const std::string& module) {
  std::lock_guard lock(kit().mutex);
  kit().instance = module;
}

std::string CPaintManagerUI::GetInstance() {
  std::lock_guard lock(kit().mutex);
  return kit().instance;
}

void CPaintManagerUI::SetResourceInstance(const std::string& module) {
  std::lock_guard lock(kit().mutex);
  kit().resourceInstance = module;
}

std::string CPaintManagerUI::GetResourceInstance() {
  std::lock_guard lock(kit().mutex);
  // Falls back to the program's module when no resource module was set.
  return kit().resourceInstance.empty() ? kit().instance : kit().resourceInstance;
}

bool CPaintManagerUI::ReadSkinFile(const std::wstring& name, std::string& bytes) {
  const void* zip;
  size_t zipSize;
  std::wstring folder;
  {
    // A snapshot taken under the lock, so the possibly slow reads below run unlocked.
    std::lock_guard lock(kit().mutex);
    zip = kit().zip;
    zipSize = kit().zipSize;
    folder = kit().path;
  }
  if (name.empty()) return false;
  // The archive is tried first. A name missing from it still falls through to the folder and then
  // to the bare name.
  if (zip && ReadZipFile(zip, zipSize, name, bytes)) return true;
  // Outside the archive: the resource folder, then the name as a path.
  std::wstring path = folder + name;
  if (!folder.empty() && platform::base::readFile(path, bytes)) return true;
  // Last resort: the name used as a path as it stands.
  return platform::base::readFile(name, bytes);
}

// ---- tree ----

bool CPaintManagerUI::AttachDialog(CControlUI* root) {
  if (!root) return false;
  // Attaching the same root again keeps it; a different root deletes the old tree first.
  if (m_pRoot && m_pRoot != root) ReleaseRoot();
  m_pRoot = root;
  // Pointers into the previous tree are dropped before the new controls are bound.
  m_pFocus = m_pEventHover = m_pEventClick = nullptr;
  InitControls(root, nullptr);
  // Forces a full layout on the next paint and lets that paint send "windowinit" again.
  m_bUpdateNeeded = true;
  m_bFirstLayout = true;
  m_bWindowInitSent = false;
  if (m_window) m_window->update();
  return true;
}

void CPaintManagerUI::InitControls(CControlUI* control, CControlUI* parent) {
  if (!control) return;
  // A null parent keeps the control's current parent.
  control->SetManager(this, parent ? parent : control->GetParent(), false);
}

void CPaintManagerUI::ReapObjects(CControlUI* control) {
  if (!control) return;
  // Only pointers equal to this exact control are cleared and its timers killed. Children are not
  // visited, so each dying control must be reaped itself.
  if (control == m_pFocus) m_pFocus = nullptr;
  if (control == m_pEventHover) m_pEventHover = nullptr;
  if (control == m_pEventClick) m_pEventClick = nullptr;
  if (control == m_pRoot) m_pRoot = nullptr;
  KillTimer(control);
}

void CPaintManagerUI::ReleaseRoot() {
  // m_pRoot is cleared before the delete so reentrant calls see no root, and m_releasing makes
  // Invalidate do nothing while the tree goes.
  CControlUI* root = m_pRoot;
  m_pRoot = nullptr;
  m_releasing = true;  // nothing to repaint while the tree goes
  delete root;
  m_releasing = false;
  m_pFocus = m_pEventHover = m_pEventClick = nullptr;
}

CControlUI* CPaintManagerUI::FindControl(const std::wstring& name) const {
  if (!m_pRoot || name.empty()) return nullptr;
  return FindSubControlByName(m_pRoot, name);
}

CControlUI* CPaintManagerUI::FindControl(QPoint pt) const {
  if (!m_pRoot) return nullptr;
  // The lambda accepts every candidate; the flags alone narrow the search to the control at pt,
  // topmost first.
  return m_pRoot->FindControl([](CControlUI* c) { return c; },
                              UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST, pt);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, const std::wstring& name) const {
  if (!parent || name.empty()) return nullptr;
  // Names compare ignoring case; the first match the search returns wins.
  return parent->FindControl([&](CControlUI* c) { return EqualNoCase(c->GetName(), name) ? c : nullptr; },
                             UIFIND_ALL);
}

void CPaintManagerUI::SetFocus(CControlUI* control) {
  if (control == m_pFocus) return;
  if (m_pFocus) {
    // The old control loses focus before it gets KILLFOCUS, so GetFocus returns null inside its
    // handler. pSender is the new control, possibly null, not the one losing focus.
    TEventUI event;
    event.Type = UIEVENT_KILLFOCUS;
    event.pSender = control;
    event.dwTimestamp = timestamp();
    CControlUI* old = m_pFocus;
    m_pFocus = nullptr;
    old->Event(event);
  }
  // Focus only goes to a visible, enabled control of this manager. Otherwise focus stays null
  // after the old control was told it lost it.
  if (control && control->GetManager() == this && control->IsVisible() && control->IsEnabled()) {
    m_pFocus = control;
    TEventUI event;
    event.Type = UIEVENT_SETFOCUS;
    event.pSender = control;
    event.dwTimestamp = timestamp();
    control->Event(event);
  }
}

// Empty: FindControl searches the tree on every call, so there is no name index to update.
void CPaintManagerUI::NameChanged(CControlUI*) {}

// ---- notifiers and filters ----

namespace {
template <class T>
bool addUnique(std::vector<T*>& list, T* item) {
  // Null and duplicate entries are refused with false.
  if (!item || std::find(list.begin(), list.end(), item) != list.end()) return false;
  list.push_back(item);
  return true;
}
template <class T>
bool removeItem(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}
}  // namespace

// Each add or remove returns whether the list changed; the manager only stores the pointers.
bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) { return addUnique(m_notifiers, notifier); }
bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) { return removeItem(m_notifiers, notifier); }
bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) { return addUnique(m_preFilters, filter); }
bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) { return removeItem(m_preFilters, filter); }
bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* filter) { return addUnique(m_filters, filter); }
bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) { return removeItem(m_filters, filter); }

void CPaintManagerUI::SendNotify(CControlUI* control, const std::wstring& type, WPARAM wParam, LPARAM lParam) {
  TNotifyUI msg;
  msg.sType = type;
  msg.pSender = control;
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendNotify(msg);
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg) {
  // Overwrites whatever mouse point and timestamp the caller set.
  msg.ptMouse = m_ptLastMousePos;
  msg.dwTimestamp = timestamp();
  // A notifier may remove itself or others while being told.
  const std::vector<INotifyUI*> notifiers = m_notifiers;
  for (INotifyUI* notifier : notifiers) {
    // Each notifier in the snapshot is told only if it is still registered at its turn; one added
    // during the loop first hears the next notification.
    if (std::find(m_notifiers.begin(), m_notifiers.end(), notifier) != m_notifiers.end()) notifier->Notify(msg);
  }
}

// ---- messages ----

bool CPaintManagerUI::PreMessageHandler(unsigned uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // The copy keeps iteration valid if a filter adds or removes filters. The first filter that sets
  // handled stops the chain, and its return value becomes the result.
  const std::vector<IMessageFilterUI*> filters = m_preFilters;
  for (IMessageFilterUI* filter : filters) {
    bool handled = false;
    const LRESULT r = filter->MessageHandler(uMsg, wParam, lParam, handled);
    if (handled) {
      result = r;
      return true;
    }
  }
  return false;
}

void CPaintManagerUI::ClearHover(CControlUI* control) {
  if (!control) return;
  TEventUI event;
  event.Type = UIEVENT_MOUSELEAVE;
  event.pSender = control;
  event.ptMouse = m_ptLastMousePos;
  event.dwTimestamp = timestamp();
  // The event carries the last recorded mouse point, not a fresh one.
  control->Event(event);
}

void CPaintManagerUI::Relayout() {
  // Without a window nothing happens, so the update flags stay set until a window exists.
  if (!m_pRoot || !m_window) return;
  RECT client{0, 0, m_window->width(), m_window->height()};
  // The root always fills the whole client area, from 0,0 to the window's width and height.
  m_pRoot->SetPos(client);
  m_bUpdateNeeded = false;
  m_bFirstLayout = false;
}

void CPaintManagerUI::UpdateLayout() {
  // Lays out when told to, on the first layout, or when the root reports it needs an update.
  if (m_pRoot && (m_bUpdateNeeded || m_bFirstLayout || m_pRoot->IsUpdateNeeded())) Relayout();
}

bool CPaintManagerUI::MessageHandler(unsigned uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  {
    const std::vector<IMessageFilterUI*> filters = m_filters;
    for (IMessageFilterUI* filter : filters) {
      bool handled = false;
      const LRESULT r = filter->MessageHandler(uMsg, wParam, lParam, handled);
      if (handled) {
        result = r;
        return true;
      }
    }
  }
  // GET_X_LPARAM and GET_Y_LPARAM read signed 16-bit words, so points left of or above the client
  // area stay negative.
  auto pointOf = [](LPARAM l) { return QPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)); };
  auto send = [&](CControlUI* control, int type, QPoint pt, WPARAM w = 0, LPARAM l = 0) {
    TEventUI event;
    event.Type = type;
    event.pSender = control;
    event.ptMouse = pt;
    event.wParam = w;
    event.lParam = l;
    // The low word of this message's WPARAM is copied as key state for every event sent, whatever
    // that WPARAM means for the message.
    event.wKeyState = static_cast<uint16_t>(wParam & 0xFFFF);
    event.dwTimestamp = timestamp();
    control->Event(event);
  };
  switch (uMsg) {
    case WM_PAINT: {
      // Per the header's contract, WPARAM carries the QPainter*.
      auto* painter = reinterpret_cast<QPainter*>(wParam);
      if (!painter || !m_pRoot) return false;
      UpdateLayout();
      // Without a window, the root's own right and bottom edges bound the paint.
      const RECT client{0, 0, m_window ? m_window->width() : m_pRoot->GetPos().right,
                        m_window ? m_window->height() : m_pRoot->GetPos().bottom};
      m_pRoot->DoPaint(*painter, client);
      // "windowinit" goes out once, after the first paint that follows AttachDialog.
      if (!m_bWindowInitSent) {
        m_bWindowInitSent = true;
        SendNotify(m_pRoot, L"windowinit");
      }
      return true;
    }
    case WM_SIZE:
      if (m_pRoot) {
        // Both flags are set so UpdateLayout lays out at once with the new size.
        m_pRoot->NeedUpdate();
        m_bUpdateNeeded = true;
        UpdateLayout();
      }
      return true;
    case WM_TIMER: {
      // Only kit ids of timers this manager created are handled; any other id returns false so the
      // window can process it.
      auto it = std::find_if(m_timers.begin(), m_timers.end(),
                             [&](const auto& t) { return t->kitId == static_cast<int>(wParam); });
      if (it == m_timers.end()) return false;
      DispatchTimer(static_cast<int>(wParam));
      return true;
    }
    case WM_MOUSEMOVE: {
      const QPoint pt = pointOf(lParam);
      m_ptLastMousePos = pt;
      CControlUI* hover = FindControl(pt);
      // A hit control that belongs to another manager counts as no hover.
      if (hover && hover->GetManager() != this) hover = nullptr;
      if (hover != m_pEventHover) {
        CControlUI* old = m_pEventHover;
        m_pEventHover = hover;
        if (old) send(old, UIEVENT_MOUSELEAVE, pt);
        // The re-check skips MOUSEENTER when the MOUSELEAVE handler has already changed the hover
        // pointer.
        if (hover && m_pEventHover == hover) send(hover, UIEVENT_MOUSEENTER, pt);
      }
      // While a button is held, moves go to the pressed control even outside its area, so a drag
      // keeps reaching the control where it started.
      if (m_pEventClick) send(m_pEventClick, UIEVENT_MOUSEMOVE, pt);
      else if (m_pEventHover) send(m_pEventHover, UIEVENT_MOUSEMOVE, pt);
      // Mouse moves are never reported as handled, so the window still processes them.
      return false;
    }
    case WM_MOUSELEAVE:
      if (m_pEventHover) {
        CControlUI* old = m_pEventHover;
        m_pEventHover = nullptr;
        ClearHover(old);
      }
      return false;
    case WM_MOUSEHOVER:
      if (m_pEventHover) send(m_pEventHover, UIEVENT_MOUSEHOVER, pointOf(lParam));
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const QPoint pt = pointOf(lParam);
      m_ptLastMousePos = pt;
      CControlUI* control = FindControl(pt);
      if (!control || control->GetManager() != this) return false;
      // Recorded as the click target, so moves and the button-up reach it until the button is
      // released.
      m_pEventClick = control;
      control->SetFocus();
      send(control, uMsg == WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK, pt);
      return true;
    }
    case WM_LBUTTONUP: {
      const QPoint pt = pointOf(lParam);
      m_ptLastMousePos = pt;
      // A button-up with no pressed control is left to the window.
      if (!m_pEventClick) return false;
      CControlUI* control = m_pEventClick;
      m_pEventClick = nullptr;
      send(control, UIEVENT_BUTTONUP, pt);
      return true;
    }
    case WM_RBUTTONDOWN: {
      const QPoint pt = pointOf(lParam);
      m_ptLastMousePos = pt;
      CControlUI* control = FindControl(pt);
      if (!control || control->GetManager() != this) return false;
      control->SetFocus();
      send(control, UIEVENT_RBUTTONDOWN, pt);
      return true;
    }
    case WM_CONTEXTMENU: {
      // Ignored while a button is held. The hit test uses the last recorded mouse point, not the
      // message's.
      if (m_pEventClick || !m_pRoot) return false;
      CControlUI* control = FindControl(m_ptLastMousePos);
      if (!control) return false;
      // The hit control is also passed as the event's lParam.
      send(control, UIEVENT_CONTEXTMENU, m_ptLastMousePos, 0, reinterpret_cast<LPARAM>(control));
      return true;
    }
    case WM_MOUSEWHEEL: {
      const QPoint pt = pointOf(lParam);
      m_ptLastMousePos = pt;
      CControlUI* control = FindControl(pt);
      if (!control || control->GetManager() != this) return false;
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      // Only the direction survives: a negative delta becomes SB_LINEDOWN and zero or positive
      // SB_LINEUP, so -240 scrolls the same step as -120. The original lParam goes along.
      send(control, UIEVENT_SCROLLWHEEL, pt, MAKELPARAM(delta < 0 ? SB_LINEDOWN : SB_LINEUP, 0), lParam);
      return true;
    }
    case WM_SETCURSOR: {
      CControlUI* control = FindControl(m_ptLastMousePos);
      // A control without UIFLAG_SETCURSOR, or no control at all, resets the window to its default
      // cursor and leaves the message unhandled.
      if (!control || !(control->GetControlFlags() & UIFLAG_SETCURSOR)) {
        if (m_window) m_window->unsetCursor();
        return false;
      }
      send(control, UIEVENT_SETCURSOR, m_ptLastMousePos, wParam, lParam);
      // A non-zero result tells the window the cursor was set.
      result = 1;
      return true;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: {
      // Key messages go only to the focused control and are dropped when nothing has focus.
      if (!m_pFocus) return false;
      TEventUI event;
      event.Type = uMsg == WM_KEYDOWN ? UIEVENT_KEYDOWN : uMsg == WM_KEYUP ? UIEVENT_KEYUP : UIEVENT_CHAR;
      event.pSender = m_pFocus;
      event.chKey = static_cast<wchar_t>(wParam);
      event.wParam = wParam;
      event.lParam = lParam;
      event.dwTimestamp = timestamp();
      m_pFocus->Event(event);
      // Reported as unhandled, so the window still sees the key.
      return false;
    }
    default:
      return false;
  }
}

// ---- timers ----

bool CPaintManagerUI::SetTimer(CControlUI* control, unsigned id, unsigned elapseMs) {
  if (!control) return false;
  // Setting an existing (control, id) pair restarts that timer with the new interval instead of
  // adding a second one.
  for (auto& t : m_timers) {
    if (t->control == control && t->localId == id) {
      t->timer->start(static_cast<int>(elapseMs));
      return true;
    }
  }
  auto t = std::make_unique<Timer>();
  t->control = control;
  t->localId = id;
  // Kit ids only grow, so the id of a killed timer is never handed to another.
  t->kitId = m_nextTimerId++;
  t->timer = std::make_unique<QTimer>();
  const int kitId = t->kitId;
  // The slot captures the kit id, not the entry, so a tick arriving after the entry is erased
  // finds nothing in DispatchTimer.
  QObject::connect(t->timer.get(), &QTimer::timeout, [this, kitId] { DispatchTimer(kitId); });
  // The QTimer is not single-shot, so it ticks repeatedly until killed.
  t->timer->start(static_cast<int>(elapseMs));
  m_timers.push_back(std::move(t));
  return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* control, unsigned id) {
  auto it = std::find_if(m_timers.begin(), m_timers.end(),
                         [&](const auto& t) { return t->control == control && t->localId == id; });
  if (it == m_timers.end()) return false;
  (*it)->timer->stop();
  // While this timer's own tick is being delivered its QTimer is still inside its signal, so the
  // entry is parked in m_killedTimers rather than destroyed.
  if ((*it)->kitId == m_dispatchingTimer) m_killedTimers.push_back(std::move(*it));
  m_timers.erase(it);
  return true;
}

void CPaintManagerUI::KillTimer(CControlUI* control) {
  // Same as the single-timer kill, for every timer of the control.
  for (auto it = m_timers.begin(); it != m_timers.end();) {
    if ((*it)->control != control) {
      ++it;
      continue;
    }
    (*it)->timer->stop();
    if ((*it)->kitId == m_dispatchingTimer) m_killedTimers.push_back(std::move(*it));
    it = m_timers.erase(it);
  }
}

bool CPaintManagerUI::HasTimer(CControlUI* control, unsigned id) const {
  return std::any_of(m_timers.begin(), m_timers.end(),
                     [&](const auto& t) { return t->control == control && t->localId == id; });
}

void CPaintManagerUI::DispatchTimer(int kitId) {
  auto it = std::find_if(m_timers.begin(), m_timers.end(), [&](const auto& t) { return t->kitId == kitId; });
  if (it == m_timers.end()) return;
  TEventUI event;
  event.Type = UIEVENT_TIMER;
  event.pSender = (*it)->control;
  event.wParam = (*it)->localId;
  event.dwTimestamp = timestamp();
  // The control may kill this timer, or be deleted, while handling it; the
  // QTimer then lives until the tick is over.
  const int outer = m_dispatchingTimer;
  m_dispatchingTimer = kitId;
  (*it)->control->Event(event);
  m_dispatchingTimer = outer;
  if (outer == -1) m_killedTimers.clear();
}

// ---- painting ----

void CPaintManagerUI::Invalidate(const RECT& rc) {
  // Empty rectangles and calls made during ReleaseRoot are ignored. Qt merges the dirty areas and
  // repaints later.
  if (m_window && !m_releasing && !rc.empty()) m_window->update(rc.toQRect());
}

std::wstring CPaintManagerUI::GetWindowAttribute(const std::wstring& name) const {
  // Names are stored lower-cased, so lookups ignore case; a missing name gives an empty string.
  auto it = m_windowAttributes.find(lower(name));
  return it == m_windowAttributes.end() ? std::wstring() : it->second;
}

void CPaintManagerUI::SetWindowAttribute(const std::wstring& name, const std::wstring& value) {
  m_windowAttributes[lower(name)] = value;
}

int CPaintManagerUI::AddFont(const std::wstring& name, int size, bool bold, bool underline, bool italic) {
  TFontInfo info;
  info.sFontName = name;
  info.iSize = size;
  info.bBold = bold;
  info.bUnderline = underline;
  info.bItalic = italic;
  // Weight 700 for bold and 400 otherwise; the size is passed negated.
  info.hFont = platform::ui::namedFont(name, -size, bold ? 700 : 400);
  info.hFont.setUnderline(underline);
  info.hFont.setItalic(italic);
  m_fonts.push_back(info);
  // The returned index is the font's position in m_fonts, so indexes follow the order of AddFont
  // calls.
  return static_cast<int>(m_fonts.size()) - 1;
}

QFont CPaintManagerUI::GetFont(int index) const { return GetFontInfo(index).hFont; }

TFontInfo CPaintManagerUI::GetFontInfo(int index) const {
  // Negative or too-large indexes fall back to the default font.
  if (index < 0 || index >= static_cast<int>(m_fonts.size())) return m_defaultFont;
  return m_fonts[static_cast<size_t>(index)];
}

void CPaintManagerUI::AddDefaultAttributeList(const std::wstring& controlName, const std::wstring& list) {
  // A later list for the same class, in any case, replaces the earlier one.
  m_defaultAttributes[lower(controlName)] = list;
}

std::wstring CPaintManagerUI::GetDefaultAttributeList(const std::wstring& controlName) const {
  auto it = m_defaultAttributes.find(lower(controlName));
  return it == m_defaultAttributes.end() ? std::wstring() : it->second;
}

std::unique_ptr<TImageInfo> CPaintManagerUI::LoadImage(const std::wstring& bitmap, uint32_t mask) {
  std::string bytes;
  if (!ReadSkinFile(bitmap, bytes)) return nullptr;
  QImage image = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  if (image.isNull()) return nullptr;
  // Converted to ARGB32 so each scan line can be read as QRgb words.
  image = image.convertToFormat(QImage::Format_ARGB32);
  bool alpha = false;
  // Only the RGB bits are compared; the mask's alpha byte is ignored.
  const QRgb key = mask & 0xFFFFFF;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // A matching pixel becomes zero in all four channels, which is fully transparent. A mask of
      // 0 turns keying off.
      if (mask != 0 && (line[x] & 0xFFFFFF) == key) line[x] = 0;
      // alphaChannel is set when any pixel, after masking, is not fully opaque.
      if (qAlpha(line[x]) != 255) alpha = true;
    }
  }
  auto info = std::make_unique<TImageInfo>();
  info->hBitmap = image;
  info->nX = image.width();
  info->nY = image.height();
  info->alphaChannel = alpha;
  return info;
}

const TImageInfo* CPaintManagerUI::GetImage(const std::wstring& bitmap) { return GetImageEx(bitmap, 0); }

const TImageInfo* CPaintManagerUI::GetImageEx(const std::wstring& bitmap, uint32_t mask) {
  // The cache key combines the lower-cased name and the decimal mask. "Btn.PNG" with mask 0 is
  // keyed "btn.png|0", so one file loaded with two masks is stored twice.
  const std::wstring key = lower(bitmap) + L"|" + std::to_wstring(mask);
  auto it = m_images.find(key);
  if (it != m_images.end()) return it->second.get();
  auto info = LoadImage(bitmap, mask);
  // Failures are not cached, so a missing file is read again on every call.
  if (!info) return nullptr;
  return (m_images[key] = std::move(info)).get();
}

bool CPaintManagerUI::DrawImage(QPainter& hDC, const RECT& rcItem, const RECT& rcPaint,
                                const std::wstring& description, const std::wstring& modify) {
  auto keys = parseImageDescription(description);
  if (!modify.empty()) {
    // The keys of modify override or add to those of the base description.
    for (auto& [k, v] : parseImageDescription(modify)) keys[k] = v;
  }
  const std::wstring file = keys[L"file"];
  if (file.empty()) return false;
  // Without a mask key the mask is 0, so no colour is keyed.
  const uint32_t mask = keys.count(L"mask") ? ParseColor(keys[L"mask"]) : 0;
  const TImageInfo* image = GetImageEx(file, mask);
  if (!image) return false;
  RECT dest = rcItem;
  if (keys.count(L"dest")) {
    const RECT d = ParseRect(keys[L"dest"]);
    // dest is relative to the top-left of rcItem and clipped only on the right and bottom. rcItem
    // 100,50,300,90 with dest='10,5,40,25' draws at 110,55,140,75.
    dest = {rcItem.left + d.left, rcItem.top + d.top, rcItem.left + d.right, rcItem.top + d.bottom};
    dest.right = std::min(dest.right, rcItem.right);
    dest.bottom = std::min(dest.bottom, rcItem.bottom);
  }
  RECT source{0, 0, image->nX, image->nY};
  if (keys.count(L"source")) {
    const RECT s = ParseRect(keys[L"source"]);
    // Source coordinates are clamped into the bitmap, so a too-large source shrinks to the image
    // edge.
    source = {std::clamp(s.left, 0, image->nX), std::clamp(s.top, 0, image->nY), std::clamp(s.right, 0, image->nX),
              std::clamp(s.bottom, 0, image->nY)};
  }
  RECT corner;
  if (keys.count(L"corner")) corner = ParseRect(keys[L"corner"]);
  RECT clip;
  // When no part of dest lies inside rcPaint, nothing is drawn but the call still returns true.
  if (!IntersectRect(clip, dest, rcPaint)) return true;
  hDC.save();
  hDC.setClipRect(clip.toQRect(), Qt::IntersectClip);
  // fade is clamped to 0..255 and mapped to opacity, so fade='128' gives about 0.5.
  if (keys.count(L"fade")) hDC.setOpacity(std::clamp(ParseInt(keys[L"fade"]), 0, 255) / 255.0);
  const QImage& bmp = image->hBitmap;
  // Nine pieces: the corners unscaled, the edges and middle stretched.
  const int l = std::max(0, corner.left), t = std::max(0, corner.top), r = std::max(0, corner.right),
            b = std::max(0, corner.bottom);
  const int sw = source.width(), sh = source.height(), dw = dest.width(), dh = dest.height();
  const int xs[4] = {source.left, source.left + l, source.right - r, source.right};
  const int ys[4] = {source.top, source.top + t, source.bottom - b, source.bottom};
  const int xd[4] = {dest.left, dest.left + l, dest.right - r, dest.right};
  const int yd[4] = {dest.top, dest.top + t, dest.bottom - b, dest.bottom};
  // When the corners do not fit in the source or the dest, the whole source is stretched once
  // instead of in nine pieces.
  if (l + r > sw || t + b > sh || l + r > dw || t + b > dh) {
    drawPiece(hDC, bmp, dest.toQRect(), source.toQRect());
  } else {
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        // QRect(QPoint, QPoint) takes inclusive corners, hence the -1 on each far edge. A source
        // 30 wide with l=r=10 and a dest 100 wide copies columns 0-9, 10-19 and 20-29 to 0-9,
        // 10-89 and 90-99 from dest.left.
        drawPiece(hDC, bmp, QRect(QPoint(xd[col], yd[row]), QPoint(xd[col + 1] - 1, yd[row + 1] - 1)),
                  QRect(QPoint(xs[col], ys[row]), QPoint(xs[col + 1] - 1, ys[row + 1] - 1)));
      }
    }
  }
  // Restores the clip and opacity set above, so they do not leak into the caller's painting.
  hDC.restore();
  return true;
}

}  // namespace platform::ui::skin
