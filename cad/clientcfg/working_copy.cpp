#include "cad/clientcfg/working_copy.h"

#include <utility>

#include "cad/clientcfg/ansi_text.h"
#include "cad/clientcfg/cad_folders.h"
#include "crypto/cipherold/myaes.h"
#include "platform/base/files.h"
#include "platform/base/settings.h"
#include "platform/base/trace.h"

namespace pb = platform::base;

namespace clientcfg {

WorkingCopy::WorkingCopy(std::wstring encryptedPath) : encryptedPath_(std::move(encryptedPath)) {
  MakeUnEncPath(copyPath_, encryptedPath_);
  ansiValid_ = AnsiPathOf(copyPath_, ansiPath_);
}

WorkingCopy::~WorkingCopy() {
  if (!keep_) Remove();
}

int WorkingCopy::Decrypt() {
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
  if (pb::pathExists(copyPath_)) pb::deleteFile(copyPath_);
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
  if (!copy.ansiPath()) return false;
  if (!write(copy.ansiPath())) return false;
  return copy.Encrypt() == 0;
}

}  // namespace clientcfg
