// The test dialog that the scripted user answers (in this process and in the
// child process).
#pragma once
#include "platform/ui/dialog.h"

namespace kvxtest {

inline constexpr int kScriptedDialogId = 7001;
inline constexpr int kNameEdit = 7101;
inline constexpr int kFirstRadio = 7102;
inline constexpr int kSecondRadio = 7103;
inline constexpr int kAskButton = 7104;
inline constexpr int kChoiceList = 7105;   // a report list with check boxes
inline constexpr int kNumberCombo = 7106;  // a drop-down list filled when it opens

inline platform::ui::DialogTemplate scriptedDialogTemplate() {
  using namespace platform::ui;
  DialogTemplate t;
  t.id = kScriptedDialogId;
  t.cx = 260;
  t.cy = 90;
  t.controls = {
      {kNameEdit, ControlKind::Edit, L"", 10, 10, 100, 14, true, 0},
      {kFirstRadio, ControlKind::RadioButton, L"本地", 10, 30, 60, 10, true, kStyleGroup},
      {kSecondRadio, ControlKind::RadioButton, L"网络", 10, 42, 60, 10, true, 0},
      {kAskButton, ControlKind::PushButton, L"问", 10, 60, 40, 14, true, 0},
      {IDOK, ControlKind::DefPushButton, L"确定", 60, 70, 40, 14, true, 0},
      {IDCANCEL, ControlKind::PushButton, L"取消", 110, 70, 40, 14, true, 0},
      {kChoiceList, ControlKind::ListView, L"", 160, 5, 95, 50, true, kStyleSingleSel},
      {kNumberCombo, ControlKind::DropList, L"", 160, 60, 40, 50, true, 0},
  };
  return t;
}

}  // namespace kvxtest
