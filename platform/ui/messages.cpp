/*
 * Delivers window messages to widgets that implement MessageTarget, either at once or later
 * through the widget's event queue.
 */
#include "platform/ui/messages.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace platform::ui {

LRESULT sendMessage(QWidget* target, unsigned message, WPARAM wParam, LPARAM lParam) {
  auto* handler = dynamic_cast<MessageTarget*>(target);
  if (!handler) return 0;
  bool handled = false;
  LRESULT result = handler->windowMessage(message, wParam, lParam, handled);
  return handled ? result : 0;
}

// The guard drops the message if the widget is destroyed before the queued call runs. The return
// value reports only the queuing, never the handler's answer.
bool postMessage(QWidget* target, unsigned message, WPARAM wParam, LPARAM lParam) {
  if (!dynamic_cast<MessageTarget*>(target)) return false;
  QPointer<QWidget> guard(target);
  return QMetaObject::invokeMethod(
      target, [guard, message, wParam, lParam] { if (guard) sendMessage(guard, message, wParam, lParam); },
      Qt::QueuedConnection);
}

}  // namespace platform::ui
