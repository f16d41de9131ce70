/*
 * Holds an ordered list of child controls that it owns and lays them out inside an inset
 * rectangle. The base container gives each visible non-floating child the whole inset, so children
 * overlap. The vertical layout stacks children top to bottom and drives an optional vertical
 * scroll bar, and the horizontal layout lines them up left to right. Children are added with the
 * container as their parent, are deleted when removed or when the container dies, and get their
 * visibility and paint manager pushed down from it. Scrolling and every show or hide of the bar
 * end in the virtual SetPos(m_rcItem), so the current subclass places the children again.
 */
#include "platform/ui/skin/container.h"

#include <algorithm>

#include "platform/ui/skin/list.h"
#include "platform/ui/skin/paint_manager.h"

namespace platform::ui::skin {

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
  // The container owns its children and its scroll bar. The list is moved into a local vector
  // first, so m_items is already empty while each child's destructor runs.
  std::vector<CControlUI*> items;
  items.swap(m_items);
  for (CControlUI* item : items) delete item;
  delete m_pVerticalScrollBar;
  m_pVerticalScrollBar = nullptr;
}

std::wstring CContainerUI::GetClass() const { return L"ContainerUI"; }

void* CContainerUI::GetInterface(const std::wstring& name) {
  // The pointer is cast to IContainerUI* before it becomes void*. IContainerUI is the second base,
  // so its address can differ from this, and callers must cast the result back to IContainerUI*,
  // not to CContainerUI*.
  if (name == L"IContainer") return static_cast<IContainerUI*>(this);
  if (name == L"Container") return this;
  return CControlUI::GetInterface(name);
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  // Any index outside [0, count) gives null rather than failing.
  if (index < 0 || index >= static_cast<int>(m_items.size())) return nullptr;
  return m_items[static_cast<size_t>(index)];
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
  // This is a linear search: the first match wins, and a control that is not a child gives -1.
  auto it = std::find(m_items.begin(), m_items.end(), control);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

int CContainerUI::GetCount() const { return static_cast<int>(m_items.size()); }

bool CContainerUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CContainerUI::AddAt(CControlUI* control, int index) {
  // index may equal the count, which appends; Add passes exactly that. A null control or an index
  // past the end is refused, and the control is not stored.
  if (!control || index < 0 || index > GetCount()) return false;
  // With a manager, the control goes to the manager's InitControls with this container as parent.
  // Without one, the child still records this container as its parent and is not initialised.
  if (m_pManager) m_pManager->InitControls(control, this);
  else control->SetManager(nullptr, this, false);
  m_items.insert(m_items.begin() + index, control);
  // In a hidden container the new child's intern-visibility is cleared, so it reports itself
  // hidden, as existing children do after SetVisible or SetInternVisible.
  if (IsVisible()) NeedUpdate();
  else control->SetInternVisible(false);
  return true;
}

bool CContainerUI::Remove(CControlUI* control) {
  const int index = GetItemIndex(control);
  if (index < 0) return false;
  // This is a qualified call, so CContainerUI::RemoveAt runs even when a subclass overrides
  // RemoveAt.
  return CContainerUI::RemoveAt(index);
}

bool CContainerUI::RemoveAt(int index) {
  CControlUI* control = GetItemAt(index);
  if (!control) return false;
  // The child leaves the list before it is deleted, so m_items never holds a freed pointer. The
  // removed control is destroyed, and callers must not use it afterwards.
  m_items.erase(m_items.begin() + index);
  NeedUpdate();
  delete control;
  return true;
}

void CContainerUI::RemoveAll() {
  // This uses the same swap as the destructor: the container is already empty before any child is
  // deleted, and one relayout is then requested for all of them.
  std::vector<CControlUI*> items;
  items.swap(m_items);
  for (CControlUI* item : items) delete item;
  NeedUpdate();
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  // Children and the scroll bar get the manager first, each with this container as parent, and
  // then the base records it for the container itself.
  for (CControlUI* item : m_items) item->SetManager(manager, this, init);
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetManager(manager, this, init);
  CControlUI::SetManager(manager, parent, init);
}

void CContainerUI::SetVisible(bool visible) {
  // Only the container's own flag is compared. Children get the combined visibility through their
  // intern flag and keep their own visible flag, so hiding and reshowing the container brings back
  // exactly the children that were visible before.
  if (m_bVisible == visible) return;
  CControlUI::SetVisible(visible);
  for (CControlUI* item : m_items) item->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool visible) {
  // There is no early return here: every call is pushed down, and nested containers pass it
  // further through this same override.
  CControlUI::SetInternVisible(visible);
  for (CControlUI* item : m_items) item->SetInternVisible(IsVisible());
}

void CContainerUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"inset") SetInset(ParseRect(value));
  else if (name == L"childpadding") SetChildPadding(ParseInt(value));
  else if (name == L"mousechild") SetMouseChildEnabled(ParseBool(value));
  else if (name == L"vscrollbar") EnableScrollBar(ParseBool(value));
  else if (name == L"vscrollbarstyle") {
    // The bar is created first if needed, so the value, which is itself an attribute list, is
    // applied to a bar that exists.
    EnableScrollBar(true);
    m_pVerticalScrollBar->ApplyAttributeList(value);
  } else CControlUI::SetAttribute(name, value);
}

void CContainerUI::EnableScrollBar(bool vertical) {
  // A new bar starts hidden, and ProcessScrollBar shows it once the content is taller than the
  // rectangle. The manager's default "VScrollBar" list is applied only when a manager is already
  // set and the list is not empty.
  if (vertical && !m_pVerticalScrollBar) {
    m_pVerticalScrollBar = new CScrollBarUI;
    m_pVerticalScrollBar->SetOwner(this);
    m_pVerticalScrollBar->SetManager(m_pManager, this, false);
    m_pVerticalScrollBar->SetVisible(false);
    if (m_pManager) {
      const std::wstring defaults = m_pManager->GetDefaultAttributeList(L"VScrollBar");
      if (!defaults.empty()) m_pVerticalScrollBar->ApplyAttributeList(defaults);
    }
  } else if (!vertical && m_pVerticalScrollBar) {
    // Disabling deletes the bar. GetScrollPos then reports 0, so the next layout places children
    // unscrolled.
    delete m_pVerticalScrollBar;
    m_pVerticalScrollBar = nullptr;
  }
  // A relayout is requested in every case, even when nothing changed.
  NeedUpdate();
}

QSize CContainerUI::GetScrollPos() const {
  // The width is always 0. The height is 0 when there is no bar or the bar is hidden.
  return QSize(0, m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible() ? m_pVerticalScrollBar->GetScrollPos() : 0);
}

QSize CContainerUI::GetScrollRange() const {
  return QSize(0, m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible() ? m_pVerticalScrollBar->GetScrollRange() : 0);
}

void CContainerUI::SetScrollPos(QSize pos) {
  // Only the height is used, and only while the bar is shown.
  if (!m_pVerticalScrollBar || !m_pVerticalScrollBar->IsVisible()) return;
  const int old = m_pVerticalScrollBar->GetScrollPos();
  m_pVerticalScrollBar->SetScrollPos(pos.height());
  // The bar's position is compared after the call, not the requested value, so only a real change
  // relayouts and sends "scroll".
  if (m_pVerticalScrollBar->GetScrollPos() == old) return;
  // The virtual SetPos places the children again at the new offset; the vertical layout starts its
  // y at the top minus the scroll position.
  SetPos(m_rcItem);
  Invalidate();
  if (m_pManager) m_pManager->SendNotify(this, L"scroll");
}

void CContainerUI::LineUp() {
  const int line = m_pVerticalScrollBar ? m_pVerticalScrollBar->GetLineSize() : 8;
  QSize pos = GetScrollPos();
  // The line moves up by one line size and stops at 0: from position 5 with a line of 8, max(0, 5
  // - 8) gives 0.
  pos.setHeight(std::max(0, pos.height() - line));
  SetScrollPos(pos);
}

void CContainerUI::LineDown() {
  const int line = m_pVerticalScrollBar ? m_pVerticalScrollBar->GetLineSize() : 8;
  QSize pos = GetScrollPos();
  // No upper bound is applied here; the sum goes to SetScrollPos as it is.
  pos.setHeight(pos.height() + line);
  SetScrollPos(pos);
}

void CContainerUI::SetPos(RECT rc) {
  CControlUI::SetPos(rc);
  if (m_items.empty()) return;
  RECT inner{m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top, m_rcItem.right - m_rcInset.right,
             m_rcItem.bottom - m_rcInset.bottom};
  // Each visible non-floating child receives the whole inset rectangle, and floating ones go
  // through SetFloatPos. The scroll bar is neither subtracted nor placed here.
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* item = m_items[static_cast<size_t>(i)];
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) SetFloatPos(i);
    else item->SetPos(inner);
  }
}

void CContainerUI::SetFloatPos(int index) {
  CControlUI* item = GetItemAt(index);
  if (!item || !item->IsVisible() || !item->IsFloat()) return;
  const RECT f = item->GetFloatPos();
  // The float rect is relative to the container's top-left, not to its inset: a container at
  // (100,50) with pos "10,20,60,40" gives (110,70,160,90).
  RECT rc{m_rcItem.left + f.left, m_rcItem.top + f.top, m_rcItem.left + f.right, m_rcItem.top + f.bottom};
  // A fixed size wins over the pos extent: with a fixed width of 80, that same rect ends at x =
  // 190.
  if (item->GetFixedWidth() > 0) rc.right = rc.left + item->GetFixedWidth();
  if (item->GetFixedHeight() > 0) rc.bottom = rc.top + item->GetFixedHeight();
  item->SetPos(rc);
}

// rc is the content rectangle, already narrowed by the bar while it is shown. The range is the
// overflow: 500 pixels of content in a 300-pixel rectangle give 200. In this file only the
// vertical layout calls this method.
void CContainerUI::ProcessScrollBar(RECT rc, int cyRequired) {
  if (!m_pVerticalScrollBar) return;
  const int height = rc.height();
  if (cyRequired > height) {
    const int range = cyRequired - height;
    if (!m_pVerticalScrollBar->IsVisible()) {
      // Showing the bar narrows the content: lay it out again.
      m_pVerticalScrollBar->SetVisible(true);
      m_pVerticalScrollBar->SetScrollRange(range);
      m_pVerticalScrollBar->SetScrollPos(0);
      // This lays out again with the bar visible, narrower content and position 0. That pass calls
      // back here through the visible branch, which places the bar, so this call returns without
      // placing it.
      SetPos(m_rcItem);
      return;
    }
    const int old = m_pVerticalScrollBar->GetScrollPos();
    m_pVerticalScrollBar->SetScrollRange(range);
    const int width = m_pVerticalScrollBar->GetFixedWidth();
    // The bar sits in the strip just right of rc, which is the strip the layout freed by
    // subtracting the bar's width.
    m_pVerticalScrollBar->SetPos({rc.right, rc.top, rc.right + width, rc.bottom});
    // A new range can leave the bar at a different position, and the children are then placed
    // again to match it.
    if (m_pVerticalScrollBar->GetScrollPos() != old) SetPos(m_rcItem);
  } else if (m_pVerticalScrollBar->IsVisible()) {
    // The content fits, so the bar is hidden and reset, and the relayout gives the children the
    // full width back.
    m_pVerticalScrollBar->SetVisible(false);
    m_pVerticalScrollBar->SetScrollRange(0);
    m_pVerticalScrollBar->SetScrollPos(0);
    SetPos(m_rcItem);
  }
}

void CContainerUI::DoEvent(TEventUI& event) {
  // Only a shown and enabled bar takes the wheel. Other wheel events fall to the base, which hands
  // them to the parent, so nested containers pass the wheel outward until one of them can scroll.
  if (event.Type == UIEVENT_SCROLLWHEEL && m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible() &&
      m_pVerticalScrollBar->IsEnabled()) {
    if (LOWORD(event.wParam) == SB_LINEUP) LineUp();
    else if (LOWORD(event.wParam) == SB_LINEDOWN) LineDown();
    // A wheel event whose low word is neither SB_LINEUP nor SB_LINEDOWN is consumed with no
    // effect.
    return;
  }
  CControlUI::DoEvent(event);
}

void CContainerUI::DoPaint(QPainter& hDC, const RECT& rcPaint) {
  RECT rcTemp;
  // Nothing is painted when the dirty rect misses this control. The outer save/restore keeps the
  // clip to this control for its background, its children and its bar.
  if (!IntersectRect(rcTemp, rcPaint, m_rcItem)) return;
  hDC.save();
  hDC.setClipRect(rcTemp.toQRect(), Qt::IntersectClip);
  CControlUI::DoPaint(hDC, rcPaint);
  if (!m_items.empty()) {
    RECT inner{m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top, m_rcItem.right - m_rcInset.right,
               m_rcItem.bottom - m_rcInset.bottom};
    // Non-floating children are clipped to the inset minus the bar, so content scrolled past the
    // edges is cut off and never covers the bar.
    if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) inner.right -= m_pVerticalScrollBar->GetFixedWidth();
    RECT clip;
    const bool innerVisible = IntersectRect(clip, rcPaint, inner);
    for (CControlUI* item : m_items) {
      if (!item->IsVisible()) continue;
      RECT meet;
      if (!IntersectRect(meet, rcPaint, item->GetPos())) continue;
      // Floating children are limited only by the container's own clip, not by the inset.
      if (item->IsFloat()) {
        item->DoPaint(hDC, rcPaint);
      } else if (innerVisible) {
        // Children lying wholly outside the clipped inset are skipped, such as rows scrolled out
        // of view.
        if (!IntersectRect(meet, clip, item->GetPos())) continue;
        hDC.save();
        hDC.setClipRect(clip.toQRect(), Qt::IntersectClip);
        item->DoPaint(hDC, rcPaint);
        hDC.restore();
      }
    }
  }
  // The bar is painted after the children, so it lies on top of them.
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) m_pVerticalScrollBar->DoPaint(hDC, rcPaint);
  hDC.restore();
}

CControlUI* CContainerUI::FindControl(const FINDCONTROLPROC& proc, unsigned flags, QPoint hit) {
  if ((flags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
  if ((flags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
  if ((flags & UIFIND_HITTEST) && !m_rcItem.contains(hit)) return nullptr;
  // With hit testing and mouse-child disabled, the children are never searched and the container
  // answers for itself.
  if ((flags & UIFIND_HITTEST) && !m_bMouseChildEnabled) return CControlUI::FindControl(proc, flags, hit);
  // UIFIND_ME_FIRST tests the container before anything inside it; otherwise the container is
  // tested last.
  if (flags & UIFIND_ME_FIRST) {
    if (CControlUI* found = CControlUI::FindControl(proc, flags, hit)) return found;
  }
  // The scroll bar is searched before the children, so it wins where the two overlap.
  if (m_pVerticalScrollBar) {
    if (CControlUI* found = m_pVerticalScrollBar->FindControl(proc, flags, hit)) return found;
  }
  if (flags & UIFIND_HITTEST) {
    // Only children inside the inset (and left of the scroll bar) are hit.
    RECT inner{m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top, m_rcItem.right - m_rcInset.right,
               m_rcItem.bottom - m_rcInset.bottom};
    if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) inner.right -= m_pVerticalScrollBar->GetFixedWidth();
    // Children are tested last to first, the reverse of painting order, so the child drawn on top
    // is hit first. Floating children are tested even when the point lies outside the inset.
    for (int i = GetCount() - 1; i >= 0; --i) {
      CControlUI* item = m_items[static_cast<size_t>(i)];
      if (!item->IsFloat() && !inner.contains(hit)) continue;
      if (CControlUI* found = item->FindControl(proc, flags, hit)) return found;
    }
  } else {
    // Without hit testing, children are searched first to last.
    for (CControlUI* item : m_items) {
      if (CControlUI* found = item->FindControl(proc, flags, hit)) return found;
    }
  }
  // With ME_FIRST the container was already tested, so nothing more is tried.
  if (!(flags & UIFIND_ME_FIRST)) return CControlUI::FindControl(proc, flags, hit);
  return nullptr;
}

// ---- layouts ----

std::wstring CVerticalLayoutUI::GetClass() const { return L"VerticalLayoutUI"; }

void* CVerticalLayoutUI::GetInterface(const std::wstring& name) {
  if (name == L"VerticalLayout") return this;
  return CContainerUI::GetInterface(name);
}

void CVerticalLayoutUI::SetPos(RECT rc) {
  // This calls CControlUI::SetPos and skips the base container's stacking; the children are placed
  // below one another instead.
  CControlUI::SetPos(rc);
  rc = {m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top, m_rcItem.right - m_rcInset.right,
        m_rcItem.bottom - m_rcInset.bottom};
  // The content width excludes the bar while the bar is shown.
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) rc.right -= m_pVerticalScrollBar->GetFixedWidth();
  if (m_items.empty()) {
    // With no children the content needs no height, which hides a shown bar.
    ProcessScrollBar(rc, 0);
    return;
  }
  const QSize available(rc.width(), rc.height());
  int adjustables = 0, cyFixed = 0, estimated = 0;
  // The first pass sizes the fixed part. Visible non-floating children with an estimated height of
  // 0 share what is left; the others count their height clamped to their min and max. Padding
  // counts for every one of them.
  for (CControlUI* item : m_items) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    const QSize sz = item->EstimateSize(available);
    if (sz.height() == 0) {
      ++adjustables;
    } else {
      cyFixed += std::clamp(sz.height(), item->GetMinSize().height(), item->GetMaxSize().height());
    }
    cyFixed += item->GetPadding().top + item->GetPadding().bottom;
    ++estimated;
  }
  // Child padding goes only between children, so three children with padding 10 add 20.
  if (estimated > 1) cyFixed += (estimated - 1) * m_iChildPadding;
  // For example, with available height 300, two children of height 50, one of height 0 and child
  // padding 10, cyFixed is 50 + 50 + 20 = 120 and the last child gets 180. The remainder of the
  // division stays empty: 181 shared by two gives 90 each.
  const int cyExpand = adjustables > 0 ? std::max(0, (available.height() - cyFixed) / adjustables) : 0;
  int cyNeeded = 0;
  // Starting above the top by the scroll position is what scrolls the content; children pushed
  // above the inset are cut by DoPaint's clip.
  int y = rc.top - GetScrollPos().height();
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* item = m_items[static_cast<size_t>(i)];
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    const RECT pad = item->GetPadding();
    QSize sz = item->EstimateSize(available);
    int cy = sz.height() == 0 ? cyExpand : sz.height();
    // The upper bound max(min, max) lets the minimum win when it exceeds the maximum, so an
    // expanding child never goes below its minimum, even when cyExpand is smaller.
    cy = std::clamp(cy, item->GetMinSize().height(), std::max(item->GetMinSize().height(), item->GetMaxSize().height()));
    int cx = item->GetFixedWidth();
    // Without a fixed width, the child fills the content width less its side padding.
    if (cx == 0) cx = available.width() - pad.left - pad.right;
    cx = std::clamp(cx, item->GetMinSize().width(), std::max(item->GetMinSize().width(), item->GetMaxSize().width()));
    item->SetPos({rc.left + pad.left, y + pad.top, rc.left + pad.left + cx, y + pad.top + cy});
    // y advances by the child's height, its top and bottom padding, and one child padding.
    y += cy + pad.top + pad.bottom + m_iChildPadding;
    cyNeeded += cy + pad.top + pad.bottom;
  }
  // cyNeeded is the height actually used, which can exceed the available height when minimums or
  // fixed heights do, and it sets the bar's range.
  if (estimated > 1) cyNeeded += (estimated - 1) * m_iChildPadding;
  ProcessScrollBar(rc, cyNeeded);
}

std::wstring CHorizontalLayoutUI::GetClass() const { return L"HorizontalLayoutUI"; }

void* CHorizontalLayoutUI::GetInterface(const std::wstring& name) {
  if (name == L"HorizontalLayout") return this;
  return CContainerUI::GetInterface(name);
}

void CHorizontalLayoutUI::SetPos(RECT rc) {
  // This runs the same two passes as the vertical layout, along x, but with no scroll offset, no
  // bar width and no call to ProcessScrollBar.
  CControlUI::SetPos(rc);
  rc = {m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top, m_rcItem.right - m_rcInset.right,
        m_rcItem.bottom - m_rcInset.bottom};
  if (m_items.empty()) return;
  const QSize available(rc.width(), rc.height());
  int adjustables = 0, cxFixed = 0, estimated = 0;
  for (CControlUI* item : m_items) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    const QSize sz = item->EstimateSize(available);
    if (sz.width() == 0) {
      ++adjustables;
    } else {
      cxFixed += std::clamp(sz.width(), item->GetMinSize().width(), item->GetMaxSize().width());
    }
    cxFixed += item->GetPadding().left + item->GetPadding().right;
    ++estimated;
  }
  if (estimated > 1) cxFixed += (estimated - 1) * m_iChildPadding;
  // For example, with available width 400, one fixed child of 100 and two children of width 0 and
  // no padding, each of the two gets (400 - 100) / 2 = 150.
  const int cxExpand = adjustables > 0 ? std::max(0, (available.width() - cxFixed) / adjustables) : 0;
  int x = rc.left;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* item = m_items[static_cast<size_t>(i)];
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    const RECT pad = item->GetPadding();
    QSize sz = item->EstimateSize(available);
    int cx = sz.width() == 0 ? cxExpand : sz.width();
    cx = std::clamp(cx, item->GetMinSize().width(), std::max(item->GetMinSize().width(), item->GetMaxSize().width()));
    int cy = item->GetFixedHeight();
    // Without a fixed height, the child fills the content height less its top and bottom padding.
    if (cy == 0) cy = available.height() - pad.top - pad.bottom;
    cy = std::clamp(cy, item->GetMinSize().height(), std::max(item->GetMinSize().height(), item->GetMaxSize().height()));
    item->SetPos({x + pad.left, rc.top + pad.top, x + pad.left + cx, rc.top + pad.top + cy});
    x += cx + pad.left + pad.right + m_iChildPadding;
  }
}

}  // namespace platform::ui::skin
