#include "cad/clientcfg/working_copy.h"

#include <string_view>
#include <utility>

#include "cad/clientcfg/ansi_text.h"
#include "cad/clientcfg/cad_folders.h"
#include "crypto/cipherold/myaes.h"
#include "platform/base/file_guard.h"
#include "platform/base/files.h"
#include "platform/base/settings.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace pb = platform::base;

namespace clientcfg {

namespace {

constexpr std::wstring_view kCopyMark = L"_UnEnc";

// A name that MakeUnEncPath gives ("<title>_UnEnc"), or that the decryption's
// writer ("<copy>.~<pid>-<hex>.tmp") or a plain file's writer
// ("<copy>.partial-XXXXXX") gives its temporary file beside such a copy.
bool IsCopyName(std::string_view name) {
  const std::string mark = pb::wideToUtf8(kCopyMark);
  const size_t at = name.rfind(mark);
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view rest = name.substr(at + mark.size());
  const auto startsWith = [&](std::string_view head) { return rest.substr(0, head.size()) == head; };
  return rest.empty() || (startsWith(".~") && rest.size() > 6 && rest.substr(rest.size() - 4) == ".tmp") ||
         (startsWith(".partial-") && rest.size() == 15);
}

}  // namespace

WorkingCopy::WorkingCopy(std::wstring encryptedPath) : encryptedPath_(std::move(encryptedPath)) {
  MakeUnEncPath(copyPath_, encryptedPath_);
  ansiValid_ = AnsiPathOf(copyPath_, ansiPath_);
  // The removal of left copies holds the folder only for the few moments it
  // takes, so the lock is had at once. Without it (a cache folder that is
  // missing or a link, which PlaceIsSound refuses) nothing is held.
  inUse_ = std::make_unique<pb::FolderLock>(pb::folderOf(copyPath_), false, 2000);
}

WorkingCopy::~WorkingCopy() {
  if (!keep_) Remove();
}

bool WorkingCopy::PlaceIsSound() {
  const std::wstring cache = pb::folderOf(copyPath_);
  std::wstring refusal;
  if (const std::wstring link = pb::linkOnTheWay(cache); !link.empty()) {
    refusal = L"on the way to the cache folder " + cache + L", " + link + L" is a symbolic link";
  } else if (pb::isFolder(copyPath_) && !pb::isSymbolicLink(copyPath_)) {
    refusal = L"its working copy's path " + copyPath_ + L" is a folder; remove it";
  }
  if (!refusal.empty()) {
    refused_ = true;
    pb::trace(L"clientcfg: " + pb::fileNameOf(encryptedPath_) + L" is not decrypted: " + refusal);
    return false;
  }
  // Not this file's content, and nothing to write through.
  if (pb::pathExists(copyPath_) || pb::isSymbolicLink(copyPath_)) pb::deleteFile(copyPath_);
  return true;
}

int WorkingCopy::Decrypt() {
  if (!PlaceIsSound()) return -1;
  MyAES aes;
  const int result = aes.decFileW(encryptedPath_.c_str(), copyPath_.c_str(),
                                  pb::settingsPasswordW().c_str());
  if (result != 0) {
    // Whatever lies at the copy's path now is not this file's content.
    Remove();
    pb::tracef("clientcfg: decryption of a settings file failed (%d)", result);
  }
  return result;
}

int WorkingCopy::Encrypt() {
  MyAES aes;
  const int result = aes.encFileW(copyPath_.c_str(), encryptedPath_.c_str(),
                                  pb::settingsPasswordW().c_str());
  if (result == 0) {
    Remove();
  } else {
    // The edit lives only in the copy now: keep it.
    keep_ = true;
    pb::tracef("clientcfg: encryption of a settings file failed (%d); the working copy stays", result);
  }
  return result;
}

void WorkingCopy::Remove() {
  if (!refused_ && pb::pathExists(copyPath_)) pb::deleteFile(copyPath_);
}

bool ReadEncryptedFile(const std::wstring& encryptedPath, const PlainFileOperation& read) {
  WorkingCopy copy(encryptedPath);
  if (!copy.ansiPath()) return false;
  copy.Decrypt();
  return read(copy.ansiPath());
}

bool ChangeEncryptedFile(const std::wstring& encryptedPath, const PlainFileOperation& change) {
  WorkingCopy copy(encryptedPath);
  if (!copy.ansiPath()) return false;
  if (copy.Decrypt() != 0) return false;
  if (!change(copy.ansiPath())) return false;
  return copy.Encrypt() == 0;
}

bool CreateEncryptedFile(const std::wstring& encryptedPath, const PlainFileOperation& write) {
  WorkingCopy copy(encryptedPath);
  if (!copy.ansiPath() || !copy.PlaceIsSound()) return false;
  if (!write(copy.ansiPath())) return false;
  return copy.Encrypt() == 0;
}

int RemoveLeftWorkingCopies() {
  std::wstring cache;
  GetCacheDir(cache);
  // Nothing is done through a link that another user planted (PlaceIsSound).
  if (!pb::linkOnTheWay(cache).empty()) return 0;
  const pb::FolderLock all(cache, true, 0);
  if (!all.held()) return 0;
  return pb::removeOwnFiles(cache, IsCopyName, "an operation on an encrypted file");
}

}  // namespace clientcfg
