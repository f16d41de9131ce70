/*
 * Provides a vertical scroll bar, list rows and the list that owns them. The scroll bar keeps a
 * range and position, lays out its two buttons and thumb in SetPos, and in DoEvent turns presses
 * and drags into LineUp, LineDown and SetScrollPos calls on its owner. Rows are vertical layouts
 * that know their owner list and index; they notify clicks, select themselves and paint the
 * owner's hot or selected background. CListUI keeps row indexes and its selection index right
 * across inserts and removals. SelectItem and a row's Select call each other, and both stop early
 * when the state already matches.
 */
#include "platform/ui/skin/list.h"

#include <algorithm>

#include "platform/ui/skin/paint_manager.h"

namespace platform::ui::skin {

// ---- scroll bar ----

CScrollBarUI::CScrollBarUI() { m_cxyFixed = QSize(16, 0); }

std::wstring CScrollBarUI::GetClass() const { return L"ScrollBarUI"; }

void* CScrollBarUI::GetInterface(const std::wstring& name) {
  if (name == L"ScrollBar") return this;
  return CControlUI::GetInterface(name);
}

// A negative range becomes 0, and the position is clamped into the new range before the layout is
// redone on the current rectangle.
void CScrollBarUI::SetScrollRange(int range) {
  m_nRange = std::max(0, range);
  m_nScrollPos = std::clamp(m_nScrollPos, 0, m_nRange);
  SetPos(m_rcItem);
}

// For example, with a range of 100, a position of 150 is stored as 100.
void CScrollBarUI::SetScrollPos(int pos) {
  m_nScrollPos = std::clamp(pos, 0, m_nRange);
  SetPos(m_rcItem);
}

void CScrollBarUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // The image attributes are stored as given; linesize is kept at 1 or more.
  if (name == L"button1normalimage") m_sButton1Normal = value;
  else if (name == L"button1hotimage") m_sButton1Hot = value;
  else if (name == L"button1pushedimage") m_sButton1Pushed = value;
  else if (name == L"button2normalimage") m_sButton2Normal = value;
  else if (name == L"button2hotimage") m_sButton2Hot = value;
  else if (name == L"button2pushedimage") m_sButton2Pushed = value;
  else if (name == L"thumbnormalimage") m_sThumbNormal = value;
  else if (name == L"thumbhotimage") m_sThumbHot = value;
  else if (name == L"thumbpushedimage") m_sThumbPushed = value;
  else if (name == L"bknormalimage") m_sBkNormal = value;
  else if (name == L"linesize") m_nLineSize = std::max(1, ParseInt(value));
  else if (name == L"showbutton1") m_bShowButton1 = ParseBool(value);
  else if (name == L"showbutton2") m_bShowButton2 = ParseBool(value);
  else CControlUI::SetAttribute(name, value);
}

// The base sets the rectangle first, and the layout reads it back from m_rcItem.
void CScrollBarUI::SetPos(RECT rc) {
  CControlUI::SetPos(rc);
  rc = m_rcItem;
  const int cx = rc.width();
  // Buttons are as high as their picture (square without one).
  auto buttonHeight = [&](const std::wstring& image) {
    if (m_pManager && !image.empty()) {
      std::wstring file = image;
      const size_t at = image.find(L"file='");
      if (at != std::wstring::npos) {
        const size_t end = image.find(L'\'', at + 6);
        file = image.substr(at + 6, end == std::wstring::npos ? std::wstring::npos : end - at - 6);
      }
      if (const TImageInfo* info = m_pManager->GetImage(file)) return info->nY;
    }
    return cx;
  };
  // Each button takes at most half the bar's height, and a hidden button takes none.
  const int cy1 = m_bShowButton1 ? std::min(buttonHeight(m_sButton1Normal), rc.height() / 2) : 0;
  const int cy2 = m_bShowButton2 ? std::min(buttonHeight(m_sButton2Normal), rc.height() / 2) : 0;
  m_rcButton1 = {rc.left, rc.top, rc.right, rc.top + cy1};
  m_rcButton2 = {rc.left, rc.bottom - cy2, rc.right, rc.bottom};
  const int track = rc.height() - cy1 - cy2;
  // With no track or nothing to scroll, the thumb is empty and so can never be hit.
  if (track <= 0 || m_nRange <= 0) {
    m_rcThumb = {};
    return;
  }
  // The thumb length is track × visible ÷ (range + visible), computed in 64 bits. A track of 200,
  // a height of 232 and a range of 696 give 50. The clamp keeps it at least the bar width (or the
  // track, if smaller) and at most the track.
  int cyThumb = static_cast<int>(static_cast<long long>(track) * rc.height() / (m_nRange + rc.height()));
  cyThumb = std::clamp(cyThumb, std::min(cx, track), track);
  // The offset scales the position over the free track: position 348 of 696 with 150 free pixels
  // puts the top 75 pixels below button 1.
  const int top = m_rcButton1.bottom +
                  static_cast<int>(static_cast<long long>(m_nScrollPos) * (track - cyThumb) / m_nRange);
  m_rcThumb = {rc.left, top, rc.right, top + cyThumb};
}

void CScrollBarUI::DoEvent(TEventUI& event) {
  // Sets or clears one part's hot bit by whether the pointer is over it.
  auto hot = [&](unsigned& state, const RECT& rc) {
    if (rc.contains(event.ptMouse)) state |= UISTATE_HOT;
    else state &= ~UISTATE_HOT;
  };
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      // A disabled bar, or one without an owner, ignores presses.
      if (!IsEnabled() || !m_pOwner) return;
      if (m_rcButton1.contains(event.ptMouse)) {
        m_uButton1State |= UISTATE_PUSHED;
        m_pOwner->LineUp();
      } else if (m_rcButton2.contains(event.ptMouse)) {
        m_uButton2State |= UISTATE_PUSHED;
        m_pOwner->LineDown();
      } else if (m_rcThumb.contains(event.ptMouse)) {
        // The press point and position are recorded so that a drag is measured from them, not from
        // the last move.
        m_uThumbState |= UISTATE_CAPTURED | UISTATE_PUSHED;
        m_ptLastMouse = event.ptMouse;
        m_nLastScrollPos = m_nScrollPos;
      } else if (event.ptMouse.y() < m_rcThumb.top) {
        m_pOwner->SetScrollPos(QSize(0, m_nScrollPos - std::max(1, m_rcItem.height())));
      } else {
        m_pOwner->SetScrollPos(QSize(0, m_nScrollPos + std::max(1, m_rcItem.height())));
      }
      Invalidate();
      return;
    case UIEVENT_BUTTONUP:
      // Release clears pushed and captured on every part, wherever the pointer is.
      m_uButton1State &= ~UISTATE_PUSHED;
      m_uButton2State &= ~UISTATE_PUSHED;
      m_uThumbState &= ~(UISTATE_CAPTURED | UISTATE_PUSHED);
      Invalidate();
      return;
    case UIEVENT_MOUSEMOVE:
      if ((m_uThumbState & UISTATE_CAPTURED) && m_pOwner) {
        // Free track is the gap between the buttons minus the thumb. A drag of 30 pixels with a
        // range of 696 over 150 free pixels moves 139 from the recorded position.
        const int track = m_rcButton2.top - m_rcButton1.bottom - m_rcThumb.height();
        if (track > 0) {
          const int dy = event.ptMouse.y() - m_ptLastMouse.y();
          m_pOwner->SetScrollPos(
              QSize(0, m_nLastScrollPos + static_cast<int>(static_cast<long long>(dy) * m_nRange / track)));
        }
      } else {
        hot(m_uButton1State, m_rcButton1);
        hot(m_uButton2State, m_rcButton2);
        hot(m_uThumbState, m_rcThumb);
      }
      Invalidate();
      return;
    case UIEVENT_MOUSEENTER:
      hot(m_uButton1State, m_rcButton1);
      hot(m_uButton2State, m_rcButton2);
      hot(m_uThumbState, m_rcThumb);
      Invalidate();
      return;
    case UIEVENT_MOUSELEAVE:
      m_uButton1State &= ~UISTATE_HOT;
      m_uButton2State &= ~UISTATE_HOT;
      m_uThumbState &= ~UISTATE_HOT;
      Invalidate();
      return;
    // Wheel input goes to the owner.
    case UIEVENT_SCROLLWHEEL:
      if (m_pOwner) m_pOwner->DoEvent(event);
      return;
    default:
      CControlUI::DoEvent(event);
  }
}

// Pushed beats hot, which beats normal. A state without its own image falls back to the normal
// one. Drawing is clipped to m_rcPaint, which DoPaint sets.
void CScrollBarUI::PaintPart(QPainter& hDC, const RECT& rc, unsigned state, const std::wstring& normal,
                             const std::wstring& hotImage, const std::wstring& pushed) {
  if (rc.empty() || !m_pManager) return;
  const std::wstring* image = &normal;
  if ((state & UISTATE_PUSHED) && !pushed.empty()) image = &pushed;
  else if ((state & UISTATE_HOT) && !hotImage.empty()) image = &hotImage;
  if (image->empty()) return;
  m_pManager->DrawImage(hDC, rc, m_rcPaint, *image);
}

void CScrollBarUI::DoPaint(QPainter& hDC, const RECT& rcPaint) {
  // Stores the visible part of the bar in m_rcPaint for PaintPart and stops when nothing is
  // visible.
  if (!IntersectRect(m_rcPaint, rcPaint, m_rcItem)) return;
  if (!m_sBkNormal.empty() && m_pManager) {
    // The background fills only the track between the two buttons.
    RECT track{m_rcItem.left, m_rcButton1.bottom, m_rcItem.right, m_rcButton2.top};
    m_pManager->DrawImage(hDC, track, m_rcPaint, m_sBkNormal);
  }
  PaintPart(hDC, m_rcButton1, m_uButton1State, m_sButton1Normal, m_sButton1Hot, m_sButton1Pushed);
  PaintPart(hDC, m_rcButton2, m_uButton2State, m_sButton2Normal, m_sButton2Hot, m_sButton2Pushed);
  PaintPart(hDC, m_rcThumb, m_uThumbState, m_sThumbNormal, m_sThumbHot, m_sThumbPushed);
}

// ---- list row ----

std::wstring CListContainerElementUI::GetClass() const { return L"ListContainerElementUI"; }

void* CListContainerElementUI::GetInterface(const std::wstring& name) {
  // Returns the pointer already cast to IListItemUI, because callers cast the result back to that
  // type.
  if (name == L"ListItem") return static_cast<IListItemUI*>(this);
  if (name == L"ListContainerElement") return this;
  return CVerticalLayoutUI::GetInterface(name);
}

// Disabled rows refuse. A matching state returns true without calling the owner, which ends the
// mutual calls with SelectItem.
bool CListContainerElementUI::Select(bool select) {
  if (!IsEnabled()) return false;
  if (select == m_bSelected) return true;
  m_bSelected = select;
  // Only selection reaches the owner; deselection stays local.
  if (select && m_pOwner) m_pOwner->SelectItem(m_iIndex);
  Invalidate();
  return true;
}

void CListContainerElementUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      if (IsEnabled() && m_pManager) {
        // itemclick is sent before selection, so it comes before the list's itemselect.
        m_pManager->SendNotify(this, L"itemclick");
        Select();
        Invalidate();
      }
      return;
    case UIEVENT_DBLCLICK:
      if (IsEnabled() && m_pManager) m_pManager->SendNotify(this, L"itemactivate");
      return;
    // Swallowed so that a release is not passed on to the owner.
    case UIEVENT_BUTTONUP:
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSELEAVE:
      // Moving onto a control of the row keeps the row hot.
      if (!m_rcItem.contains(event.ptMouse) && (m_uButtonState & UISTATE_HOT)) {
        m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
      }
      return;
    default:
      break;
  }
  // Unhandled events, the wheel among them, go to the owner list, or to the layout without one.
  if (m_pOwner) m_pOwner->DoEvent(event);
  else CVerticalLayoutUI::DoEvent(event);
}

void CListContainerElementUI::DoPaint(QPainter& hDC, const RECT& rcPaint) {
  RECT meet;
  if (!IntersectRect(meet, rcPaint, m_rcItem)) return;
  if (m_pOwner && m_pManager) {
    // The row's background: selected, else hot.
    std::wstring image;
    uint32_t colour = 0;
    if (m_bSelected) {
      image = m_pOwner->GetSelectedImage();
      colour = m_pOwner->GetSelectedBkColor();
    } else if (m_uButtonState & UISTATE_HOT) {
      image = m_pOwner->GetHotImage();
      colour = m_pOwner->GetHotBkColor();
    }
    // The colour fills only the visible part, and the image is drawn over it; the children are
    // painted after both.
    if (colour) hDC.fillRect(meet.toQRect(), QColor::fromRgba(colour));
    if (!image.empty()) m_pManager->DrawImage(hDC, m_rcItem, meet, image);
  }
  CVerticalLayoutUI::DoPaint(hDC, rcPaint);
}

// ---- list ----

CListUI::CListUI() = default;

std::wstring CListUI::GetClass() const { return L"ListUI"; }

void* CListUI::GetInterface(const std::wstring& name) {
  if (name == L"List") return this;
  return CVerticalLayoutUI::GetInterface(name);
}

// Index is the position among all children. Rows without ListItem keep their place in the count
// but get no index.
void CListUI::ReindexFrom(int index) {
  for (int i = std::max(0, index); i < GetCount(); ++i) {
    if (auto* item = static_cast<IListItemUI*>(GetItemAt(i)->GetInterface(L"ListItem"))) item->SetIndex(i);
  }
}

// The qualified call runs this class's AddAt even if a subclass overrides it.
bool CListUI::Add(CControlUI* control) { return CListUI::AddAt(control, GetCount()); }

bool CListUI::AddAt(CControlUI* control, int index) {
  if (!control) return false;
  if (!CVerticalLayoutUI::AddAt(control, index)) return false;
  // Only ListItem rows learn their owner.
  if (auto* item = static_cast<IListItemUI*>(control->GetInterface(L"ListItem"))) item->SetOwner(this);
  ReindexFrom(index);
  // An insert at or before the selection shifts it: with row 3 selected, inserting at 2 or 3 makes
  // it 4.
  if (m_iCurSel >= index) ++m_iCurSel;
  return true;
}

bool CListUI::Remove(CControlUI* control) {
  const int index = GetItemIndex(control);
  if (index < 0) return false;
  return CListUI::RemoveAt(index);
}

bool CListUI::RemoveAt(int index) {
  if (!CVerticalLayoutUI::RemoveAt(index)) return false;
  ReindexFrom(index);
  // Removing the selected row clears the selection, and a removal before it shifts it down: row 5
  // becomes 4 after removing row 2.
  if (index == m_iCurSel) m_iCurSel = -1;
  else if (index < m_iCurSel) --m_iCurSel;
  return true;
}

void CListUI::RemoveAll() {
  // Both indexes are reset before the rows are removed.
  m_iCurSel = -1;
  m_iExpandedItem = -1;
  CVerticalLayoutUI::RemoveAll();
}

bool CListUI::SelectItem(int index, bool takeFocus) {
  // A repeat is a no-op, including -1 while nothing is selected.
  if (index == m_iCurSel) return true;
  const int old = m_iCurSel;
  // The old row is deselected before the new index is checked, so a failing call leaves nothing
  // selected.
  if (m_iCurSel >= 0) {
    if (CControlUI* row = GetItemAt(m_iCurSel)) {
      if (auto* item = static_cast<IListItemUI*>(row->GetInterface(L"ListItem"))) item->Select(false);
    }
    m_iCurSel = -1;
  }
  // A negative index just clears the selection, reported as false.
  if (index < 0) return false;
  CControlUI* row = GetItemAt(index);
  // Missing, hidden and disabled rows cannot be selected.
  if (!row || !row->IsVisible() || !row->IsEnabled()) return false;
  auto* item = static_cast<IListItemUI*>(row->GetInterface(L"ListItem"));
  if (!item) return false;
  // Set before Select(true) because the row's Select calls back into SelectItem; the repeat check
  // at the top ends that nested call at once.
  m_iCurSel = index;
  if (!item->Select(true)) {
    m_iCurSel = -1;
    return false;
  }
  if (takeFocus) row->SetFocus();
  // Sends the new index and the old one, which may be -1.
  if (m_pManager) m_pManager->SendNotify(this, L"itemselect", static_cast<WPARAM>(m_iCurSel), static_cast<LPARAM>(old));
  return true;
}

void CListUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // The header attribute is accepted and ignored.
  if (name == L"header") return;  // the list has no header row
  if (name == L"itemshowhtml") m_bItemShowHtml = ParseBool(value);
  else if (name == L"itemhotimage") m_sHotImage = value;
  else if (name == L"itemselectedimage") m_sSelectedImage = value;
  else if (name == L"itemhotbkcolor") m_dwHotBkColor = ParseColor(value);
  else if (name == L"itemselectedbkcolor") m_dwSelectedBkColor = ParseColor(value);
  else CVerticalLayoutUI::SetAttribute(name, value);
}

void CListUI::DoEvent(TEventUI& event) { CVerticalLayoutUI::DoEvent(event); }

}  // namespace platform::ui::skin
