// swdrive's job loader: the common one, then, once per process for the first
// job with local model making, the modelling package installed beside
// swdrive and unpacked there.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <set>

#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include "cad/clientcfg/ansi_text.h"
#include "cad/clientcfg/cad_folders.h"
#include "cad/drivers/swdrive/sw_driver.h"
#include "cad/drivers/swdrive/sw_messages.h"
#include "unzipper/unzipper.h"
#include "platform/base/clock.h"
#include "platform/base/file_guard.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/lock.h"
#include "platform/base/module.h"
#include "platform/base/process.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace pb = platform::base;

namespace swdrive {

namespace {

// Set when the library loads; cleared by the first job with local making.
bool g_checkPackage = true;
bool g_unpackFailed = false;

// The installed package's file name in swdrive's folder: one of its own,
// never the name that the job's package path has, which could be that of a
// library the loader looks for there.
constexpr const wchar_t* kInstalledPackageName = L"ModellingPackage.zip";
// The staging folders in the temp folder: this, a random number, "-" and
// the process's id.
constexpr const char* kStagingPrefix = "swdrive-package-";
// How long an install waits for another one in the same folder (platform
// time).
constexpr uint32_t kInstallWaitMs = 60000;

// Bounds no real modelling package reaches: the package file, the sum of
// its entries' sizes, and the number of its entries.
constexpr uint64_t kMaxPackageBytes = uint64_t(1) << 30;
constexpr uint64_t kMaxUnpackedBytes = uint64_t(1) << 30;
constexpr uint64_t kMaxPackageEntries = 256;

std::wstring FileTimeText(const std::wstring& path, bool* found) {
  uint64_t time = 0;
  *found = pb::getLastWriteTime(path, time);
  return *found ? FormatFileTime(time) : std::wstring();
}

// The libraries that the package brings, as file names in the host's form:
// the two that local making loads and every library they load in turn.
std::vector<std::wstring> ModellingLibraries() {
  std::vector<std::wstring> names;
  for (const wchar_t* name : {L"featstore.dll", L"shapeforge.dll", L"featbuild.dll", L"swmodeler.dll",
                              L"toothgen.dll", L"CoilCurve.dll", L"Resource.dll"})
    names.push_back(pb::fileNameOf(pb::libraryFileName(name)));
  return names;
}

bool IsModellingLibrary(const std::wstring& name) {
  for (const std::wstring& library : ModellingLibraries())
    if (library == name) return true;
  return false;
}

// Reads the package's table of entries without writing anything: false, with
// the reason traced, for a package that is no archive, has no entry or too
// many, an entry with a folder in its name, one name twice (which of the two
// would be installed depends on their order), or more data than the bound.
// The package is read from `copy`; the trace calls it by its own name.
bool CheckPackageEntries(const std::wstring& copy, const std::wstring& package) {
  const std::string host = pb::toHostPath(copy);
  unzFile archive = host.empty() ? nullptr : unzOpen64(host.c_str());
  if (!archive) {
    pb::trace(L"swdrive: modelling package refused: " + package + L" is not a zip archive");
    return false;
  }
  bool ok = true;
  std::set<std::string> names;
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(archive, &global) != UNZ_OK || global.number_entry == 0 ||
      global.number_entry > kMaxPackageEntries) {
    pb::tracef("swdrive: modelling package refused: %llu entries",
               static_cast<unsigned long long>(global.number_entry));
    ok = false;
  }
  uint64_t total = 0;
  for (int step = ok ? unzGoToFirstFile(archive) : UNZ_END_OF_LIST_OF_FILE; ok && step == UNZ_OK;
       step = unzGoToNextFile(archive)) {
    unz_file_info64 info{};
    char name[512] = {};
    if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.size_filename >= sizeof name) {
      ok = false;
      break;
    }
    const std::string text(name);
    if (text.empty() || text == "." || text == ".." || text.find_first_of("/\\") != std::string::npos) {
      pb::tracef("swdrive: modelling package refused: entry \"%s\" is not a plain file name", name);
      ok = false;
    } else if (!names.insert(text).second) {
      pb::tracef("swdrive: modelling package refused: it holds \"%s\" twice", name);
      ok = false;
    } else if (info.uncompressed_size > kMaxUnpackedBytes - total) {
      pb::tracef("swdrive: modelling package refused: its entries hold more than %llu bytes",
                 static_cast<unsigned long long>(kMaxUnpackedBytes));
      ok = false;
    } else {
      total += info.uncompressed_size;
    }
  }
  unzClose(archive);
  return ok;
}

// Holds the install lock of swdrive's folder for one install: a lock file
// (LockFile) in this user's runtime folder named after the folder's device
// and inode, which the kernel lets go when the process ends, however it
// ends. This user's installs into that folder take turns, so a partial copy
// of this user's found there while it is held was left by an install that
// was killed. Other users cannot reach the runtime folder, so they cannot
// hold the lock and stall the install; their installs need not take turns
// with this one, since each install works on copies of its own, renames them
// in place and clears only its own user's leftovers. What is at the lock's
// name and is no lock file of this user's is refused, never followed or
// waited on.
class InstallLock {
 public:
  explicit InstallLock(const std::wstring& folder) {
    const std::string host = pb::toHostPath(folder);
    struct stat st;
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      pb::trace(L"swdrive: no folder to install into: " + folder);
      return;
    }
    const std::string runtime = pb::runtimeFolderHost();
    if (runtime.empty()) {
      pb::trace(L"swdrive: no runtime folder of this user's for the install lock; no install is made");
      return;
    }
    const std::string path = runtime + "/swdrive-install-" + std::to_string(st.st_dev) + "-" +
                             std::to_string(st.st_ino) + ".lock";
    lock_ = pb::LockFile(path, true, kInstallWaitMs, {}, pb::NotOwnLockFile::Refuse);
    if (lock_.state() == pb::LockFile::State::Busy) pb::trace(L"swdrive: another install holds " + folder);
    else if (!lock_.held()) pb::tracef("swdrive: install lock: %s; no install is made", lock_.cause().c_str());
  }
  bool held() const { return lock_.held(); }

 private:
  pb::LockFile lock_;
};

// The id of the process whose staging folder has this name; 0 for a name
// that is not a staging folder's.
pid_t StagingOwner(const std::string& name) {
  const std::string prefix = kStagingPrefix;
  const size_t dash = name.rfind('-');
  if (name.compare(0, prefix.size(), prefix) != 0 || dash <= prefix.size() || dash + 1 >= name.size() ||
      name.find_first_not_of("0123456789", prefix.size()) != dash ||
      name.find_first_not_of("0123456789", dash + 1) != std::string::npos || name.size() - dash > 10)
    return 0;
  return static_cast<pid_t>(std::stol(name.substr(dash + 1)));
}

// Clears what installs killed before their end left: partial copies beside
// the installed package and the libraries in swdrive's folder (the caller
// holds the folder, so no install is at work there), and this user's
// staging folders in the temp folder whose process is gone.
void ClearInterruptedInstalls(const std::wstring& own) {
  pb::removeLeftPartials(pb::joinPath(own, kInstalledPackageName));
  for (const std::wstring& library : ModellingLibraries()) pb::removeLeftPartials(pb::joinPath(own, library));
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(pb::toHostPath(pb::tempFolder()), error)) {
    const pid_t owner = StagingOwner(entry.path().filename().string());
    struct stat st;
    if (owner <= 0 || ::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        !pb::processEnded(owner))
      continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
    pb::tracef("swdrive: removed %s, left by an install that was killed", entry.path().c_str());
  }
}

// A copy is renamed over whatever else is at its name, but a folder cannot
// be: a folder at the installed package's name is moved, as it is, to a new
// name beside it, "<name>.aside-" and six letters or digits, and the trace
// says where. True when no folder is in the way.
bool SetFolderAside(const std::wstring& path) {
  const std::string host = pb::toHostPath(path);
  struct stat st;
  if (host.empty() || ::lstat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
  // A new empty folder of its own name, which the rename replaces.
  std::string aside = host + ".aside-XXXXXX";
  if (!::mkdtemp(aside.data())) return false;
  if (::rename(host.c_str(), aside.c_str()) != 0) {
    pb::tracef("swdrive: %s is a folder and cannot be moved aside (%s)", host.c_str(), std::strerror(errno));
    ::rmdir(aside.c_str());
    return false;
  }
  pb::tracef("swdrive: %s was a folder; it is kept as %s", host.c_str(), aside.c_str());
  return true;
}

}  // namespace

std::wstring OwnFolder() {
  const std::wstring module = pb::modulePathOf(reinterpret_cast<const void*>(&OwnFolder));
  return pb::folderOf(module);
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
  // Only a regular file at the name (not a link to one) is a copy that an
  // install made and may stand for the package when its time matches;
  // anything else there is replaced by a new copy, never read.
  if (pb::isRegularFileWithin(destination, kMaxPackageBytes)) {
    bool sourceFound = false, destinationFound = false;
    const std::wstring sourceTime = FileTimeText(source, &sourceFound);
    const std::wstring destinationTime = FileTimeText(destination, &destinationFound);
    if (destinationFound && pb::compareNoCase(sourceTime, destinationTime) == 0) return 1;
  }
  if (SetFolderAside(destination) && pb::replaceWithCopy(source, destination, kMaxPackageBytes)) return 1;
  ShowFailure(L"更新造型文件失败。", "0380");
  return 0;
}

bool UnpackModellingPackage(const std::wstring& package, const std::wstring& folder) {
  // Everything happens in a new folder of its own in the temp folder: the
  // package is read from a copy there, taken from a regular file itself
  // (never through a link, never from a FIFO that would hold the read), so
  // that the entries checked are those unpacked; and it is unpacked into a
  // folder there, so that nothing but the package's plain files ever
  // reaches swdrive's folder.
  std::random_device random;
  const std::wstring staging = pb::joinPath(
      pb::tempFolder(), pb::utf8ToWide(kStagingPrefix) + std::to_wstring(random()) + std::to_wstring(random()) +
                            L"-" + std::to_wstring(::getpid()));
  if (!pb::createFolder(staging)) return false;
  const std::string stagingHost = pb::toHostPath(staging);
  const std::wstring copy = pb::joinPath(staging, L"package.zip");
  const std::wstring files = pb::joinPath(staging, L"files");
  bool ok = pb::createFolder(files);
  if (ok && !pb::replaceWithCopy(package, copy, kMaxPackageBytes)) {
    pb::tracef("swdrive: modelling package refused: %s cannot be copied as a regular file of at most %llu bytes",
               pb::toHostPath(package).c_str(), static_cast<unsigned long long>(kMaxPackageBytes));
    ok = false;
  }
  ok = ok && CheckPackageEntries(copy, package) &&
       Unzipper::UnzipToFolder(pb::wideToGbk(copy).c_str(), pb::wideToGbk(files).c_str());
  if (ok) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(pb::toHostPath(files), error)) {
      const std::wstring name = pb::utf8ToWide(entry.path().filename().string());
      if (!entry.is_regular_file()) {
        ok = false;
        continue;
      }
      if (!IsModellingLibrary(name)) {
        pb::trace(L"swdrive: modelling package entry not installed: " + name);
        continue;
      }
      const std::wstring to = pb::joinPath(folder, name);
      // A library that this process has loaded stays as it is; one that
      // other processes have loaded is replaced by a new file, which they
      // do not see.
      if (pb::isLoadedLibraryFile(to)) {
        pb::trace(L"swdrive: loaded library not replaced: " + to);
        continue;
      }
      if (!pb::replaceWithCopy(pb::joinPath(files, name), to, kMaxUnpackedBytes)) ok = false;
    }
    if (error) ok = false;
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
  InstallLock lock(own);
  if (!lock.held()) {
    ShowFailure(L"更新造型文件失败。", "0380");
    Trace(L"***更新造型DLL失败");
    return 8;
  }
  ClearInterruptedInstalls(own);
  const std::wstring installed = pb::joinPath(own, kInstalledPackageName);
  if (UpdateModelFile(job.DllPath, installed) == 0) {
    Trace(L"***更新造型DLL失败");
    return 8;
  }
  if (!UnpackModellingPackage(installed, own)) {
    Trace(L"***解压造型DLL失败");
    g_unpackFailed = true;
    // No copy of a package that cannot be unpacked stays beside swdrive.
    pb::deleteFile(installed);
  }
  return 0;
}

}  // namespace swdrive
