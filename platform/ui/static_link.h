// CStaticLink: a static control that opens its link when clicked, with the
// link cursor over it. The base of the animation control.
#pragma once
#include <cstdint>
#include <string>

#include <QLabel>

#include "platform/ui/platformui_export.h"

namespace platform::ui {

class PLATFORMUI_API CStaticLink : public QLabel {
 public:
  explicit CStaticLink(QWidget* parent = nullptr);

  // The link and its one operation: opens it through the shell ("open", no
  // parameters, no folder). An empty link does nothing and gives 0; otherwise
  // the result is ShellExecute's: above 32 on success.
  std::wstring m_link;
  intptr_t Navigate();

 protected:
  // A control of the same class without the link behaviour (a plain static).
  CStaticLink(bool linkBehaviour, QWidget* parent);

  void enterEvent(QEnterEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void SetLinkCursor();
  bool m_linkBehaviour = true;
};

}  // namespace platform::ui
