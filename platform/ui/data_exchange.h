// Dialog data exchange of numbers (DDX_Text for a double): the value shown
// in an edit in the platform's text form for doubles ("%.15g"), and read
// back only when the whole text is a number; otherwise the user is told
// "Please enter a number." in a message box, the edit takes the focus and
// the transfer fails.
#pragma once
#include "platform/ui/platformui_export.h"

namespace platform::ui {

class Dialog;

// save false: value -> edit `id`; save true: edit -> value (false, with the
// message, when the text is not a number; value is then unchanged).
PLATFORMUI_API bool exchangeDouble(Dialog& dialog, int id, double& value, bool save);

}  // namespace platform::ui
