/*
 * Reads what a control shows into a ControlInfo: its id, text, geometry, visibility, enabled state
 * and shown bitmap. It also grabs a window's current painting as an RGB32 image on the GUI thread,
 * which savePicture writes as a PNG file.
 */
#include "platform/ui/window_probe.h"

#include <QPixmap>
#include <QWidget>

#include "platform/ui/controls.h"
#include "platform/win/gui_thread.h"

namespace platform::ui {

ControlInfo inspectControl(const QWidget* control) {
  ControlInfo info;
  if (!control) return info;
  info.id = controlId(control);
  info.text = windowText(control);
  info.rect = control->geometry();
  // Counts as visible only when the control would show within its top-level window and was not
  // hidden itself.
  info.visible = control->isVisibleTo(control->window()) && !control->isHidden();
  info.enabled = control->isEnabled();
  info.bitmapId = shownBitmapId(control);
  return info;
}

QImage grabWindow(QWidget* window) {
  if (!window) return {};
  return platform::win::callOnGuiThread<QImage>([window] {
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  });
}

bool savePicture(QWidget* window, const std::string& hostPngPath) {
  QImage picture = grabWindow(window);
  // A null picture, from a null window or a failed grab, returns false without writing the file.
  return !picture.isNull() && picture.save(QString::fromStdString(hostPngPath), "PNG");
}

}  // namespace platform::ui
