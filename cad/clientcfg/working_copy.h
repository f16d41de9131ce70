// Settings and exchange files are never read or edited in place: an operation
// decrypts the encrypted file into its plain working copy in the CAD cache
// folder, works on the copy, encrypts it back when it changed it, and deletes
// it. The results of the decryption and the encryption are checked here, once
// for every caller:
//   - a failed decryption leaves no working copy, not even one left over from
//     an earlier operation, so a reader never reads stale content;
//   - a failed encryption keeps the edited copy and reports failure;
//   - the plain copy is written only into the cache folder itself: a cache
//     folder reached through a symbolic link, anywhere on the way from the
//     root (the plain text would land wherever it points), or a folder at
//     the copy's path (no decryption can replace it) refuses the operation
//     with a trace that names it, and touches nothing;
//   - the decryption writes into a file without a name until it is done (see
//     cipherold's ReplacingWriter), so a process killed meanwhile leaves no
//     plain text, and what older or interrupted writers left beside the copy
//     is removed once their process has ended;
//   - every plain copy is this user's alone: the decryption writes it 0600
//     (cipherold), the writers of plain copies write them 0600 (SaveXmlFile,
//     xml_text.h), and the cache folder is this user's (cad_folders.h);
//   - a copy whose process was killed while it used it (and an edited copy
//     kept after a failed encryption) stays in the cache folder until
//     RemoveLeftWorkingCopies, which every insertion calls first.
//     A working copy holds the cache folder locked shared while it lives, so
//     that the removal never takes a copy that is in use.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include "cad/clientcfg/clientcfg_export.h"
#include "platform/base/lock.h"

namespace clientcfg {

class CLIENTCFG_API WorkingCopy {
 public:
  // The working copy of `encryptedPath` (MakeUnEncPath).
  explicit WorkingCopy(std::wstring encryptedPath);
  // Deletes the copy, unless an encryption failed or Keep() was called.
  ~WorkingCopy();
  WorkingCopy(const WorkingCopy&) = delete;
  WorkingCopy& operator=(const WorkingCopy&) = delete;

  const std::wstring& encryptedPath() const { return encryptedPath_; }
  const std::wstring& path() const { return copyPath_; }
  // The copy's path in GBK for the narrow readers and writers; null when
  // the path has a character that GBK cannot represent.
  const char* ansiPath() const { return ansiValid_ ? ansiPath_.c_str() : nullptr; }

  // MyAES::decFileW with the settings password: 0 done; any other result of
  // MyAES, and the copy is gone; -1 when the copy's place is refused.
  int Decrypt();
  // Whether a plain copy may be written at the copy's path (see above);
  // whatever else lies there (a file, a link, a FIFO) is removed first.
  bool PlaceIsSound();
  // MyAES::encFileW of the copy over the encrypted file: 0 done, and the copy
  // is deleted; otherwise the copy stays.
  int Encrypt();
  // Deletes the copy now.
  void Remove();
  // Leaves the copy in the cache folder when this object goes.
  void Keep() { keep_ = true; }

 private:
  std::wstring encryptedPath_;
  std::wstring copyPath_;
  std::string ansiPath_;
  bool ansiValid_ = false;
  bool keep_ = false;
  bool refused_ = false;  // the place was refused: nothing is touched there
  std::unique_ptr<platform::base::FolderLock> inUse_;  // the cache folder, held shared
};

// Removes the plain working copies that operations killed meanwhile left in
// the cache folder ("<name>_UnEnc", and their writers' temporary files): this
// user's regular files of those names, when no working copy of this user is
// alive in any process (the cache folder is locked exclusively, without
// waiting; when it is held nothing is removed). The number removed.
CLIENTCFG_API int RemoveLeftWorkingCopies();

using PlainFileOperation = std::function<bool(const char* plainPath)>;

// Decrypts the file and runs `read` on the copy; the copy is deleted after.
// When the decryption fails the reader still runs and finds no file, so that
// it reports a missing or unreadable file in its own way. False when the copy's
// path has no GBK form (the reader does not run) or the reader returns false.
CLIENTCFG_API bool ReadEncryptedFile(const std::wstring& encryptedPath, const PlainFileOperation& read);
// Decrypts the file, runs `change` on the copy and, when it returns true,
// encrypts the copy back. True only when all three succeeded. Nothing runs
// when the decryption fails.
CLIENTCFG_API bool ChangeEncryptedFile(const std::wstring& encryptedPath, const PlainFileOperation& change);
// Runs `write` to make a plain file at the copy's path and encrypts it to the
// encrypted path. True only when both succeeded.
CLIENTCFG_API bool CreateEncryptedFile(const std::wstring& encryptedPath, const PlainFileOperation& write);

}  // namespace clientcfg
