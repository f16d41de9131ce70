/*
 * File and folder pickers that either run a QFileDialog on the GUI thread or, while the scripted
 * user is active, take its next picked path without showing anything. pick builds a record of each
 * call, fills in the answer, records it, and only then writes the answer into the caller's path.
 * Paths are converted between Windows form and host form at each boundary. The three public
 * functions differ only in how they set up the dialog.
 */
#include "platform/ui/file_pickers.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/ui/scripted_user.h"
#include "platform/ui/top_window.h"
#include "platform/win/gui_thread.h"

namespace platform::ui {
namespace {

// "Name (*.a)|*.a|All (*.*)|*.*||" -> "Name (*.a);;All (*.*)"
QString qtFilter(std::wstring_view filter) {
  QStringList parts = QString::fromStdWString(std::wstring(filter)).split(QLatin1Char('|'));
  QStringList out;
  // Reads name and pattern pairs. An empty name, as the closing "||" produces, ends the list, and
  // a name with no patterns after it is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString patterns = parts[i + 1];
    // Multiple patterns separated by ';' become space-separated: "*.a;*.b" becomes "*.a *.b".
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return out.join(QStringLiteral(";;"));
}

QString hostPath(const std::wstring& windowsPath) {
  // An empty Windows path is passed on as an empty QString instead of being converted.
  return windowsPath.empty() ? QString() : QString::fromStdString(platform::base::toHostPath(windowsPath));
}

std::wstring windowsPath(const QString& host) {
  return platform::base::fromHostPath(host.toStdString());
}

bool pick(const char* kind, std::wstring_view title, std::wstring& path,
          const std::function<QString()>& show) {
  PickerRecord record{kind, std::wstring(title), path, {}, false};
  if (ScriptedUser::active()) {
    // An empty queue leaves picked false, which the caller sees as a cancel.
    if (auto picked = ScriptedUser::takePickedPath()) {
      record.answer = *picked;
      record.picked = true;
    }
  } else {
    QString chosen = platform::win::callOnGuiThread<QString>(show);
    // An empty string from the dialog means it was cancelled or nothing was selected.
    if (!chosen.isEmpty()) {
      record.answer = windowsPath(chosen);
      record.picked = true;
    }
  }
  // Every call is recorded, whether picked or cancelled.
  ScriptedUser::record(record);
  // The caller's path is left as it was unless something was picked.
  if (record.picked) path = record.answer;
  return record.picked;
}

// Runs the picker as a window of the window road; the path chosen or empty.
QString chosenPath(QFileDialog& dialog) {
  attachWindow(&dialog);
  return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front()
                                                                                 : QString();
}

}  // namespace

bool browseForFolder(QWidget* owner, std::wstring_view title, std::wstring& folder) {
  const std::wstring start = folder;
  return pick("folder", title, folder, [&] {
    QFileDialog dialog(owner, QString::fromStdWString(std::wstring(title)), hostPath(start));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return chosenPath(dialog);
  });
}

bool pickOpenFile(QWidget* owner, std::wstring_view filter, std::wstring& path) {
  const std::wstring start = path;
  return pick("open", {}, path, [&] {
    QFileDialog dialog(owner, QString(), hostPath(start), qtFilter(filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chosenPath(dialog);
  });
}

bool pickSaveFile(QWidget* owner, std::wstring_view filter, std::wstring_view defaultExtension,
                  std::wstring& path) {
  const std::wstring start = path;
  const std::wstring extension(defaultExtension);
  return pick("save", {}, path, [&] {
    QFileDialog dialog(owner, QString(), hostPath(start), qtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A default suffix is set only when one is given, so a name typed without an extension gets
    // it.
    if (!extension.empty()) dialog.setDefaultSuffix(QString::fromStdWString(extension));
    return chosenPath(dialog);
  });
}

}  // namespace platform::ui
