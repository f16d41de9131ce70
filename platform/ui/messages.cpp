#include "platform/ui/messages.h"

#include <QWidget>

namespace platform::ui {

LRESULT sendMessage(QWidget* target, unsigned message, WPARAM wParam, LPARAM lParam) {
  auto* handler = dynamic_cast<MessageTarget*>(target);
  if (!handler) return 0;
  bool handled = false;
  LRESULT result = handler->windowMessage(message, wParam, lParam, handled);
  return handled ? result : 0;
}

}  // namespace platform::ui
