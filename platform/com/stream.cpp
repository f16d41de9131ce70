/*
 * Memory streams keep one byte position that Read, Write and Seek share, and the position may run
 * past the end. A stream either owns a growable vector or reads a span the caller keeps alive.
 * contents() picks between the two, so reads, seeks from the end and Stat treat both alike. Only
 * the owning form can Write or SetSize; the view form answers STG_E_ACCESSDENIED. readToEnd drains
 * any IStream in 4096-byte chunks.
 */
#include "platform/com/stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform::com {
namespace {

class MemoryStream : public Object<IStream> {
 public:
  // Either owns `bytes`, or reads the caller's `view` (read-only).
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)), writable_(true) {}
  explicit MemoryStream(std::span<const uint8_t> view) : view_(view), writable_(false) {}

  HRESULT Read(void* buffer, uint32_t size, uint32_t* read) override {
    if (read) *read = 0;
    if (!buffer && size) return E_POINTER;
    auto data = contents();
    // Past the end nothing is available, so a read at or beyond the size gives zero bytes, not an
    // error.
    uint64_t available = pos_ < data.size() ? data.size() - pos_ : 0;
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(size, available));
    if (n) std::memcpy(buffer, data.data() + pos_, n);
    pos_ += n;
    if (read) *read = n;
    // A short read returns S_FALSE. For example, with 6 bytes and the position at 3, asking for 8
    // reads 3 bytes and returns S_FALSE.
    return n == size ? S_OK : S_FALSE;
  }

  HRESULT Write(const void* buffer, uint32_t size, uint32_t* written) override {
    if (written) *written = 0;
    if (!writable_) return STG_E_ACCESSDENIED;
    if (!buffer && size) return E_POINTER;
    if (pos_ + size > bytes_.max_size()) return E_OUTOFMEMORY;
    // Writing past the end grows the vector, and a gap left by seeking beyond the end is filled
    // with zero bytes.
    if (pos_ + size > bytes_.size()) bytes_.resize(pos_ + size);
    if (size) std::memcpy(bytes_.data() + pos_, buffer, size);
    pos_ += size;
    if (written) *written = size;
    return S_OK;
  }

  HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override {
    int64_t base;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<int64_t>(pos_); break;
      case STREAM_SEEK_END: base = static_cast<int64_t>(contents().size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    // Rejects a target before the start or beyond int64's range and leaves the position as it was.
    // Moving past the end is allowed.
    if ((move < 0 && base + move < 0) ||
        (move > 0 && base > std::numeric_limits<int64_t>::max() - move))
      return STG_E_INVALIDFUNCTION;
    pos_ = static_cast<uint64_t>(base + move);
    if (newPosition) *newPosition = pos_;
    return S_OK;
  }

  // The position is left alone, so shrinking the stream below it makes reads give zero bytes until
  // a seek.
  HRESULT SetSize(uint64_t size) override {
    if (!writable_) return STG_E_ACCESSDENIED;
    if (size > bytes_.max_size()) return E_OUTOFMEMORY;
    bytes_.resize(size);
    return S_OK;
  }

  HRESULT Stat(STATSTG* stat, uint32_t) override {
    if (!stat) return E_POINTER;
    stat->cbSize = contents().size();
    return S_OK;
  }

 private:
  std::span<const uint8_t> contents() const {
    return writable_ ? std::span<const uint8_t>(bytes_) : view_;
  }

  std::vector<uint8_t> bytes_;
  std::span<const uint8_t> view_;
  bool writable_;
  uint64_t pos_ = 0;
};

}  // namespace

ComPtr<IStream> createMemoryStream(std::vector<uint8_t> bytes) {
  return ComPtr<IStream>(new MemoryStream(std::move(bytes)));
}

ComPtr<IStream> createMemoryStreamView(std::span<const uint8_t> bytes) {
  return ComPtr<IStream>(new MemoryStream(bytes));
}

std::vector<uint8_t> readToEnd(IStream* stream) {
  std::vector<uint8_t> out;
  if (!stream) return out;
  uint8_t chunk[4096];
  for (;;) {
    uint32_t n = 0;
    HRESULT hr = stream->Read(chunk, sizeof chunk, &n);
    out.insert(out.end(), chunk, chunk + n);
    // A chunk shorter than 4096 bytes marks the end. A failed read stops the loop too, keeping
    // whatever bytes it reported.
    if (failed(hr) || n < sizeof chunk) break;
  }
  return out;
}

}  // namespace platform::com
