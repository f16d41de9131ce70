// Extracts the entries of a zip archive into a folder, making the folders the
// entries need and giving each file the DOS date, time and attributes stored
// for it. All paths are narrow (GBK) Windows paths.
//
// Two builds of the class exist in the system and differ only in how they make
// folders; the difference is a constructor parameter:
//  - FolderRule::AnyPath (swdrive): `MakeFolderPath` — trailing blanks and '\'
//    are cut, a name taken by a file fails, a path without a separator
//    succeeds.
//  - FolderRule::DrivePath (partdesk): `MakeDriveFolderPath` — only paths
//    with a drive letter, an existing file counts as made, a path without a
//    separator fails, trailing blanks are kept.
// '\' and '/' both separate folders; paths are split by characters, never
// inside a double-byte GBK character.
//
// Entry names that would leave the output folder (a ".." component, a leading
// '\' or '/', a drive letter) are refused: the entry, and so the extraction,
// fails. Data whose CRC does not match fails too, and so does data longer or
// shorter than the entry's declared size (no more than that size is written).
//
// Names flagged UTF-8 in the archive (general-purpose bit 11) are converted to
// GBK; one with a character GBK lacks fails. Unix permission bits stored with
// an entry are applied under the process's umask, never with write permission
// for group or others.
#pragma once
#include <cstdint>
#include <string>

struct UnzipEntryInfo {
  char name[260] = {};      // path inside the archive (GBK), '/' turned into '\'
  char comment[255] = {};
  uint32_t version = 0;     // version made by
  uint32_t versionNeeded = 0;
  uint32_t flags = 0;
  uint32_t compressionMethod = 0;
  uint32_t dosDateTime = 0;  // date in the high 16 bits, time in the low 16 bits
  uint32_t crc = 0;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  uint32_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  bool isFolder = false;     // external attributes have 0x10
};

class Unzipper {
 public:
  enum class FolderRule { AnyPath, DrivePath };

  explicit Unzipper(FolderRule rule = FolderRule::AnyPath);
  virtual ~Unzipper();
  Unzipper(const Unzipper&) = delete;
  Unzipper& operator=(const Unzipper&) = delete;

  // Closes any open archive, then opens `path`. The default output folder
  // becomes the archive's full path without its extension (a folder named
  // like the archive, beside it).
  bool Open(const char* path);
  // Closes the current entry and the archive; true when it closed without error.
  bool Close();
  bool GotoFirstEntry();
  bool GetEntryInfo(UnzipEntryInfo& info);
  // Writes the current entry below `folder` (the default folder when null).
  bool ExtractEntry(const char* folder = nullptr);
  // Writes every entry below `folder`; false at the first entry that fails.
  bool ExtractAll(const char* folder = nullptr);

  // Caps what the extractions since the last Open may write: the sum of the
  // entries' declared sizes and the number of entries (folders count). An
  // entry that would pass either cap is refused (traced) before anything of
  // it is written, and so fails its extraction. No caps unless set.
  void SetLimits(uint64_t maxTotalBytes, uint64_t maxEntries);

  const std::string& GetDefaultFolder() const { return defaultFolder_; }
  bool IsOpen() const { return archive_ != nullptr; }

  // Opens `archive`, extracts everything into `folder` (AnyPath rule), closes.
  static bool UnzipToFolder(const char* archive, const char* folder);

  static bool MakeFolderPath(const char* path);
  static int MakeDriveFolderPath(const char* path);  // 0 made, -100 failure
  static bool MakeFolderTree(const char* path);
  static bool SetFileTimeFromDos(const char* path, uint32_t dosDateTime);
  // The part of `path` before its last '\' made with this object's rule.
  bool MakeParentFolder(const char* path) const;

  // True when an entry name (with '\' separators) stays below the folder it is
  // extracted into.
  static bool IsSafeEntryName(const std::string& name);

 private:
  bool MakeFolder(const char* path) const;  // by the rule
  void CloseArchive();

  void* archive_ = nullptr;  // unzFile
  std::string defaultFolder_;
  FolderRule rule_;
  uint64_t maxTotalBytes_ = UINT64_MAX;
  uint64_t maxEntries_ = UINT64_MAX;
  uint64_t extractedBytes_ = 0;    // since Open
  uint64_t extractedEntries_ = 0;  // since Open
};
