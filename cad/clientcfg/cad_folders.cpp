#include "cad/clientcfg/cad_folders.h"

#include "platform/base/files.h"
#include "platform/base/folders.h"

namespace pb = platform::base;

namespace clientcfg {

namespace {

bool ResolveFolder(std::wstring& path, const wchar_t* below) {
  std::wstring base = pb::appDataFolder();
  while (!base.empty() && base.back() == L'\\') base.pop_back();
  path = base + L"\\" + below;
  if (!pb::pathExists(path)) MakeDirTree(path);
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
