// The add-in's hidden window: the catalogue side finds it by its window
// property "ZoDARProEFlag" and sends it InsertPartMessage, whose handling
// reads the insert job and the user settings, offers the assemblies of the
// session and inserts the downloaded part into the chosen one, or opens it
// on its own. The window keeps its rectangle in "proeaddin_vtr.ini" in the
// user's settings folder.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/clientcfg/user_settings.h"
#include "platform/win/window.h"

class QWidget;

namespace proeplug {

inline constexpr const wchar_t* kProEWindowProperty = L"ZoDARProEFlag";
inline constexpr platform::win::UINT InsertPartMessage = 0x5F5;
inline constexpr int kHiddenDialogTemplate = 18002;
inline constexpr const wchar_t* kPositionFile = L"proeaddin_vtr.ini";
inline constexpr const wchar_t* kPositionSection = L"ProEBackGround";
inline constexpr const wchar_t* kPositionKey = L"POSITION";

// Texts the user sees.
inline constexpr const wchar_t* kOpenAssemblyFirstText = L"请先打开装配体！";
inline constexpr const wchar_t* kNoPartAtPathText = L"指定路径无零件，请检查。%s";
inline constexpr const wchar_t* kSaveAssemblyFirstText = L"请先保存装配体。";
inline constexpr const wchar_t* kConfirmSettingsText = L"请先在设置中确认零件的保存方式和文件名称。";

// A window rectangle (left, top, right, bottom), as stored.
struct WindowRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class CHiddenProEDialog {
 public:
  CHiddenProEDialog();
  ~CHiddenProEDialog();  // destroys the window (OnDestroy stores its rectangle)
  CHiddenProEDialog(const CHiddenProEDialog&) = delete;
  CHiddenProEDialog& operator=(const CHiddenProEDialog&) = delete;

  // Creates the hidden window and runs OnInitDialog; false when it exists.
  bool Create();
  void DestroyWindow();
  platform::win::HWND GetSafeHwnd() const { return m_window.get(); }

  // The window's rectangle and whether it is minimised (the window is a
  // top-level window that is never shown).
  WindowRect GetWindowRect() const;
  void MoveWindow(const WindowRect& rect);
  bool IsIconic() const;
  void Minimize();

  const std::wstring& ModuleFolder() const { return m_strModuleFolder; }

  // The insert handling; the sender gets its result: -2 when nothing was
  // inserted, else the insertion's result.
  platform::win::LRESULT OnInsertPartMessage(platform::win::WPARAM, platform::win::LPARAM);

  int ListInsertTargets(int* count, std::vector<std::wstring>* targets);
  int ActivateInsertTarget(const wchar_t* const* choice);
  int RunInsertion(const char* customBomPath, const char* userSetPath, const wchar_t* const* choice);
  // 0 when the insertion ran; 2 when it could not start (no assembly, an
  // unsaved assembly, no download, settings never confirmed).
  int InsertLibPart(const char* customBomPath, const char* userSetPath);
  // 0 when the part was opened; 1 when the opening failed; 2 when it could
  // not start (no download, settings never confirmed).
  int OpenLibPart(const char* customBomPath, const char* userSetPath);

  const clientcfg::CadUserSettings& UserSettings() const { return m_userSettings; }

 private:
  void OnInitDialog();
  void OnDestroy();
  void ReadSettings(const char* customBomPath, const char* userSetPath,
                    std::vector<std::pair<std::wstring, std::wstring>>& attributes);

  platform::win::OwnedWindow m_window;
  std::unique_ptr<QWidget> m_frame;  // the window's geometry
  std::wstring m_strModuleFolder;
  clientcfg::CadUserSettings m_userSettings;
};

// The position file's full path: in the user's settings folder.
std::wstring PositionFilePath();

// The version text Pro/ENGINEER gave at start-up.
std::wstring& ProEVersionText();

// True when a Pro/ENGINEER of that version text gets the warning about
// versions before Wildfire 3.0.
bool VersionNeedsWarning(const std::string& version);

}  // namespace proeplug
