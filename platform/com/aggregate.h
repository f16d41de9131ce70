// Aggregation: an object created as a part of an outer object, which hands
// out the part's interfaces as its own. The outer object holds the part by
// its non-delegating IUnknown, whose own reference count decides the part's
// lifetime and whose QueryInterface finds the part's interfaces. Every other
// interface of the part delegates QueryInterface, AddRef and Release to the
// outer object's IUnknown, so that the whole keeps one identity and one
// lifetime. The outer object asks for the non-delegating IUnknown when it
// creates the part, and for nothing else.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/com/class_object.h"
#include "platform/com/unknown.h"

namespace platform::com {

// The non-delegating IUnknown of an Object-derived T (default constructible,
// not final) made as a part of `outer`, which is not held: the outer object
// holds this one.
template <class T>
class Aggregated final : public IUnknown {
 public:
  explicit Aggregated(IUnknown* outer) : part_(outer) {}

  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    // The part's own look-up; the interface it gives holds the outer object.
    return part_.OwnQueryInterface(iid, object);
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    const uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  // T whose IUnknown is the outer object's.
  class Inner final : public T {
   public:
    explicit Inner(IUnknown* outer) : outer_(outer) {}
    HRESULT QueryInterface(const IID& iid, void** object) override { return outer_->QueryInterface(iid, object); }
    uint32_t AddRef() override { return outer_->AddRef(); }
    uint32_t Release() override { return outer_->Release(); }
    HRESULT OwnQueryInterface(const IID& iid, void** object) { return T::QueryInterface(iid, object); }

   private:
    IUnknown* outer_;
  };

  ~Aggregated() = default;

  Inner part_;
  std::atomic<uint32_t> refs_{0};
};

// The CreateInstance of a class object whose objects can be aggregated:
// without an outer object a new T asked for `iid`; with one, the
// non-delegating IUnknown of a new T that is part of it, which is the only
// interface an outer object may ask for (CLASS_E_NOAGGREGATION otherwise).
// *object is null after any failure.
template <class T>
HRESULT createInstance(IUnknown* outer, const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!outer) return make<T>()->QueryInterface(iid, object);
  if (iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  *object = ComPtr<IUnknown>(new Aggregated<T>(outer)).detach();
  return S_OK;
}

}  // namespace platform::com
