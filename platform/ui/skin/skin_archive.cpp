/*
 * Finds one entry of a zip archive held in memory and unpacks it into a string. A set of minizip
 * file callbacks reads over a MemoryFile cursor, so minizip sees the caller's buffer as a
 * read-only file. ReadZipFile wires those callbacks up and walks the archive's entries. It
 * compares each entry name after folding ASCII case and backslashes, and reads the first match in
 * full. The result counts only when reading stopped exactly at the header's size and minizip's
 * close reported no error; otherwise the output is cleared.
 */
#include "platform/ui/skin/skin_archive.h"

#include <algorithm>
#include <cstring>

#include <unzip.h>

#include "platform/base/text.h"

namespace platform::ui::skin {
namespace {

// minizip's file functions over a block of memory, read only.
struct MemoryFile {
  const unsigned char* data;
  size_t size;
  size_t pos = 0;
};

voidpf ZCALLBACK memOpen(voidpf opaque, const void*, int mode) {
  // Only read mode is served. The opaque pointer is the MemoryFile itself, so it doubles as the
  // stream handle, and each open rewinds it to the start.
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  auto* source = static_cast<MemoryFile*>(opaque);
  source->pos = 0;
  return source;
}

uLong ZCALLBACK memRead(voidpf, voidpf stream, void* buf, uLong size) {
  auto* f = static_cast<MemoryFile*>(stream);
  // Guards the subtraction against a position past the end. For example, size 10 and pos 10 give 0
  // bytes, which minizip reads as end of file.
  const size_t left = f->pos < f->size ? f->size - f->pos : 0;
  const size_t n = std::min<size_t>(left, size);
  if (n) std::memcpy(buf, f->data + f->pos, n);
  f->pos += n;
  return static_cast<uLong>(n);
}

// Writes report zero bytes written, because the memory is read only.
uLong ZCALLBACK memWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK memTell(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->pos; }

long ZCALLBACK memSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* f = static_cast<MemoryFile*>(stream);
  ZPOS64_T base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = f->pos; break;
    case ZLIB_FILEFUNC_SEEK_END: base = f->size; break;
    default: return -1;
  }
  // Rejects targets past the end without overflow. Offset is checked against size first, so size -
  // offset cannot wrap. For example, size 100 with SEEK_CUR from 90 and offset 20 fails, since 90
  // > 80.
  if (offset > f->size || base > f->size - offset) return -1;
  f->pos = static_cast<size_t>(base + offset);
  return 0;
}

// Close and error do nothing, since the buffer belongs to the caller.
int ZCALLBACK memClose(voidpf, voidpf) { return 0; }
int ZCALLBACK memError(voidpf, voidpf) { return 0; }

// Names compare without regard to ASCII case, with '\' and '/' alike.
std::string normalised(std::string name) {
  for (char& c : name) {
    if (c == '\\') c = '/';
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

}  // namespace

bool ReadZipFile(const void* data, size_t size, const std::wstring& name, std::string& bytes) {
  bytes.clear();
  // Cleared first, so every false return leaves bytes empty.
  if (!data || size == 0 || name.empty()) return false;
  // The callbacks point at this stack object, so the unzFile must be closed before returning.
  MemoryFile source{static_cast<const unsigned char*>(data), size};
  zlib_filefunc64_def funcs{};
  funcs.zopen64_file = memOpen;
  funcs.zread_file = memRead;
  funcs.zwrite_file = memWrite;
  funcs.ztell64_file = memTell;
  funcs.zseek64_file = memSeek;
  funcs.zclose_file = memClose;
  funcs.zerror_file = memError;
  funcs.opaque = &source;
  // The name given here reaches memOpen, which ignores it.
  unzFile zip = unzOpen2_64("memory", &funcs);
  if (!zip) return false;
  // Names in the archive are UTF-8 (or plain ASCII, as the skin's are).
  const std::string wanted = normalised(platform::base::wideToUtf8(name));
  bool found = false;
  bool ok = false;
  // The loop ends at the first name that matches. A later entry with the same normalised name is
  // never read.
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK && !found; rc = unzGoToNextFile(zip)) {
    unz_file_info64 info{};
    char fileName[512] = {};
    // One byte is held back, so the zero-filled buffer always stays terminated.
    if (unzGetCurrentFileInfo64(zip, &info, fileName, sizeof fileName - 1, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    if (normalised(fileName) != wanted) continue;
    found = true;
    // The size is checked from the header before any allocation. Since found is already set, the
    // loop ends with ok false.
    if (info.uncompressed_size > kMaxSkinFileBytes) break;
    if (unzOpenCurrentFile(zip) != UNZ_OK) break;
    bytes.resize(static_cast<size_t>(info.uncompressed_size));
    size_t got = 0;
    int n = 0;
    // Stops when the buffer is full, when the stream ends early (n is 0) or on an error (n < 0).
    while (got < bytes.size() &&
           (n = unzReadCurrentFile(zip, bytes.data() + got, static_cast<unsigned>(bytes.size() - got))) > 0) {
      got += static_cast<size_t>(n);
    }
    // The stream must end where the header said, and its CRC must match.
    char extra = 0;
    // n >= 0 excludes an earlier read error. A further one-byte read that returns 0 shows there is
    // nothing past the header's size.
    const bool atEnd = n >= 0 && unzReadCurrentFile(zip, &extra, 1) == 0;
    // got == size catches a stream shorter than its header claimed.
    ok = unzCloseCurrentFile(zip) == UNZ_OK && atEnd && got == bytes.size();
  }
  unzClose(zip);
  if (!ok) bytes.clear();
  return ok;
}

}  // namespace platform::ui::skin
