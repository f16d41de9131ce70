// The Pro/ENGINEER work of one insertion: the downloaded part loaded (or its
// STEP file imported), assembled right of the assembly, given the catalogue
// attributes as string parameters and saved into the save folder, which may
// be a network folder reached through a drive letter mapped for the save;
// or the part shown in a window of its own.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "cad/clientcfg/user_settings.h"
#include "platform/cad/proe/protk.h"

namespace proeplug {

// (name, value) pairs of the attribute mapping, in file order.
using AttributeList = std::vector<std::pair<std::wstring, std::wstring>>;

// How the saved copy of a download is named.
struct SavedCopyName {
  std::wstring downloadExtension;  // the download path from its last "." on
  bool step = false;               // ".stp" or ".step", in any case
  std::wstring stem;               // the model name that Pro/ENGINEER sees
  std::wstring extensionPart;      // what follows the stem in the file name
};
SavedCopyName WorkOutSavedCopyName(const std::wstring& downloadPath, const std::wstring& fileName);

class CProEPartFileProcess {
 public:
  CProEPartFileProcess() = default;
  virtual ~CProEPartFileProcess() = default;

  void SetSavePath(std::wstring folder) { m_strSavePath = std::move(folder); }

  // 1 when the part was inserted (and its save tried); 0 when its name was
  // refused, or the move, the load or import, the assembly or the component
  // look-up failed (each refusal and load failure with a message, the
  // download kept).
  int ProcessInsertPartToAssem(ProMdl assembly, const clientcfg::CadUserSettings& settings, AttributeList attributes,
                               int createType);
  // Saves the model into a network folder through the first free drive
  // letter from Z down; true when it was saved.
  bool SaveMdlToNetPath(ProMdl model, std::wstring networkFolder);
  // 1 when the part is shown in its own window, 0 otherwise (the download
  // stays where it was when it cannot be moved).
  int ProcessOpenPartInWindow(const clientcfg::CadUserSettings& settings, AttributeList attributes, int createType);

 private:
  // Saves into the save folder; true when saved.
  bool SaveModel(ProMdl model);

  std::wstring m_strSavePath;
};

// 1 when the model's string parameter now holds the value, 0 otherwise. A
// name longer than a parameter name (31 characters) is refused; a value
// longer than a parameter line (79 characters) is cut to it.
int SetModelItemStringParam(ProModelitem* owner, const wchar_t* name, const wchar_t* value);
// A Pro/ENGINEER message dialog with an OK button, captioned "Vantor零件库".
void ShowProMessage(const std::wstring& text);
// The model's full file name with version ("C:\a\GEARBOX.asm.1"), or its
// folder without the file; empty when its data cannot be read.
std::wstring GetModelFullName(ProMdl model, bool withFile);

// Texts the user sees.
inline constexpr const wchar_t* kProMessageTitle = L"Vantor零件库";
inline constexpr const wchar_t* kNameTooLongText =
    L"装入标准件失败，Pro/ENGINEER不支持太长的文件名。请修改后重试！";
inline constexpr const wchar_t* kNetFolderMissingText = L"网络路径%s不存在，自动保存失败，请手动保存该标准件";
inline constexpr const wchar_t* kMoveFailedText = L"无法移动下载的零件文件%s，请检查后重试。";
inline constexpr const wchar_t* kLoadFailedText = L"无法装入下载的零件文件%s，请检查后重试。";

}  // namespace proeplug
