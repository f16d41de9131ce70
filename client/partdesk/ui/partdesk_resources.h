// partdesk's resources: the skin archive ("ZIPRES" 128, made from the skin's
// XML files and our own images at build time) and the button cursor 139,
// under the resource module kModule.
#pragma once
#include <string_view>

inline constexpr const char* kPartdeskModule = "partdesk";
inline constexpr int IDC_BUTTON_HAND = 139;

// Registers the module's resources with platform/ui's registry (once; any
// thread). The main window's application does it before the window is made.
void RegisterPartdeskResources();
// The skin archive's bytes as built into the program.
std::string_view SkinArchiveBytes();
