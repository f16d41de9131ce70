// An outer object for tests of aggregation: it holds a part's
// non-delegating IUnknown in `inner` and answers the part's interfaces as its
// own, after its own.
#pragma once
#include "platform/com/unknown.h"

namespace kvxtest {

template <class Interface>
class OuterObject : public platform::com::Object<Interface> {
 public:
  platform::com::HRESULT QueryInterface(const platform::com::IID& iid, void** object) override {
    const platform::com::HRESULT hr = platform::com::Object<Interface>::QueryInterface(iid, object);
    if (hr != platform::com::E_NOINTERFACE || !inner) return hr;
    return inner->QueryInterface(iid, object);
  }
  // The outer object's own IUnknown.
  platform::com::IUnknown* Self() { return static_cast<Interface*>(this); }
  platform::com::ComPtr<platform::com::IUnknown> inner;  // the part's non-delegating IUnknown
};

}  // namespace kvxtest
