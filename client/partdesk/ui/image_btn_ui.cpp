/*
 * Draws an application icon button in up to three layers painted in order: a hot image grown by
 * its offset while hovered, the icon itself (a kit image description or a decoded .ico), and a
 * background image grown by its own offset. SetIconFile picks the icon form by the file's
 * extension, and SetAttribute reads image names and offsets from markup. Hover and focus changes
 * go through Repaint, which invalidates the grown area so that a hot image larger than the button
 * is redrawn.
 */
#include "client/partdesk/ui/image_btn_ui.h"

#include <cwctype>

#include <QWidget>

#include "client/partdesk/core/client_folders.h"
#include "platform/base/files.h"
#include "platform/ui/skin/paint_manager.h"

namespace skin = platform::ui::skin;

namespace {

// Four decimal integers, each separated from the next by one character.
skin::RECT parseOffset(const std::wstring& value) {
  int v[4] = {0, 0, 0, 0};
  const wchar_t* p = value.c_str();
  // Example: "1,2,3,4" gives {1, 2, 3, 4}; parsing stops at the first non-number and leaves the
  // rest 0, so "5,x" gives {5, 0, 0, 0}.
  for (int i = 0; i < 4 && *p; ++i) {
    wchar_t* end = nullptr;
    v[i] = static_cast<int>(std::wcstol(p, &end, 10));
    if (end == p) break;
    p = end;
    if (*p) ++p;
  }
  return {v[0], v[1], v[2], v[3]};
}

skin::RECT grown(const skin::RECT& rc, const skin::RECT& by) {
  // Offsets push each edge outward: {2, 2, 2, 2} turns a 40 x 40 rectangle into 44 x 44.
  return {rc.left - by.left, rc.top - by.top, rc.right + by.right, rc.bottom + by.bottom};
}

}  // namespace

std::wstring CImageBtnUI::GetClass() const { return L"ImageBtnUI"; }

void* CImageBtnUI::GetInterface(const std::wstring& name) {
  if (name == L"ImageBtn") return this;
  return CButtonUI::GetInterface(name);
}

void CImageBtnUI::SetIconFile(const std::wstring& file) {
  std::wstring extension = platform::base::extensionOf(file);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  // The extension is lower-cased first, so ".ICO" also loads as an icon.
  if (extension == m_iconExtension) {
    // The previous icon is dropped before loading, so a failed read or decode leaves no icon.
    m_icon = QImage();
    std::string bytes;
    if (platform::base::readFile(GetClientFolders().icon + file, bytes)) {
      QImage icon = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "ICO");
      // Decoded icons of any other size are scaled to 48 x 48, ignoring aspect ratio.
      if (!icon.isNull()) m_icon = icon.size() == QSize(48, 48) ? icon : icon.scaled(48, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
  } else {
    m_sImage = file;
  }
  Invalidate();
}

void CImageBtnUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"bkImageEx") SetBkImage(value);
  else if (name == L"hotImageEx") {
    SetHotImage(value);
    Invalidate();
  } else if (name == L"bkImageOffset") m_rcBkOffset = parseOffset(value);
  else if (name == L"hotImageOffset") m_rcHotOffset = parseOffset(value);
  else CButtonUI::SetAttribute(name, value);
}

// Invalidates the position grown by the hot-image offset, clipped by every
// parent; nothing when some parent does not meet it.
void CImageBtnUI::Repaint() {
  if (!m_pManager) return;
  skin::RECT rc = grown(m_rcItem, m_rcHotOffset);
  for (skin::CControlUI* parent = m_pParent; parent; parent = parent->GetParent()) {
    skin::RECT clipped;
    if (!skin::IntersectRect(clipped, rc, parent->GetPos())) return;
    rc = clipped;
  }
  m_pManager->Invalidate(rc);
}

void CImageBtnUI::DoEvent(skin::TEventUI& event) {
  // With the mouse disabled, mouse events go to the parent, or to the label's handler when there
  // is none.
  if (!IsMouseEnabled() && event.Type > skin::UIEVENT__MOUSEBEGIN && event.Type < skin::UIEVENT__MOUSEEND) {
    if (m_pParent) m_pParent->DoEvent(event);
    else CLabelUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case skin::UIEVENT_SETFOCUS:
    case skin::UIEVENT_KILLFOCUS:
      Repaint();
      break;
    case skin::UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= skin::UISTATE_HOT;
        Repaint();
      }
      break;
    case skin::UIEVENT_MOUSELEAVE:
      if (IsEnabled()) {
        m_uButtonState &= ~skin::UISTATE_HOT;
        Repaint();
      }
      break;
    case skin::UIEVENT_SETCURSOR:
      if (m_pManager && m_pManager->GetPaintWindow()) m_pManager->GetPaintWindow()->setCursor(Qt::PointingHandCursor);
      return;
    default:
      break;
  }
  skin::CControlUI::DoEvent(event);
}

void CImageBtnUI::PaintBkImage(QPainter& hDC) {
  if (!m_pManager) return;
  if (IsFocused()) m_uButtonState |= skin::UISTATE_FOCUSED;
  else m_uButtonState &= ~skin::UISTATE_FOCUSED;
  if (!IsEnabled()) m_uButtonState |= skin::UISTATE_DISABLED;
  else m_uButtonState &= ~skin::UISTATE_DISABLED;
  if ((m_uButtonState & skin::UISTATE_HOT) && !m_sHotImage.empty()) {
    // An image the kit fails to draw has its name cleared, so later paints do not try it again;
    // the icon description and background image are handled the same way.
    if (!m_pManager->DrawImage(hDC, grown(m_rcItem, m_rcHotOffset), m_rcPaint, m_sHotImage)) m_sHotImage.clear();
  }
  if (m_sImage.empty()) {
    if (!m_icon.isNull()) hDC.drawImage(m_rcItem.toQRect(), m_icon);
  } else if (!DrawImage(hDC, m_sImage)) {
    m_sImage.clear();
  }
  if (!m_sBkImage.empty()) {
    if (!m_pManager->DrawImage(hDC, grown(m_rcItem, m_rcBkOffset), m_rcPaint, m_sBkImage)) m_sBkImage.clear();
  }
}
