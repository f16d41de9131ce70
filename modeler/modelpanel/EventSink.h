// An event sink embedded in an object of the module: the IDispatch that a
// connection point calls for one event dispinterface. It is part of its
// owner and counts its references there, so an advised sink keeps its owner
// alive, also through a notification during which the owner lets itself go.
#pragma once
#include <functional>

#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"

namespace modelpanel {

class EventSink final : public platform::com::IDispatch {
 public:
  // The handler gets each notification's DISPID and arguments; its answer
  // is Invoke's.
  using Handler = std::function<platform::com::HRESULT(platform::com::DISPID, platform::com::DISPPARAMS*)>;

  // addRef and release count the owner's references.
  EventSink(const platform::com::IID& events, Handler handler, std::function<uint32_t()> addRef,
            std::function<uint32_t()> release)
      : events_(events), handler_(std::move(handler)), addRef_(std::move(addRef)), release_(std::move(release)) {}

  platform::com::HRESULT QueryInterface(const platform::com::IID& iid, void** object) override {
    if (!object) return platform::com::E_POINTER;
    *object = nullptr;
    if (iid != platform::com::IID_IUnknown && iid != platform::com::IID_IDispatch && iid != events_)
      return platform::com::E_NOINTERFACE;
    *object = static_cast<platform::com::IDispatch*>(this);
    AddRef();
    return platform::com::S_OK;
  }
  uint32_t AddRef() override { return addRef_(); }
  uint32_t Release() override { return release_(); }
  platform::com::HRESULT GetTypeInfoCount(uint32_t* count) override {
    if (count) *count = 0;
    return platform::com::S_OK;
  }
  platform::com::HRESULT GetTypeInfo(uint32_t, platform::com::LCID, void** info) override {
    if (info) *info = nullptr;
    return platform::com::E_NOTIMPL;
  }
  platform::com::HRESULT GetIDsOfNames(const platform::com::IID&, wchar_t**, uint32_t, platform::com::LCID,
                                       platform::com::DISPID*) override {
    return platform::com::DISP_E_UNKNOWNNAME;
  }
  platform::com::HRESULT Invoke(platform::com::DISPID id, const platform::com::IID&, platform::com::LCID, uint16_t,
                                platform::com::DISPPARAMS* params, platform::com::VARIANT*,
                                platform::com::EXCEPINFO*, uint32_t*) override {
    return handler_ ? handler_(id, params) : platform::com::S_OK;
  }

  // AtlAdvise / AtlUnadvise on the event source; answers ignored by callers.
  platform::com::HRESULT Advise(platform::com::IUnknown* source) {
    if (advised_) return platform::com::S_OK;
    const auto hr = platform::com::advise(source, this, events_, &cookie_);
    advised_ = hr == platform::com::S_OK;
    return hr;
  }
  platform::com::HRESULT Unadvise(platform::com::IUnknown* source) {
    if (!advised_) return platform::com::CONNECT_E_NOCONNECTION;
    advised_ = false;
    return platform::com::unadvise(source, events_, cookie_);
  }
  bool advised() const { return advised_; }

  // The version of the program's type library that the notifications'
  // argument types are read from (major.0).
  void SetTypeLibVersion(int major) { typeLibMajor_ = major; }
  int typeLibMajor() const { return typeLibMajor_; }

 private:
  platform::com::IID events_;
  Handler handler_;
  std::function<uint32_t()> addRef_, release_;
  uint32_t cookie_ = 0;
  bool advised_ = false;
  int typeLibMajor_ = 0;
};

}  // namespace modelpanel
