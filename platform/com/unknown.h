// IUnknown, the smart pointer over it and a base for objects that implement
// interfaces.
//
// Interfaces are abstract structs whose virtual functions, in declaration
// order, form the vtable that callers index; each one names its identifier as
// a static member `iid`. Like COM interfaces they have no virtual destructor:
// an object goes away through its own Release.
#pragma once
#include <atomic>
#include <tuple>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/platformcom_export.h"

namespace platform::com {

struct PLATFORMCOM_API IUnknown {
  static constexpr IID iid = guid("00000000-0000-0000-C000-000000000046");
  virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};
inline constexpr IID IID_IUnknown = IUnknown::iid;

struct VARIANT;
struct DISPPARAMS;
struct EXCEPINFO;
using DISPID = int32_t;
using LCID = uint32_t;

// Late-bound calls by dispatch id; DISPPARAMS and the helpers that build and
// read them are in dispatch.h.
struct PLATFORMCOM_API IDispatch : IUnknown {
  static constexpr IID iid = guid("00020400-0000-0000-C000-000000000046");
  virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
  // Type information is not modelled: implementations answer E_NOTIMPL.
  virtual HRESULT GetTypeInfo(uint32_t index, LCID lcid, void** typeInfo) = 0;
  virtual HRESULT GetIDsOfNames(const IID& riid, wchar_t** names, uint32_t count, LCID lcid,
                                DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID member, const IID& riid, LCID lcid, uint16_t flags,
                         DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                         uint32_t* argumentError) = 0;

 protected:
  ~IDispatch() = default;
};
inline constexpr IID IID_IDispatch = IDispatch::iid;

// Owning interface pointer (CComPtr): AddRef on copy, Release on reset.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference to p.
  ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ComPtr(const ComPtr<U>& other) : ComPtr(static_cast<T*>(other.get())) {}
  ~ComPtr() { reset(); }

  ComPtr& operator=(const ComPtr& other) {
    ComPtr(other).swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr(std::move(other)).swap(*this);
    return *this;
  }
  ComPtr& operator=(T* p) {
    ComPtr(p).swap(*this);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) {
    reset();
    return *this;
  }

  // Adopts a reference the caller already owns (no AddRef).
  static ComPtr adopt(T* p) {
    ComPtr r;
    r.p_ = p;
    return r;
  }
  void attach(T* p) {
    reset();
    p_ = p;
  }
  // Hands the reference to the caller.
  T* detach() { return std::exchange(p_, nullptr); }
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  void swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // For out parameters: releases what is held and gives the slot.
  T** put() {
    reset();
    return &p_;
  }
  void** putVoid() { return reinterpret_cast<void**>(put()); }

  // QueryInterface for U::iid; null when the object does not offer it.
  template <class U>
  ComPtr<U> as() const {
    ComPtr<U> r;
    if (p_) p_->QueryInterface(U::iid, r.putVoid());
    return r;
  }
  // Replaces the held pointer with the result of QueryInterface on `from`.
  template <class U>
  HRESULT queryFrom(U* from) {
    reset();
    if (!from) return E_POINTER;
    return from->QueryInterface(T::iid, putVoid());
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// Base of an object that implements the interfaces Is... (each derived from
// IUnknown): QueryInterface by their IIDs (IUnknown answers with the first,
// IDispatch with the first that derives from it), a thread-safe reference
// count starting at 0, and deletion at the last Release. Create objects with
// make<T>(), which hands back the first reference.
template <class... Is>
class Object : public Is... {
  static_assert(sizeof...(Is) > 0, "an object implements at least one interface");
  using First = std::tuple_element_t<0, std::tuple<Is...>>;

 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(static_cast<First*>(this));
    } else {
      (void)((Is::iid == iid ? (*object = static_cast<Is*>(this), true) : false) || ...);
      if (!*object && iid == IID_IDispatch) (void)(asDispatch<Is>(object) || ...);
      if (!*object) *object = queryExtra(iid);
    }
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  uint32_t referenceCount() const { return refs_.load(); }

 private:
  template <class I>
  bool asDispatch(void** object) {
    if constexpr (std::is_base_of_v<IDispatch, I>) {
      *object = static_cast<IDispatch*>(static_cast<I*>(this));
      return true;
    } else {
      return false;
    }
  }

 protected:
  Object() = default;
  virtual ~Object() = default;
  // Further interfaces that a derived object answers (not AddRef'd here).
  virtual void* queryExtra(const IID&) { return nullptr; }

 private:
  std::atomic<uint32_t> refs_{0};
};

// Creates an Object-derived T and returns its first reference.
template <class T, class... Args>
ComPtr<T> make(Args&&... args) {
  return ComPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace platform::com
