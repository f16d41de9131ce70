// Dialogs built from templates: the window and its controls made from the
// template data (dialog units converted for the template's font), controls
// found by id, commands from the controls, modal runs that the scripted user
// of the tests can answer.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QDialog>

#include "platform/ui/controls.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/messages.h"
#include "platform/ui/notify.h"
#include "platform/ui/platformui_export.h"
#include "platform/win/window.h"

class QButtonGroup;
class QRadioButton;

namespace platform::ui {

class PLATFORMUI_API Dialog : public QDialog, public MessageTarget {
 public:
  // className names the system's dialog class ("CInsertDlg"): the scripted
  // user can answer a dialog by it as well as by the template id.
  explicit Dialog(const DialogTemplate& dialogTemplate, std::string className = {},
                  QWidget* parent = nullptr);
  ~Dialog() override;

  int templateId() const { return templateId_; }
  const std::string& className() const { return className_; }
  QSize baseUnits() const { return baseUnits_; }
  QRect mapDialogRect(const QRect& dialogUnits) const;

  // GetDlgItem.
  QWidget* control(int id) const { return findControl(this, id); }
  template <class T>
  T* control(int id) const { return dynamic_cast<T*>(control(id)); }

  // Puts a control of the system's own class in place of the template's
  // control `id` (SubclassDlgItem): it takes the id, rectangle, text,
  // visibility and enabled state (a list its styles too), and the
  // template's control goes.
  // Returns false when there is no such control.
  bool subclassControl(int id, QWidget* replacement);
  // A control made at run time (CreateWindow): child of the dialog, with id
  // and rectangle in pixels; its notifications reach command().
  void addControl(QWidget* control, int id, const QRect& rect);

  std::wstring itemText(int id) const;                 // GetDlgItemText
  void setItemText(int id, std::wstring_view text);    // SetDlgItemText
  bool isChecked(int id) const;
  void setChecked(int id, bool checked);
  // DDX_Radio over the group whose first radio is firstId: the position of the
  // checked radio, -1 when none.
  int radioValue(int firstId) const;
  void setRadioValue(int firstId, int value);
  // Appends a radio made at run time to the group that starts at firstId.
  void addToRadioGroup(int firstId, QRadioButton* radio);

  // Handlers for commands and messages without a subclass.
  void onCommand(int id, std::function<void()> handler, int code = BN_CLICKED);
  void onMessage(unsigned message, std::function<LRESULT(WPARAM, LPARAM)> handler);
  // A handler for a control's WM_NOTIFY with that code (ON_NOTIFY). A
  // notification goes first to the control itself (reflection); only when it
  // does not handle it does the dialog's handler run.
  void onNotify(int id, unsigned code, std::function<LRESULT(NMHDR&)> handler);

  // DoModal: runs the dialog modally on the GUI thread (carried there from
  // another thread) and returns the end result. The scripted user's answer
  // for this dialog, if any, is played once the dialog shows.
  int exec() override;
  int doModal() { return exec(); }
  void endDialog(int result) { done(result); }
  // EndDialog: the dialog hides and its window handle goes.
  void done(int result) override;

  // The dialog's window (m_hWnd): a platform/win window from just before
  // initDialog (or a later show) until the dialog ends, which other processes
  // find by its properties and whose messages reach windowMessage on the GUI
  // thread. Null outside that time, or when platform/win could not make it.
  // Readable from any thread.
  platform::win::HWND hwnd() const { return hwnd_.load(); }

  // Dialogs now shown, innermost last (GUI thread).
  static std::vector<Dialog*> openDialogs();

  LRESULT windowMessage(unsigned message, WPARAM wParam, LPARAM lParam, bool& handled) override;

 protected:
  // OnInitDialog: runs once, before the dialog first shows.
  virtual void initDialog() {}
  // A control's notification (WM_COMMAND). The default runs a handler given
  // to onCommand, else IDOK -> ok(), IDCANCEL -> cancel().
  virtual void command(int id, int code);
  virtual void ok() { endDialog(IDOK); }
  virtual void cancel() { endDialog(IDCANCEL); }
  // Other messages sent to the dialog; `handled` false for the default (0).
  virtual LRESULT message(unsigned message, WPARAM wParam, LPARAM lParam, bool& handled);

  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;  // the window's close box and Esc

 private:
  void createControls(const DialogTemplate& dialogTemplate);
  void ensureInitialised();
  void ensureWindow();
  QButtonGroup* radioGroup(int firstId) const;

  int templateId_ = 0;
  std::string className_;
  QSize baseUnits_;
  bool initialised_ = false;
  int defaultButtonId_ = IDOK;
  std::map<int, QButtonGroup*> radioGroups_;  // by the first radio's id
  std::map<std::pair<int, int>, std::function<void()>> commandHandlers_;
  std::map<unsigned, std::function<LRESULT(WPARAM, LPARAM)>> messageHandlers_;
  std::map<std::pair<int, unsigned>, std::function<LRESULT(NMHDR&)>> notifyHandlers_;
  std::atomic<platform::win::HWND> hwnd_{nullptr};
};

}  // namespace platform::ui
