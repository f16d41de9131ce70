// File and folder pickers (the common file dialog, SHBrowseForFolder). Paths
// go in and out in Windows form. While the scripted user is active they answer
// from its queue of picked paths (cancelled when empty); every call is recorded.
#pragma once
#include <string>
#include <string_view>
#include "platform/ui/platformui_export.h"

class QWidget;

namespace platform::ui {

// True with `folder` set when a folder was picked; false when cancelled.
PLATFORMUI_API bool browseForFolder(QWidget* owner, std::wstring_view title, std::wstring& folder);
// filter in the system's form "XML 文件 (*.xml)|*.xml|所有文件 (*.*)|*.*||".
PLATFORMUI_API bool pickOpenFile(QWidget* owner, std::wstring_view filter, std::wstring& path);
PLATFORMUI_API bool pickSaveFile(QWidget* owner, std::wstring_view filter, std::wstring_view defaultExtension,
                  std::wstring& path);

}  // namespace platform::ui
