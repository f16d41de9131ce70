// The add-in's hidden message window: the launcher nxrunner finds it by its
// window property "ZuDOROZAzid" and sends it InsertPartMessage, whose
// handling reads the insert job and the UG NX user settings, offers the
// parts loaded in NX as insert targets and inserts or opens the part
// (lib_part_insert.h).
#pragma once
#include <string>
#include <vector>

#include "platform/win/window.h"

namespace nxplug {

inline constexpr const wchar_t* kNxWindowProperty = L"ZuDOROZAzid";
inline constexpr intptr_t kNxWindowPropertyValue = 0x457;
inline constexpr platform::win::UINT InsertPartMessage = 0x5F5;

class CHideDlg {
 public:
  CHideDlg() = default;
  ~CHideDlg() { DestroyWindow(); }
  CHideDlg(const CHideDlg&) = delete;
  CHideDlg& operator=(const CHideDlg&) = delete;

  // Creates the hidden window (OnInitDialog sets its property); false when
  // it exists or cannot be made.
  bool Create();
  void DestroyWindow() { m_window.reset(); }
  platform::win::HWND GetSafeHwnd() const { return m_window.get(); }

  // Runs the insert handling inside an NX session; the sender always gets 0.
  platform::win::LRESULT OnInsertPartMessage(platform::win::WPARAM, platform::win::LPARAM);

 private:
  bool OnInitDialog();
  platform::win::OwnedWindow m_window;
};

// The start entry's work: with an NX session open, the hidden window of an
// earlier start is replaced by a new one. Without a session nothing is made.
void StartAddin();
// The module's hidden window (null before a start).
CHideDlg* HiddenDialog();

// The parts loaded in NX by their file names with extension, in NX's order,
// at most 260; always 0.
int ListInsertTargets(std::vector<std::wstring>& targets);
// Makes the part of that file name the displayed part; always 0.
int ActivateInsertTarget(const std::wstring& choice);
// No choice opens the part on its own; otherwise the chosen part becomes the
// displayed part and the part is inserted into its work part.
int RunInsertion(const std::wstring* choice, const char* userSetPath, const char* customBomPath);

}  // namespace nxplug
