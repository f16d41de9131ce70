// CWaitDlg: the hint window, the one window through which the CAD side tells
// its user something. Its wait mode shows an animation and a line of text (and
// starts the launch target); its message mode shows success, or failure with
// an error code. The window carries the property "MyWaitDLg" so that any
// process can find it, and closes on WM_WAITDLG_CLOSE like its OK button.
#pragma once
#include <atomic>
#include <string>
#include <thread>

#include "platform/ui/dialog.h"
#include "platform/win/window.h"

class QLabel;

namespace platform::ui {
class CPictureEx;
}

namespace insertui {

class CBmpBtn;
using platform::ui::CPictureEx;

inline constexpr unsigned WM_WAITDLG_CLOSE = 0x16F0;
inline constexpr const wchar_t* kWaitDlgProperty = L"MyWaitDLg";
inline constexpr intptr_t kWaitDlgPropertyValue = 0x1BCB;

// Template 16019 and its controls.
inline constexpr int IDD_WAIT_DLG = 16019;
inline constexpr int IDC_WAIT_PICTURE = 16044;
inline constexpr int IDC_WAIT_TEXT = 16045;
inline constexpr int IDC_WAIT_CODE_LABEL = 16046;
inline constexpr int IDC_WAIT_CODE = 16047;
inline constexpr int IDC_WAIT_CLOSE = 2949;
inline constexpr int IDC_WAIT_OK = 2950;
inline constexpr int kWaitDlgWidth = 350;
inline constexpr int kWaitDlgHeight = 208;

const platform::ui::DialogTemplate& WaitDlgTemplate();

class CWaitDlg : public platform::ui::Dialog {
 public:
  // text, waitFlag, okFlag and errorCode as CommonHintCreateWnd takes them.
  CWaitDlg(const char* text, const char* waitFlag, const char* okFlag, const char* errorCode);
  ~CWaitDlg() override;

  bool IsWaitMode() const { return m_bWaitMode; }
  char GetOkMark() const { return m_okMark; }
  const std::wstring& GetText() const { return m_strText; }
  const std::wstring& GetErrorCode() const { return m_strErrorCode; }
  // The dialog's window, which carries "MyWaitDLg"; null before the dialog
  // starts and after it ends.
  platform::win::HWND GetWindowHandle() const { return hwnd(); }
  // Whether the dialog shows now.
  bool IsShowing() const { return m_bShowing.load(); }
  // Whether the dialog has ended (its window is gone).
  bool HasEnded() const { return m_bEnded.load(); }

  // Runs the dialog from a thread that is not the GUI thread: it shows on the
  // GUI thread (modeless there, so that the GUI thread's own waits go on) and
  // this call returns its result once it has ended.
  int RunFromThread();

  CPictureEx* GetPicture() const { return m_picture; }

  // EndDialog: the window stops carrying the property before it goes.
  void done(int result) override;

 protected:
  void initDialog() override;
  void command(int id, int code) override;
  void ok() override;
  void cancel() override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // WM_WAITDLG_CLOSE closes it like OK; WM_CLOSE is ignored (the dialog ends
  // through its own commands).
  platform::win::LRESULT message(unsigned message, platform::win::WPARAM wParam, platform::win::LPARAM lParam,
                                 bool& handled) override;

 private:
  void UpdateDataFromControls();
  void StyleStatic(int id, bool red);

  CPictureEx* m_picture = nullptr;  // bound to 16044
  CBmpBtn* m_btnClose = nullptr;
  CBmpBtn* m_btnOk = nullptr;
  CBmpBtn* m_okPicture = nullptr;
  CBmpBtn* m_errorPicture = nullptr;
  bool m_bWaitMode = false;
  char m_okMark = 0;
  std::wstring m_strText;           // exchanged with 16045
  std::wstring m_strErrorCode;      // exchanged with 16047
  std::thread::id m_launchThreadId; // the launch thread, started at initialisation
  std::atomic<bool> m_bShowing{false};
  std::atomic<bool> m_bEnded{false};
};

}  // namespace insertui
