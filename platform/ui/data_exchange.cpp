/*
 * Writes a double into a dialog edit or parses it back, rejecting partial, out-of-range or
 * non-finite text before the value is changed.
 */
#include "platform/ui/data_exchange.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QWidget>

#include "platform/base/text.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"

namespace platform::ui {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The whole text (blanks around it allowed) as a finite number.
bool parseDouble(const std::wstring& text, double& value) {
  const std::string narrow = platform::base::wideToUtf8(text);
  const char* begin = narrow.c_str();
  while (isBlank(*begin)) ++begin;
  if (!*begin) return false;
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(begin, &end);
  // strtod accepts inf and nan, and overflow such as 1e999 sets ERANGE; both cases are refused, as
  // is text with no number at all.
  if (end == begin || errno == ERANGE || !std::isfinite(parsed)) return false;
  while (isBlank(*end)) ++end;
  // Only blanks may follow the number: "  3.5 " passes and "12abc" fails.
  if (*end) return false;
  value = parsed;
  return true;
}

}  // namespace

bool exchangeDouble(Dialog& dialog, int id, double& value, bool save) {
  if (!save) {
    char text[64];
    // %.15g prints 0.1 as 0.1 and 1e20 as 1e+20.
    std::snprintf(text, sizeof text, "%.15g", value);
    dialog.setItemText(id, platform::base::utf8ToWide(text));
    return true;
  }
  double parsed = 0;
  if (parseDouble(dialog.itemText(id), parsed)) {
    value = parsed;
    return true;
  }
  messageBox(&dialog, L"Please enter a number.", L"", MB_OK | MB_ICONWARNING);
  if (QWidget* edit = dialog.control(id)) edit->setFocus();
  return false;
}

}  // namespace platform::ui
