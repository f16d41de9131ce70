// What the module registers: one entry per class, with the ProgID keys it
// writes (the page class's keys differ from the names in its class key).
#pragma once
#include <string>
#include <vector>

#include "platform/com/class_object.h"

namespace modelpanel {

struct ClassRegistration {
  platform::com::ServerRegistration server;
  std::wstring progIdKey, versionIndependentKey;
};

std::vector<ClassRegistration> ClassRegistrations();
// HKEY_LOCAL_MACHINE's key of the add-in under SolidWorks' add-ins.
std::wstring AddinKey();

}  // namespace modelpanel
