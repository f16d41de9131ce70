/*
 * Derives every client folder from one program folder: either the running program's folder or one
 * set through SetProgramFolder, which is kept under g_mutex. GetClientFolders builds all paths
 * fresh on each call from a copy of that folder.
 */
#include "client/partdesk/core/client_folders.h"

#include <mutex>

#include "platform/base/files.h"
#include "platform/base/module.h"

namespace {
std::mutex g_mutex;
std::wstring g_programFolder;  // empty: the running program's folder
}  // namespace

void SetProgramFolder(const std::wstring& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_programFolder = folder;
  // The derived paths rely on this trailing backslash: "C:\pd" becomes "C:\pd\", which then joins
  // with "appIcon\" to give "C:\pd\appIcon\".
  if (!g_programFolder.empty() && g_programFolder.back() != L'\\') g_programFolder += L'\\';
}

ClientFolders GetClientFolders() {
  std::wstring program;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    program = g_programFolder;
  }
  if (program.empty()) {
    program = platform::base::folderPrefixOf(platform::base::programPath());
  }
  ClientFolders f;
  f.program = program;
  f.icon = program + L"appIcon\\";
  f.cache = program + L"Cache\\";
  f.viewer = program + L"program";
  f.handOff = f.cache + L"eBinderXml";
  f.appInfo = f.cache + L"appInfo";
  f.assigned = program + L"KVXAssign";
  f.unpack = f.cache + L"unpack";
  f.locks = f.cache + L"locks";
  return f;
}

void MakeClientFolders() {
  const ClientFolders f = GetClientFolders();
  for (const std::wstring* folder : {&f.icon, &f.cache, &f.viewer, &f.handOff, &f.appInfo})
    platform::base::createFolderTree(*folder);
}
