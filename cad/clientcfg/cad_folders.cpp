#include "cad/clientcfg/cad_folders.h"

#include "platform/base/files.h"
#include "platform/base/folders.h"

namespace pb = platform::base;

namespace clientcfg {

namespace {

// The folders hold the settings, the job and their plain copies: they are
// made for this user alone (appDataSubfolder).
bool ResolveFolder(std::wstring& path, const wchar_t* below) {
  path = pb::appDataSubfolder(below);
  return true;
}

}  // namespace

bool GetCadClientCfgDir(std::wstring& path) {
  return ResolveFolder(path, L"Vantor Apps\\CADClientCfg");
}

bool GetCacheDir(std::wstring& path) {
  return ResolveFolder(path, L"Vantor Apps\\Cache");
}

void MakeDirTree(std::wstring path) {
  if (pb::pathExists(path)) return;
  const std::wstring parent = pb::folderOf(path);
  if (parent.empty()) return;
  MakeDirTree(parent);
  pb::createFolder(path);
}

bool MakeUnEncPath(std::wstring& copyPath, const std::wstring& encryptedPath) {
  std::wstring cache;
  GetCacheDir(cache);
  copyPath = cache + L"\\" + pb::fileTitleOf(encryptedPath) + L"_UnEnc";
  return true;
}

}  // namespace clientcfg
