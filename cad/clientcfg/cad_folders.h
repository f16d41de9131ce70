// The client-configuration folders: "Vantor Apps\CADClientCfg" (the encrypted
// settings and the insert job) and "Vantor Apps\Cache" (the plain working
// copies) in the user's application-data folder, and the working-copy names.
#pragma once
#include <string>
#include "cad/clientcfg/clientcfg_export.h"

namespace clientcfg {

// The CAD settings folder, created with its parents when missing (for this
// user alone: platform::base::appDataSubfolder); always true.
CLIENTCFG_API bool GetCadClientCfgDir(std::wstring& path);
// The CAD cache folder, created as the settings folder; always true.
CLIENTCFG_API bool GetCacheDir(std::wstring& path);
// Creates the folder and every missing parent, from the top down. A path
// without any '\' is left alone; failed creations are not reported.
CLIENTCFG_API void MakeDirTree(std::wstring path);
// The working copy of an encrypted file: the file's name without its
// extension plus "_UnEnc", in the CAD cache folder (created when missing).
CLIENTCFG_API bool MakeUnEncPath(std::wstring& copyPath, const std::wstring& encryptedPath);

}  // namespace clientcfg
