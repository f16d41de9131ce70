// swdrive's job loader: the common one, then, once per process for the first
// job with local model making, the modelling package installed beside
// swdrive and unpacked there.
#include <ctime>
#include <filesystem>
#include <random>

#include <unistd.h>

#include "cad/clientcfg/ansi_text.h"
#include "cad/clientcfg/cad_folders.h"
#include "cad/drivers/swdrive/sw_driver.h"
#include "cad/drivers/swdrive/sw_messages.h"
#include "cad/drivers/unzipper/unzipper.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/module.h"

namespace pb = platform::base;

namespace swdrive {

namespace {

// Set when the library loads; cleared by the first job with local making.
bool g_checkPackage = true;
bool g_unpackFailed = false;

std::wstring FileTimeText(const std::wstring& path, bool* found) {
  uint64_t time = 0;
  *found = pb::getLastWriteTime(path, time);
  return *found ? FormatFileTime(time) : std::wstring();
}

// The libraries that the package brings, as file names in the host's form.
std::vector<std::wstring> ModellingLibraries() {
  return {pb::fileNameOf(pb::libraryFileName(L"featstore.dll")),
          pb::fileNameOf(pb::libraryFileName(L"shapeforge.dll"))};
}

}  // namespace

std::wstring OwnFolder() {
  const std::wstring module = pb::modulePathOf(reinterpret_cast<const void*>(&OwnFolder));
  const size_t slash = module.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : module.substr(0, slash);
}

bool PackageUnpackFailed() { return g_unpackFailed; }

std::wstring FormatFileTime(uint64_t fileTimeUtc) {
  const std::time_t seconds = static_cast<std::time_t>(pb::unixFromFileTime(fileTimeUtc));
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return {};
  wchar_t text[128];
  if (std::wcsftime(text, 128, L"[%Y%m%d%H%M%S]", &local) == 0) return {};
  return text;
}

int UpdateModelFile(const std::wstring& source, const std::wstring& destination) {
  if (!pb::fileExists(source)) return 0;
  bool sourceFound = false, destinationFound = false;
  const std::wstring sourceTime = FileTimeText(source, &sourceFound);
  const std::wstring destinationTime = FileTimeText(destination, &destinationFound);
  if (destinationFound && pb::compareNoCase(sourceTime, destinationTime) == 0) return 1;
  if (pb::copyFile(source, destination, false)) return 1;
  ShowFailure(L"更新造型文件失败。", "0380");
  return 0;
}

bool UnpackModellingPackage(const std::wstring& package, const std::wstring& folder) {
  // Unpacked first into a folder of its own, so that nothing but the
  // expected plain files ever reaches swdrive's folder.
  std::random_device random;
  const std::wstring staging =
      pb::joinPath(pb::tempFolder(), L"swdrive-package-" + std::to_wstring(random()) + L"-" + std::to_wstring(::getpid()));
  if (!pb::createFolderTree(staging)) return false;
  const std::string stagingHost = pb::toHostPath(staging);
  bool ok = Unzipper::UnzipToFolder(pb::wideToGbk(package).c_str(), pb::wideToGbk(staging).c_str());
  std::vector<std::wstring> files;
  if (ok) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(stagingHost, error)) {
      // An entry with a folder in its name is refused with the package.
      if (!entry.is_regular_file()) ok = false;
      else files.push_back(pb::fromHostPath(entry.path().string()));
    }
    if (error) ok = false;
  }
  if (ok) {
    for (const std::wstring& name : ModellingLibraries()) {
      const std::wstring from = pb::joinPath(staging, name);
      if (!pb::fileExists(from)) continue;
      const std::wstring to = pb::joinPath(folder, name);
      // A library that this process has loaded stays as it is.
      if (pb::isLibraryLoaded(to)) continue;
      if (!pb::copyFile(from, to, false)) ok = false;
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(stagingHost, ignored);
  return ok;
}

int LoadInsertJob(clientcfg::CadInsertInfo& job, clientcfg::InsertJobPaths& paths) {
  const int loaded = clientcfg::LoadInsertJob(job, L"SwCustomBom.xml", L"SwUserSet.xml", paths);
  if (loaded != 0) return loaded;
  if (!g_checkPackage || !job.IsLocalMakeModel) return 0;
  g_checkPackage = false;
  if (!pb::fileExists(job.DllPath)) {
    Trace(L"***缺少造型DLL" + job.DllPath);
    return 8;
  }
  const std::wstring own = OwnFolder();
  const size_t slash = job.DllPath.rfind(L'\\');
  const std::wstring installed = own + (slash == std::wstring::npos ? L"\\" + job.DllPath : job.DllPath.substr(slash));
  if (UpdateModelFile(job.DllPath, installed) == 0) {
    Trace(L"***更新造型DLL失败");
    return 8;
  }
  if (!UnpackModellingPackage(installed, own)) {
    Trace(L"***解压造型DLL失败");
    g_unpackFailed = true;
  }
  return 0;
}

}  // namespace swdrive
