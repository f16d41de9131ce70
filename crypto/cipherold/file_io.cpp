#include "crypto/cipherold/file_io.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cwchar>
#include <random>

#include "platform/base/file_guard.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/text.h"

namespace pb = platform::base;

namespace cipherold {

File openForReading(const char* ansiPath) {
  if (!ansiPath || !*ansiPath) return File();
  return File(pb::openRegularFile(pb::gbkToWide(ansiPath)));
}

int64_t sizeOf(FILE* file) {
  struct stat st {};
  if (!file || ::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool readExactly(FILE* file, void* buffer, size_t bytes) {
  return bytes == 0 || std::fread(buffer, 1, bytes, file) == bytes;
}

ReplacingWriter::ReplacingWriter(const char* ansiDestination)
    : m_destination(pb::gbkToWide(ansiDestination)) {}

ReplacingWriter::~ReplacingWriter() { discard(); }

// The temporary file gets a name nobody can foretell and is made new
// ("x": never an existing file, never through a link planted at its name),
// since it may receive plain text.
bool ReplacingWriter::open() {
  if (m_destination.empty() || m_file) return false;
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 8 && !m_file; ++attempt) {
    const uint64_t tag = (uint64_t{random()} << 32) ^ random() ^ counter.fetch_add(1);
    wchar_t hex[17];
    std::swprintf(hex, 17, L"%016llx", static_cast<unsigned long long>(tag));
    m_temporary = m_destination + L".~" + std::to_wstring(pb::currentProcessId()) + L"-" + hex + L".tmp";
    m_file = pb::openFile(m_temporary, "wbx");
    if (!m_file && errno != EEXIST) break;
  }
  if (!m_file) m_temporary.clear();
  return m_file != nullptr;
}

bool ReplacingWriter::write(const void* data, size_t bytes) {
  if (!m_file) return false;
  if (bytes && std::fwrite(data, 1, bytes, m_file) != bytes) m_ok = false;
  return m_ok;
}

bool ReplacingWriter::commit() {
  if (!m_file) return false;
  const bool healthy = std::ferror(m_file) == 0;
  const bool closed = std::fclose(m_file) == 0 && healthy;
  m_file = nullptr;
  if (!closed || !m_ok || !pb::moveFile(m_temporary, m_destination, true)) {
    discard();
    return false;
  }
  m_temporary.clear();
  return true;
}

void ReplacingWriter::discard() {
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  if (!m_temporary.empty()) {
    pb::deleteFile(m_temporary);
    m_temporary.clear();
  }
}

}  // namespace cipherold
