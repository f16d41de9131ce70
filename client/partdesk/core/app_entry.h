// partdesk's record of one catalogue application.
#pragma once
#include <string>

struct AppEntry {
  std::wstring appId;          // application id
  std::wstring name;           // name shown in the list
  std::wstring iconFile;       // icon file name in the icon folder
  std::wstring mainId;         // service of the viewer-information request; data path for the viewer
  std::wstring viewerName;     // name of the viewer package
  std::wstring viewerPath;     // path of the viewer package on the server
  std::wstring viewerVersion;  // version of the viewer package
  std::wstring link;           // target opened through the shell instead of the viewer

  // Opened through the viewer when its package is known, else through the link.
  bool CanOpen() const {
    return (!viewerName.empty() && !viewerPath.empty() && !viewerVersion.empty()) ||
           !link.empty();
  }
};

// True when `text` can stand as one component of a local path: not empty, not
// "." or "..", and without separators, drive colons or control characters.
// Values that come from the server become parts of local paths only when they
// pass this test.
bool IsSinglePathComponent(const std::wstring& text);
