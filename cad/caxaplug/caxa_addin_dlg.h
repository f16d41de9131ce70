// The add-in's hidden message window: the launcher finds it by its window
// property "MyCADCAXAFlag" and sends it InsertPartMessage, whose handling
// reads the insert job and the user settings, asks where the part goes and
// opens or inserts it (CDownLoadPartProcess).
#pragma once
#include "platform/win/window.h"

namespace caxaplug {

inline constexpr const wchar_t* kCaxaWindowProperty = L"MyCADCAXAFlag";
inline constexpr intptr_t kCaxaWindowPropertyValue = 0x457;
inline constexpr platform::win::UINT InsertPartMessage = 0x5F5;
// The one insert target offered: the active assembly.
inline constexpr const wchar_t* kActiveAssemblyTarget = L"当前装备体";

class CCaxaAddInDlg {
 public:
  CCaxaAddInDlg() = default;
  ~CCaxaAddInDlg();
  CCaxaAddInDlg(const CCaxaAddInDlg&) = delete;
  CCaxaAddInDlg& operator=(const CCaxaAddInDlg&) = delete;

  // Creates the hidden window and sets its property; false when it exists.
  bool Create();
  void DestroyWindow();
  platform::win::HWND GetSafeHwnd() const { return m_window.get(); }

  // Runs the handling; the sender always gets 0.
  platform::win::LRESULT OnInsertPartMessage(platform::win::WPARAM, platform::win::LPARAM);

 private:
  platform::win::OwnedWindow m_window;
};

// The whole insert handling: the result of the insertion or the opening, or
// -2 when nothing was tried (cancel, a settings file that cannot be read, a
// handling already running).
int HandleInsertPartMessage();
// Runs the chosen insertion: choice null (or a null name) opens the part on
// its own (0 opened, 1 a CAXA step failed, 6 part missing); otherwise the
// insertion's result (0, 3 or 6).
// downloadedFile is the job's download, the only file that may be deleted.
int RunCaxaInsert(const char* customBomPath, const char* userSetPath, const wchar_t* const* choice,
                  const std::wstring& downloadedFile);

}  // namespace caxaplug
