// The combo box of the system's dialogs: a Qt combo box that tells its parent
// when its list is about to open (CBN_DROPDOWN), so that the parent can fill
// it first, as well as when the user picks an entry (CBN_SELCHANGE).
#pragma once
#include <QComboBox>

#include "platform/ui/platformui_export.h"

namespace platform::ui {

class PLATFORMUI_API ComboBox : public QComboBox {
 public:
  explicit ComboBox(QWidget* parent = nullptr);
  // Sends CBN_DROPDOWN to the parent, then opens the list with what the
  // parent left in it.
  void showPopup() override;
};

}  // namespace platform::ui
