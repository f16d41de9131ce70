/*
 * Provides label and button controls drawn with the paint manager's fonts. CLabelUI keeps text
 * style flags, colours, a font index and padding, set mostly through SetAttribute from the skin,
 * and draws its text inside the padded item rectangle. CButtonUI adds hot, pushed and captured
 * state bits that DoEvent updates from mouse events. Those bits choose the status image and text
 * colour at paint time. A button-up inside the control while it is captured calls Activate, which
 * sends "click" through the manager.
 */
#include "platform/ui/skin/label_button.h"

#include <QFontMetrics>
#include <QWidget>

#include "platform/ui/skin/paint_manager.h"
#include "platform/ui/skin/text_draw.h"

namespace platform::ui::skin {

CLabelUI::CLabelUI() = default;

std::wstring CLabelUI::GetClass() const { return L"LabelUI"; }

// Callers look up capabilities by name; unknown names go to the base chain.
void* CLabelUI::GetInterface(const std::wstring& name) {
  if (name == L"Label") return this;
  return CControlUI::GetInterface(name);
}

// Repaints only when the value really changes.
void CLabelUI::SetShowHtml(bool show) {
  if (m_bShowHtml == show) return;
  m_bShowHtml = show;
  Invalidate();
}

void CLabelUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"align") {
    // Each word is tested as a substring, so "left vcenter" sets both axes, and among horizontal
    // words the last matching test wins. Because "vcenter" contains "center", it also selects
    // horizontal centring.
    if (value.find(L"left") != std::wstring::npos) m_uTextStyle = (m_uTextStyle & ~(DT_CENTER | DT_RIGHT)) | DT_LEFT;
    if (value.find(L"center") != std::wstring::npos) m_uTextStyle = (m_uTextStyle & ~(DT_LEFT | DT_RIGHT)) | DT_CENTER;
    if (value.find(L"right") != std::wstring::npos) m_uTextStyle = (m_uTextStyle & ~(DT_LEFT | DT_CENTER)) | DT_RIGHT;
    // Top alignment is the absence of the bottom and vcenter flags, so "top" only clears them.
    if (value.find(L"top") != std::wstring::npos) m_uTextStyle &= ~(DT_BOTTOM | DT_VCENTER);
    if (value.find(L"vcenter") != std::wstring::npos) m_uTextStyle = (m_uTextStyle & ~DT_BOTTOM) | DT_VCENTER;
    if (value.find(L"bottom") != std::wstring::npos) m_uTextStyle = (m_uTextStyle & ~DT_VCENTER) | DT_BOTTOM;
  } else if (name == L"endellipsis") {
    if (ParseBool(value)) m_uTextStyle |= DT_END_ELLIPSIS;
    else m_uTextStyle &= ~DT_END_ELLIPSIS;
  } else if (name == L"multiline") {
    // False adds DT_SINGLELINE but leaves any DT_WORDBREAK already set.
    if (ParseBool(value)) m_uTextStyle = (m_uTextStyle & ~DT_SINGLELINE) | DT_WORDBREAK;
    else m_uTextStyle |= DT_SINGLELINE;
  } else if (name == L"font") SetFont(ParseInt(value));
  else if (name == L"textcolor") SetTextColor(ParseColor(value));
  else if (name == L"disabledtextcolor") SetDisabledTextColor(ParseColor(value));
  else if (name == L"textpadding") SetTextPadding(ParseRect(value));
  else if (name == L"showhtml") SetShowHtml(ParseBool(value));
  else CControlUI::SetAttribute(name, value);
}

QSize CLabelUI::EstimateSize(QSize available) {
  // With no fixed height, the height is the font's line height plus 4 and the width is the fixed
  // width: a 16-pixel line gives 20.
  if (m_cxyFixed.height() == 0 && m_pManager) {
    QFontMetrics metrics(m_pManager->GetFont(m_iFont));
    return QSize(m_cxyFixed.width(), metrics.height() + 4);
  }
  return CControlUI::EstimateSize(available);
}

void CLabelUI::PaintText(QPainter& hDC) {
  if (!m_pManager) return;
  uint32_t colour = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
  // A colour of 0 counts as unset and falls back to the manager's default for the current enabled
  // state.
  if (colour == 0) colour = IsEnabled() ? m_pManager->GetDefaultFontColor() : m_pManager->GetDefaultDisabledColor();
  if (m_sText.empty()) return;
  // Text is placed in the item rectangle shrunk by the padding on each side.
  RECT rc{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
          m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
  // DT_SINGLELINE is always added here, whatever the style holds.
  DrawKitText(hDC, rc, m_sText, colour, m_pManager->GetFont(m_iFont), DT_SINGLELINE | m_uTextStyle);
}

// ---- button ----

CButtonUI::CButtonUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }

std::wstring CButtonUI::GetClass() const { return L"ButtonUI"; }

void* CButtonUI::GetInterface(const std::wstring& name) {
  if (name == L"Button") return this;
  return CLabelUI::GetInterface(name);
}

// The cursor flag is offered only while enabled; the tab stop flag is always set.
unsigned CButtonUI::GetControlFlags() const { return (IsEnabled() ? UIFLAG_SETCURSOR : 0) | UIFLAG_TABSTOP; }

// The base decides whether activation happens; "click" is sent only when it agrees.
bool CButtonUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (m_pManager) m_pManager->SendNotify(this, L"click");
  return true;
}

void CButtonUI::SetEnabled(bool enabled) {
  CControlUI::SetEnabled(enabled);
  // Disabling drops every state bit so that no hot or pushed look survives.
  if (!IsEnabled()) m_uButtonState = 0;
}

void CButtonUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"normalimage") SetNormalImage(value);
  else if (name == L"hotimage") SetHotImage(value);
  else if (name == L"pushedimage") SetPushedImage(value);
  else if (name == L"focusedimage") m_sFocusedImage = value;
  else if (name == L"disabledimage") SetDisabledImage(value);
  else if (name == L"hottextcolor") m_dwHotTextColor = ParseColor(value);
  else if (name == L"pushedtextcolor") m_dwPushedTextColor = ParseColor(value);
  else CLabelUI::SetAttribute(name, value);
}

void CButtonUI::DoEvent(TEventUI& event) {
  // With mouse input turned off, mouse events strictly between the two markers go to the parent,
  // or to the label when there is none.
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    if (m_pParent) m_pParent->DoEvent(event);
    else CLabelUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    // Focus changes go straight to CControlUI, skipping the label.
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      CControlUI::DoEvent(event);
      return;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      // A press starts capture only inside the item and while enabled; a double click counts as a
      // press.
      if (m_rcItem.contains(event.ptMouse) && IsEnabled()) {
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      // While captured, pushed follows the pointer, so dragging out releases the look and dragging
      // back restores it.
      if (m_uButtonState & UISTATE_CAPTURED) {
        if (m_rcItem.contains(event.ptMouse)) m_uButtonState |= UISTATE_PUSHED;
        else m_uButtonState &= ~UISTATE_PUSHED;
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      if (m_uButtonState & UISTATE_CAPTURED) {
        // Inside is read before the state is cleared; a release outside the item ends capture
        // without a click.
        const bool inside = m_rcItem.contains(event.ptMouse);
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
        if (inside) Activate();
      }
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSELEAVE:
      if (IsEnabled()) {
        m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_SETCURSOR:
      if (m_pManager && m_pManager->GetPaintWindow()) m_pManager->GetPaintWindow()->setCursor(Qt::PointingHandCursor);
      return;
    default:
      break;
  }
  // All other events fall through to the label.
  CLabelUI::DoEvent(event);
}

void CButtonUI::PaintText(QPainter& hDC) {
  if (!m_pManager || m_sText.empty()) return;
  uint32_t colour = m_dwTextColor;
  // Pushed wins over hot, and a zero state colour is skipped.
  if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedTextColor) colour = m_dwPushedTextColor;
  else if ((m_uButtonState & UISTATE_HOT) && m_dwHotTextColor) colour = m_dwHotTextColor;
  // The disabled colour overrides both state colours.
  if (!IsEnabled()) colour = m_dwDisabledTextColor ? m_dwDisabledTextColor : m_pManager->GetDefaultDisabledColor();
  // For example, a hot button with no hot colour and a text colour of 0 ends here with the
  // manager's default.
  if (colour == 0) colour = m_pManager->GetDefaultFontColor();
  RECT rc{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
          m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
  // The style is used as it stands; the constructor makes it single line and centred on both axes.
  DrawKitText(hDC, rc, m_sText, colour, m_pManager->GetFont(m_iFont), m_uTextStyle);
}

void CButtonUI::PaintStatusImage(QPainter& hDC) {
  if (!IsEnabled()) {
    // A disabled image that fails to draw is cleared so it is not retried, and painting falls back
    // to the normal image. One that draws ends painting.
    if (!m_sDisabledImage.empty() && !DrawImage(hDC, m_sDisabledImage)) m_sDisabledImage.clear();
    else if (!m_sDisabledImage.empty()) return;
  } else if (m_uButtonState & UISTATE_PUSHED) {
    // A pushed image that fails to draw is cleared, and the normal image is drawn instead.
    if (!m_sPushedImage.empty()) {
      if (DrawImage(hDC, m_sPushedImage)) return;
      m_sPushedImage.clear();
    }
  } else if (m_uButtonState & UISTATE_HOT) {
    if (!m_sHotImage.empty()) {
      if (DrawImage(hDC, m_sHotImage)) return;
      m_sHotImage.clear();
    }
  }
  // Reached when no state image was drawn. A normal image that fails to draw is cleared too.
  if (!m_sNormalImage.empty() && !DrawImage(hDC, m_sNormalImage)) m_sNormalImage.clear();
}

}  // namespace platform::ui::skin
