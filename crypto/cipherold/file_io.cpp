#include "crypto/cipherold/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cwchar>
#include <random>
#include <string>
#include <string_view>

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

ReplacingWriter::ReplacingWriter(const char* ansiDestination, Contents contents)
    : m_destination(pb::gbkToWide(ansiDestination)), m_mode(contents == Contents::PlainText ? 0600 : 0666) {}

ReplacingWriter::~ReplacingWriter() { discard(); }

namespace {

// A temporary file beside the destination is "<destination>.~<pid>-<16 hex
// digits>.tmp": a name nobody can foretell, which tells whose it is.
constexpr std::string_view kTemporaryMark = ".~";
constexpr std::string_view kTemporaryEnd = ".tmp";

std::wstring newTemporaryName(const std::wstring& destination) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  const uint64_t tag = (uint64_t{random()} << 32) ^ random() ^ counter.fetch_add(1);
  wchar_t hex[17];
  std::swprintf(hex, 17, L"%016llx", static_cast<unsigned long long>(tag));
  return destination + L".~" + std::to_wstring(pb::currentProcessId()) + L"-" + hex + L".tmp";
}

// The process that wrote a temporary file whose name is the destination's
// and `rest`; 0 when `rest` is not what a temporary file's name adds.
int writerOfTemporary(std::string_view rest) {
  if (rest.size() < kTemporaryMark.size() + 1 + 1 + 16 + kTemporaryEnd.size() ||
      rest.substr(0, kTemporaryMark.size()) != kTemporaryMark ||
      rest.substr(rest.size() - kTemporaryEnd.size()) != kTemporaryEnd)
    return 0;
  rest = rest.substr(kTemporaryMark.size(), rest.size() - kTemporaryMark.size() - kTemporaryEnd.size());
  const size_t dash = rest.find('-');
  if (dash == 0 || dash > 9 || rest.size() - dash - 1 != 16) return 0;
  const auto digits = [](std::string_view text, const char* allowed) {
    return text.find_first_not_of(allowed) == std::string_view::npos;
  };
  if (!digits(rest.substr(0, dash), "0123456789") || !digits(rest.substr(dash + 1), "0123456789abcdef")) return 0;
  return std::stoi(std::string(rest.substr(0, dash)));
}

}  // namespace

// The bytes go to a file without a name in the destination's folder
// (O_TMPFILE), which a killed process leaves nowhere; it gets a name only
// when it is complete, at commit. On a file system without such files, the
// temporary file is named at once, made new (never an existing file, never
// through a link planted at its name). Either way, what writers killed
// before their commit left beside the destination goes first, once their
// process has ended: it may be plain text.
bool ReplacingWriter::open() {
  if (m_destination.empty() || m_file) return false;
  pb::removeLeftByEndedProcesses(m_destination, writerOfTemporary);
  const std::string host = pb::toHostPath(m_destination);
  const size_t slash = host.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : host.substr(0, slash == 0 ? 1 : slash);
  const int fd = host.empty() ? -1 : ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, m_mode);
  if (fd >= 0) {
    m_file = ::fdopen(fd, "wb");
    if (m_file) return true;
    ::close(fd);
  }
  for (int attempt = 0; attempt < 8 && !m_file; ++attempt) {
    m_temporary = newTemporaryName(m_destination);
    const std::string named = pb::toHostPath(m_temporary);
    const int made =
        named.empty() ? -1 : ::open(named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, m_mode);
    if (made < 0 && errno != EEXIST) break;
    if (made >= 0 && !(m_file = ::fdopen(made, "wb"))) {
      ::close(made);
      pb::deleteFile(m_temporary);
      break;
    }
  }
  if (!m_file) m_temporary.clear();
  return m_file != nullptr;
}

bool ReplacingWriter::write(const void* data, size_t bytes) {
  if (!m_file) return false;
  if (bytes && std::fwrite(data, 1, bytes, m_file) != bytes) m_ok = false;
  return m_ok;
}

// Gives a complete file without a name the temporary name, from which it is
// renamed over the destination.
bool ReplacingWriter::nameTheFile() {
  const std::string descriptor = "/proc/self/fd/" + std::to_string(::fileno(m_file));
  for (int attempt = 0; attempt < 8; ++attempt) {
    m_temporary = newTemporaryName(m_destination);
    const std::string host = pb::toHostPath(m_temporary);
    if (::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, host.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) break;
  }
  m_temporary.clear();
  return false;
}

bool ReplacingWriter::commit() {
  if (!m_file) return false;
  bool ok = std::fflush(m_file) == 0 && std::ferror(m_file) == 0 && m_ok;
  if (ok && m_temporary.empty()) ok = nameTheFile();
  ok = std::fclose(m_file) == 0 && ok;
  m_file = nullptr;
  if (!ok || !pb::moveFile(m_temporary, m_destination, true)) {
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
