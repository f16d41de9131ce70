/*
 * Gives borderless windows a colour-key mask and a caption band that drags the window. Each
 * feature keeps its state in a small QObject event filter parented to the window. The filters are
 * found again by scanning the window's children, so a second setter call updates the existing
 * filter instead of adding another. The mask is rebuilt from a grab of what the window itself
 * painted, after each show or resize, or on request.
 */
#include "platform/ui/frameless.h"

#include <QBitmap>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace platform::ui {
namespace {

class ColourKeyFilter : public QObject {
 public:
  ColourKeyFilter(QWidget* window, COLORREF key) : QObject(window), window_(window), key_(key) {}
  COLORREF key() const { return key_; }
  void setKey(COLORREF key) { key_ = key; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Show and Resize both change what the window paints. The mask is recomputed on a zero-delay
    // timer so the grab sees the new picture.
    if (watched == window_ && (event->type() == QEvent::Show || event->type() == QEvent::Resize)) {
      // After the window has painted its new state.
      QPointer<QWidget> w(window_);
      // The QPointer and the timer's window context both make sure the update never runs for a
      // window that is gone.
      QTimer::singleShot(0, window_, [w] {
        if (w) updateColourKeyMask(w);
      });
    }
    // Returns false so the window still handles its own Show and Resize.
    return false;
  }

 private:
  QWidget* window_;
  COLORREF key_;
};

class CaptionDragFilter : public QObject {
 public:
  CaptionDragFilter(QWidget* window, int firstY, int lastY)
      : QObject(window), window_(window), firstY_(firstY), lastY_(lastY) {}
  bool contains(int y) const { return y >= firstY_ && y <= lastY_; }
  void setBand(int firstY, int lastY) {
    firstY_ = firstY;
    lastY_ = lastY;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A press inside the band starts the drag. grabOffset_ is the cursor minus the frame's
        // top-left: a cursor at (500,300) with the frame at (400,250) gives (100,50).
        if (e->button() == Qt::LeftButton && contains(static_cast<int>(e->position().y()))) {
          dragging_ = true;
          grabOffset_ = e->globalPosition().toPoint() - window_->frameGeometry().topLeft();
          return true;
        }
        break;
      }
      case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (dragging_ && (e->buttons() & Qt::LeftButton)) {
          // The window keeps that offset while moving: a cursor at (520,310) puts the frame at
          // (420,260).
          window_->move(e->globalPosition().toPoint() - grabOffset_);
          return true;
        }
        break;
      }
      case QEvent::MouseButtonRelease:
        // A release is swallowed only when it ends a drag; other releases pass on.
        if (dragging_) {
          dragging_ = false;
          return true;
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  QWidget* window_;
  int firstY_, lastY_;
  bool dragging_ = false;
  QPoint grabOffset_;
};

// The window's own filter of that class (its classes have no meta-object, so
// not through findChild).
template <class T>
T* filterOf(const QWidget* window) {
  // Only direct children are searched, and the first filter of that type wins.
  for (QObject* child : window->children())
    if (auto* filter = dynamic_cast<T*>(child)) return filter;
  return nullptr;
}

}  // namespace

QRegion opaqueRegion(const QImage& picture, COLORREF key) {
  if (picture.isNull()) return {};
  // Converts to one fixed pixel format so the key colour can be compared pixel by pixel whatever
  // the source format; the alpha byte is forced to 0xFF to match RGB32 pixels.
  QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  const QBitmap mask = QBitmap::fromImage(rgb.createMaskFromColor(toPixel(key) | 0xFF000000u, Qt::MaskInColor));
  return QRegion(mask);
}

void setColourKey(QWidget* window, COLORREF key) {
  if (!window) return;
  window->setWindowFlag(Qt::FramelessWindowHint, true);
  if (auto* existing = filterOf<ColourKeyFilter>(window)) {
    existing->setKey(key);
  } else {
    window->installEventFilter(new ColourKeyFilter(window, key));
  }
  // A hidden window gets its mask once it shows, through the filter's Show handling.
  if (window->isVisible()) updateColourKeyMask(window);
}

void updateColourKeyMask(QWidget* window) {
  if (!window) return;
  auto* filter = filterOf<ColourKeyFilter>(window);
  if (!filter) return;
  window->clearMask();  // grab the whole picture, not what the old mask leaves
  QRegion region = opaqueRegion(window->grab().toImage(), filter->key());
  // When the region comes out empty, the whole rectangle is used instead, so the window is never
  // given an empty mask.
  window->setMask(region.isEmpty() ? QRegion(window->rect()) : region);
}

void setCaptionBand(QWidget* window, int firstY, int lastY) {
  if (!window) return;
  // A later call only moves the band of the filter already installed.
  if (auto* existing = filterOf<CaptionDragFilter>(window)) {
    existing->setBand(firstY, lastY);
    return;
  }
  window->installEventFilter(new CaptionDragFilter(window, firstY, lastY));
}

bool inCaptionBand(const QWidget* window, int y) {
  if (!window) return false;
  auto* filter = filterOf<CaptionDragFilter>(window);
  return filter && filter->contains(y);
}

}  // namespace platform::ui
