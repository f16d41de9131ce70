/*
 * Ties each widget to one platform/win window handle whose procedure forwards messages to that
 * widget. attachWindow creates the handle and parents a WindowLink to the widget, so Qt's deletion
 * of the widget's children releases the handle. A process-wide map from handle to guarded widget
 * is filled by the link's constructor and emptied by release, and it answers widgetOf. windowOf
 * and detachWindow find the link among the widget's children instead. The procedure holds a
 * QPointer, so a message that arrives after the widget is gone answers 0.
 */
#include "platform/ui/top_window.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <map>

#include "platform/ui/messages.h"

namespace pw = platform::win;

namespace platform::ui {
namespace {

// The link between a widget and its handle: a child object of the widget, so
// that it goes (and destroys the handle) with it.
class WindowLink : public QObject {
 public:
  // The handle is registered before anyone can look it up; the QObject parent makes Qt delete this
  // link when the widget is destroyed.
  WindowLink(QWidget* widget, pw::HWND handle) : QObject(widget), handle_(handle) { links()[handle] = widget; }
  ~WindowLink() override { release(); }

  pw::HWND handle() const { return handle_; }
  void release() {
    if (!handle_) return;
    links().erase(handle_);
    // exchange nulls handle_ before destroying it, so a second release does nothing, such as the
    // destructor running after detachWindow.
    pw::destroyWindow(std::exchange(handle_, nullptr));
  }

  static std::map<pw::HWND, QPointer<QWidget>>& links() {
    static std::map<pw::HWND, QPointer<QWidget>> map;  // GUI thread only
    return map;
  }

 private:
  pw::HWND handle_;
};

WindowLink* linkOf(const QWidget* widget) {
  if (!widget) return nullptr;
  for (QObject* child : widget->children())
    if (auto* link = dynamic_cast<WindowLink*>(child); link && link->handle()) return link;
  return nullptr;
}

pw::LRESULT windowProcedure(QPointer<QWidget> widget, pw::HWND, pw::UINT message, pw::WPARAM wParam,
                            pw::LPARAM lParam) {
  // WM_DESTROY comes while the widget may already be going: nothing to ask it.
  if (!widget || message == pw::WM_DESTROY) return 0;
  // A widget that is a MessageTarget gets the first say, and its result counts only when it sets
  // handled.
  if (auto* target = dynamic_cast<MessageTarget*>(widget.data())) {
    bool handled = false;
    pw::LRESULT result = target->windowMessage(message, wParam, lParam, handled);
    if (handled) return result;
  }
  if (message == pw::WM_CLOSE) widget->close();
  return 0;
}

}  // namespace

pw::HWND attachWindow(QWidget* widget) {
  if (!widget) return nullptr;
  if (WindowLink* link = linkOf(widget)) return link->handle();
  QPointer<QWidget> guarded(widget);
  pw::HWND handle = pw::createWindow([guarded](pw::HWND h, pw::UINT m, pw::WPARAM wp, pw::LPARAM lp) {
    return windowProcedure(guarded, h, m, wp, lp);
  });
  if (!handle) return nullptr;
  // The widget owns the link as its parent, so the pointer need not be kept.
  new WindowLink(widget, handle);
  return handle;
}

void detachWindow(QWidget* widget) {
  if (WindowLink* link = linkOf(widget)) {
    link->release();
    delete link;
  }
}

pw::HWND windowOf(const QWidget* widget) {
  WindowLink* link = linkOf(widget);
  return link ? link->handle() : nullptr;
}

QWidget* widgetOf(pw::HWND window) {
  auto& links = WindowLink::links();
  auto it = links.find(window);
  return it == links.end() ? nullptr : it->second.data();
}

}  // namespace platform::ui
