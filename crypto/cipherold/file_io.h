// File access of cipherold's file functions. Paths are narrow Windows paths in
// the ANSI code page; platform/base maps them to the host.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace cipherold {

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

File openForReading(const char* ansiPath);
// Size of an open file; -1 when it cannot be told.
int64_t sizeOf(FILE* file);
bool readExactly(FILE* file, void* buffer, size_t bytes);

// The output of a file operation. The bytes go to a temporary file in the
// destination's folder, without a name where the file system allows it (a
// process killed meanwhile leaves nothing), which commit() names and renames
// over the destination. Until then the destination is untouched, so a failed
// operation never leaves a half-written file, and a source that is also the
// destination is read whole before it is replaced. A writer destroyed
// without commit() removes its temporary file; open() removes those of
// writers whose process has ended. The output of a decryption is plain text:
// its file is made for this user alone (0600) from its first byte; any
// other file gets the usual mode (0666 less the umask).
class ReplacingWriter {
 public:
  enum class Contents { Any, PlainText };
  explicit ReplacingWriter(const char* ansiDestination, Contents contents = Contents::Any);
  ~ReplacingWriter();
  ReplacingWriter(const ReplacingWriter&) = delete;
  ReplacingWriter& operator=(const ReplacingWriter&) = delete;

  // Creates the temporary file; false when it cannot be created.
  bool open();
  FILE* file() const { return m_file; }
  bool write(const void* data, size_t bytes);
  // Closes the temporary file and renames it over the destination.
  bool commit();
  const std::wstring& temporaryPath() const { return m_temporary; }

 private:
  bool nameTheFile();
  void discard();

  std::wstring m_destination;
  std::wstring m_temporary;
  FILE* m_file = nullptr;
  unsigned m_mode;  // of the new file, before the umask
  bool m_ok = true;
};

}  // namespace cipherold
