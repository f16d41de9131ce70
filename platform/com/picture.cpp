/*
 * Pictures here are dispatch objects that keep only a module path and a bitmap resource id and
 * never load the bitmap. createPictureDisp builds one through make. pictureSource reads the two
 * values back by casting to the concrete Picture class, which is private to this file, so only
 * pictures made here answer it.
 */
#include "platform/com/picture.h"

#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

namespace platform::com {

namespace {

class Picture final : public Object<IPictureDisp> {
 public:
  Picture(std::wstring modulePath, int resourceId) : modulePath_(std::move(modulePath)), resourceId_(resourceId) {}

  // No type information is offered and GetIDsOfNames knows no names, so dispatch id 0 is the only
  // member that can be reached.
  HRESULT GetTypeInfoCount(uint32_t* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(uint32_t, LCID, void**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, wchar_t**, uint32_t, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID member, const IID&, LCID, uint16_t, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                 uint32_t*) override {
    // Flags and arguments are ignored: id 0 answers the resource id as VT_I4 however it is
    // invoked, after clearing whatever the result held.
    if (member != 0) return DISP_E_MEMBERNOTFOUND;
    if (result) {
      variantClear(result);
      result->vt = VT_I4;
      result->lVal = resourceId_;
    }
    return S_OK;
  }

  const std::wstring modulePath_;
  const int resourceId_;
};

}  // namespace

ComPtr<IPictureDisp> createPictureDisp(std::wstring modulePath, int resourceId) {
  return make<Picture>(std::move(modulePath), resourceId);
}

bool pictureSource(IPictureDisp* picture, std::wstring* modulePath, int* resourceId) {
  // dynamic_cast gives null for an object of any other class, which becomes the false answer.
  // Either out pointer may be null.
  auto* p = dynamic_cast<Picture*>(static_cast<IDispatch*>(picture));
  if (!p) return false;
  if (modulePath) *modulePath = p->modulePath_;
  if (resourceId) *resourceId = p->resourceId_;
  return true;
}

}  // namespace platform::com
