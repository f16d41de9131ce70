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
  const size_t slash = path.rfind(L'\\');
  if (slash == std::wstring::npos) return;
  MakeDirTree(path.substr(0, slash));
  pb::createFolder(path);
}

bool MakeUnEncPath(std::wstring& copyPath, const std::wstring& encryptedPath) {
  std::wstring name = encryptedPath;
  const size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  name += L"_UnEnc";
  const size_t slash = name.rfind(L'\\');
  if (slash != std::wstring::npos) {
    name.erase(0, slash);
  } else {
    name.insert(0, L"\\");
  }
  std::wstring cache;
  GetCacheDir(cache);
  copyPath = cache + name;
  return true;
}

}  // namespace clientcfg
