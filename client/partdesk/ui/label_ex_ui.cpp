/*
 * Draws a label's text as up to three 16-pixel lines. SplitAppName cuts the text by display
 * columns, two for a double-byte character and 20 per line. CLabelExUI caches the split on the
 * first paint, then draws each line in a fixed 12-pixel font, with an end ellipsis on the third
 * line only. The label itself only tracks focus and shows a hand cursor; other events go to the
 * base control.
 */
#include "client/partdesk/ui/label_ex_ui.h"

#include <QWidget>

#include "platform/base/text.h"
#include "platform/ui/painting.h"
#include "platform/ui/skin/paint_manager.h"
#include "platform/ui/skin/text_draw.h"

namespace skin = platform::ui::skin;

namespace {
constexpr int kLineHeight = 16;
constexpr int kColumns = 20;

// The columns one character takes in the ANSI code page: 2 for a
// double-byte character, 1 otherwise (a character the code page lacks
// becomes one '?').
int columnsOf(wchar_t c) {
  const std::string gbk = platform::base::wideToGbk(std::wstring(1, c));
  return gbk.size() >= 2 && platform::base::isGbkLeadByte(static_cast<unsigned char>(gbk[0])) ? 2 : 1;
}
}  // namespace

std::array<std::wstring, 3> SplitAppName(const std::wstring& text) {
  std::array<std::wstring, 3> lines;
  size_t lineStart = 0;
  int columns = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    columns += columnsOf(text[i]);
    if (i + 1 == text.size()) break;  // the last character ends the walk without a cut
    const bool nextDouble = columnsOf(text[i + 1]) == 2;
    // A line is cut at 20 columns, or at 19 when the next character is double-byte so it is not
    // split; 19 single-byte characters followed by a Chinese one cut after the 19th.
    if (columns == kColumns || (columns == kColumns - 1 && nextDouble)) {
      if (lines[0].empty()) {
        lines[0] = text.substr(lineStart, i - lineStart + 1);
        columns = 0;
        lineStart = i + 1;
      } else {
        // The second cut fixes the second line and stops the walk; everything after it becomes the
        // third line below.
        lines[1] = text.substr(lineStart, i - lineStart + 1);
        break;
      }
    }
  }
  // Text that never reaches a cut leaves all three lines empty, and PaintText then draws the whole
  // text on the first line.
  if (!lines[0].empty()) {
    if (lines[1].empty()) {
      lines[1] = text.substr(lineStart);
    } else if (lines[2].empty()) {
      // The third line starts where the second one ends, at lineStart plus its length; std::min
      // keeps substr within the text.
      lines[2] = text.substr(std::min(text.size(), lineStart + lines[1].size()));
    }
  }
  return lines;
}

void DrawLabelText(QPainter& hDC, const skin::RECT& rc, const std::wstring& text, uint32_t argb, unsigned style) {
  // 宋体 of height 12, GB2312 character set, default weight.
  const QFont font = platform::ui::namedFont(L"宋体", 12, 400);
  skin::DrawKitText(hDC, rc, text, argb, font, style);
}

CLabelExUI::CLabelExUI() {
  m_uTextStyle = skin::DT_VCENTER;
  m_dwTextColor = 0xFF000000;
  m_iFont = -1;
}

std::wstring CLabelExUI::GetClass() const { return L"LabelExUI"; }

void* CLabelExUI::GetInterface(const std::wstring& name) {
  if (name == L"LabelEx") return this;
  return CLabelUI::GetInterface(name);
}

unsigned CLabelExUI::GetControlFlags() const { return skin::UIFLAG_SETCURSOR; }

void CLabelExUI::SplitLines() {
  m_lines = SplitAppName(m_sText);
  m_bSplit = true;
}

// Focus changes only set m_bFocused and are not passed on to the base control.
void CLabelExUI::DoEvent(skin::TEventUI& event) {
  switch (event.Type) {
    case skin::UIEVENT_KILLFOCUS:
      m_bFocused = false;
      return;
    case skin::UIEVENT_SETFOCUS:
      m_bFocused = true;
      return;
    case skin::UIEVENT_SETCURSOR:
      if (m_pManager && m_pManager->GetPaintWindow()) m_pManager->GetPaintWindow()->setCursor(Qt::PointingHandCursor);
      return;
    default:
      skin::CControlUI::DoEvent(event);
  }
}

void CLabelExUI::SetPos(skin::RECT rc) { skin::CControlUI::SetPos(rc); }

void CLabelExUI::DrawLine(QPainter& hDC, const skin::RECT& band, const std::wstring& text, unsigned style) {
  if (!m_pManager) return;
  const uint32_t colour = m_dwTextColor ? m_dwTextColor : m_pManager->GetDefaultFontColor();
  const uint32_t disabled = m_dwDisabledTextColor ? m_dwDisabledTextColor : m_pManager->GetDefaultDisabledColor();
  if (text.empty()) return;
  const skin::RECT rc{band.left + m_rcTextPadding.left, band.top + m_rcTextPadding.top,
                      band.right - m_rcTextPadding.right, band.bottom - m_rcTextPadding.bottom};
  DrawLabelText(hDC, rc, text, IsEnabled() ? colour : disabled, style | skin::DT_SINGLELINE);
}

void CLabelExUI::PaintText(QPainter& hDC) {
  // The lines are computed on the first paint and reused afterwards.
  if (!m_bSplit) SplitLines();
  skin::RECT band{m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.top + kLineHeight};
  DrawLine(hDC, band, m_lines[0].empty() ? m_sText : m_lines[0], m_uTextStyle);
  if (!m_lines[1].empty()) {
    band.top += kLineHeight;
    band.bottom += kLineHeight;
    DrawLine(hDC, band, m_lines[1], m_uTextStyle);
  }
  if (!m_lines[2].empty()) {
    band.top += kLineHeight;
    band.bottom += kLineHeight;
    // Only the third line carries an end ellipsis, so text longer than its band shows as cut off.
    DrawLine(hDC, band, m_lines[2], m_uTextStyle | skin::DT_END_ELLIPSIS);
  }
}
