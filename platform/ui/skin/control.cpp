/*
 * Implements the base control, which keeps a position in window client coordinates, size limits,
 * appearance and state flags, and applies skin attributes to them. It paints itself in a fixed
 * order and passes redraw and relayout requests to its paint manager. Events it does not take
 * climb to its parent's DoEvent. Invalidation is cut down by every ancestor's rectangle before it
 * reaches the manager, and the parsing helpers here return zeros or false instead of throwing on
 * bad text.
 */
#include "platform/ui/skin/control.h"

#include <algorithm>
#include <cwctype>

#include "platform/ui/skin/paint_manager.h"

namespace platform::ui::skin {

bool IntersectRect(RECT& out, const RECT& a, const RECT& b) {
  // Computes the overlap of two rects: (0,0,100,100) and (50,50,150,150) give (50,50,100,100).
  // With no overlap, out is reset to an empty rect and false is returned.
  out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (out.empty()) {
    out = {};
    return false;
  }
  return true;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  // Strings of different lengths never match; otherwise each character is compared after
  // std::towlower.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
}

RECT ParseRect(const std::wstring& value) {
  int v[4] = {0, 0, 0, 0};
  size_t pos = 0;
  // Reads up to four integers separated by commas or spaces. The first text that is not a number
  // ends parsing and leaves the rest 0, so "10, 20,x" gives {10,20,0,0}.
  for (int i = 0; i < 4 && pos < value.size(); ++i) {
    while (pos < value.size() && std::iswspace(value[pos])) ++pos;
    size_t used = 0;
    try {
      // std::stoi throws on a non-number or an out-of-range value, and the catch turns that into
      // the end of the list.
      v[i] = std::stoi(value.substr(pos), &used);
    } catch (...) {
      break;
    }
    pos += used;
    while (pos < value.size() && (value[pos] == L',' || std::iswspace(value[pos]))) ++pos;
  }
  return {v[0], v[1], v[2], v[3]};
}

uint32_t ParseColor(const std::wstring& value) {
  std::wstring text = value;
  // A leading # or 0x/0X is stripped and the rest is read as hex. Text that is not hex gives 0,
  // which PaintBkColor and PaintBorder treat as no color.
  if (!text.empty() && text[0] == L'#') text.erase(0, 1);
  else if (text.size() > 1 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) text.erase(0, 2);
  try {
    return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
  } catch (...) {
    return 0;
  }
}

// Only "true", in any case, counts as true; "1" or "yes" give false.
bool ParseBool(const std::wstring& value) { return EqualNoCase(value, L"true"); }

int ParseInt(const std::wstring& value) {
  try {
    // std::stoi reads a leading number and ignores what follows, so "12px" gives 12. No digits, or
    // an overflow, give 0.
    return std::stoi(value);
  } catch (...) {
    return 0;
  }
}

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
  if (m_pManager) m_pManager->ReapObjects(this);
}

std::wstring CControlUI::GetClass() const { return L"ControlUI"; }

void* CControlUI::GetInterface(const std::wstring& name) {
  if (name == L"Control") return this;
  return nullptr;
}

unsigned CControlUI::GetControlFlags() const { return 0; }

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  m_pManager = manager;
  m_pParent = parent;
  // The manager's InitControls is called only when init is set and a manager is given.
  if (init && manager) manager->InitControls(this, parent);
}

void CControlUI::SetText(const std::wstring& text) {
  // Unchanged text causes no redraw. SetBkImage does the same, while SetBkColor always redraws.
  if (m_sText == text) return;
  m_sText = text;
  Invalidate();
}

void CControlUI::SetBkColor(uint32_t argb) {
  m_dwBackColor = argb;
  Invalidate();
}

void CControlUI::SetBkImage(const std::wstring& description) {
  if (m_sBkImage == description) return;
  m_sBkImage = description;
  Invalidate();
}

void CControlUI::SetPos(RECT rc) {
  // A reversed rect collapses to zero width or height rather than being rejected.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  RECT old = m_rcItem;
  m_rcItem = rc;
  // This clears the flag that NeedUpdate sets, since being placed completes the update.
  m_bUpdateNeeded = false;
  if (!m_pManager) return;
  // Both the old and the new area are redrawn, so the vacated area is repainted; an empty old
  // rect, as before the first placement, is skipped. This goes straight to the manager, without
  // the ancestor clipping of Invalidate().
  if (!old.empty()) m_pManager->Invalidate(old);
  m_pManager->Invalidate(m_rcItem);
}

void CControlUI::SetFixedWidth(int cx) {
  // Negative sizes are ignored. A size of 0 means no fixed size, which the layouts treat as
  // sharing the remaining space.
  if (cx < 0) return;
  m_cxyFixed.setWidth(cx);
  NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
  if (cy < 0) return;
  m_cxyFixed.setHeight(cy);
  NeedParentUpdate();
}

// The available size is ignored and the fixed size is returned, so 0 on an axis leaves that axis
// to the layout.
QSize CControlUI::EstimateSize(QSize) { return m_cxyFixed; }

void CControlUI::SetVisible(bool visible) {
  if (m_bVisible == visible) return;
  // The combined visibility before and after decides the relayout: inside a hidden container,
  // flipping the own flag changes nothing visible and asks for no relayout.
  const bool was = IsVisible();
  m_bVisible = visible;
  if (m_bFocused && !visible) m_bFocused = false;
  if (IsVisible() != was) NeedParentUpdate();
}

// No relayout or redraw happens here; containers decide that in their own SetVisible.
void CControlUI::SetInternVisible(bool visible) { m_bInternVisible = visible; }

void CControlUI::SetEnabled(bool enabled) {
  if (m_bEnabled == enabled) return;
  m_bEnabled = enabled;
  Invalidate();
}

void CControlUI::SetFocus() {
  if (m_pManager) m_pManager->SetFocus(this);
}

bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

void CControlUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"name") SetName(value);
  else if (name == L"text") SetText(value);
  else if (name == L"tooltip") m_sToolTip = value;
  else if (name == L"userdata") m_sUserData = value;
  else if (name == L"pos") {
    // "pos" also sets the fixed size from its extent: "10,20,60,40" gives width 50 and height 20.
    // A reversed extent is negative, and SetFixedWidth or SetFixedHeight ignores it.
    const RECT rc = ParseRect(value);
    m_rcFloat = rc;
    SetFixedWidth(rc.right - rc.left);
    SetFixedHeight(rc.bottom - rc.top);
  } else if (name == L"padding") SetPadding(ParseRect(value));
  else if (name == L"width") SetFixedWidth(ParseInt(value));
  else if (name == L"height") SetFixedHeight(ParseInt(value));
  else if (name == L"minwidth") SetMinWidth(ParseInt(value));
  else if (name == L"maxwidth") SetMaxWidth(ParseInt(value));
  else if (name == L"minheight") SetMinHeight(ParseInt(value));
  else if (name == L"maxheight") SetMaxHeight(ParseInt(value));
  else if (name == L"float") SetFloat(ParseBool(value));
  else if (name == L"bkcolor") SetBkColor(ParseColor(value));
  else if (name == L"bkimage") SetBkImage(value);
  else if (name == L"bordersize") SetBorderSize(ParseInt(value));
  else if (name == L"bordercolor") SetBorderColor(ParseColor(value));
  else if (name == L"visible") SetVisible(ParseBool(value));
  else if (name == L"enabled") SetEnabled(ParseBool(value));
  else if (name == L"mouse") SetMouseEnabled(ParseBool(value));
}

void CControlUI::ApplyAttributeList(const std::wstring& list) {
  size_t pos = 0;
  // Each pair is a name, '=', and a value in single or double quotes; the value runs to the next
  // matching quote with no escaping, so it may hold the other kind of quote. Parsing stops
  // silently at the first malformed pair, after the earlier pairs are applied: in width="20"
  // height=30 only width is set.
  while (pos < list.size()) {
    while (pos < list.size() && std::iswspace(list[pos])) ++pos;
    const size_t eq = list.find(L'=', pos);
    if (eq == std::wstring::npos) return;
    std::wstring name = list.substr(pos, eq - pos);
    while (!name.empty() && std::iswspace(name.back())) name.pop_back();
    size_t open = eq + 1;
    while (open < list.size() && std::iswspace(list[open])) ++open;
    if (open >= list.size() || (list[open] != L'"' && list[open] != L'\'')) return;
    const wchar_t quote = list[open];
    const size_t close = list.find(quote, open + 1);
    if (close == std::wstring::npos) return;
    SetAttribute(name, list.substr(open + 1, close - open - 1));
    pos = close + 1;
  }
}

CControlUI* CControlUI::FindControl(const FINDCONTROLPROC& proc, unsigned flags, QPoint hit) {
  // The checks run in order: visible, enabled, then mouse-enabled and containing hit; proc gives
  // the final answer.
  if ((flags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
  if ((flags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
  if ((flags & UIFIND_HITTEST) && (!IsMouseEnabled() || !m_rcItem.contains(hit))) return nullptr;
  return proc(this);
}

void CControlUI::Invalidate() {
  // Only this control's own visibility is checked, not its ancestors'.
  if (!IsVisible() || !m_pManager) return;
  RECT rc = m_rcItem;
  // The area is cut down by each ancestor's rect; when it misses any ancestor, for example a row
  // scrolled out of its list, nothing is invalidated.
  for (CControlUI* parent = m_pParent; parent; parent = parent->GetParent()) {
    RECT clipped;
    if (!IntersectRect(clipped, rc, parent->GetPos())) return;
    rc = clipped;
  }
  m_pManager->Invalidate(rc);
}

void CControlUI::NeedUpdate() {
  // A hidden control sets no update flag, so the request is dropped.
  if (!IsVisible()) return;
  m_bUpdateNeeded = true;
  Invalidate();
  if (m_pManager) m_pManager->NeedUpdate();
}

void CControlUI::NeedParentUpdate() {
  // A change of size or padding affects siblings, so the parent lays out again; a control without
  // a parent updates itself.
  if (m_pParent) {
    m_pParent->NeedUpdate();
    m_pParent->Invalidate();
  } else {
    NeedUpdate();
  }
  if (m_pManager) m_pManager->NeedUpdate();
}

// The event goes straight to DoEvent, with nothing in between.
void CControlUI::Event(TEventUI& event) { DoEvent(event); }

void CControlUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_SETCURSOR:
      // SETCURSOR is consumed with no action, so it never reaches the parent.
      if (m_pManager && m_pManager->GetPaintWindow()) {
        // The arrow: the window's own cursor.
      }
      return;
    case UIEVENT_SETFOCUS:
      m_bFocused = true;
      Invalidate();
      return;
    case UIEVENT_KILLFOCUS:
      m_bFocused = false;
      Invalidate();
      return;
    case UIEVENT_TIMER:
      // Timer and context-menu events become "timer" and "menu" notifications that carry the
      // event's wParam and lParam.
      if (m_pManager) m_pManager->SendNotify(this, L"timer", event.wParam, event.lParam);
      return;
    case UIEVENT_CONTEXTMENU:
      if (m_pManager) m_pManager->SendNotify(this, L"menu", event.wParam, event.lParam);
      return;
    default:
      break;
  }
  // What the control does not take goes to its parent (the wheel over a row
  // scrolls its list).
  if (m_pParent) m_pParent->DoEvent(event);
}

void CControlUI::DoPaint(QPainter& hDC, const RECT& rcPaint) {
  // m_rcPaint holds the dirty part of this control and is the area the paint steps below draw
  // into; with no overlap nothing is painted.
  if (!IntersectRect(m_rcPaint, rcPaint, m_rcItem)) return;
  // The steps run in a fixed order, each drawing over the earlier ones: color, image, status
  // image, text, border.
  PaintBkColor(hDC);
  PaintBkImage(hDC);
  PaintStatusImage(hDC);
  PaintText(hDC);
  PaintBorder(hDC);
}

void CControlUI::PaintBkColor(QPainter& hDC) {
  // 0 means no background, so a fully transparent black value paints nothing either.
  if (m_dwBackColor == 0) return;
  hDC.fillRect(m_rcPaint.toQRect(), QColor::fromRgba(m_dwBackColor));
}

void CControlUI::PaintBkImage(QPainter& hDC) {
  if (m_sBkImage.empty()) return;
  // A description that fails to draw is cleared, so it is not retried on every paint, and
  // GetBkImage then returns empty.
  if (!DrawImage(hDC, m_sBkImage)) m_sBkImage.clear();
}

void CControlUI::PaintStatusImage(QPainter&) {}
void CControlUI::PaintText(QPainter&) {}

void CControlUI::PaintBorder(QPainter& hDC) {
  if (m_nBorderSize <= 0 || m_dwBorderColor == 0) return;
  QPen pen(QColor::fromRgba(m_dwBorderColor));
  pen.setWidth(m_nBorderSize);
  hDC.save();
  hDC.setPen(pen);
  hDC.setBrush(Qt::NoBrush);
  // The pen is centred on the outline, so insetting by half the width keeps the stroke inside:
  // size 4 on (0,0,100,50) draws QRect(2,2,96,46). For odd sizes, half rounds down. The
  // save/restore keeps the pen and the empty brush from reaching later painting.
  const int half = m_nBorderSize / 2;
  hDC.drawRect(QRect(m_rcItem.left + half, m_rcItem.top + half, m_rcItem.width() - m_nBorderSize,
                     m_rcItem.height() - m_nBorderSize));
  hDC.restore();
}

bool CControlUI::DrawImage(QPainter& hDC, const std::wstring& description, const std::wstring& modify) {
  // Without a manager this returns false, which PaintBkImage treats like an image that failed to
  // draw.
  if (!m_pManager) return false;
  return m_pManager->DrawImage(hDC, m_rcItem, m_rcPaint, description, modify);
}

}  // namespace platform::ui::skin
