#include "platform/ui/static_link.h"

#include <QMouseEvent>

#include <mutex>
#include <optional>

#include "platform/base/process.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"

namespace platform::ui {
namespace {

// The link cursor: cursor 106 of the system's help program, loaded once per
// process at the first need, whether it is there or not.
const std::optional<QCursor>& LinkCursor() {
  static std::once_flag once;
  static std::optional<QCursor> cursor;
  std::call_once(once, [] { cursor = platform::ui::loadCursor("winhlp32.exe", 106); });
  return cursor;
}

}  // namespace

CStaticLink::CStaticLink(QWidget* parent) : CStaticLink(true, parent) {}

CStaticLink::CStaticLink(bool linkBehaviour, QWidget* parent)
    : QLabel(parent), m_linkBehaviour(linkBehaviour) {
  // A plain static lets the mouse through; the link takes it.
  setAttribute(Qt::WA_TransparentForMouseEvents, !linkBehaviour);
  setMouseTracking(linkBehaviour);
}

void CStaticLink::SetLinkCursor() {
  if (!m_linkBehaviour) return;
  if (const auto& cursor = LinkCursor()) setCursor(*cursor);
}

void CStaticLink::enterEvent(QEnterEvent* event) {
  SetLinkCursor();
  QLabel::enterEvent(event);
}

void CStaticLink::mouseMoveEvent(QMouseEvent* event) {
  SetLinkCursor();
  QLabel::mouseMoveEvent(event);
}

void CStaticLink::mousePressEvent(QMouseEvent* event) {
  if (m_linkBehaviour && event->button() == Qt::LeftButton && !m_link.empty()) {
    if (Navigate() <= 32) platform::ui::messageBeep(platform::ui::MB_OK);
    return;
  }
  QLabel::mousePressEvent(event);
}

intptr_t CStaticLink::Navigate() {
  if (m_link.empty()) return 0;
  // ShellExecute's "file not found" when nothing could be opened.
  constexpr intptr_t kFileNotFound = 2;
  constexpr intptr_t kOpened = 42;
  return platform::base::shellOpen(m_link) != 0 ? kOpened : kFileNotFound;
}

}  // namespace platform::ui
