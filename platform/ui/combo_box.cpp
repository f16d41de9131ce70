/*
 * Lets the parent refill the list before it opens, and opens it only if the box still exists and
 * is visible afterwards.
 */
#include "platform/ui/combo_box.h"

#include <QPointer>

#include "platform/ui/controls.h"

namespace platform::ui {

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {}

void ComboBox::showPopup() {
  QPointer<ComboBox> self(this);
  notifyParent(this, CBN_DROPDOWN);
  if (self && isVisible()) QComboBox::showPopup();
}

}  // namespace platform::ui
