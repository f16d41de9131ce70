// Internal to the simulated SolidWorks.
// IDispatch without late binding: add-ins call the simulated objects through
// their vtables, so type information and names are not offered. One set of
// members answers every dispatch base of `Base` (an interface, or a
// pc::Object of several).
#pragma once
#include "platform/com/dispatch.h"

namespace platform::cad::sldworks {

template <class Base>
class NoLateBinding : public Base {
 public:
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
  platform::com::HRESULT Invoke(platform::com::DISPID, const platform::com::IID&, platform::com::LCID, uint16_t,
                                platform::com::DISPPARAMS*, platform::com::VARIANT*, platform::com::EXCEPINFO*,
                                uint32_t*) override {
    return platform::com::DISP_E_MEMBERNOTFOUND;
  }
};

}  // namespace platform::cad::sldworks
