#include "client/partdesk/ui/icon_btn_ui.h"

#include "platform/ui/skin/paint_manager.h"
#include "platform/ui/skin/text_draw.h"

namespace skin = platform::ui::skin;

std::wstring CIconBtnUI::GetClass() const { return L"IconBtnUI"; }

void* CIconBtnUI::GetInterface(const std::wstring& name) {
  if (name == L"IconBtn") return this;
  return CButtonUI::GetInterface(name);
}

void CIconBtnUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"iconImage") {
    m_sIconImage = value;
    Invalidate();
  } else {
    CButtonUI::SetAttribute(name, value);
  }
}

// The icon in the position with its left edge 3 pixels in; the
// description's "dest" places it inside.
void CIconBtnUI::PaintBkImage(QPainter& hDC) {
  if (m_sIconImage.empty() || !m_pManager) return;
  skin::RECT rc = m_rcItem;
  rc.left += 3;
  m_pManager->DrawImage(hDC, rc, m_rcPaint, m_sIconImage);
}

// The text in a 16-pixel band centred in the text rectangle, 22 pixels in
// from its left edge (after the icon), in the button's text colour.
void CIconBtnUI::PaintText(QPainter& hDC) {
  if (!m_pManager) return;
  skin::RECT rc{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
                m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
  if (m_sText.empty()) return;
  const int off = (rc.height() - 16) / 2;
  rc.top += off;
  rc.bottom -= off;
  rc.left += 22;
  const uint32_t colour = m_dwTextColor ? m_dwTextColor : m_pManager->GetDefaultFontColor();
  skin::DrawKitText(hDC, rc, m_sText, colour, m_pManager->GetFont(m_iFont), m_uTextStyle);
}
