/*
 * Shows a modal message box or stands in for one. While the scripted user is active, the answer
 * comes from its queue and no window appears. Otherwise a QMessageBox runs on the GUI thread and
 * its button becomes the answer. Both paths record the call together with its answer.
 */
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/scripted_user.h"
#include "platform/ui/top_window.h"
#include "platform/win/gui_thread.h"

namespace platform::ui {

int messageBox(QWidget* owner, std::wstring_view text, std::wstring_view caption, unsigned type) {
  MessageBoxRecord record{std::wstring(text), std::wstring(caption), type, IDOK};
  // Only the low four bits choose the buttons. For example, 0x31 is OK and Cancel with the warning
  // icon.
  const bool okCancel = (type & 0xF) == MB_OKCANCEL;
  if (ScriptedUser::active()) {
    record.answer = ScriptedUser::takeMessageBoxAnswer().value_or(IDOK);
    // A box with only OK has no other button, so any other scripted answer becomes IDOK.
    if (!okCancel && record.answer != IDOK) record.answer = IDOK;
    ScriptedUser::record(record);
    return record.answer;
  }
  // The box is built, run and read inside this call on the GUI thread, and its result replaces the
  // IDOK in the record.
  record.answer = platform::win::callOnGuiThread<int>([&] {
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromStdWString(record.caption));
    box.setText(QString::fromStdWString(record.text));
    switch (type & 0xF0) {
      case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
      case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
      case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
      case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
      default: break;
    }
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    QPushButton* cancel = okCancel ? box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole) : nullptr;
    box.setDefaultButton(ok);
    // Escape presses Cancel when there is one; otherwise it presses OK.
    box.setEscapeButton(cancel ? static_cast<QAbstractButton*>(cancel) : ok);
    attachWindow(&box);
    box.exec();
    // Without a Cancel button, a box closed without a click leaves clickedButton() null, which
    // equals the null cancel. The second test keeps that from reading as IDCANCEL.
    return box.clickedButton() == cancel && cancel ? IDCANCEL : IDOK;
  });
  ScriptedUser::record(record);
  return record.answer;
}

void messageBeep(unsigned type) {
  // The beep is recorded even when scripted, but the sound is posted to the GUI thread only when
  // no scripted user is active.
  ScriptedUser::recordBeep(type);
  if (!ScriptedUser::active()) platform::win::postToGuiThread([] { QApplication::beep(); });
}

}  // namespace platform::ui
