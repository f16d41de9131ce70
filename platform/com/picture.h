// IPictureDisp: the automation face of a picture (a bitmap handed to a host
// for a command's button). Its properties go through IDispatch; the picture
// itself is a bitmap resource of a module here.
#pragma once
#include <string>

#include "platform/com/unknown.h"
#include "platform/com/platformcom_export.h"

namespace platform::com {

struct IPictureDisp : IDispatch {
  static constexpr IID iid = guid("7BF80981-BF32-101A-8BBB-00AA00300CAB");

 protected:
  ~IPictureDisp() = default;
};

// A picture of a module's bitmap resource (OleCreatePictureIndirect over
// LoadBitmap): the module's path and the resource id are what a host reads.
// Dispatch id 0 (the handle) answers the resource id as VT_I4.
PLATFORMCOM_API ComPtr<IPictureDisp> createPictureDisp(std::wstring modulePath, int resourceId);
// The module and resource id of a picture made by createPictureDisp; false
// for any other object.
PLATFORMCOM_API bool pictureSource(IPictureDisp* picture, std::wstring* modulePath, int* resourceId);

}  // namespace platform::com
