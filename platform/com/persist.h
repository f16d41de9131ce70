// IPersist and IPersistStream: an object that saves itself into a stream the
// caller gives (a document's extension data, say) and loads itself back.
#pragma once
#include <cstdint>

#include "platform/com/stream.h"
#include "platform/com/unknown.h"

namespace platform::com {

struct IPersist : IUnknown {
  static constexpr IID iid = guid("0000010C-0000-0000-C000-000000000046");
  virtual HRESULT GetClassID(CLSID* clsid) = 0;

 protected:
  ~IPersist() = default;
};

struct IPersistStream : IPersist {
  static constexpr IID iid = guid("00000109-0000-0000-C000-000000000046");
  // S_OK when the object changed since it was last saved, S_FALSE otherwise.
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(IStream* stream) = 0;
  virtual HRESULT Save(IStream* stream, int32_t clearDirty) = 0;
  virtual HRESULT GetSizeMax(uint64_t* size) = 0;

 protected:
  ~IPersistStream() = default;
};

}  // namespace platform::com
