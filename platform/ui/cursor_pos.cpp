/*
 * Follows the screen position of every mouse event through one event filter on the application and
 * keeps the latest under a mutex. Reads answer from that position, or from QCursor::pos() until an
 * event or an explicit set has supplied one.
 */
#include "platform/ui/cursor_pos.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>

#include <atomic>
#include <mutex>

namespace platform::ui {
namespace {

std::mutex g_mutex;
QPoint g_pos;
bool g_known = false;

void remember(const QPoint& p) {
  std::lock_guard lock(g_mutex);
  g_pos = p;
  g_known = true;
}

class CursorFollower : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        remember(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        break;
      case QEvent::Enter:
        remember(static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
        break;
      default:
        break;
    }
    // The filter only observes: returning the base result lets every event go on to its widget.
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void trackCursor() {
  static std::atomic<bool> installed{false};
  auto* app = QCoreApplication::instance();
  // When there is no application yet, nothing is marked installed, so a later call tries again.
  if (!app || installed.exchange(true)) return;
  app->installEventFilter(new CursorFollower(app));
}

QPoint cursorPos() {
  trackCursor();
  std::lock_guard lock(g_mutex);
  return g_known ? g_pos : QCursor::pos();
}

void setCursorPos(const QPoint& screenPos) {
  QCursor::setPos(screenPos);
  remember(screenPos);
}

}  // namespace platform::ui
