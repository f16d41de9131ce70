/*
 * Maps the notice type to a modal box with its own title and icon; any type other than 1 or 2 gets
 * the plain notice.
 */
#include "platform/outside/notebox/notebox.h"

#include <string>

#include "platform/ui/message_box.h"

namespace ui = platform::ui;

extern "C" int ShowNotebox(int type, const wchar_t* text, int /*unused*/, QWidget* parent) {
  // A null text shows an empty box.
  const std::wstring message = text ? text : L"";
  switch (type) {
    case 1:
      return ui::messageBox(parent, message, L"错误", ui::MB_OK | ui::MB_ICONERROR);
    case 2:
      // Yes is the box's first answer (1), no its second (2).
      return ui::messageBox(parent, message, L"询问", ui::MB_OKCANCEL | ui::MB_ICONQUESTION);
    default:
      return ui::messageBox(parent, message, L"提示", ui::MB_OK | ui::MB_ICONINFORMATION);
  }
}
