// IStream over memory (CreateStreamOnHGlobal), for code that hands picture
// data to a decoder as a stream.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/com/platformcom_export.h"

namespace platform::com {

inline constexpr uint32_t STREAM_SEEK_SET = 0;
inline constexpr uint32_t STREAM_SEEK_CUR = 1;
inline constexpr uint32_t STREAM_SEEK_END = 2;

struct STATSTG {
  uint64_t cbSize = 0;
};

struct PLATFORMCOM_API IStream : IUnknown {
  static constexpr IID iid = guid("0000000C-0000-0000-C000-000000000046");
  // Reads up to `size` bytes at the position; *read (may be null) tells how many.
  virtual HRESULT Read(void* buffer, uint32_t size, uint32_t* read) = 0;
  // Writes at the position, growing the stream as needed.
  virtual HRESULT Write(const void* buffer, uint32_t size, uint32_t* written) = 0;
  virtual HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) = 0;
  virtual HRESULT SetSize(uint64_t size) = 0;
  virtual HRESULT Stat(STATSTG* stat, uint32_t flags) = 0;

 protected:
  ~IStream() = default;
};

// A stream that owns its bytes (readable and writable).
PLATFORMCOM_API ComPtr<IStream> createMemoryStream(std::vector<uint8_t> bytes = {});
// A read-only stream over memory that stays the caller's and must outlive it.
PLATFORMCOM_API ComPtr<IStream> createMemoryStreamView(std::span<const uint8_t> bytes);
// All bytes from the position to the end.
PLATFORMCOM_API std::vector<uint8_t> readToEnd(IStream* stream);

}  // namespace platform::com
