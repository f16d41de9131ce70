// Inspection of windows for tests: what a control shows and a picture of a
// window.
#pragma once
#include <string>

#include <QImage>
#include <QRect>
#include "platform/ui/platformui_export.h"

class QWidget;

namespace platform::ui {

struct ControlInfo {
  int id = 0;
  std::wstring text;
  QRect rect;  // in the parent's coordinates
  bool visible = false;
  bool enabled = false;
  int bitmapId = 0;  // the bitmap an owner-drawn control shows now
};

PLATFORMUI_API ControlInfo inspectControl(const QWidget* control);
// The window as it is painted now (children included; the colour key's
// pixels stay in the picture).
PLATFORMUI_API QImage grabWindow(QWidget* window);
// Saves that picture as PNG at a host path.
PLATFORMUI_API bool savePicture(QWidget* window, const std::string& hostPngPath);

}  // namespace platform::ui
