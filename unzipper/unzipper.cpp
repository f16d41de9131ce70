#include "unzipper/unzipper.h"

#include <sys/stat.h>
#include <unzip.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace pb = platform::base;

namespace {

constexpr size_t kMaxPath = 260;
constexpr size_t kCopyPiece = 2048;
// General-purpose flag bit 11: the entry's name and comment are UTF-8.
constexpr uint32_t kFlagUtf8 = 0x800;

// The process's file-mode mask, read without changing it (umask() would set
// it for every thread for a moment); 022 where the system does not tell.
mode_t currentUmask() {
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status))
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  return 022;
}

// Paths are split on their wide form: the second byte of a GBK character
// can be the byte of '\'.
bool HasSeparator(std::wstring_view path) { return path.find_first_of(L"\\/") != std::wstring_view::npos; }
std::string ParentOf(const std::wstring& path) { return pb::wideToGbk(pb::folderOf(path)); }

// The folder joined with a name, with one '\' between them.
std::string joinFolder(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

// Makes one folder. Another unpack (another thread or process) may make the
// same folder between the look and the make: a folder that is there after a
// failed make is the folder wanted, so that unpacks side by side into a parent
// that neither found made both go on.
bool MakeOneFolder(const std::wstring& folder) {
  return pb::createFolder(folder) || pb::isFolder(folder);
}

}  // namespace

Unzipper::Unzipper(FolderRule rule) : rule_(rule) { Open(nullptr); }

Unzipper::~Unzipper() { CloseArchive(); }

void Unzipper::CloseArchive() {
  if (archive_) {
    unzCloseCurrentFile(archive_);
    unzClose(archive_);
  }
  archive_ = nullptr;
  defaultFolder_.clear();
  extractedBytes_ = 0;
  extractedEntries_ = 0;
}

void Unzipper::SetLimits(uint64_t maxTotalBytes, uint64_t maxEntries) {
  maxTotalBytes_ = maxTotalBytes;
  maxEntries_ = maxEntries;
}

bool Unzipper::Close() {
  bool closed = false;
  if (archive_) {
    unzCloseCurrentFile(archive_);
    closed = unzClose(archive_) == UNZ_OK;
  }
  archive_ = nullptr;
  defaultFolder_.clear();
  return closed;
}

bool Unzipper::Open(const char* path) {
  CloseArchive();
  if (path == nullptr || *path == 0) return false;
  const std::wstring full = pb::fullPath(pb::gbkToWide(path));
  if (full.empty() || full.size() >= kMaxPath) return false;
  const std::string host = pb::toHostPath(full);
  if (host.empty()) return false;
  archive_ = unzOpen(host.c_str());
  if (archive_) {
    // Drive, folder and file name without the extension.
    defaultFolder_ = pb::wideToGbk(pb::withoutExtension(full));
  }
  return archive_ != nullptr;
}

bool Unzipper::GotoFirstEntry() {
  return archive_ != nullptr && unzGoToFirstFile(archive_) == UNZ_OK;
}

bool Unzipper::GetEntryInfo(UnzipEntryInfo& info) {
  if (!archive_) return false;
  info = UnzipEntryInfo{};
  unz_file_info fi{};
  // Names up to the zip format's limit; a name is a GBK path once converted.
  std::vector<char> name(0x10000, '\0');
  char comment[sizeof(info.comment)] = {};
  // One byte less than the buffers, so that the texts stay terminated.
  if (unzGetCurrentFileInfo(archive_, &fi, name.data(), static_cast<uLong>(name.size() - 1), nullptr, 0,
                            comment, sizeof(comment) - 1) != UNZ_OK)
    return false;
  std::string nameText(name.data()), commentText(comment);
  if (fi.flag & kFlagUtf8) {
    // Names flagged UTF-8 become the GBK paths the system works with; a name
    // with a character that GBK lacks cannot be written and fails.
    bool lossy = false;
    nameText = pb::fromWide(pb::utf8ToWide(nameText), pb::CP_GBK, &lossy);
    if (lossy || pb::wideToUtf8(pb::utf8ToWide(name.data())) != name.data()) {
      pb::tracef("unzip: entry name has no GBK form: %s", name.data());
      info = UnzipEntryInfo{};
      return false;
    }
    commentText = pb::utf8ToGbk(commentText);
  }
  if (nameText.size() >= sizeof(info.name)) {  // longer than a path may be
    info = UnzipEntryInfo{};
    return false;
  }
  std::memcpy(info.name, nameText.c_str(), nameText.size() + 1);
  commentText.resize(std::min(commentText.size(), sizeof(info.comment) - 1));
  std::memcpy(info.comment, commentText.c_str(), commentText.size() + 1);
  info.version = static_cast<uint32_t>(fi.version);
  info.versionNeeded = static_cast<uint32_t>(fi.version_needed);
  info.flags = static_cast<uint32_t>(fi.flag);
  info.compressionMethod = static_cast<uint32_t>(fi.compression_method);
  info.dosDateTime = static_cast<uint32_t>(fi.dosDate);
  info.crc = static_cast<uint32_t>(fi.crc);
  info.compressedSize = static_cast<uint32_t>(fi.compressed_size);
  info.uncompressedSize = static_cast<uint32_t>(fi.uncompressed_size);
  info.internalAttributes = static_cast<uint32_t>(fi.internal_fa);
  info.externalAttributes = static_cast<uint32_t>(fi.external_fa);
  for (char* p = info.name; *p; ++p)
    if (*p == '/') *p = '\\';
  info.isFolder = (info.externalAttributes & pb::kAttrDirectory) != 0;
  return true;
}

bool Unzipper::IsSafeEntryName(const std::string& name) {
  const std::wstring w = pb::gbkToWide(name);
  if (w.empty()) return false;
  if (w[0] == L'\\' || w[0] == L'/') return false;            // absolute
  if (w.size() >= 2 && w[1] == L':') return false;             // drive letter
  size_t start = 0;
  while (start <= w.size()) {
    size_t end = w.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = w.size();
    if (w.compare(start, end - start, L"..") == 0) return false;  // leaves the folder
    start = end + 1;
  }
  return true;
}

bool Unzipper::MakeFolder(const char* path) const {
  return rule_ == FolderRule::DrivePath ? MakeDriveFolderPath(path) == 0 : MakeFolderPath(path);
}

bool Unzipper::ExtractEntry(const char* folder) {
  if (!archive_) return false;
  const std::string outFolder = folder ? std::string(folder) : defaultFolder_;
  if (!MakeFolder(outFolder.c_str())) return false;

  UnzipEntryInfo info;
  if (!GetEntryInfo(info)) return false;
  if (!IsSafeEntryName(info.name)) {
    pb::tracef("unzip: entry refused, it would leave the output folder: %s", info.name);
    return false;
  }
  {
    unz_file_info64 declared{};
    if (unzGetCurrentFileInfo64(archive_, &declared, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
      return false;
    const uint64_t size = info.isFolder ? 0 : static_cast<uint64_t>(declared.uncompressed_size);
    if (extractedEntries_ >= maxEntries_ || size > maxTotalBytes_ - extractedBytes_) {
      pb::tracef("unzip: entry refused, the archive holds more than allowed: %s", info.name);
      return false;
    }
    ++extractedEntries_;
  }
  const std::string target = joinFolder(outFolder, info.name);
  if (info.isFolder) return MakeFolder(target.c_str());

  if (!MakeParentFolder(target.c_str())) return false;
  const std::wstring wideTarget = pb::gbkToWide(target);
  // The file is made anew; a read-only file in the way cannot be replaced.
  const uint32_t existing = pb::getFileAttributes(wideTarget);
  if (existing != pb::kInvalidFileAttributes &&
      (existing & (pb::kAttrReadOnly | pb::kAttrDirectory)) != 0)
    return false;
  FILE* file = pb::openFile(wideTarget, "wb");
  if (!file) return false;
  if (unzOpenCurrentFile(archive_) != UNZ_OK) {
    std::fclose(file);
    return false;
  }
  // The declared size bounds what the entry may write, and the data must
  // fill it: more is never written, and less (data cut short, which the CRC
  // check at the end does not see) fails.
  unz_file_info64 sizes{};
  const bool sized = unzGetCurrentFileInfo64(archive_, &sizes, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
  const uint64_t declared = sized ? static_cast<uint64_t>(sizes.uncompressed_size) : 0;
  uint64_t written = 0;
  std::vector<char> buffer(kCopyPiece);
  bool complete = false;
  for (;;) {
    const int n = unzReadCurrentFile(archive_, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n == 0) {
      complete = sized && written == declared;
      break;
    }
    if (n < 0 || static_cast<uint64_t>(n) > declared - written) break;
    if (std::fwrite(buffer.data(), 1, static_cast<size_t>(n), file) != static_cast<size_t>(n))
      break;
    written += static_cast<uint64_t>(n);
  }
  if (std::fclose(file) != 0) complete = false;
  // Closing the entry checks its CRC: data that does not match is a failure.
  if (unzCloseCurrentFile(archive_) != UNZ_OK) complete = false;
  if (!complete) return false;
  extractedBytes_ += written;

  SetFileTimeFromDos(target.c_str(), info.dosDateTime);
  pb::setFileAttributes(wideTarget, info.externalAttributes);
  // Entries made on a Unix system carry their permission bits in the high
  // half of the external attributes; keep them (the executable bit above all,
  // which a program in the archive needs to be started here), as far as the
  // process's umask allows and never writable by group or others.
  const uint32_t unixMode = info.externalAttributes >> 16;
  if ((info.version >> 8) == 3 && unixMode != 0) {
    mode_t mode = unixMode & 0777 & ~currentUmask() & ~mode_t(022);
    if (info.externalAttributes & pb::kAttrReadOnly) mode &= ~mode_t(0222);
    ::chmod(pb::toHostPath(wideTarget).c_str(), mode);
  }
  return true;
}

bool Unzipper::ExtractAll(const char* folder) {
  if (!archive_) return false;
  unz_global_info global{};
  if (unzGetGlobalInfo(archive_, &global) != UNZ_OK || global.number_entry == 0) return false;
  if (global.number_entry > maxEntries_) {
    pb::tracef("unzip: archive refused, %lu entries", static_cast<unsigned long>(global.number_entry));
    return false;
  }
  if (!GotoFirstEntry()) return false;
  const std::string outFolder = folder ? std::string(folder) : defaultFolder_;
  if (!MakeFolder(outFolder.c_str())) return false;
  for (;;) {
    if (!ExtractEntry(outFolder.c_str())) return false;
    if (unzGoToNextFile(archive_) != UNZ_OK) return true;
  }
}

bool Unzipper::UnzipToFolder(const char* archive, const char* folder) {
  Unzipper unzipper;
  if (!unzipper.Open(archive)) {
    unzipper.Close();
    return false;
  }
  const bool extracted = unzipper.ExtractAll(folder);
  unzipper.Close();
  return extracted;
}

bool Unzipper::MakeFolderPath(const char* path) {
  if (path == nullptr) return false;
  if (std::strlen(path) >= kMaxPath) return false;
  std::wstring w = pb::gbkToWide(path);
  while (!w.empty() && w.back() == L' ') w.pop_back();
  while (!w.empty() && w.back() == L'\\') w.pop_back();
  if (w.empty()) return false;
  const uint32_t attributes = pb::getFileAttributes(w);
  if (attributes != pb::kInvalidFileAttributes) return (attributes & pb::kAttrDirectory) != 0;
  if (!HasSeparator(w)) return true;
  if (!MakeFolderPath(ParentOf(w).c_str())) return false;
  return MakeOneFolder(w);
}

int Unzipper::MakeDriveFolderPath(const char* path) {
  if (path == nullptr) return -100;
  if (std::strlen(path) > 2 && path[1] != ':') return -100;
  return MakeFolderTree(path) ? 0 : -100;
}

bool Unzipper::MakeFolderTree(const char* path) {
  if (path == nullptr) return false;
  std::wstring w = pb::gbkToWide(path);
  if (w.empty()) return false;
  if (pb::getFileAttributes(w) != pb::kInvalidFileAttributes) return true;
  while (!w.empty() && w.back() == L'\\') w.pop_back();
  if (!HasSeparator(w)) return false;
  if (!MakeFolderTree(ParentOf(w).c_str())) return false;
  return MakeOneFolder(w);
}

bool Unzipper::MakeParentFolder(const char* path) const {
  if (path == nullptr) return false;
  const std::wstring w = pb::gbkToWide(path);
  if (!HasSeparator(w)) return false;
  return MakeFolder(ParentOf(w).c_str());
}

bool Unzipper::SetFileTimeFromDos(const char* path, uint32_t dosDateTime) {
  if (path == nullptr) return false;
  const std::wstring w = pb::gbkToWide(path);
  FILE* file = pb::openFile(w, "r+b");  // the existing file, for reading and writing
  if (!file) return false;
  std::fclose(file);
  uint64_t local = 0;
  if (!pb::dosDateTimeToFileTime(static_cast<uint16_t>(dosDateTime >> 16),
                                 static_cast<uint16_t>(dosDateTime & 0xFFFF), local))
    return false;
  return pb::setLastWriteTime(w, pb::localFileTimeToFileTime(local));
}
