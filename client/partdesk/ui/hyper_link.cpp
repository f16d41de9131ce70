/*
 * Turns a label into a link. Attach must run before underlining and fitting take effect: it sets
 * m_attached, builds plain and underlined fonts from the label's font, fills URL and text from
 * each other, resizes the label to its text and loads the hand cursor. Painting draws the text in
 * the link colour, and a left-button release inside the label sends BN_CLICKED to the parent.
 */
#include "client/partdesk/ui/hyper_link.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/colours.h"
#include "platform/ui/controls.h"
#include "platform/ui/painting.h"
#include "platform/ui/resources.h"

CHyperLink::CHyperLink(QWidget* parent) : QLabel(parent) {}

CHyperLink::~CHyperLink() = default;

void CHyperLink::Attach() {
  m_attached = true;
  // SS_NOTIFY: a click reaches the parent as a command with the id (the
  // release handler below).
  const std::wstring text = text_w();
  // An empty URL takes the label's text and an empty label shows the URL, so when either is set
  // both end up filled.
  if (m_url.empty()) m_url = text;
  if (text.empty()) setText(QString::fromStdWString(m_url));
  QFont base = font();
  if (base.family().isEmpty()) base = platform::ui::defaultGuiFont();
  m_plainFont = base;
  m_plainFont.setUnderline(false);
  m_underlineFont = base;
  m_underlineFont.setUnderline(true);
  FitToText();
  LoadHandCursor();
  // Attach always ends in mode -1 with the plain font, whatever SetUnderline stored before it.
  if (m_underline != -1) {
    setFont(m_plainFont);
    update();
    m_underline = -1;
  }
  setToolTip(QString::fromStdWString(m_url));
}

std::wstring CHyperLink::text_w() const { return text().toStdWString(); }

void CHyperLink::SetUnderline(int mode) {
  if (mode == m_underline) return;
  if (m_attached) {
    setFont(mode == 1 ? m_underlineFont : m_plainFont);
    update();
  }
  m_underline = mode;
}

void CHyperLink::SetLinkText(const std::wstring& text) {
  setText(QString::fromStdWString(text));
  FitToText();
}

void CHyperLink::FitToText() {
  if (!m_fitToText || !m_attached) return;
  const QRect window = geometry();
  const QSize extent = QFontMetrics(m_underlineFont).size(Qt::TextSingleLine, text());
  // A static control has no frame here: the client and window sizes agree.
  const int height = extent.height();
  const int width = extent.width();
  QRect fitted = window;
  const Qt::Alignment align = alignment();
  if (align & Qt::AlignVCenter) {
    // Vertical centring keeps the text's middle: a 30-pixel-high window with 14-pixel text moves
    // its top down by 8.
    const int shrink = (window.height() - height) / 2;
    fitted.setTop(window.top() + shrink);
  }
  fitted.setHeight(height);
  if (align & Qt::AlignHCenter) {
    const int shrink = (window.width() - width) / 2;
    fitted.setLeft(window.left() + shrink);
    fitted.setWidth(width);
  } else if (align & Qt::AlignRight) {
    // Right alignment keeps the right edge where it was and moves the left edge in.
    fitted.setLeft(window.left() + window.width() - width);
    fitted.setWidth(width);
  } else {
    fitted.setWidth(width);
  }
  setGeometry(fitted);
}

void CHyperLink::LoadHandCursor() {
  if (m_cursor) return;
  // The help program's hand (cursor 106 of winhlp32.exe); without it the
  // control keeps the class cursor.
  m_cursor = platform::ui::loadCursor("winhlp32.exe", 106);
  if (m_cursor) setCursor(*m_cursor);
}

void CHyperLink::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(platform::ui::toQColor(kLinkColour));
  painter.drawText(rect(), static_cast<int>(alignment()) | Qt::TextSingleLine, text());
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the label sends nothing to the parent.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    platform::ui::notifyParent(this, platform::ui::BN_CLICKED);
  }
  QLabel::mouseReleaseEvent(event);
}
