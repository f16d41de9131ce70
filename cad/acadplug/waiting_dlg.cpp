#include "cad/acadplug/waiting_dlg.h"

#include <chrono>
#include <future>
#include <memory>

#include <QPointer>

#include "cad/acadplug/acad_utils.h"
#include "cad/insertui/picture_ex.h"
#include "platform/cad/acad/aced.h"
#include "platform/ui/scripted_user.h"
#include "platform/win/gui_thread.h"

namespace pu = platform::ui;
namespace pw = platform::win;

const pu::DialogTemplate& WaitingDlgTemplate() {
  static const pu::DialogTemplate t = [] {
    pu::DialogTemplate d;
    d.id = IDD_KVX_WAITING;
    d.cx = 145;
    d.cy = 145;
    d.font = {L"宋体", 9};
    d.frameless = true;
    d.controls = {{IDC_KVX_WAITING_PICTURE, pu::ControlKind::Frame, L"", 0, 0, 145, 145, true, 0}};
    return d;
  }();
  return t;
}

CKVXWaitingDlg::CKVXWaitingDlg() : pu::Dialog(WaitingDlgTemplate(), "CKVXWaitingDlg") {
  m_picture = new insertui::CPictureEx(insertui::kAcadPlugPicture);
  subclassControl(IDC_KVX_WAITING_PICTURE, m_picture);
}

// The animation control is a child widget: it goes with the dialog, and its
// destructor stops the drawing thread.
CKVXWaitingDlg::~CKVXWaitingDlg() = default;

void CKVXWaitingDlg::initDialog() {
  std::wstring folder;
  GetModuleFolder(folder);
  // Missing or unreadable: the dialog shows the empty control.
  if (m_picture->LoadFromFile(folder + L"\\res\\loading.gif")) m_picture->ShowPicture();
}

void WaitingDialogSlot::Publish(CKVXWaitingDlg* dialog) {
  std::lock_guard lock(mutex_);
  dialog_ = dialog;
  changed_.notify_all();
}

void WaitingDialogSlot::MarkShown() {
  std::lock_guard lock(mutex_);
  shown_ = true;
  changed_.notify_all();
}

void WaitingDialogSlot::MarkEnded() {
  std::lock_guard lock(mutex_);
  ended_ = true;
  dialog_ = nullptr;
  changed_.notify_all();
}

bool WaitingDialogSlot::HasLiveDialog() {
  std::lock_guard lock(mutex_);
  return dialog_ != nullptr && !ended_;
}

bool WaitingDialogSlot::WaitUntilShownOrEnded(unsigned timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const bool gui = pw::isGuiThread();
  std::unique_lock lock(mutex_);
  while (!shown_ && !ended_) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (gui) {
      lock.unlock();
      pw::pumpEvents(5);
      lock.lock();
    } else {
      changed_.wait_until(lock, deadline);
    }
  }
  lock.unlock();
  // Once its animation has drawn its first frame the dialog is as its user
  // sees it: the scripted user's picture of it is taken then.
  for (;;) {
    bool drawn = true;
    pw::runOnGuiThread([&] {
      std::lock_guard guard(mutex_);
      // An animation (loaded, more than one frame) has started its drawing
      // thread at the initialisation; wait for its first frame.
      if (dialog_ && !ended_ && dialog_->GetPicture()->IsGIF() && dialog_->GetPicture()->GetFrameCount() > 1)
        drawn = dialog_->GetPicture()->GetFramesDrawn() > 0;
    });
    if (drawn || std::chrono::steady_clock::now() >= deadline) break;
    pw::pumpEvents(5);
  }
  pw::runOnGuiThread([&] {
    std::lock_guard guard(mutex_);
    if (dialog_ && !ended_ && pu::ScriptedUser::active()) pu::ScriptedUser::takePicture(*dialog_);
  });
  return true;
}

void WaitingDialogSlot::EndDialog() {
  // The dialog is ended, destroyed and marked on the GUI thread only, so
  // there it cannot go between the test and the use.
  pw::runOnGuiThread([this] {
    CKVXWaitingDlg* dialog = nullptr;
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      if (!ended_) dialog = dialog_;
    }
    if (!dialog) return;
    if (insertui::CPictureEx* picture = dialog->GetPicture()) picture->ReleasePicture();
    dialog->endDialog(0);
  });
}

bool WaitingDialogSlot::Closed() {
  std::lock_guard lock(mutex_);
  return closed_;
}

unsigned WaitingDialogThread(WaitingDialogSlot* slot) {
  void* module = AcadPlugInstance();
  auto finished = std::make_shared<std::promise<int>>();
  std::future<int> result = finished->get_future();
  CKVXWaitingDlg* dialog = nullptr;
  pw::runOnGuiThread([&] {
    acDocManagerPtr()->pushResourceHandle(module);
    dialog = new CKVXWaitingDlg();
    slot->Publish(dialog);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [slot, finished](int r) {
                       slot->MarkEnded();
                       finished->set_value(r);
                     },
                     Qt::SingleShotConnection);
    if (slot->Closed()) {
      // The work was done before the dialog could show.
      slot->MarkEnded();
      finished->set_value(0);
      return;
    }
    dialog->setModal(false);
    dialog->show();
    slot->MarkShown();
  });
  result.wait();
  pw::runOnGuiThread([&] {
    delete dialog;
    acDocManagerPtr()->popResourceHandle();
  });
  return 0;
}
