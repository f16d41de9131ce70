/*
 * Routes list notifications to the parent, falling back to the control's own reflection.
 */
#include "platform/ui/notify.h"

#include <QWidget>

namespace platform::ui {

bool reflectNotify(NMHDR& header, LRESULT& result) {
  auto* control = dynamic_cast<NotifyReflector*>(header.hwndFrom);
  return control && control->reflectNotify(header, result);
}

// A MessageTarget parent gets WM_NOTIFY with the id as wParam and the header's address as lParam.
// Otherwise the control answers for itself, with 0 when it does not handle it.
LRESULT sendNotify(QWidget* parent, NMHDR& header) {
  if (dynamic_cast<MessageTarget*>(parent))
    return sendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(header.idFrom), reinterpret_cast<LPARAM>(&header));
  LRESULT result = 0;
  reflectNotify(header, result);
  return result;
}

}  // namespace platform::ui
