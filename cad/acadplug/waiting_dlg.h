// CKVXWaitingDlg: the small borderless window with a turning animation that
// acadplug shows while it makes the 2D view blocks of a part, and the thread
// that runs it.
//
// The dialog lives on the process's GUI thread (AutoCAD's main thread in the
// host program), shown there without blocking it, while the waiting thread
// waits for its end as a modal run would. The view-block maker and the
// waiting thread meet in a WaitingDialogSlot: the thread publishes the dialog
// there, the dialog marks itself shown and ended there, and the maker ends it
// only through the slot, which never hands out a dialog that has ended.
#pragma once
#include <condition_variable>
#include <mutex>

#include "platform/ui/dialog.h"

// The handle of acadplug's own module, made current for its dialogs.
void* AcadPlugInstance();

namespace platform::ui {
class CPictureEx;
}
namespace insertui {
using platform::ui::CPictureEx;
}

inline constexpr int IDD_KVX_WAITING = 112;
inline constexpr int IDC_KVX_WAITING_PICTURE = 103;

const platform::ui::DialogTemplate& WaitingDlgTemplate();

class CKVXWaitingDlg : public platform::ui::Dialog {
 public:
  CKVXWaitingDlg();
  ~CKVXWaitingDlg() override;
  insertui::CPictureEx* GetPicture() const { return m_picture; }

 protected:
  void initDialog() override;

 private:
  insertui::CPictureEx* m_picture = nullptr;  // bound to control 103
};

class WaitingDialogSlot {
 public:
  // The waiting thread: the dialog exists (not shown yet).
  void Publish(CKVXWaitingDlg* dialog);
  // GUI thread: the dialog shows now / has ended (Enter, Escape or the maker).
  void MarkShown();
  void MarkEnded();
  // Whether a dialog was published and has not ended.
  bool HasLiveDialog();
  // Waits until the dialog shows or has ended, at most timeoutMs real
  // milliseconds; on the GUI thread it handles the GUI's events meanwhile,
  // so that the dialog can come up there. True when it shows or has ended.
  bool WaitUntilShownOrEnded(unsigned timeoutMs);
  // Stops the animation and ends the dialog with 0, on the GUI thread, when
  // it still shows; a dialog that has ended is not touched. A dialog that
  // is published afterwards never shows.
  void EndDialog();
  // Whether EndDialog has been called (the dialog is not wanted any more).
  bool Closed();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  CKVXWaitingDlg* dialog_ = nullptr;
  bool shown_ = false;
  bool ended_ = false;
  bool closed_ = false;
};

// The waiting thread's procedure: makes the module's resources current, runs
// the dialog until it ends, destroys it and restores the resources. 0.
unsigned WaitingDialogThread(WaitingDialogSlot* slot);
