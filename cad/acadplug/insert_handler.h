// What acadplug does when its hidden window gets InsertPartMessage: reads
// the insert job and AutoCAD's user settings, shows the settings dialog on
// the first run, records the download path, asks in the type dialog how the
// part goes in (current or new drawing, 2D views or 3D model) and hands it
// to CInsertViewBlock; a cancelled type dialog deletes the download.
#pragma once
#include <string>

#include "platform/ui/dialog.h"

inline constexpr int IDD_TYPE_SEL = 104;
inline constexpr int IDC_INSERT_CURRENT = 100;
inline constexpr int IDC_INSERT_NEW = 101;
inline constexpr int IDC_CREATE_2D = 102;
inline constexpr int IDC_CREATE_3D = 103;
inline constexpr int IDC_TYPE_SETTINGS = 104;
inline constexpr const wchar_t* kTypeSelDialogName = L"KVX_TypeSelDialog";

const platform::ui::DialogTemplate& TypeSelDlgTemplate();

// The drawing kind of a download path, from the text after its last ".",
// without regard to case: 1 "dwg", 2 "dxf", else 0.
int DrawingKindOf(const std::wstring& path);

class CTypeSelDialog : public platform::ui::Dialog {
 public:
  CTypeSelDialog(const char* userSetPath, const char* customBomPath, const char* partName, const char* configName,
                 const char* standardCode, const char* mark, QWidget* parent = nullptr);

  int InSertType = 0;  // 0 the current drawing, 1 a new drawing
  int CreateType = 0;  // 0 2D views, 1 a 3D model
  int drawingKind = 0;

 protected:
  void initDialog() override;
  void ok() override;
  void OnSettings();

 private:
  const char* m_userSetPath;
  const char* m_customBomPath;
  const char* m_partName;
  const char* m_configName;
  const char* m_standardCode;
  const char* m_mark;
};

// Carries the job's four texts (narrow, borrowed) and runs the insertion.
class ACADDialog {
 public:
  ACADDialog(const char* partName, const char* configName, const char* standardCode, const char* mark)
      : m_partName(partName), m_configName(configName), m_standardCode(standardCode), m_mark(mark) {}
  // Always 0.
  int InsertPart(const char* userSetPath, const char* customBomPath);

 private:
  const char* m_partName;
  const char* m_configName;
  const char* m_standardCode;
  const char* m_mark;
};

// 8 when the insert job cannot be loaded, else 0.
int HandleInsertPartMessage();
int RunAcadInsert(const char* customBomPath, const char* userSetPath, const char* partName, const char* configName,
                  const char* standardCode, const char* mark);
int PostCancelCommand();
// Kind 1 deletes the file; kind 2 deletes the part files a part list names,
// then the list; other kinds delete nothing.
void DeleteDownloadedPart(int partFileKind, const std::wstring& path);
