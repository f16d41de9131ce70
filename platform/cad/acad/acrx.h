// The simulated AutoCAD's module protocol: an add-in exports acrxEntryPoint,
// which AutoCAD calls with a message code (load, unload, ...) and a packet.
#pragma once

namespace AcRx {
enum AppMsgCode : int {
  kNullMsg = 0,
  kInitAppMsg = 1,
  kUnloadAppMsg = 2,
  kLoadDwgMsg = 3,
  kUnloadDwgMsg = 4,
  kInvkSubrMsg = 5,
  kEndMsg = 15,
};
enum AppRetCode { kRetOK = 0, kRetError = 3 };
}  // namespace AcRx

using AcRxEntryPointFunction = AcRx::AppRetCode (*)(AcRx::AppMsgCode message, void* packet);
inline constexpr const char* kAcRxEntryPointSymbol = "acrxEntryPoint";
