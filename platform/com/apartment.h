// COM initialisation of a thread (CoInitialize / CoUninitialize), counted per
// thread: the first call answers S_OK, each further one S_FALSE, and COM stays
// initialised on the thread until as many uninitialisations have run.
#pragma once
#include "platform/com/hresult.h"
#include "platform/com/platformcom_export.h"

namespace platform::com {

PLATFORMCOM_API HRESULT initialize();
PLATFORMCOM_API void uninitialize();          // a call without a matching initialize does nothing
PLATFORMCOM_API bool isInitialized();         // on the calling thread
PLATFORMCOM_API int initializeCount();        // on the calling thread

// initialize() for a scope.
class ScopedInitialize {
 public:
  ScopedInitialize() : hr_(initialize()) {}
  ~ScopedInitialize() {
    if (succeeded(hr_)) uninitialize();
  }
  ScopedInitialize(const ScopedInitialize&) = delete;
  ScopedInitialize& operator=(const ScopedInitialize&) = delete;
  HRESULT result() const { return hr_; }

 private:
  HRESULT hr_;
};

}  // namespace platform::com
